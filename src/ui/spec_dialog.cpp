// The specification dialog: display, per-control callback, acceptance checks
// and the file list of a wildcard input.
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "blocks/run_state.h"
#include "blocks/text.h"
#include "notation/fixed_format.h"
#include "platform/console.h"
#include "platform/dialog.h"
#include "platform/file_checks.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/temporaries.h"
#include "platform/text_units.h"
#include "ui/browsers.h"
#include "ui/cover.h"
#include "ui/messages.h"
#include "ui/resource.h"
#include "ui/text_utils.h"

namespace kolm::ui {

namespace {

namespace id = res::spec;

// Check flags of the three format boxes, kept between re-displays, and the
// code of the message that refused the entries last.
struct SpecDialogState {
    // Exactly one of the three is true while the dialog runs. The display ticks SAO whenever
    // neither standard nor others is set.
    bool sao, standard, others;
    // Still set after EXIT, so last_refusal reports the last refusal. It is 0 after an acceptance.
    int32_t refused;
    std::string detail;  // the console line that follows the refusing message
};
SpecDialogState SPECDLG;
// At each start of run, the list's slot is forgotten and the list state is cleared along with the
// dialog state.
const RunStateReset reset_spec([] {
    SPECDLG = SpecDialogState{};
    platform::forget_temporary(FILELST.slot);
    FILELST = FileListState{};
});

// DODIALOG3 takes its code by reference, so the parameter passes a copy.
void message(int32_t code) { DODIALOG3(code); }

// Casts through unsigned char because toupper on a negative char is undefined. It serves the
// extension filters of the file list.
bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The conversion program's edit and browse button follow "ANY OF OTHERS".
void program_enabled(platform::Dialog& dlg, bool on) {
    dlg.set_enabled(id::PROGRAM, on);
    dlg.set_enabled(id::BROWSE_PROGRAM, on);
}

void tick_only(platform::Dialog& dlg, int32_t box) {
    // Ticks the given box and clears the other two, which keeps the three boxes exclusive.
    for (int32_t b : {id::SAO, id::STANDARD, id::OTHERS}) dlg.set_checked(b, b == box);
}

// Value of a number box: blanks removed, read free-format; a blank box or a
// lone point reads as 0.
float number_value(std::string text) {
    DEL_SPACE(text);
    float v = 0.0f;
    // A failed read, such as a lone point or text with letters, gives 0 rather than a partial
    // value.
    if (fmt::read_text_free(text, {v}) != fmt::IoStat::ok) v = 0.0f;
    return v;
}

// Rewrites every control from the out parameters, so a reloaded dialog shows the entries just
// refused. The program box is filled only while OTHERS is ticked.
void display(platform::Dialog& dlg, const std::string& PROG, const std::string& INNAME,
             const std::string& OUTNAME, float HSTEP, float ERRMAX) {
    const SpecDialogState& s = SPECDLG;
    if (s.others) {
        tick_only(dlg, id::OTHERS);
        program_enabled(dlg, true);
        dlg.set_text(id::PROGRAM, PROG);
    } else {
        tick_only(dlg, s.standard ? id::STANDARD : id::SAO);
        program_enabled(dlg, false);
    }
    dlg.set_text(id::STEP, number_box_text(HSTEP, 1));
    dlg.set_text(id::ACCURACY, number_box_text(ERRMAX, 2));
    dlg.set_text(id::INPUT, INNAME);
    dlg.set_text(id::OUTPUT, OUTNAME);
    // Callbacks are set again on each display because the dialog is reloaded after every refusal.
    for (int32_t c : {id::INPUT, id::OUTPUT, id::STEP, id::ACCURACY, id::SAO, id::STANDARD, id::OTHERS,
                      id::BROWSE_INPUT, id::BROWSE_PROGRAM})
        dlg.set_callback(c, UPDATEDIALOG1);
}

// The checks after OK; 0 when everything is accepted, else the message code.
int32_t accept(platform::Dialog& dlg, char& CONV, std::string& PROG, int32_t& ISTD, std::string& INNAME,
               std::string& OUTNAME, float& HSTEP, float& ERRMAX) {
    // Paths lose only their outer blanks (a directory may have blanks
    // inside); an input whose own name has blanks at its ends keeps them.
    const std::string& typed = dlg.text(id::INPUT);
    INNAME = std::string(trim(typed));
    // Example: a typed " DATA.SAO " becomes "DATA.SAO", unless something named exactly " DATA.SAO
    // " exists, in which case the typed text stands.
    if (INNAME != typed && platform::name_kind(typed) != platform::NameKind::none) INNAME = typed;
    OUTNAME = std::string(trim(dlg.text(id::OUTPUT)));
    // The box keeps the case of a path, but "none" in any case still means no output.
    std::string upper = OUTNAME;
    UPCASE(upper);
    if (upper.empty() || upper == "NONE") OUTNAME = "NONE";
    HSTEP = number_value(dlg.text(id::STEP));
    ERRMAX = number_value(dlg.text(id::ACCURACY));
    // Defaults to no conversion program, and only OTHERS sets 0 below.
    ISTD = 1;
    SpecDialogState& s = SPECDLG;
    s.detail.clear();
    s.sao = dlg.checked(id::SAO);
    s.standard = dlg.checked(id::STANDARD);
    s.others = dlg.checked(id::OTHERS);
    // Only the SAO box gives 'Y'; STANDARD and OTHERS both give 'N'.
    CONV = s.sao ? 'Y' : 'N';

    if (s.others) {
        ISTD = 0;
        PROG = std::string(trim(dlg.text(id::PROGRAM)));
        // The program is checked before the input, so a missing program is reported even when the
        // input box is blank.
        if (PROG.empty()) return 16;
        if (!platform::file_exists(PROG)) return 17;
    }
    if (INNAME.empty()) return 2;

    platform::PathParts in = platform::split_path(INNAME);
    // "*" and "*." are taken as "*.*", meaning all files of the folder.
    if (in.name == "*" && (in.ext.empty() || in.ext == ".")) in.ext = ".*";
    // The extension is compared as it was typed; the file list below compares these extensions in
    // any case.
    if (in.ext == ".421" || in.ext == ".ARP") return 18;
    if (CONV == 'N' && in.ext == ".SAO") return 19;
    // "NAME.*" and "*.EXT" count as wildcards, just as "*.*" does.
    const bool wildcard = in.name == "*" || in.ext == ".*";
    // A single input must be an existing file. A folder, a link to nothing or a missing name gives
    // 5, with a console line saying which of these it was.
    if (!wildcard) {
        const platform::NameKind kind = platform::name_kind(INNAME);
        if (kind == platform::NameKind::none || kind == platform::NameKind::directory ||
            kind == platform::NameKind::dangling) {
            s.detail = "THE INPUT " + filelist_line(INNAME) +
                       (kind == platform::NameKind::directory ? " IS A FOLDER, NOT A FILE"
                        : kind == platform::NameKind::dangling ? " IS A LINK TO NOTHING"
                                                               : " IS NOT FOUND AS A FILE") +
                       "; THE FORMS ACCEPTED ARE ONE FILE, DIR/*.* (ALL FILES OF A FOLDER), DIR/*.EXT AND DIR/NAME.*";
            return 5;
        }
    } else if (const int32_t code = write_filelist(in); code != 0) {
        const std::string dir = in.drive + in.dir;
        // For code 5, the console line tells a missing folder apart from a folder in which nothing
        // matched.
        if (code == 5)
            s.detail = platform::name_kind(dir.empty() ? "." : dir) != platform::NameKind::directory
                           ? "THE FOLDER " + filelist_line(dir) + " OF THE INPUT IS NOT FOUND"
                           : "NO FILE OF " + (dir.empty() ? std::string("THE WORKING FOLDER") : filelist_line(dir)) +
                                 " MATCHES " + filelist_line(in.name + in.ext) +
                                 " (NAMES ARE COMPARED IN THEIR CASE; EMPTY FILES AND .421, .ARP AND .EXE FILES ARE "
                                 "LEFT OUT)";
        return code;
    }

    // With no output, only the input and program are checked.
    if (OUTNAME == "NONE") return 0;
    const platform::PathParts out = platform::split_path(OUTNAME);
    // The output must never overwrite the input being read.
    if (!wildcard && platform::same_file(OUTNAME, INNAME)) return 8;
    if (wildcard && out.ext.empty()) {  // every output name would be its input's name
        const std::string indir = in.drive + in.dir, outdir = out.drive + out.dir;
        // An output with no extension in the input's own folder would reuse each input's name, so
        // it is refused with 8, as in the single-file case.
        if (platform::same_file(indir.empty() ? "." : indir, outdir.empty() ? "." : outdir)) return 8;
    }
    // The output folder, or the working folder when none is given, must allow a new file named
    // KOLM_TEST. A failure gives 21, and the console says whether the folder is missing or cannot
    // be written to.
    if (const std::string dir = out.drive + out.dir; !platform::can_create_in(dir, "KOLM_TEST")) {
        const std::string shown = dir.empty() ? std::string("THE WORKING FOLDER") : filelist_line(dir);
        s.detail = "THE OUTPUT FOLDER " + shown +
                   (platform::name_kind(dir.empty() ? "." : dir) == platform::NameKind::directory
                        ? " CANNOT BE WRITTEN TO"
                        : " DOES NOT EXIST");
        return 21;
    }
    return 0;
}

}  // namespace

// Examples: 2.5 with 1 decimal gives " 2.5" and 0.05 with 2 decimals gives "0.05". 123.5 gives
// "123.5" in five columns, because snprintf widens the field instead of cutting it.
std::string number_box_text(float value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, decimals == 1 ? "%4.1f" : "%4.2f", double(value));
    std::string t(buf);
    // A value below 1 shows its leading zero (" 0.0", "0.00"); a value
    // rounded up to 1 keeps its digit.
    const std::size_t lead = decimals == 1 ? 1 : 0;
    if (value < 1.0f && t.size() == 4 && t[lead] == ' ') t[lead] = '0';
    return t;
}

void UPDATEDIALOG1(platform::Dialog& dlg, int32_t cid) {
    // Any control's callback puts NONE back into an emptied output box.
    if (is_blank(dlg.text(id::OUTPUT))) dlg.set_text(id::OUTPUT, "NONE");
    switch (cid) {
        case id::BROWSE_INPUT: {
            std::string p;
            DODIALOG2(p);
            if (!is_blank(p)) {
                const std::string path(trim(p));
                dlg.set_text(id::INPUT, path);
                // Browsing an input proposes an output of the same path with ".421" appended, so
                // "D/X.SAO" gives "D/X.SAO.421".
                dlg.set_text(id::OUTPUT, path + ".421");
            }
            break;
        }
        case id::BROWSE_PROGRAM: {
            std::string p;
            DODIALOG2P(p);
            if (!is_blank(p)) dlg.set_text(id::PROGRAM, std::string(trim(p)));
            break;
        }
        case id::SAO:
        case id::STANDARD:
        case id::OTHERS:
            // The clicked box is now checked: it becomes the only one ticked, and the program box
            // is emptied and enabled only for OTHERS.
            if (dlg.checked(cid)) {
                tick_only(dlg, cid);
                dlg.set_text(id::PROGRAM, "");
                program_enabled(dlg, cid == id::OTHERS);
            } else {
                // A ticked box clicked again: one of the others takes its place.
                tick_only(dlg, cid == id::SAO ? id::STANDARD : id::SAO);
                dlg.set_text(id::PROGRAM, "");
                program_enabled(dlg, false);
            }
            break;
        case id::STEP:
        case id::ACCURACY: {
            float value = 0.0f;
            int32_t kerr = 0;
            // Each edit is parsed at once. An unreadable number shows message 0 and resets the box
            // to zero in the box's own format.
            STR_NUM(dlg.text(cid), value, kerr);
            if (kerr != 0) {
                message(0);
                dlg.set_text(cid, cid == id::STEP ? "0.0" : "0.00");
            }
            break;
        }
        default: break;
    }
}

FileListState FILELST;

// Does nothing when there is no list. Otherwise the unit is closed before the file is deleted, and
// the state is cleared, so a second call does nothing.
void remove_filelist() {
    if (FILELST.name.empty()) return;
    platform::close_unit(LISTUNIT);
    platform::delete_file(FILELST.name);
    platform::forget_temporary(FILELST.slot);
    FILELST = FileListState{};
}

// Example: a name of a, a backslash, b and a line end is written as one line "a\\b\n".
std::string filelist_line(std::string_view name) {
    std::string line;
    line.reserve(name.size());
    for (char c : name) {
        switch (c) {
            case '\\': line += "\\\\"; break;
            case '\n': line += "\\n"; break;
            case '\r': line += "\\r"; break;
            default: line += c; break;
        }
    }
    return line;
}

std::string filelist_name(std::string_view line) {
    std::string name;
    name.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A lone backslash at the very end of a line is kept as it is.
        if (line[i] != '\\' || i + 1 == line.size()) {
            name += line[i];
            continue;
        }
        const char e = line[++i];
        // Any other escaped character stands for itself, so "x\\" read back gives "x\".
        name += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    }
    return name;
}

int32_t last_refusal() { return SPECDLG.refused; }

int32_t write_filelist(const platform::PathParts& pattern) {
    // Each search starts with a new, empty list of its own.
    remove_filelist();
    const std::string dir = pattern.drive + pattern.dir;
    // Lists every entry of the folder; the pattern is matched below, not by the listing.
    platform::DirListing listing(dir + "*");
    std::string name;
    int slot = -1;
    // Opened under a new name built from FILELIST and returned in name. The slot is kept so the
    // list can be removed at a stop.
    if (const int err = platform::open_unit_new(LISTUNIT, FILELIST, name, &slot); err != 0) {
        // Message 7 names no cause: the console says what and where.
        platform::console_line(" ERROR: THE FILE LIST " + std::string(FILELIST) +
                               " CANNOT BE CREATED IN THE WORKING DIRECTORY " + platform::working_directory() + " (" +
                               platform::open_error_text(err) + ")");
        return 7;
    }
    FILELST.name = name;
    FILELST.slot = slot;
    int32_t written = 0;
    bool write_failed = false;
    platform::DirEntry e;
    while (listing.started() && listing.next(e)) {
        if (e.hidden || e.system || e.directory || is_blank(e.name)) continue;
        // The lists of runs (this one's or another's started in the same
        // folder) are never data.
        if (e.name.rfind(std::string(FILELIST) + ".", 0) == 0) continue;
        const platform::PathParts p = platform::split_path(e.name);
        if (equal_nocase(p.ext, ".421") || equal_nocase(p.ext, ".ARP") || equal_nocase(p.ext, ".EXE")) continue;
        // Names and extensions are compared in their case. "*.*" takes every file, "*.EXT" takes
        // that exact extension, and "NAME.*" takes that exact name.
        const bool all = pattern.name == "*" && pattern.ext == ".*";
        const bool by_ext = pattern.name == "*" && p.ext == pattern.ext;
        const bool by_name = pattern.ext == ".*" && p.name == pattern.name;
        if (!(all || by_ext || by_name)) continue;
        if (e.size == 0) {  // left out, and said so
            platform::console_line(" THE INPUT FILE IS EMPTY: " + filelist_line(dir + e.name) + " SKIPPED");
            ++FILELST.left_out;
            continue;
        }
        if (platform::write_line(LISTUNIT, filelist_line(e.name)) != fmt::IoStat::ok) write_failed = true;
        // Counted even when the write failed, so a failed write is reported below as 7 rather than
        // 5.
        ++written;
    }
    int32_t code = 0;
    switch (listing.error()) {
        case platform::FsError::none:
        // A listing that ended normally or found nothing gives 0 only when at least one name was
        // written, else 5.
        case platform::FsError::no_such_file: code = written > 0 ? 0 : 5; break;
        case platform::FsError::out_of_memory: code = 4; break;
        case platform::FsError::invalid_argument: code = 6; break;
        case platform::FsError::other: code = 7; break;
    }
    const bool closed = platform::close_unit(LISTUNIT) == fmt::IoStat::ok;
    // A write or close failure only turns a success into 7; a listing error keeps its own code.
    if (code == 0 && (write_failed || !closed)) {
        code = 7;
        platform::console_line(" ERROR: THE FILE LIST " + name + " COULD NOT BE WRITTEN");
    } else if (listing.error() == platform::FsError::other) {
        platform::console_line(" ERROR: THE FOLDER " + (dir.empty() ? platform::working_directory() : dir) +
                               " CANNOT BE READ");
    }
    // A failed search leaves no list behind.
    if (code != 0) remove_filelist();
    return code;
}

void DODIALOG1(char& CONV, std::string& PROG, int32_t& ISTD, std::string& INNAME, std::string& OUTNAME,
               float& HSTEP, float& ERRMAX) {
    platform::Dialog dlg;
    if (!res::load_dialog(dlg, res::DLG_SPECIFICATIONS)) {
        platform::console_line(" ERROR: DIALOG1 NOT FOUND");
        return;
    }
    // Each dialog starts with SAO ticked, no refusal, blank input and program, output NONE, and
    // HSTEP and ERRMAX at 0.
    SPECDLG = SpecDialogState{true, false, false, 0, {}};
    HSTEP = ERRMAX = 0.0f;
    INNAME.clear();
    OUTNAME = "NONE";
    PROG.clear();
    for (;;) {
        display(dlg, PROG, INNAME, OUTNAME, HSTEP, ERRMAX);
        dlg.set_unattended_note(SPECDLG.refused != 0
                                    ? "the entries were refused (message " + std::to_string(SPECDLG.refused) +
                                          " above) and nothing more is given: EXIT"
                                    : std::string("nothing more is given for the specification dialog: EXIT"));
        // EXIT hands back a blank INNAME, which tells COVER's caller to exit. refused keeps the
        // code of any earlier refusal.
        if (dlg.run_modal() == res::spec::EXIT) {
            INNAME.clear();
            platform::gfx::clear();
            dlg.release();
            return;
        }
        const int32_t code = accept(dlg, CONV, PROG, ISTD, INNAME, OUTNAME, HSTEP, ERRMAX);
        // Stored before the test on code, so an EXIT in the next round reports this refusal.
        SPECDLG.refused = code;
        if (code == 0) break;
        remove_filelist();  // a list of refused entries is never read
        message(code);
        if (!SPECDLG.detail.empty()) platform::console_line(" " + SPECDLG.detail);
        // The reloaded dialog is filled by display from the refused entries, so the user edits
        // them instead of retyping them.
        res::load_dialog(dlg, res::DLG_SPECIFICATIONS);
    }
    dlg.release();
}

}  // namespace kolm::ui
