// kolm: true-height analysis of ionogram trace records.
//
// The command line chooses the backend and feeds it (dialog events, plot
// folder); the run itself is the run driver's. On a display without
// headless options the run happens in the window, on a program thread of
// its own.
#include <cstdio>

#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/temporaries.h"
#include "run/run_driver.h"
#include "ui/command_line.h"
#ifdef KOLM_WINDOW
#include "platform_window/window.h"
#endif

namespace {

// The run and its exit status: a fatal error first, then a script that did
// not match the dialogs, then what became of the files.
int program() {
    kolm::KOLM();
    const int script = kolm::ui::finish_headless();
    return kolm::exit_status::first_of(kolm::run_outcome(), script);
}

// Why this run has no window.
const char* no_window_why(const kolm::ui::Startup& start) {
    if (start.mode == kolm::ui::Mode::headless) return "--headless was given";
    if (start.plots) return "--plots makes the run headless";
#ifdef KOLM_WINDOW
    return "there is no display to open the window on (DISPLAY is not set or cannot be opened)";
#else
    return "this kolm was built without its window (FLTK 1.3 was not found)";
#endif
}

}  // namespace

int main(int argc, char** argv) {
    using kolm::ui::Mode;
    kolm::platform::check_standard_streams();
    const kolm::ui::Startup start = kolm::ui::start_headless(argc, argv);
    if (!start.run) return start.exit_status;
    // An interrupted run leaves no temporary output and no file list; a
    // closed pipe or the file-size limit makes a write fail, not the run.
    kolm::platform::remove_temporaries_on_interrupt();
#ifdef KOLM_WINDOW
    if (start.mode == Mode::window && !kolm::window::display_available()) {
        std::fprintf(stderr, "kolm: --window: cannot open the X display (is DISPLAY set?)\n");
        return kolm::exit_status::BAD_OPTIONS;
    }
    const bool window = start.mode == Mode::window ||
                        (start.mode == Mode::automatic && !start.scripted && !start.plots &&
                         kolm::window::display_available());
    if (window) return kolm::window::run(program, start.scripted);
#else
    if (start.mode == Mode::window) {
        std::fprintf(stderr, "kolm: --window: this kolm was built without its window (FLTK 1.3 was not found)\n");
        return kolm::exit_status::BAD_OPTIONS;
    }
#endif
    if (!start.scripted) {
        // Nothing would answer the specification dialog: say how to run.
        std::fprintf(stderr, "kolm: %s,\n"
                             "and no options say what to run headless. Give the specification as options, e.g.\n"
                             "  kolm --input 'DIR/*.*' --output 'OUT/*.421' --step 10.0 --accuracy 0.01\n"
                             "in the folder that holds the model files (see 'kolm --help').\n",
                     no_window_why(start));
        return kolm::exit_status::BAD_OPTIONS;
    }
    return program();
}
