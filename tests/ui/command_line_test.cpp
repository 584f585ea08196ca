// Command line of kolm: options, errors with exit status 2, the events the
// dialog options build, the plot folder and the exit status of a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "blocks/status.h"
#include "platform/exit_status.h"
#include "platform/console.h"
#include "platform/dialog.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/process.h"
#include "support/events.h"
#include "ui/command_line.h"
#include "ui/resource.h"
#include "work_dir.h"

namespace {

using namespace kolm::platform;
using kolm::ui::Mode;
using kolm::ui::Startup;
using kolm::ui::start_headless;
using kolm::ui::finish_headless;
namespace res = kolm::ui::res;
namespace ev = kolm::testing::ev;
namespace fs = std::filesystem;
namespace exit_status = kolm::exit_status;

// Prepends "kolm" as argv[0], so a test lists only its options and start_headless reads them as
// the program would.
Startup start(std::initializer_list<const char*> args) {
    std::vector<const char*> argv = {"kolm"};
    argv.insert(argv.end(), args);
    return start_headless(int(argv.size()), argv.data());
}

// Each test in its own working directory (see tests/work_dir.h).
class InWorkDir : public kolm::testing::WorkDir {
protected:
    // Turns a file name into a path inside this test's own working directory, given as a string so
    // it can go into argv.
    std::string at(const char* name) const { return (dir_ / name).string(); }
};
using CommandLine = InWorkDir;

TEST_F(CommandLine, BadOptionsExitWithStatusTwo) {
    std::ofstream(dir_ / "bad.txt") << "click 1\npush 2\n";
    const std::string bad_script = (dir_ / "bad.txt").string();
    // This path lies below a regular file, so no folder can be created there.
    const std::string not_dir = bad_script + "/plots";
    struct Case {
        std::vector<const char*> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"input.sao"}, "unexpected argument 'input.sao'"},
        {{"--input"}, "option --input needs a value"},
        {{"--step", "1", "--step=2"}, "option --step given twice"},
        {{"--format", "SAO"}, "--format must be sao, standard or other"},
        {{"--program", "conv"}, "--program needs --format other"},
        {{"--script", "/nonexistent/events"}, "cannot read the script /nonexistent/events"},
        {{"--script", bad_script.c_str()}, "line 2: unknown event \"push\""},
        {{"--plots", not_dir.c_str()}, "cannot create the plot folder"},
        {{"--window", "--headless"}, "--window and --headless exclude each other"},
    };
    // Each bad command line must refuse to run, give BAD_OPTIONS, name its problem on stderr and
    // point to kolm --help.
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"kolm"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        testing::internal::CaptureStderr();
        Startup s = start_headless(int(argv.size()), argv.data());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(s.run) << c.says;
        EXPECT_EQ(s.exit_status, exit_status::BAD_OPTIONS) << c.says;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_NE(err.find("kolm --help"), std::string::npos);
    }
}

TEST_F(CommandLine, HelpListsTheOptions) {
    testing::internal::CaptureStdout();
    // --help wins even after a valid option: nothing runs and the status is OK.
    Startup s = start({"--input", "x", "--help"});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(s.run);
    EXPECT_EQ(s.exit_status, exit_status::OK);
    for (const char* opt : {"--window", "--headless", "--script", "--plots", "--input", "--output", "--step",
                            "--accuracy", "--format", "--program", "--overwrite", "--help"})
        EXPECT_NE(out.find(opt), std::string::npos) << opt;
    for (const char* status : {"  0  every input file processed", "  5  the run ended on an error message",
                               "  6  no record", "  7  input files or records were skipped",
                               "  8  an output file, a plot page or the summary lines could not be"})
        EXPECT_NE(out.find(status), std::string::npos) << status;
    // The values the dialog recommends, and every inversion status code.
    for (const char* text : {"10.0 is recommended", "0.01 is recommended", "the default 0.0 writes no",
                             "OUT/*.421 names each output after its input", "DIR/*.EXT", "DIR/NAME.*"})
        EXPECT_NE(out.find(text), std::string::npos) << text;
    for (const kolm::status::Entry& e : kolm::status::TABLE) {
        // Codes below 10 get one more blank, so the numbers end in the same column: code 7 gives "
        // 7  meaning" and code 12 gives "  12  meaning".
        const std::string line = (e.code < 10 ? "   " : "  ") + std::to_string(e.code) + "  " + e.meaning + "\n";
        EXPECT_NE(out.find(line), std::string::npos) << line;
    }
    // What the pages are called and what each signal does.
    for (const char* said : {"DIR/FILE.NNNN.svg", "DIR/FILE.cover.svg", "SIGINT, SIGTERM and SIGHUP end the run",
                             "SIGPIPE and SIGXFSZ are ignored"})
        EXPECT_NE(out.find(said), std::string::npos) << said;
}

// The exit statuses as --help and the README give them are the table of
// platform/exit_status.h, word for word (--help wraps the meanings, the
// README sets options in backquotes), with the order in which they are
// given when several apply.
TEST(ExitStatus, HelpAndReadmeSayWhatTheTableSays) {
    std::map<int, std::string> table;
    // The reference map from code to meaning; each of the two texts is compared against it whole.
    for (const exit_status::Entry& e : exit_status::TABLE) table[e.code] = e.meaning;
    std::string order = "When several apply, the first of";
    // The first code follows a blank and each later one a comma and a blank, so codes 1, 5 and 6
    // give "When several apply, the first of 1, 5, 6 that applies is given."
    for (int code : exit_status::PRECEDENCE)
        order += (code == exit_status::PRECEDENCE[0] ? " " : ", ") + std::to_string(code);
    order += " that applies is given.";

    // --help: "  N  meaning" lines, continued by lines indented five blanks.
    const std::string help(kolm::ui::usage_text());
    const std::size_t from = help.find("Exit status:\n");
    ASSERT_NE(from, std::string::npos);
    // Skips the 13 characters of "Exit status:\n", so reading starts at the first status line.
    std::istringstream lines(help.substr(from + 13));
    std::map<int, std::string> in_help;
    int code = -1;
    std::string line;
    // The loop stops at the precedence sentence, which stays in line for the comparison after the
    // loop.
    while (std::getline(lines, line) && !line.starts_with("When")) {
        EXPECT_LE(line.size(), 76u) << line;
        // A continuation line adds its text, after a joining blank, to the code read last; one
        // that comes before any code line fails the test.
        if (line.starts_with("     ")) {
            ASSERT_GE(code, 0) << line;
            in_help[code] += " " + line.substr(5);
        } else {
            // A code line holds a single digit at index 2 with two blanks on each side: "  5  the
            // run ended..." gives code 5 and its meaning from index 5, and a two-digit code fails
            // this assertion.
            ASSERT_TRUE(line.size() > 5 && line.starts_with("  ") && line.substr(3, 2) == "  ") << line;
            code = std::stoi(line.substr(2, 1));
            in_help[code] = line.substr(5);
        }
    }
    EXPECT_EQ(line, order);
    EXPECT_EQ(in_help, table);

    // The README: "| N | meaning |" rows after its "Exit status" line.
    std::ifstream readme(std::string(KOLM_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme.is_open());
    std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
    // The leading newline makes the heading match only at the start of a line.
    const std::size_t at = text.find("\nExit status (also in `kolm --help`):\n");
    ASSERT_NE(at, std::string::npos);
    std::istringstream rows(text.substr(at + 1));
    // Consumes the heading line, so the loop begins at the table.
    std::getline(rows, line);
    std::map<int, std::string> in_readme;
    // Blank lines and table rows continue the table; the first other line ends it and stays in
    // line for the check at the end.
    while (std::getline(rows, line) && (line.empty() || line.starts_with("|"))) {
        // The header row and the separator row carry no status.
        if (line.empty() || line.starts_with("|--") || line.starts_with("| status")) continue;
        const std::size_t bar = line.find(" | ");
        ASSERT_TRUE(bar != std::string::npos && line.ends_with(" |")) << line;
        // The meaning lies between the first " | " and the closing " |": for "| 6 | no record |"
        // bar is 3, so 9 characters from index 6 give "no record", and the code is read from index
        // 2.
        std::string meaning = line.substr(bar + 3, line.size() - bar - 5);
        // Drops the backquotes around option names, so the README text can equal the table's.
        std::erase(meaning, '`');
        in_readme[std::stoi(line.substr(2, bar - 2))] = meaning;
    }
    EXPECT_EQ(in_readme, table);
    EXPECT_TRUE(line.starts_with(order)) << line;
}

// Of two statuses that apply, the one the program gives.
TEST(ExitStatus, FirstOfFollowsTheOrder) {
    namespace x = exit_status;
    const struct {
        int a, b, given;
    } cases[] = {
        {x::STOPPED, x::SCRIPT, x::STOPPED},        // a fatal error before all
        {x::WRITE_FAILED, x::SCRIPT, x::SCRIPT},    // the script before what became of the files
        {x::SKIPPED, x::NO_RECORD, x::NO_RECORD},
        {x::WRITE_FAILED, x::SKIPPED, x::WRITE_FAILED},
        {x::REFUSED, x::SCRIPT, x::SCRIPT},         // outside the order: only over OK
        {x::REFUSED, x::OK, x::REFUSED},
        {x::OK, x::SCRIPT, x::SCRIPT},
        {x::OK, x::OK, x::OK},
    };
    // Each pair is tried in both orders, so the result depends only on the two statuses and not on
    // which comes first.
    for (const auto& c : cases) {
        EXPECT_EQ(x::first_of(c.a, c.b), c.given) << c.a << " " << c.b;
        EXPECT_EQ(x::first_of(c.b, c.a), c.given) << c.b << " " << c.a;
    }
}

// The dialog options fill the specification dialog as a person would; the
// script's events follow.
TEST_F(CommandLine, DialogOptionsBecomeEventsBeforeTheScript) {
    std::ofstream(dir_ / "events") << ev::click(res::spec::EXIT);
    const std::string events = (dir_ / "events").string();
    // "--format=other" is accepted in the same way as an option followed by a separate value.
    Startup s = start({"--format=other", "--program", "bin/conv x", "--input", "data/*.*", "--output", "NONE",
                       "--step", "10.0", "--accuracy", "0.01", "--script", events.c_str()});
    ASSERT_TRUE(s.run);
    // The queue holds the events built from the dialog options, followed by the script's click.
    EXPECT_EQ(headless::pending_events(), 8u);
    Dialog d;
    ASSERT_TRUE(res::load_dialog(d, res::DLG_SPECIFICATIONS));
    // This is the dialog's starting state, SAO ticked and the program field disabled, so the
    // program text can only go in after choosing OTHERS has enabled the field.
    d.set_checked(res::spec::SAO, true);
    d.set_enabled(res::spec::PROGRAM, false);
    std::vector<int32_t> fired;
    for (int32_t id : {res::spec::SAO, res::spec::STANDARD, res::spec::OTHERS, res::spec::INPUT, res::spec::OUTPUT,
                       res::spec::STEP, res::spec::ACCURACY})
        d.set_callback(id, [&](Dialog& dlg, int32_t c) {
            fired.push_back(c);
            // If PROGRAM were not enabled here, the --program text event would be refused like any
            // event for a disabled control and would count as a failure.
            if (c == res::spec::OTHERS) {  // as the specification dialog does
                dlg.set_checked(res::spec::SAO, false);
                dlg.set_enabled(res::spec::PROGRAM, true);
            }
        });
    // The option events fill the dialog and end the first modal with 1; the script's click is
    // still waiting in the queue.
    EXPECT_EQ(d.run_modal(), 1);
    // The ids in the order their callbacks fired; --program's text goes to PROGRAM, which has no
    // callback, so it adds no id.
    const std::vector<int32_t> want = {1010, 1000, 1022, 1014, 1015};
    EXPECT_EQ(fired, want);
    EXPECT_EQ(d.text(res::spec::PROGRAM), "bin/conv x");
    EXPECT_EQ(d.text(res::spec::INPUT), "data/*.*");
    EXPECT_EQ(d.text(res::spec::OUTPUT), "NONE");
    EXPECT_EQ(d.text(res::spec::STEP), "10.0");
    EXPECT_EQ(d.text(res::spec::ACCURACY), "0.01");
    EXPECT_EQ(d.run_modal(), 2);  // the script's click
    EXPECT_EQ(headless::failures(), 0);
    // finish_headless gives 0 because no event was refused.
    EXPECT_EQ(finish_headless(), 0);
}

// What the choice between window and headless run looks at.
TEST_F(CommandLine, ModeAndWhatTheRunIsGiven) {
    const std::string plots = (dir_ / "plots").string();
    std::ofstream(dir_ / "events") << ev::click(res::spec::EXIT);
    const std::string events = (dir_ / "events").string();
    struct Case {
        std::vector<const char*> args;
        Mode mode;
        // overwrite defaults to false, so only the cases that pass --overwrite set it.
        bool scripted, plots, overwrite = false;
    };
    // Any dialog option or --script makes the run scripted and --plots alone does not; a repeated
    // --window is accepted, while a repeated value option such as --step is an error.
    const Case cases[] = {
        {{}, Mode::automatic, false, false},
        {{"--window"}, Mode::window, false, false},
        {{"--headless"}, Mode::headless, false, false},
        {{"--window", "--window"}, Mode::window, false, false},
        {{"--input", "x.sao"}, Mode::automatic, true, false},
        {{"--script", events.c_str()}, Mode::automatic, true, false},
        {{"--plots", plots.c_str()}, Mode::automatic, false, true},
        {{"--window", "--step", "10"}, Mode::window, true, false},
        {{"--overwrite"}, Mode::automatic, false, false, true},
        {{"--input", "x.sao", "--overwrite"}, Mode::automatic, true, false, true},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"kolm"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        testing::internal::CaptureStderr();
        const Startup s = start_headless(int(argv.size()), argv.data());
        // The output is thrown away: only the Startup fields matter here.
        testing::internal::GetCapturedStderr();
        const std::string what = c.args.empty() ? "no options" : c.args[0];
        ASSERT_TRUE(s.run) << what;
        EXPECT_EQ(s.mode, c.mode) << what;
        EXPECT_EQ(s.scripted, c.scripted) << what;
        EXPECT_EQ(s.plots, c.plots) << what;
        // --overwrite goes to the headless backend instead of being kept in Startup.
        EXPECT_EQ(headless::overwrite(), c.overwrite) << what;
    }
    // Clears the plot state that --plots left behind, so the next test starts without it.
    gfx::reset();
}

TEST_F(CommandLine, NoOptionsLeaveTheDialogsUnattended) {
    Startup s = start({});
    ASSERT_TRUE(s.run);
    EXPECT_EQ(headless::pending_events(), 0u);
    EXPECT_EQ(gfx::plot_folder(), "");
    EXPECT_FALSE(gfx::drawing()) << "without a plot folder no page is kept";
    gfx::reset();
}

TEST_F(CommandLine, PlotFolderIsCreatedAndFailuresGiveStatusThree) {
    const std::string plots = (dir_ / "plots").string();
    std::ofstream(dir_ / "events") << "click 1074\n";  // no such control in the dialog
    const std::string events = (dir_ / "events").string();
    Startup s = start({"--plots", plots.c_str(), "--script", events.c_str()});
    ASSERT_TRUE(s.run);
    EXPECT_TRUE(fs::is_directory(plots));
    EXPECT_EQ(gfx::plot_folder(), plots);
    EXPECT_TRUE(gfx::drawing());
    // Draws a line so there is a page to write.
    gfx::move_to(0, 0);
    gfx::line_to(10, 10);
    Dialog d;
    ASSERT_TRUE(res::load_dialog(d, res::DLG_INSTRUCTIONS));
    testing::internal::CaptureStderr();
    // The click on the missing control is refused and counts as a failure; its report on stderr is
    // thrown away.
    d.run_modal();
    testing::internal::GetCapturedStderr();
    // The refused event makes the run's status SCRIPT, and finishing writes the page drawn so far.
    EXPECT_EQ(finish_headless(), exit_status::SCRIPT);
    EXPECT_TRUE(fs::exists(fs::path(plots) / "page-0001.svg"));
    gfx::reset();
}

// A stop writes out the page drawn so far and exits with status 1.
TEST_F(CommandLine, StopWritesThePageAndExitsWithOne) {
    const std::string plots = (dir_ / "plots").string();
    // EXPECT_EXIT runs the block in a child process; the empty pattern accepts any stderr, so only
    // the exit code is checked.
    EXPECT_EXIT(
        {
            start({"--plots", plots.c_str()});
            gfx::move_to(0, 0);
            gfx::line_to(9, 9);
            stop_program(" FATAL: NO SUNSPOT FILE");
        },
        testing::ExitedWithCode(exit_status::STOPPED), "");
    // The parent finds the page file, which shows the stop wrote it before the child exited.
    EXPECT_TRUE(fs::exists(fs::path(plots) / "page-0001.svg"));
}

// The program itself: --help, a bad option, and a headless run without
// events.
TEST_F(CommandLine, ExitStatusOfTheProgram) {
    // Runs the built program as a separate process, so the test sees the real exit code.
    const std::string kolm = std::string(KOLM_BINARY_DIR) + "/apps/kolm";
    ASSERT_TRUE(fs::exists(kolm));
    const std::pair<std::vector<std::string>, int32_t> cases[] = {
        {{"--help"}, exit_status::OK},
        {{"--bogus"}, exit_status::BAD_OPTIONS},
        {{"--format", "x"}, exit_status::BAD_OPTIONS},
        {{"--headless"}, exit_status::BAD_OPTIONS},
        {{"--plots", at("pages")}, exit_status::BAD_OPTIONS}};  // nothing to run: no events, display or not
    for (const auto& [args, status] : cases) {
        std::vector<std::string> quiet = args;
        RunResult r = run_program(kolm, quiet);
        // none means the process started; the code it ended with is then compared.
        EXPECT_EQ(r.error, StartError::none);
        EXPECT_EQ(r.exit_code, status) << (args.empty() ? "" : args[0]);
    }
}

}  // namespace
