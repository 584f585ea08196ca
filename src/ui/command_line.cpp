// Command-line options of kolm and the set-up of the headless backend.
#include "ui/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "blocks/status.h"
#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/file_checks.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "ui/resource.h"
#include "ui/text_utils.h"

namespace kolm::ui {

namespace headless = platform::headless;
namespace gfx = platform::gfx;

namespace {

// Keep each of the placeholders %EXIT% and %STATUS% exactly once in this text: usage() replaces
// the first occurrence of each by a built table, and std::string::replace at a position of npos
// throws.
constexpr std::string_view USAGE =
    "Usage: kolm [OPTIONS]\n"
    "True-height analysis of ionogram trace records (SAO files).\n"
    "\n"
    "Started on a display without options, kolm opens its window (when it was\n"
    "built with one): the cover, the specification dialog, and the graphics\n"
    "window that draws each record while the run goes on. With any of the\n"
    "options below other than --window and --overwrite, or without a display,\n"
    "it runs headless: the dialogs are answered from events (the options\n"
    "below or a script); without any there is nothing to run (status 2).\n"
    "A run given events never waits: when they run out, every dialog and\n"
    "message box takes its default answer (EXIT or cancel where it has one);\n"
    "the warning about an existing output file keeps the file, and the input\n"
    "file is skipped, unless --overwrite is given.\n"
    "\n"
    "  --window           open the window even with the options below; the\n"
    "                     events then drive its widgets\n"
    "  --headless         never open a window\n"
    "  --script FILE      replay the dialog events of FILE, one per line:\n"
    "                       click ID | text ID VALUE | type ID VALUE |\n"
    "                       check ID 0|1 | select ID ITEM | expect CODE\n"
    "  --plots DIR        write each record's plot page as DIR/FILE.NNNN.svg\n"
    "                     (FILE the input file's name, NNNN the record's\n"
    "                     number) and the cover as DIR/FILE.cover.svg (the\n"
    "                     folder's name for a wildcard input); DIR is created\n"
    "                     when missing; no plots without it. A page that\n"
    "                     exists is kept (the run ends with status 8) unless\n"
    "                     --overwrite is given\n"
    "  --overwrite        an existing output file that no event answers for,\n"
    "                     and an existing page, is overwritten (never an input\n"
    "                     file of the run)\n"
    "Specification dialog (events given before those of --script):\n"
    "  --input PATH       one input file, or the files of a folder: DIR/*.*\n"
    "                     (all), DIR/*.EXT (by extension) or DIR/NAME.* (by\n"
    "                     name); no other wildcard, and no bare folder\n"
    "  --output PATH      output file, or NONE for no output (the default);\n"
    "                     OUT/*.421 names each output after its input, in\n"
    "                     the folder OUT (OUT/A.SAO.421 for DIR/A.SAO)\n"
    "  --step KM          height step of the N(h) table (groups 51-53):\n"
    "                     10.0 is recommended; the default 0.0 writes no\n"
    "                     table and drops the input's own groups 51-53\n"
    "  --accuracy E       accuracy of the quasi-parabolic fit (group 40):\n"
    "                     0.01 is recommended; the default 0.0 does no fit\n"
    "                     KM and E are digits with at most one point\n"
    "  --format F         data format of the input: sao (default), standard\n"
    "                     or other (converted by the --program)\n"
    "  --program PATH     conversion program for --format other\n"
    "  --help             print this text\n"
    "\n"
    "Messages, warnings and skipped records go to standard error; a summary\n"
    "line per input file to standard output.\n"
    "\n"
    "Exit status:\n"
    "%EXIT%"
    "\n"
    "Signals: SIGINT, SIGTERM and SIGHUP end the run: the conversion program\n"
    "is ended, the output and page in progress and the file list removed, and\n"
    "kolm ends by that signal (the outputs of the files done are kept).\n"
    "SIGPIPE and SIGXFSZ are ignored: a write into a closed pipe or past the\n"
    "file-size limit fails, is reported, and gives status 8.\n"
    "\n"
    "Inversion status of a record (item 2 of group 5, the analysis flags, in\n"
    "the output record; a record whose status is not 2 is named on standard\n"
    "error with its file, number and time stamp):\n"
    "%STATUS%";

// The inversion status codes with their meanings, two columns.
std::string status_lines() {
    // Each status code gets one line, its number right-aligned in two places and then its meaning;
    // snprintf cuts any line longer than the 95 characters the buffer holds.
    std::string text;
    for (const status::Entry& e : status::TABLE) {
        char line[96];
        std::snprintf(line, sizeof line, "  %2d  %s\n", int(e.code), e.meaning);
        text += line;
    }
    return text;
}

// The exit statuses with their meanings, each wrapped at the width of the
// text around it, and the order in which they are given.
std::string exit_lines() {
    // WIDTH matches the 76-column width of the hand-wrapped text, and the five-space indent
    // matches the width of a prefix such as "  8  ", so continued lines line up under the meaning.
    constexpr std::size_t WIDTH = 76;
    const std::string indent = "     ";
    std::string text;
    for (const exit_status::Entry& e : exit_status::TABLE) {
        std::string line = "  " + std::to_string(e.code) + "  ";
        std::string_view rest = e.meaning;
        // Each pass takes at most what fits after the prefix, breaking at the last space within
        // reach. Example: a 100-character meaning after a 5-character prefix with spaces at
        // offsets 68 and 75: rfind(' ', 71) gives 68, those 68 characters go on the first line, 69
        // are dropped with the space, and the other 31 go on an indented line.
        while (!rest.empty()) {
            std::size_t take = rest.size();
            if (line.size() + take > WIDTH) {
                take = rest.rfind(' ', WIDTH - line.size());
                // A word longer than the room left is not split: the line runs past WIDTH up to
                // the next space, or to the end when no space is left.
                if (take == std::string_view::npos) take = rest.find(' ');
                if (take == std::string_view::npos) take = rest.size();
            }
            line += rest.substr(0, take);
            // The min keeps remove_prefix within range when take is the whole rest and no space
            // follows it.
            rest.remove_prefix(std::min(rest.size(), take + 1));
            text += line + "\n";
            line = indent;
        }
    }
    // The codes of PRECEDENCE follow in their order, separated by commas: the first after a space,
    // each later one after ", ".
    text += "When several apply, the first of";
    const char* sep = " ";
    for (int code : exit_status::PRECEDENCE) {
        text += sep + std::to_string(code);
        sep = ", ";
    }
    return text + " that applies is given.\n";
}

// The full text is built on the first call only, a function-local static whose initialisation C++
// runs once. The reference, and the string_view of usage_text, stay valid to the end of the
// program.
const std::string& usage() {
    static const std::string text = [] {
        std::string t(USAGE);
        t.replace(t.find("%EXIT%"), 6, exit_lines());
        t.replace(t.find("%STATUS%"), 8, status_lines());
        return t;
    }();
    return text;
}

// Control ids of the specification dialog that the shorthand options act on.
namespace spec = res::spec;

// Each value has its own given flag, since a value may be given empty ("--input=") and must still
// count as given and be checked.
struct Options {
    std::string script, plots, input, output, step, accuracy, format, program;
    bool has_input = false, has_output = false, has_step = false, has_accuracy = false, has_format = false,
         has_program = false, has_script = false, has_plots = false;
};

// The longest script read (a script holds a few dozen lines).
constexpr std::size_t SCRIPT_LIMIT = std::size_t(1) << 20;

// Pages are written out when the program stops, like at a normal end.
bool stop_hook_set = false;

// stdout is flushed first so that lines already written there come before the error when both
// streams go to the same place; run is false, so the caller exits with BAD_OPTIONS.
Startup usage_error(const std::string& what) {
    std::fflush(stdout);
    std::fprintf(stderr, "kolm: %s\nTry 'kolm --help'.\n", what.c_str());
    return {false, exit_status::BAD_OPTIONS};
}

// An existing directory is accepted and any other existing file is refused; otherwise only the
// last level is created (no parents), with mode 0777 as filtered by the umask.
bool make_folder(const std::string& dir, std::string& error) {
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        error = "the plot folder " + dir + " is not a directory";
        return false;
    }
    if (::mkdir(dir.c_str(), 0777) == 0) return true;
    error = "cannot create the plot folder " + dir + ": " + std::strerror(errno);
    return false;
}

}  // namespace

std::string_view usage_text() { return usage(); }

// The headless and graphics state are reset first, so a second call starts from nothing. Parsing
// comes first; the values are then checked, the script read, the plot folder set and the events
// queued, and any refusal returns before events are queued.
Startup start_headless(int argc, const char* const* argv) {
    headless::reset();
    gfx::reset();
    Options o;
    // Each of the eight value options maps its name to its string and its given flag, so one loop
    // parses them all.
    struct Slot {
        std::string_view name;
        std::string* value;
        bool* given;
    };
    const Slot slots[] = {
        {"--script", &o.script, &o.has_script},       {"--plots", &o.plots, &o.has_plots},
        {"--input", &o.input, &o.has_input},          {"--output", &o.output, &o.has_output},
        {"--step", &o.step, &o.has_step},             {"--accuracy", &o.accuracy, &o.has_accuracy},
        {"--format", &o.format, &o.has_format},       {"--program", &o.program, &o.has_program},
    };
    // Giving the same mode twice is accepted; --window with --headless, in either order, is
    // refused.
    Mode mode = Mode::automatic;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Help ends the run at once with status OK; arguments after it are not checked.
        if (arg == "--help" || arg == "-h") {
            std::fwrite(usage().data(), 1, usage().size(), stdout);
            return {false, exit_status::OK};
        }
        // The overwrite setting takes effect at once, before any later argument is parsed.
        if (arg == "--overwrite") {
            headless::set_overwrite(true);
            continue;
        }
        if (arg == "--window" || arg == "--headless") {
            const Mode m = arg == "--window" ? Mode::window : Mode::headless;
            if (mode != Mode::automatic && mode != m) return usage_error("--window and --headless exclude each other");
            mode = m;
            continue;
        }
        // "--name=value" splits at the first '=', so the value may hold more '=' signs. Only value
        // options take this form: "--overwrite=1" reaches the slot lookup as "--overwrite" and is
        // refused as unknown.
        std::string_view name = arg, value;
        bool inline_value = false;
        if (std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inline_value = true;
        }
        const Slot* slot = nullptr;
        for (const Slot& s : slots)
            if (s.name == name) slot = &s;
        // An unmatched argument starting with '-' is an unknown option; anything else is refused
        // as a positional argument.
        if (slot == nullptr) {
            if (arg.starts_with("-")) return usage_error("unknown option '" + std::string(arg) + "'");
            return usage_error("unexpected argument '" + std::string(arg) + "'");
        }
        // The next argument is taken as it stands, even when it starts with '-': "--output --step"
        // sets the output to "--step".
        if (!inline_value) {
            if (i + 1 >= argc) return usage_error("option " + std::string(name) + " needs a value");
            value = argv[++i];
        }
        // A repeated option is refused even when both values are the same.
        if (*slot->given) return usage_error("option " + std::string(name) + " given twice");
        *slot->given = true;
        slot->value->assign(value);
    }

    // Values the dialog would refuse are refused here, naming the option,
    // before any dialog is shown.
    for (const auto& [given, name, value] : {std::tuple{o.has_step, "--step", &o.step},
                                             std::tuple{o.has_accuracy, "--accuracy", &o.accuracy}}) {
        // Only the check is made here; the value is passed on to the dialog as the text given, not
        // as the parsed number.
        float v = 0.0f;
        int32_t kerr = 0;
        if (given) STR_NUM(*value, v, kerr);
        if (kerr != 0)
            return usage_error(std::string(name) + " '" + *value +
                               "' is not a number: give digits with at most one point (no sign, no exponent), "
                               "such as " + (name == std::string_view("--step") ? "10.0" : "0.01"));
    }
    if (o.has_output) {
        std::string upper = o.output;
        UPCASE(upper);
        if (upper != "NONE" && platform::name_kind(o.output) == platform::NameKind::directory)
            return usage_error("--output " + o.output + " is a folder: write '" + o.output +
                               (o.output.ends_with("/") ? "" : "/") +
                               "*.421' to name each output after its input in it");
    }

    // The SAO box is the default, and its check event is queued even when --format is absent.
    int32_t format_box = spec::SAO;
    if (o.has_format) {
        if (o.format == "sao") format_box = spec::SAO;
        else if (o.format == "standard") format_box = spec::STANDARD;
        else if (o.format == "other") format_box = spec::OTHERS;
        else return usage_error("--format must be sao, standard or other, not '" + o.format + "'");
    }
    // With no --format the format is sao, so --program alone is refused too.
    if (o.has_program && format_box != spec::OTHERS) return usage_error("--program needs --format other");

    std::vector<headless::Event> script_events;
    if (o.has_script) {
        // Bounded: a device or a pipe that never ends is refused, not read for ever.
        std::string text;
        // The read stops at SCRIPT_LIMIT (1 MiB); EFBIG is reported as the script being too long,
        // any other error by its system message.
        if (const int err = platform::read_text_file(o.script, SCRIPT_LIMIT, text); err != 0)
            return usage_error("cannot read the script " + o.script + ": " +
                               (err == EFBIG ? "it is longer than " + std::to_string(SCRIPT_LIMIT) + " bytes"
                                             : std::string(std::strerror(err))));
        std::string error;
        if (!headless::parse_script(text, script_events, error))
            return usage_error("script " + o.script + ", " + error);
    }
    // An empty folder name is refused before anything is created; errno after set_plot_folder
    // gives the reason it failed.
    if (o.has_plots) {
        if (o.plots.empty()) return usage_error("--plots needs a folder");
        std::string error;
        if (!make_folder(o.plots, error)) return usage_error(error);
        if (!gfx::set_plot_folder(o.plots))
            return usage_error("cannot open the plot folder " + o.plots + ": " + std::strerror(errno));
    } else {
        // Without a plot folder no page is kept: nothing is drawn.
        gfx::drop_pages();
    }

    // The specification dialog as a person fills it in: the format box
    // first (it blanks the program box), then the boxes, then OK.
    const bool dialog = o.has_input || o.has_output || o.has_step || o.has_accuracy || o.has_format || o.has_program;
    // The format box is checked first because checking it blanks the program box; the program text
    // comes after it, and OK last submits the dialog.
    if (dialog) {
        using headless::Event;
        using headless::EventKind;
        std::vector<Event> ev;
        ev.push_back({EventKind::check, format_box, "1", 0});
        if (o.has_program) ev.push_back({EventKind::text, spec::PROGRAM, o.program, 0});
        if (o.has_input) ev.push_back({EventKind::text, spec::INPUT, o.input, 0});
        if (o.has_output) ev.push_back({EventKind::text, spec::OUTPUT, o.output, 0});
        if (o.has_step) ev.push_back({EventKind::text, spec::STEP, o.step, 0});
        if (o.has_accuracy) ev.push_back({EventKind::text, spec::ACCURACY, o.accuracy, 0});
        ev.push_back({EventKind::click, spec::OK, "", 0});
        headless::append_events(std::move(ev), "command line");
    }
    // Script events always follow the dialog events; the label names their source, and is plain
    // "script" when no script was given.
    headless::append_events(std::move(script_events), o.has_script ? "script " + o.script : "script");

    // The stop hook is registered once per process, though start_headless may run again, so a page
    // in progress is written out when the program stops.
    if (!stop_hook_set) {
        stop_hook_set = true;
        platform::at_stop([] { gfx::finish_page(); });
    }
    // scripted is true when any events were queued, from dialog options or a script.
    return {true, exit_status::OK, mode, dialog || o.has_script, o.has_plots};
}

// The last page is written and stdout flushed before the status is chosen; SCRIPT is returned when
// headless::finish reports a count above zero.
int finish_headless() {
    gfx::finish_page();
    std::fflush(stdout);
    return headless::finish() > 0 ? exit_status::SCRIPT : exit_status::OK;
}

}  // namespace kolm::ui
