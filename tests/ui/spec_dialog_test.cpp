// The specification dialog driven by event scripts: acceptance, the checks
// and their messages, the exclusive format boxes, the number boxes, the
// "NONE" rule, the file list of a wildcard input and the cover screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "blocks/peltartrueh.h"
#include "blocks/run_state.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "support/events.h"
#include "ui/cover.h"
#include "ui/plot_frame.h"
#include "ui/resource.h"
#include "work_dir.h"

namespace kolm::ui {
namespace {

using kolm::testing::script;
using kolm::testing::TempDir;
namespace ev = kolm::testing::ev;
namespace browse = res::browse;
namespace instructions = res::instructions;
namespace spec = res::spec;

// Each test gets its own fresh working directory: wd is built with the fixture and makes its
// temporary directory current before SetUp runs. The test also starts from reset run state,
// headless events and graphics, and has two non-empty input files there, A.SAO and A.DAT.
class SpecDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        platform::headless::reset();
        platform::gfx::reset();
        // The content must not be empty: the wildcard test shows that an empty D.SAO is left out
        // of a file list. Sorted byte-wise, these two files give the list "A.DAT\nA.SAO\n" that
        // later checks expect.
        wd.write("A.SAO", "record\n");
        wd.write("A.DAT", "record\n");
    }
    // TearDown runs before wd's destructor. Any script event left unused, or any expect that was
    // not met, therefore fails the test that caused it.
    void TearDown() override {
        EXPECT_EQ(platform::headless::failures(), 0) << "script events or expectations not met";
        EXPECT_EQ(platform::headless::pending_events(), 0u);
    }
    // Runs the dialog on the script; true when it closed with a specification.
    bool run(const std::string& events) {
        // The script is queued before the dialog runs, because DODIALOG1 takes every click,
        // keystroke and message answer from that queue.
        script(events);
        // The sentinel "untouched" makes the check below prove that the dialog itself blanked
        // INNAME. Without it, an empty name left over from an earlier run in the same test could
        // pass.
        INNAME = "untouched";
        DODIALOG1(CONV, PROG, ISTD, INNAME, OUTNAME, HSTEP, ERRMAX);
        return !INNAME.empty();
    }
    TempDir wd;
    // Each output starts at a value the dialog never gives ('?', -1, -1.0f). A test can then tell
    // that DODIALOG1 wrote every field it checks.
    char CONV = '?';
    std::string PROG, INNAME, OUTNAME;
    int32_t ISTD = -1;
    float HSTEP = -1.0f, ERRMAX = -1.0f;
};

// OK on an empty dialog raises message 2. The script then has no more events, the dialog returns
// with INNAME blank, and run gives false.
TEST_F(SpecDialogTest, OkWithNothingGivesMessage2AndExitLeavesTheInputBlank) {
    EXPECT_FALSE(run(ev::click(spec::OK) + ev::expect(2)));
    EXPECT_EQ(INNAME, "");
}

// The SAO box is ticked at the start, so a .SAO input alone is accepted with CONV 'Y', ISTD 1,
// output NONE and both numbers 0.
TEST_F(SpecDialogTest, AcceptsAnSaoFileWithDefaults) {
    ASSERT_TRUE(run(ev::text(spec::INPUT, "A.SAO") + ev::click(spec::OK)));
    EXPECT_EQ(CONV, 'Y');
    EXPECT_EQ(ISTD, 1);
    EXPECT_EQ(INNAME, "A.SAO");
    EXPECT_EQ(OUTNAME, "NONE");
    EXPECT_EQ(HSTEP, 0.0f);
    EXPECT_EQ(ERRMAX, 0.0f);
}

// Blanks at either end of a box are trimmed, but inner blanks and letter case stay. The .keep file
// is written only so that "Out Dir" exists; a missing output directory would raise message 21.
TEST_F(SpecDialogTest, PathsKeepInnerBlanksAndCase) {
    wd.write("my dir/B.SAO", "record\n");
    wd.write("Out Dir/.keep", "");
    ASSERT_TRUE(run(ev::text(spec::INPUT, "  my dir/B.SAO  ") + ev::text(spec::OUTPUT, " Out Dir/Res.sao ") +
                    ev::click(spec::OK)));
    EXPECT_EQ(INNAME, "my dir/B.SAO");
    EXPECT_EQ(OUTNAME, "Out Dir/Res.sao");
}

TEST_F(SpecDialogTest, BrowseButtonsFillTheirBoxes) {
    // The working folder is one of the browsers' roots.
    const std::string here = std::filesystem::current_path().string();
    ASSERT_TRUE(run(ev::click(spec::BROWSE_INPUT) + ev::select(browse::DIRECTORIES, here) +
                    ev::select(browse::FILES, "A.SAO") + ev::click(browse::OK) + ev::click(spec::OK)));
    // Choosing an input with the browser also fills the output box with that name plus ".421".
    EXPECT_EQ(INNAME, here + "/A.SAO");
    EXPECT_EQ(OUTNAME, here + "/A.SAO.421");

    // All files of a folder: a wildcard input, with its file list.
    ASSERT_TRUE(run(ev::click(spec::BROWSE_INPUT) + ev::select(browse::DIRECTORIES, here) +
                    ev::select(browse::ALL_FILES, "*.* (ALL FILES LISTED BELOW)") + ev::click(browse::OK) +
                    ev::text(spec::OUTPUT, "NONE") + ev::click(spec::OK)));
    // Choosing "*.* (ALL FILES LISTED BELOW)" yields the folder's path joined to "*.*". The
    // directory's regular files are written, sorted, to the list named by FILELST.name.
    EXPECT_EQ(INNAME, here + "/*.*");
    EXPECT_EQ(wd.read(FILELST.name), "A.DAT\nA.SAO\n");

    // The program browser; a cancelled browser changes nothing.
    wd.write("conv.sh", "#!/bin/sh\n");
    // The program browser is used with OTHERS ticked. The input browser that follows is cancelled,
    // so the input box stays as it was until it is typed in and the output box stays NONE.
    ASSERT_TRUE(run(ev::check(spec::OTHERS, true) + ev::click(spec::BROWSE_PROGRAM) +
                    ev::select(browse::DIRECTORIES, here) + ev::select(browse::FILES, "conv.sh") +
                    ev::click(browse::OK) + ev::click(spec::BROWSE_INPUT) + ev::click(browse::CANCEL) +
                    ev::text(spec::INPUT, "A.DAT") + ev::click(spec::OK)));
    EXPECT_EQ(PROG, here + "/conv.sh");
    EXPECT_EQ(INNAME, "A.DAT");
    EXPECT_EQ(OUTNAME, "NONE");
}

// Emptying the output box after typing in it puts NONE back rather than leaving a blank name.
TEST_F(SpecDialogTest, EmptiedOutputBoxShowsNone) {
    ASSERT_TRUE(run(ev::text(spec::OUTPUT, "out.SAO") + ev::text(spec::OUTPUT, "") + ev::text(spec::INPUT, "A.SAO") +
                    ev::click(spec::OK)));
    EXPECT_EQ(OUTNAME, "NONE");
}

// "none" in lower case is stored as NONE, and no file of that name is made in the working
// directory.
TEST_F(SpecDialogTest, NoneInAnyCaseMeansNoOutput) {
    ASSERT_TRUE(run(ev::text(spec::OUTPUT, "none") + ev::text(spec::INPUT, "A.SAO") + ev::click(spec::OK)));
    EXPECT_EQ(OUTNAME, "NONE");
    EXPECT_FALSE(wd.exists("none"));
}

// The ev::type events drive the per-keystroke check. Each bad entry ("-", "1.2.", "1E") raises
// message 0, which must be answered before the script goes on.
TEST_F(SpecDialogTest, NumberBoxesAreCheckedAtEveryKeystroke) {
    // Each message is answered with its OK button.
    ASSERT_TRUE(run(ev::type(spec::STEP, "-") + ev::expect(0) + ev::click(instructions::OK) +
                    ev::type(spec::STEP, "10.5") + ev::type(spec::ACCURACY, "0.01") + ev::type(spec::ACCURACY, "1.2.") +
                    ev::expect(0) + ev::click(instructions::OK) + ev::type(spec::ACCURACY, "0.05") +
                    ev::type(spec::STEP, "1E") + ev::expect(0) + ev::click(instructions::OK) +
                    ev::text(spec::INPUT, "A.SAO") + ev::click(spec::OK)));
    // The last bad keystroke went to STEP, so it drops the earlier 10.5 to 0. ACCURACY keeps 0.05,
    // which was typed after its own bad entry.
    EXPECT_EQ(HSTEP, 0.0f) << "reset to 0.0 by the last bad keystroke";
    EXPECT_FLOAT_EQ(ERRMAX, 0.05f);
    // A leading blank before ".01" is accepted as 0.01.
    ASSERT_TRUE(run(ev::type(spec::STEP, "10.5") + ev::type(spec::ACCURACY, " .01") + ev::text(spec::INPUT, "A.SAO") +
                    ev::click(spec::OK)));
    EXPECT_FLOAT_EQ(HSTEP, 10.5f);
    EXPECT_FLOAT_EQ(ERRMAX, 0.01f);
    ASSERT_TRUE(run(ev::text(spec::STEP, "") + ev::text(spec::ACCURACY, ".") + ev::text(spec::INPUT, "A.SAO") +
                    ev::click(spec::OK)));
    EXPECT_EQ(HSTEP, 0.0f) << "a blank box reads as 0";
    EXPECT_EQ(ERRMAX, 0.0f) << "a lone point reads as 0";
}

// The three format boxes map to outputs as follows: SAO gives CONV 'Y' and ISTD 1, STANDARD gives
// 'N' and 1, and ANY OF OTHERS gives 'N' and 0 plus PROG.
TEST_F(SpecDialogTest, FormatBoxesAreExclusive) {
    wd.write("conv.sh", "#!/bin/sh\n");
    // Clicking the ticked SAO box ticks STANDARD: a .SAO input then mismatches.
    EXPECT_FALSE(run(ev::click(spec::SAO) + ev::text(spec::INPUT, "A.SAO") + ev::click(spec::OK) + ev::expect(19)));
    // ANY OF OTHERS unticked again gives SAO back.
    ASSERT_TRUE(run(ev::check(spec::OTHERS, true) + ev::check(spec::OTHERS, false) + ev::text(spec::INPUT, "A.SAO") +
                    ev::click(spec::OK)));
    EXPECT_EQ(CONV, 'Y');
    EXPECT_EQ(ISTD, 1);
    ASSERT_TRUE(run(ev::check(spec::STANDARD, true) + ev::text(spec::INPUT, "A.DAT") + ev::click(spec::OK)));
    EXPECT_EQ(CONV, 'N');
    EXPECT_EQ(ISTD, 1);
    ASSERT_TRUE(run(ev::check(spec::OTHERS, true) + ev::text(spec::PROGRAM, "conv.sh") +
                    ev::text(spec::INPUT, "A.DAT") + ev::click(spec::OK)));
    EXPECT_EQ(CONV, 'N');
    EXPECT_EQ(ISTD, 0);
    EXPECT_EQ(PROG, "conv.sh");
    // Ticking another box blanks and disables the program box.
    ASSERT_TRUE(run(ev::check(spec::OTHERS, true) + ev::text(spec::PROGRAM, "conv.sh") +
                    ev::check(spec::STANDARD, true) + ev::text(spec::INPUT, "A.DAT") + ev::click(spec::OK)));
    EXPECT_EQ(ISTD, 1);
}

// One refused case: its name for SCOPED_TRACE, the script that leads to the refusal, and the
// message code that script must raise.
struct MessageCase {
    const char* name;
    std::string events;
    int code;
};

// In each case OK raises the expected message. The script then ends, the dialog returns blank, and
// run gives false.
TEST_F(SpecDialogTest, EveryCheckShowsItsMessageAndTheDialogComesBack) {
    wd.write("X.arp", "record\n");
    wd.write("data/A.SAO", "record\n");
    // Codes used: 16 no program, 17 program not found, 18 .421 or .ARP input, 19 STANDARD with
    // .SAO, 5 input not found, 21 no output directory, 8 output equal to input. "./A.SAO" counts
    // as A.SAO, and data/A*.SAO is not a recognised wildcard, so it is looked up as a plain name.
    const MessageCase cases[] = {
        {"no program", ev::check(spec::OTHERS, true) + ev::text(spec::INPUT, "A.DAT") + ev::click(spec::OK), 16},
        {"program missing",
         ev::check(spec::OTHERS, true) + ev::text(spec::PROGRAM, "/no/such/prog") + ev::text(spec::INPUT, "A.DAT") +
             ev::click(spec::OK),
         17},
        {"extension 421", ev::text(spec::INPUT, "X.421") + ev::click(spec::OK), 18},
        {"extension ARP", ev::text(spec::INPUT, "data/X.ARP") + ev::click(spec::OK), 18},
        {"STANDARD with .SAO", ev::check(spec::STANDARD, true) + ev::text(spec::INPUT, "A.SAO") + ev::click(spec::OK),
         19},
        {"single file missing", ev::text(spec::INPUT, "NOFILE.DAT") + ev::click(spec::OK), 5},
        {"other wildcard forms are single names", ev::text(spec::INPUT, "data/A*.SAO") + ev::click(spec::OK), 5},
        {"no file matches", ev::text(spec::INPUT, "data/*.XYZ") + ev::click(spec::OK), 5},
        {"directory missing", ev::text(spec::INPUT, "nodir/*.*") + ev::click(spec::OK), 5},
        {"output directory missing",
         ev::text(spec::INPUT, "A.SAO") + ev::text(spec::OUTPUT, "nodir/out.SAO") + ev::click(spec::OK), 21},
        {"output is the input",
         ev::text(spec::INPUT, "A.SAO") + ev::text(spec::OUTPUT, "./A.SAO") + ev::click(spec::OK), 8},
        {"wildcard outputs are the inputs",
         ev::text(spec::INPUT, "data/*.*") + ev::text(spec::OUTPUT, "data/X") + ev::click(spec::OK), 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(run(c.events + ev::expect(c.code)));
        // The failure count is checked after each case so that a missed expect is reported under
        // that case's trace name.
        EXPECT_EQ(platform::headless::failures(), 0);
    }
    // Exact case: X.arp passes the extension check.
    ASSERT_TRUE(run(ev::text(spec::INPUT, "X.arp") + ev::click(spec::OK)));
}

// Entries survive message 21: step, accuracy and input are kept, and only the output box is
// changed before OK succeeds.
TEST_F(SpecDialogTest, EntriesAreKeptAfterAMessage) {
    ASSERT_TRUE(run(ev::type(spec::STEP, "123.5") + ev::type(spec::ACCURACY, "0.25") + ev::text(spec::INPUT, "A.SAO") +
                    ev::text(spec::OUTPUT, "nodir/x") + ev::click(spec::OK) + ev::expect(21) +
                    ev::click(instructions::OK) + ev::text(spec::OUTPUT, "NONE") + ev::click(spec::OK)));
    EXPECT_FLOAT_EQ(HSTEP, 123.5f) << "shown in a wider field and read back";
    EXPECT_FLOAT_EQ(ERRMAX, 0.25f);
    EXPECT_EQ(INNAME, "A.SAO");
}

// number_box_text gives a fixed number of decimals, padded on the left to at least four columns
// and never cut. For example, 0.5 with 1 decimal gives " 0.5", and 123.5 stays "123.5".
TEST(NumberBoxText, FourColumnsOrWider) {
    EXPECT_EQ(number_box_text(0.0f, 1), " 0.0");
    EXPECT_EQ(number_box_text(0.5f, 1), " 0.5");
    EXPECT_EQ(number_box_text(10.0f, 1), "10.0");
    EXPECT_EQ(number_box_text(123.5f, 1), "123.5");
    EXPECT_EQ(number_box_text(0.0f, 2), "0.00");
    EXPECT_EQ(number_box_text(0.01f, 2), "0.01");
    EXPECT_EQ(number_box_text(12.5f, 2), "12.50");
    // Values just below 1 that round up to 1 keep their digit: the box must
    // not turn them into 0 (no table, no fit) when the dialog comes back.
    EXPECT_EQ(number_box_text(0.96f, 1), " 1.0");
    EXPECT_EQ(number_box_text(0.999f, 2), "1.00");
}

// Accepting an output in outdir leaves the existing KOLM_TEST file unchanged. Only one entry
// remains afterwards, so out.SAO itself is not created either.
TEST_F(SpecDialogTest, OutputProbeLeavesAUsersFileAlone) {
    wd.write("outdir/KOLM_TEST", "keep me\n");
    ASSERT_TRUE(run(ev::text(spec::INPUT, "A.SAO") + ev::text(spec::OUTPUT, "outdir/out.SAO") + ev::click(spec::OK)));
    EXPECT_EQ(wd.read("outdir/KOLM_TEST"), "keep me\n");
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(wd.path() / "outdir")) ++n;
    EXPECT_EQ(n, 1) << "the probe file is removed";
}

// One wildcard pattern and the exact file-list text it must produce.
struct ListCase {
    const char* pattern;
    const char* list;
};

// Left out of every list: B.421 and x.Arp, both copies of the EXE file, the empty D.SAO, the sub
// directory and .hidden. The rest sort byte-wise, so upper case comes before "lower.sao".
TEST_F(SpecDialogTest, WildcardInputWritesTheFileList) {
    wd.write("data/A.SAO", "record\n");
    wd.write("data/B.421", "record\n");
    wd.write("data/C.EXE", "record\n");
    wd.write("data/c.exe", "record\n");
    wd.write("data/x.Arp", "record\n");
    wd.write("data/D.SAO", "");
    wd.write("data/sub/F.SAO", "record\n");
    wd.write("data/.hidden", "record\n");
    wd.write("data/E.TXT", "record\n");
    wd.write("data/lower.sao", "record\n");
    wd.write("data/A.TXT", "record\n");
    const ListCase cases[] = {
        {"data/*.*", "A.SAO\nA.TXT\nE.TXT\nlower.sao\n"},
        {"data/*", "A.SAO\nA.TXT\nE.TXT\nlower.sao\n"},
        {"data/*.", "A.SAO\nA.TXT\nE.TXT\nlower.sao\n"},
        {"data/*.SAO", "A.SAO\n"},
        {"data/*.sao", "lower.sao\n"},
        {"data/A.*", "A.SAO\nA.TXT\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        ASSERT_TRUE(run(ev::text(spec::INPUT, c.pattern) + ev::click(spec::OK)));
        // INNAME keeps the pattern as typed; it is not expanded to an absolute path.
        EXPECT_EQ(INNAME, c.pattern);
        EXPECT_EQ(wd.read(FILELST.name), c.list);
    }
    // A search that finds nothing removes the list.
    const std::string last = FILELST.name;
    EXPECT_FALSE(run(ev::text(spec::INPUT, "data/*.XYZ") + ev::click(spec::OK) + ev::expect(5)));
    EXPECT_TRUE(FILELST.name.empty());
    EXPECT_FALSE(wd.exists(last));
    // The list never names itself, nor the list of another run here.
    wd.write("FILELIST.TMP.4711-abcdef", "A.SAO\n");
    ASSERT_TRUE(run(ev::text(spec::INPUT, "*.*") + ev::click(spec::OK)));
    EXPECT_EQ(wd.read(FILELST.name), "A.DAT\nA.SAO\n");
}

// A file list that cannot be made (here the working directory is gone;
// a read-only one is the same to a user without root): message 7 follows a
// console line that says what could not be made and where.
TEST_F(SpecDialogTest, AFileListThatCannotBeMadeIsNamedWithItsCause) {
    wd.write("data/A.SAO", "record\n");
    // The pattern must be absolute, because the working directory will no longer exist when the
    // dialog resolves it.
    const std::string pattern = wd.at("data") + "/*.*";
    std::filesystem::create_directory(wd.path() / "gone");
    std::filesystem::current_path(wd.path() / "gone");
    // Removing the current directory leaves the process in a directory that no longer exists, so
    // the list cannot be created.
    std::filesystem::remove(wd.path() / "gone");
    ::testing::internal::CaptureStderr();
    const bool ran = run("text 1000 " + pattern + "\nclick 1\nexpect 7\n");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The test moves back into the existing directory at once, so the checks and teardown that
    // follow do not run from a removed directory.
    std::filesystem::current_path(wd.path());
    EXPECT_FALSE(ran);
    const std::size_t cause = err.find(" ERROR: THE FILE LIST FILELIST.TMP CANNOT BE CREATED IN THE WORKING DIRECTORY");
    EXPECT_NE(cause, std::string::npos) << err;
    // The cause line must be written to stderr before the message-7 line, and it must carry the
    // system error text.
    EXPECT_LT(cause, err.find("MESSAGE 7: ERROR:  7")) << err;
    EXPECT_NE(err.find("(No such file or directory)"), std::string::npos) << err;
}

// The list is a new file of this run: a "FILELIST.TMP" that is there (here
// a link to a user's file) is never written through, each search makes a
// list of its own and removes the one before, refused entries leave none,
// and names with blanks at the end or a line end inside come back as
// themselves.
TEST_F(SpecDialogTest, FileListIsTheRunsOwnAndKeepsEveryName) {
    wd.write("data/A.SAO", "record\n");
    wd.write("data/B C  ", "record\n");
    wd.write("data/D\nE.SAO", "record\n");
    wd.write("data/back\\n", "record\n");
    wd.write("victim", "keep me\n");
    // The link makes FILELIST.TMP name a user's file. The list must go to a new
    // FILELIST.TMP.<suffix> file so the link's target is never written.
    std::filesystem::create_symlink("victim", wd.path() / "FILELIST.TMP");
    ASSERT_TRUE(run(ev::text(spec::INPUT, "data/*.*") + ev::click(spec::OK)));
    const std::string first = FILELST.name;
    EXPECT_EQ(first.rfind("FILELIST.TMP.", 0), 0u) << first;
    EXPECT_EQ(wd.read("victim"), "keep me\n");
    EXPECT_TRUE(std::filesystem::is_symlink(wd.path() / "FILELIST.TMP"));
    // The encoding keeps trailing blanks, writes a newline inside a name as backslash-n, and
    // doubles each backslash. So "back\n" (with a real backslash) becomes "back\\n".
    EXPECT_EQ(wd.read(first), "A.SAO\nB C  \nD\\nE.SAO\nback\\\\n\n");

    // Each new search makes a list under a new name and deletes this run's earlier list.
    ASSERT_TRUE(run(ev::text(spec::INPUT, "data/*.SAO") + ev::click(spec::OK)));
    EXPECT_NE(FILELST.name, first);
    EXPECT_FALSE(wd.exists(first)) << "the earlier list of the run is removed";
    const std::string second = FILELST.name;
    // A search whose entries are then refused with message 21 clears FILELST.name and deletes its
    // list.
    EXPECT_FALSE(run(ev::text(spec::INPUT, "data/*.*") + ev::text(spec::OUTPUT, "missing/X.421") + ev::click(spec::OK) +
                     ev::expect(21)));
    EXPECT_TRUE(FILELST.name.empty());
    EXPECT_FALSE(wd.exists(second));
    int lists = 0;
    for (const auto& e : std::filesystem::directory_iterator(wd.path()))
        lists += e.path().filename().string().rfind("FILELIST.TMP.", 0) == 0 ? 1 : 0;
    EXPECT_EQ(lists, 0);

    // These names round-trip through filelist_line and filelist_name, so a literal backslash-n or
    // a trailing backslash must not decode into a line end.
    const char* names[] = {"plain.SAO", "tail  ", "line\nend", "cr\rlf", "back\\slash", "end\\", "\\n"};
    for (const char* name : names) {
        const std::string line = filelist_line(name);
        EXPECT_EQ(line.find('\n'), std::string::npos) << name;
        EXPECT_EQ(filelist_name(line), name) << line;
    }
}

TEST_F(SpecDialogTest, CoverShowsTitleAndVersion) {
    GRAPHMODE();
    // The script is queued before COVER because COVER runs the dialog itself, which fills INNAME.
    script(ev::text(spec::INPUT, "A.SAO") + ev::click(spec::OK));
    COVER("VS.04.30", CONV, PROG, ISTD, INNAME, OUTNAME, HSTEP, ERRMAX);
    EXPECT_EQ(INNAME, "A.SAO");
    const platform::gfx::Page& page = platform::gfx::page();
    bool title = false, version = false;
    for (const auto& op : page.ops) {
        if (op.kind != platform::gfx::OpKind::text) continue;
        title = title || page.text(op) == "KOLM";
        // The version argument "VS.04.30" is drawn as "VERSION 4.30".
        version = version || page.text(op) == "VERSION 4.30";
    }
    EXPECT_TRUE(title);
    EXPECT_TRUE(version);
    // The first drawing operation is a filled rectangle, and its right edge is PLOTWN.P(1).
    EXPECT_EQ(page.ops.front().kind, platform::gfx::OpKind::filled_rectangle);
    EXPECT_EQ(page.ops.front().x2, PLOTWN.P(1));
}

}  // namespace
}  // namespace kolm::ui
