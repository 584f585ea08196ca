// Graphics window state, display list and page output.
#include "platform/graphics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/file_checks.h"
#include "platform/headless.h"
#include "platform/svg.h"
#include "platform/temporaries.h"

namespace kolm::platform::gfx {

namespace {

struct FaceName {
    std::string_view name;
    Face face;
};
// The order matters: select_font returns index + 1, so "HELV" is 1 and "ROMAN" is 6, and
// register_fonts reports the count, 6.
constexpr FaceName FACES[] = {
    {"HELV", Face::sans},    {"COURIER", Face::monospace}, {"TMS RMN", Face::serif},
    {"MODERN", Face::sans},  {"SCRIPT", Face::cursive},    {"ROMAN", Face::serif},
};

// Window holds all the drawing state of the single window in win; reset() puts it back to these
// defaults.
struct Window {
    std::string title;
    int32_t background = 0xFFFFFF;
    int32_t colour = 0;
    int32_t x = 0, y = 0;
    Face face = Face::sans;
    int32_t font_height = 16, font_width = 8;
    int32_t rotation = 0;
    Page page;
    std::string folder;
    int folder_fd = -1;    // the plot folder, held open for the run
    bool dropped = false;  // no sink: nothing is kept
    // written and failed together number unnamed pages, so a failed page still uses up its number.
    int32_t written = 0;
    int32_t failed = 0;    // pages that could not be written
    std::string svg;  // output buffer, reused page after page
};
Window win;
// The watcher is told of each drawing step, of a clear and of a new title, and it counts as a
// sink.
Watcher* watcher = nullptr;

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// write may store fewer bytes than asked, so the loop continues from where it stopped; it returns
// false on a return of 0 or an error other than EINTR.
bool write_all(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t n = text.size();
    while (n > 0) {
        const ssize_t k = ::write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= std::size_t(k);
    }
    return true;
}

// The page as the file `name` of the plot folder: written under a new
// hidden name, then renamed. An existing file of that name (a page of an
// earlier run, a user's file, a link) is replaced only with --overwrite,
// and a link is then replaced itself, never written through. 0 or the
// error.
int store_page(const std::string& name) {
    // Without an open plot folder the page cannot be stored, and EBADF is returned.
    if (win.folder_fd < 0) return EBADF;
    std::string stem = "." + name + ".kolm";
    // The check uses the longest name create_unique_at can make, with room for a ten-digit process
    // id and six random characters. If that name is too long, a fixed stem is used.
    // "page-0001.svg" gives a file like ".page-0001.svg.kolm.1234-aB3xZ9".
    if (!name_fits(win.folder + "/" + stem + ".0000000000-XXXXXX")) stem = ".kolm-page";
    std::string temp;
    int slot = -1;
    // The slot is tracked, so a stop between creating and renaming removes the hidden file.
    const int fd = create_unique_at(win.folder_fd, stem, temp, &slot);
    if (fd < 0) return errno ? errno : EIO;
    int err = write_all(fd, win.svg) ? 0 : (errno ? errno : EIO);
    // A close error is kept only when writing succeeded, so the first error is the one reported.
    if (::close(fd) != 0 && err == 0) err = errno ? errno : EIO;
    // The rename happens only when the whole page is on disk; headless::overwrite() decides
    // whether an existing name is replaced.
    if (err == 0) err = rename_at(win.folder_fd, temp, name, headless::overwrite());
    // After a successful rename the hidden name no longer exists; on failure it is removed here.
    if (err != 0) ::unlinkat(win.folder_fd, temp.c_str(), 0);
    forget_temporary(slot);
    return err;
}

void write_page() {
    // An empty page writes nothing and uses up no sequence number.
    if (win.page.ops.empty()) return;
    // Without a folder, the page's drawing is still discarded below.
    if (!win.folder.empty()) {
        std::string name = win.page.name;
        if (name.empty()) {
            char seq[32];
            // The number is written + failed + 1, so after 2 pages written and 1 failed the next
            // is "page-0004".
            std::snprintf(seq, sizeof seq, "page-%04d", int(win.written + win.failed + 1));
            name = seq;
        }
        name += ".svg";
        render_svg(win.page, win.svg);
        if (const int err = store_page(name); err == 0) {
            ++win.written;
        } else {
            ++win.failed;
            // EEXIST can only mean that the name was kept because --overwrite was not given, so
            // the message says how to replace it.
            const std::string why = err == EEXIST ? std::string("it exists (--overwrite replaces it)")
                                                  : std::string(std::strerror(err));
            console_line("kolm: cannot write the plot " + win.folder + "/" + name + ": " + why);
        }
    }
    // The texts are cleared together with the ops because text ops refer to them by offset.
    win.page.ops.clear();
    win.page.texts.clear();
}

// Something keeps the drawing: pages, or a window that shows them.
bool sink() { return !win.dropped || !win.folder.empty() || watcher != nullptr; }

// The new op takes the current colour; the returned reference stays valid only until the next
// push_back.
Op& push(OpKind k) {
    Op op{};
    op.kind = k;
    op.colour = win.colour;
    win.page.ops.push_back(op);
    return win.page.ops.back();
}

void box(OpKind k, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Op& op = push(k);
    // Corners are normalised so that x1 <= x2 and y1 <= y2; (10,5)-(2,8) is stored as
    // (2,5)-(10,8).
    op.x1 = x1 < x2 ? x1 : x2;
    op.x2 = x1 < x2 ? x2 : x1;
    op.y1 = y1 < y2 ? y1 : y2;
    op.y2 = y1 < y2 ? y2 : y1;
}

void tell_drawn() {
    if (watcher != nullptr) watcher->drawn(win.page);
}

}  // namespace

int32_t palette(int32_t index) {
    static constexpr int32_t VGA[16] = {
        rgb(0, 0, 0),       rgb(0, 0, 170),     rgb(0, 170, 0),     rgb(0, 170, 170),
        rgb(170, 0, 0),     rgb(170, 0, 170),   rgb(170, 85, 0),    rgb(170, 170, 170),
        rgb(85, 85, 85),    rgb(85, 85, 255),   rgb(85, 255, 85),   rgb(85, 255, 255),
        rgb(255, 85, 85),   rgb(255, 85, 255),  rgb(255, 255, 85),  rgb(255, 255, 255),
    };
    // An index outside 0 to 15 gives black (0).
    return (index >= 0 && index < 16) ? VGA[index] : 0;
}

void set_window_config(const WindowConfig& c) {
    win.title = c.title;
    if (watcher != nullptr) watcher->titled(win.title);
}

WindowConfig window_config() {
    WindowConfig c;
    c.width = WINDOW_WIDTH;
    c.height = WINDOW_HEIGHT;
    // The text grid assumes character cells 8 wide and 16 high.
    c.text_columns = WINDOW_WIDTH / 8;
    c.text_rows = WINDOW_HEIGHT / 16;
    c.colours = 256;
    // The height goes in the high 16 bits and the width in the low 16 bits: 16 << 16 | 8 is
    // 1048584.
    c.font_size = 16 << 16 | 8;
    c.title = win.title;
    return c;
}

void set_background(int32_t c) { win.background = c; }

void clear() {
    // The watcher sees the page before it is written and cleared.
    if (watcher != nullptr) watcher->clearing(win.page, win.background);
    write_page();
    win.page.title.clear();
    win.page.name.clear();
    // The background is taken when the page is cleared, so a later set_background affects only the
    // next page.
    win.page.background = win.background;
}

// The mask keeps only the 24 colour bits.
void set_colour(int32_t c) { win.colour = c & 0xFFFFFF; }
void set_colour_index(int32_t index) { win.colour = palette(index); }
int32_t colour() { return win.colour; }

void move_to(int32_t x, int32_t y) {
    win.x = x;
    win.y = y;
}

void line_to(int32_t x, int32_t y) {
    // With no sink, the position still moves, so later drawing starts at the right place.
    if (!sink()) {
        move_to(x, y);
        return;
    }
    Op& op = push(OpKind::line);
    op.x1 = win.x;
    op.y1 = win.y;
    op.x2 = x;
    op.y2 = y;
    win.x = x;
    win.y = y;
    tell_drawn();
}

void rectangle(bool filled, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!sink()) return;
    box(filled ? OpKind::filled_rectangle : OpKind::rectangle, x1, y1, x2, y2);
    tell_drawn();
}

void ellipse(bool filled, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!sink()) return;
    box(filled ? OpKind::filled_ellipse : OpKind::ellipse, x1, y1, x2, y2);
    tell_drawn();
}

int32_t register_fonts(std::string_view) { return int32_t(std::size(FACES)); }

int32_t select_font(std::string_view s) {
    int32_t found = -1;
    int32_t height = win.font_height, width = win.font_width;
    std::size_t i = 0;
    auto number = [&](int32_t& v) {
        std::size_t j = i;
        int32_t n = 0;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9' && n < 10000) n = n * 10 + (s[j++] - '0');
        if (j == i) return false;
        v = n;
        i = j;
        return true;
    };
    // Blanks and letters other than T, H and W are passed over.
    while (i < s.size()) {
        char c = upper(s[i++]);
        if (c == ' ') continue;
        if (c == 'T') {
            // The quote must follow T directly, and a missing closing quote fails the call.
            if (i >= s.size() || s[i] != '\'') return -1;
            std::size_t end = s.find('\'', i + 1);
            if (end == std::string_view::npos) return -1;
            std::string_view name = s.substr(i + 1, end - i - 1);
            // Face names are padded with blanks inside the quotes ("HELV ").
            while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
            i = end + 1;
            // Each T starts the search again, so the last T decides the face; an unknown name
            // fails the whole call.
            found = -1;
            for (std::size_t k = 0; k < std::size(FACES); ++k) {
                std::string_view f = FACES[k].name;
                bool same = f.size() == name.size();
                // The comparison ignores case because FACES holds upper-case names.
                for (std::size_t m = 0; same && m < f.size(); ++m) same = upper(name[m]) == f[m];
                if (same) found = int32_t(k);
            }
            if (found < 0) return -1;
        } else if (c == 'H') {
            if (!number(height)) return -1;
        } else if (c == 'W') {
            if (!number(width)) return -1;
        }
    }
    // The font state is assigned only after parsing succeeds, so a call that returns -1 changes
    // nothing.
    if (found < 0) return -1;
    win.face = FACES[found].face;
    win.font_height = height;
    win.font_width = width;
    return found + 1;
}

// The remainder keeps the sign: 3650 gives 50, and -450 stays -450.
void set_text_rotation(int32_t tenths) { win.rotation = tenths % 3600; }

void draw_text(std::string_view text) {
    if (!sink()) return;
    Op& op = push(OpKind::text);
    op.face = win.face;
    op.rotation = int16_t(win.rotation);
    op.x1 = win.x;
    op.y1 = win.y;
    op.height = win.font_height;
    op.width = win.font_width;
    // The text is stored as an offset and a length into the page's shared texts.
    op.text_at = uint32_t(win.page.texts.size());
    op.text_len = uint32_t(text.size());
    win.page.texts.append(text);
    tell_drawn();
}

const Page& page() { return win.page; }

bool set_plot_folder(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (win.folder_fd >= 0) ::close(win.folder_fd);
    win.folder_fd = -1;
    win.folder = std::move(folder);
    if (win.folder.empty()) return true;
    win.folder_fd = ::open(win.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // When the open fails, the folder name stays set, so sink() is still true and store_page
    // returns EBADF for each page.
    return win.folder_fd >= 0;
}
const std::string& plot_folder() { return win.folder; }

void drop_pages() { win.dropped = true; }

bool drawing() { return sink(); }

void set_page_title(std::string_view title) { win.page.title.assign(title); }

void set_page_name(std::string_view name) { win.page.name.assign(name); }

void finish_page() { write_page(); }

int32_t pages_written() { return win.written; }

int32_t pages_failed() { return win.failed; }

void set_watcher(Watcher* w) { watcher = w; }

bool clip_segment(double& x1, double& y1, double& x2, double& y2, double lo_x, double lo_y, double hi_x,
                  double hi_y) {
    // Liang-Barsky: the parameter range of the segment inside each edge.
    double t0 = 0.0, t1 = 1.0, dx = x2 - x1, dy = y2 - y1;
    // The four entries belong to the left, right, bottom and top edges. p is 0 when the segment is
    // parallel to an edge, and then q < 0 means it lies outside that edge.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - lo_x, hi_x - x1, y1 - lo_y, hi_y - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        double t = q[i] / p[i];
        // When p is negative the segment enters across that edge and t0 can rise; when p is
        // positive it leaves and t1 can fall. If the range becomes empty, nothing is visible.
        if (p[i] < 0.0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
    }
    // The new start is computed before x1 is overwritten, because the new end still needs the old
    // x1. With (-5,0)-(5,0) in [0,10]x[-1,1], t0 becomes 0.5, giving (0,0)-(5,0).
    double ax = x1 + t0 * dx, ay = y1 + t0 * dy;
    x2 = x1 + t1 * dx;
    y2 = y1 + t1 * dy;
    x1 = ax;
    y1 = ay;
    return true;
}

void reset() {
    // The folder is closed first, because the default Window sets folder_fd to -1.
    if (win.folder_fd >= 0) ::close(win.folder_fd);
    win = Window{};
}

}  // namespace kolm::platform::gfx
