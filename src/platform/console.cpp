// Console output, message box, pause and stop: the installed backend's, or
// the headless ones.
#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/exit_status.h"
#include "platform/temporaries.h"

namespace kolm::platform {

namespace {
std::vector<std::function<void()>>& stop_actions() {
    static std::vector<std::function<void()>> actions;
    return actions;
}

// Whether a progress line stands on the terminal.
struct ProgressState {
    bool shown = false;
};
ProgressState PROGRESS;

// Whether the results could not all be written to standard output.
struct ResultsState {
    bool lost = false;
};
ResultsState RESULTS;

// Standard output failed: said once on standard error.
void results_failed(const std::string& why) {
    if (RESULTS.lost) return;
    RESULTS.lost = true;
    end_progress();
    std::fprintf(stderr, "kolm: cannot write the summary lines to standard output: %s\n", why.c_str());
}

void line_to(std::FILE* f, std::string_view text) {
    end_progress();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fputc('\n', f);
}
}  // namespace

void console_line(std::string_view text) {
    if (Backend* b = installed_backend()) return b->console_line(text);
    std::fflush(stdout);
    line_to(stderr, text);
}

void result_line(std::string_view text) {
    if (Backend* b = installed_backend()) return b->result_line(text);
    result_to_stdout(text);
}

void result_to_stdout(std::string_view text) {
    line_to(stdout, text);
    // Each line leaves at once, so the lines of the files done are there
    // whatever ends the run; a failure is said and counted.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        results_failed(std::strerror(errno));
        std::clearerr(stdout);
    }
}

void check_standard_streams() {
    // A closed descriptor is taken by /dev/null, so that no file the run
    // opens becomes standard output or error by its number.
    bool out_closed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int k = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (k >= 0 && k != fd) {
            ::dup2(k, fd);
            ::close(k);
        }
        if (fd == 1) out_closed = true;
    }
    if (out_closed) results_failed("it is closed");
}

bool results_lost() { return RESULTS.lost; }

void message_box(std::string_view title, std::string_view text) {
    if (Backend* b = installed_backend()) return b->message_box(title, text);
    end_progress();
    std::fprintf(stderr, "%.*s: %.*s\n", int(title.size()), title.data(), int(text.size()), text.data());
}

void progress(std::string_view text) {
    if (::isatty(2) != 1) return;
    std::fprintf(stderr, "\r%.*s\033[K", int(text.size()), text.data());
    std::fflush(stderr);
    PROGRESS.shown = true;
}

void end_progress() {
    if (!PROGRESS.shown) return;
    PROGRESS.shown = false;
    std::fputs("\r\033[K", stderr);
}

void pause_program(std::string_view text) {
    if (Backend* b = installed_backend()) return b->pause(text);
    console_line(text);
}

void at_stop(std::function<void()> action) { stop_actions().push_back(std::move(action)); }

void run_stop_actions() {
    for (auto& action : stop_actions()) action();
    remove_temporaries();
}

void stop_program(std::string_view text) {
    if (Backend* b = installed_backend()) b->stop(text);
    console_line(text);
    std::fflush(stdout);
    std::fflush(stderr);
    run_stop_actions();
    std::exit(exit_status::STOPPED);
}

}  // namespace kolm::platform
