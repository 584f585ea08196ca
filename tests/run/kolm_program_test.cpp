// The kolm program as a script runs it: no file of the user's is ever lost
// (every file that was there is compared, byte for byte, before and after
// each run), and every failure shows in the exit status, on standard error
// and in the summary lines on standard output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "platform/text_units.h"
#include "sao/sao_record.h"
#include "support/kolm_process.h"
#include "support/run_fixture.h"
#include "support/snapshot.h"
#include "work_dir.h"

namespace kolm {
namespace {

namespace fs = std::filesystem;
using kolm::testing::ProgramRun;
using kolm::testing::read_all;
using kolm::testing::Records;
using kolm::testing::sample;
using kolm::testing::Snapshot;
using kolm::testing::snapshot;

constexpr int32_t TESTUNIT = 41;

// Names a run leaves only when it did not clean up after itself.
bool leftover(const std::string& name) {
    // Only the last path component is tested, so a leftover counts at any depth. A name beginning
    // with FILELIST.TMP (for example FILELIST.TMP.7) or holding ".kolm" anywhere (for example
    // "o/x.SAO.kolm3") counts as one. Callers that compare before and after excuse a name that
    // already existed before the run.
    const std::string base = fs::path(name).filename().string();
    return base.rfind("FILELIST.TMP", 0) == 0 || base.find(".kolm") != std::string::npos;
}

// Each test gets its own working folder with the model files copied in, plus a template record
// that sao() copies to build input files.
class Program : public ::testing::Test {
public:
    void SetUp() override {
        // The fixture writes its input files through the program's own units, so the in-process
        // run state is reset before any of them is opened.
        reset_run_state();
        wd.copy_models();
        // The sample must hold exactly one record. It becomes good, the template for every copy
        // sao() writes.
        Records s = read_all(sample("BC840_2009336000005.SAO"));
        ASSERT_EQ(s.size(), 1u);
        good = std::move(s.front());
        // Every test runs the built binary as a child process. A missing binary fails here,
        // reporting its path.
        ASSERT_TRUE(fs::exists(kolm::testing::kolm_binary())) << kolm::testing::kolm_binary();
    }

    // n copies of the sample record (told apart by a digit of the day),
    // the i-th changed by edit(i, record).
    void sao(const std::string& name, int n, const std::function<void(int, SaoRecord&)>& edit = {}) const {
        // Parents are made first, so names such as "d/A.SAO" or "sub/bad.SAO" can be written into
        // folders that do not exist yet.
        fs::create_directories((wd.path() / name).parent_path());
        ASSERT_EQ(platform::open_unit(TESTUNIT, wd.at(name), platform::UnitMode::write), 0);
        for (int i = 1; i <= n; ++i) {
            // A fresh copy is made per record, so one copy's edit never reaches good or the next
            // copy.
            auto r = std::make_unique<SaoRecord>(*good);
            // Only i % 10 is used, so copies 1 to 9 get '1' to '9', copy 10 gets '0', and from
            // copy 11 the digits repeat. The record length stays the same, which the size-limit
            // test relies on.
            r->G3(12) = char('0' + i % 10);
            // The edit runs after the digit is set, so it can also overwrite that character.
            if (edit) edit(i, *r);
            ASSERT_EQ(WRITSAO(TESTUNIT, *r), platform::IoStat::ok);
        }
        // The unit is closed here, so the file is complete on disk before the child program reads
        // it.
        ASSERT_EQ(platform::close_unit(TESTUNIT), platform::IoStat::ok);
    }
    // Counts the records the file reads back as. This is how the cases check what an output holds.
    std::size_t records(const std::string& name) const { return read_all(wd.at(name)).size(); }

    // The binary path is put in front of the arguments and the run starts in wd. watch and sig go
    // on to run_in; the stopped-run test uses them to signal the run once its big output has
    // begun.
    ProgramRun kolm(std::vector<std::string> args, std::chrono::milliseconds timeout = std::chrono::seconds(60),
                    const std::function<bool()>& watch = {}, int sig = 0) const {
        args.insert(args.begin(), kolm::testing::kolm_binary());
        return kolm::testing::run_in(wd.path(), args, timeout, watch, sig);
    }

    // Relative paths in every case, for inputs, outputs and snapshot names, are resolved against
    // this folder.
    kolm::testing::TempDir wd;
    std::unique_ptr<SaoRecord> good;
};

// What each case leaves: the files that may change or appear (everything
// else that was there must be as it was, and nothing left behind that looks
// like a temporary), the exit status, a text on standard error.
struct SafetyCase {
    const char* what;
    std::function<void(Program&)> setup;
    std::vector<std::string> args;
    int status;
    // Snapshot names relative to wd. A listed file may be changed, removed or newly made. Any file
    // made that is not listed fails the case.
    std::vector<std::string> may_change;
    // Searched for as a substring of standard error; "" always matches.
    const char* says;
    // An extra check run after the snapshot comparison; it may be empty.
    std::function<void(Program&)> check;
};

// Both names are relative to wd: the existing file first, then the new link to it.
void hard_link(const Program& p, const char* target, const char* name) {
    fs::create_hard_link(p.wd.path() / target, p.wd.path() / name);
}

TEST_F(Program, NoFileOfTheUsersIsEverLost) {
    // A single line that is no record. It gives a file with nothing to write.
    const std::string bad = "not an SAO record\n";
    const SafetyCase cases[] = {
        {"an output that is a later input of the wildcard list",
         [](Program& p) {
             // The wildcard lists d/A and d/A.SAO. The output of d/A would be d/A.SAO, a later
             // input, so d/A is skipped. d/A.SAO is still processed into d/A.SAO.SAO with its 2
             // records.
             p.sao("d/A", 1);
             p.sao("d/A.SAO", 2);
         },
         {"--input", "d/*.*", "--output", "d/*.SAO"}, exit_status::SKIPPED, {"d/A.SAO.SAO"},
         "OUTPUT d/A.SAO IS AN INPUT FILE OF THIS RUN: d/A SKIPPED",
         [](Program& p) { EXPECT_EQ(p.records("d/A.SAO.SAO"), 2u); }},
        {"the same, spelt with ./",
         [](Program& p) {
             // The same layout, but the output pattern begins with "./". The program must still
             // see that the output names an input.
             p.sao("d/A", 1);
             p.sao("d/A.SAO", 2);
         },
         {"--input", "d/*.*", "--output", "./d/*.SAO"}, exit_status::SKIPPED,
         {"d/A.SAO.SAO"}, "IS AN INPUT FILE OF THIS RUN", {}},
        {"an output that is a link to an earlier input",
         [](Program& p) {
             p.sao("d/A.SAO", 1);
             p.sao("d/B.SAO", 2);
             fs::create_directories(p.wd.path() / "o");
             // The link is relative to o/, so o/B.SAO.421 points at d/A.SAO. Writing B's output
             // would overwrite A's input, which has already been read.
             fs::create_symlink("../d/A.SAO", p.wd.path() / "o/B.SAO.421");
         },
         {"--input", "d/*.*", "--output", "o/*.421"}, exit_status::SKIPPED, {"o/A.SAO.421"},
         "OUTPUT o/B.SAO.421 IS AN INPUT FILE OF THIS RUN", {}},
        {"an output that is a hard link to an earlier input",
         [](Program& p) {
             p.sao("d/A.SAO", 1);
             p.sao("d/B.SAO", 2);
             fs::create_directories(p.wd.path() / "o");
             // The same trap made with a hard link, which a plain name comparison cannot see.
             hard_link(p, "d/A.SAO", "o/B.SAO.421");
         },
         {"--input", "d/*.*", "--output", "o/*.421"}, exit_status::SKIPPED, {"o/A.SAO.421"},
         "OUTPUT o/B.SAO.421 IS AN INPUT FILE OF THIS RUN", {}},
        {"an existing output, headless, nothing said",
         [](Program& p) {
             p.sao("in.SAO", 1);
             // Without --overwrite the existing output is kept. With nothing written, the status
             // is NO_RECORD.
             p.wd.write("keep.txt", "the user's file\n");
         },
         {"--input", "in.SAO", "--output", "keep.txt"}, exit_status::NO_RECORD,
         {}, "THE OUTPUT FILE keep.txt EXISTS AND IS KEPT", {}},
        {"an existing output and an input without records",
         [&](Program& p) {
             // The output path sub/../keep.txt resolves to the user's keep.txt, so the
             // existing-output rule must apply through the "..".
             p.wd.write("sub/bad.SAO", bad);
             p.wd.write("keep.txt", "the user's file\n");
         },
         {"--input", "sub/bad.SAO", "--output", "sub/../keep.txt"}, exit_status::NO_RECORD,
         {}, "EXISTS AND IS KEPT", {}},
        {"--overwrite and an input without records: the existing output stays",
         [&](Program& p) {
             // With --overwrite and no record to write, keep.txt is not in may_change and so must
             // stay byte for byte.
             p.wd.write("bad.SAO", bad);
             p.wd.write("keep.txt", "the user's file\n");
         },
         {"--overwrite", "--input", "bad.SAO", "--output", "keep.txt"}, exit_status::NO_RECORD,
         {}, "ARE NOT A RECORD", {}},
        {"--overwrite and a good input: the output is replaced",
         [](Program& p) {
             // Three good records: here --overwrite does replace keep.txt, which the check
             // confirms holds 3 records.
             p.sao("in.SAO", 3);
             p.wd.write("keep.txt", "the user's file\n");
         },
         {"--overwrite", "--input", "in.SAO", "--output", "keep.txt"}, exit_status::OK, {"keep.txt"}, "",
         [](Program& p) { EXPECT_EQ(p.records("keep.txt"), 3u); }},
        {"an output that is a link to a device",
         [&](Program& p) {
             p.wd.write("bad.SAO", bad);
             // The output is a link to a device, not a regular file, so it must be refused rather
             // than opened.
             fs::create_symlink("/dev/null", p.wd.path() / "dev.out");
         },
         {"--input", "bad.SAO", "--output", "dev.out"}, exit_status::NO_RECORD,
         {}, "CANNOT BE OPENED (IT IS NOT A REGULAR FILE)", {}},
        {"an output that is a FIFO",
         [](Program& p) {
             p.sao("in.SAO", 1);
             // Opening a FIFO blocks until its other end is opened. A program that tried would
             // hang into the 30 s limit, and the case expects no timeout.
             ASSERT_EQ(::mkfifo(p.wd.at("out.fifo").c_str(), 0600), 0);
         },
         {"--input", "in.SAO", "--output", "out.fifo"}, exit_status::NO_RECORD, {}, "IT IS NOT A REGULAR FILE", {}},
        {"an input that is a FIFO",
         [](Program& p) { ASSERT_EQ(::mkfifo(p.wd.at("in.fifo").c_str(), 0600), 0); },
         {"--input", "in.fifo", "--output", "out.SAO"}, exit_status::NO_RECORD, {},
         "THE INPUT FILE CANNOT BE OPENED (NOT A REGULAR FILE): in.fifo SKIPPED", {}},
        {"an input that is a device", [](Program&) {}, {"--input", "/dev/null", "--output", "NONE"},
         exit_status::NO_RECORD, {},
         "(NOT A REGULAR FILE): /dev/null SKIPPED", {}},
        {"a file list name that is a link to a user's file",
         [](Program& p) {
             p.sao("d/A.SAO", 1);
             p.wd.write("notes.txt", "the user's notes\n");
             // The program's file list name already exists as a link to the user's notes.
             // notes.txt is not in may_change, so writing through the link would fail the case.
             fs::create_symlink("notes.txt", p.wd.path() / "FILELIST.TMP");
         },
         {"--input", "d/*.*", "--output", "o/*.421"}, exit_status::OK, {"o", "o/A.SAO.421"}, "",
         [](Program& p) { EXPECT_EQ(p.records("o/A.SAO.421"), 1u); }},
        {"the file list of another run in the same folder",
         [](Program& p) {
             p.sao("d/A.SAO", 1);
             // Another run's file list is not in may_change, so this run must leave it exactly as
             // it was.
             p.wd.write("FILELIST.TMP", "OTHER.SAO\n");
         },
         {"--input", "d/*.*", "--output", "NONE"}, exit_status::OK, {}, "", {}},
        {"names with blanks at the end and a line end inside",
         [](Program& p) {
             // Four inputs that differ only in a trailing blank or an embedded line end. The
             // distinct record counts 2, 1, 3 and 4 show that each output came from its own input.
             p.sao("d/A.SAO ", 2);
             p.sao("d/A.SAO", 1);
             p.sao("d/B\nC.SAO", 3);
             p.sao("d/C.SAO", 4);
         },
         {"--input", "d/*.*", "--output", "o/*.421"}, exit_status::OK,
         {"o", "o/A.SAO .421", "o/A.SAO.421", "o/B\nC.SAO.421", "o/C.SAO.421"}, "",
         [](Program& p) {
             EXPECT_EQ(p.records("o/A.SAO .421"), 2u);
             EXPECT_EQ(p.records("o/A.SAO.421"), 1u);
             EXPECT_EQ(p.records("o/B\nC.SAO.421"), 3u);
             EXPECT_EQ(p.records("o/C.SAO.421"), 4u);
         }},
    };
    for (const SafetyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes everything any case creates, so each case's before-snapshot holds only its own
        // setup.
        fs::remove_all(wd.path() / "d");
        fs::remove_all(wd.path() / "o");
        fs::remove_all(wd.path() / "sub");
        for (const char* f : {"in.SAO", "bad.SAO", "keep.txt", "dev.out", "out.fifo", "in.fifo", "out.SAO",
                              "notes.txt", "FILELIST.TMP"})
            fs::remove(wd.path() / f);
        // o always exists before setup, so output patterns under o/ never fail for a missing
        // folder.
        fs::create_directories(wd.path() / "o");
        c.setup(*this);
        // Taken after setup, so every file setup made counts as a user's file that must survive.
        const Snapshot before = snapshot(wd.path());
        const ProgramRun r = kolm(c.args, std::chrono::seconds(30));
        ASSERT_TRUE(r.started);
        EXPECT_FALSE(r.timed_out) << "the run never ended";
        EXPECT_EQ(r.exit_code, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        const Snapshot after = snapshot(wd.path());
        // Every file from before must still exist unchanged, unless its name is in may_change.
        for (const auto& [name, what] : before) {
            if (std::find(c.may_change.begin(), c.may_change.end(), name) != c.may_change.end()) continue;
            const auto now = after.find(name);
            if (now == after.end()) {
                ADD_FAILURE() << name << " was removed";
                continue;
            }
            EXPECT_TRUE(now->second == what) << name << " was changed";
        }
        for (const auto& [name, what] : after) {
            // Leftovers get their own message; the next check catches any other new file not
            // listed.
            EXPECT_FALSE(leftover(name) && !before.count(name)) << name << " left behind";
            if (!before.count(name)) {
                EXPECT_NE(std::find(c.may_change.begin(), c.may_change.end(), name), c.may_change.end())
                    << name << " made";
            }
        }
        if (c.check) c.check(*this);
    }
}

// Stopped by a signal, or by a fatal error: the outputs of the files done
// are there, the file in progress leaves nothing, and neither does the file
// list.
TEST_F(Program, StoppedRunsLeaveNothingThatLooksComplete) {
    // big.SAO holds 3000 records, so its output is still being written when the watch fires. Only
    // a.SAO is expected to be complete.
    sao("d/a.SAO", 2);
    sao("d/big.SAO", 3000);
    const Snapshot before = snapshot(wd.path());
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        // o is emptied for each signal, so the watch only sees this run's files.
        fs::remove_all(wd.path() / "o");
        fs::create_directories(wd.path() / "o");
        // Once the big file's output is begun.
        const auto begun = [&] {
            for (const auto& e : fs::directory_iterator(wd.path() / "o"))
                if (e.path().filename().string().find("big") != std::string::npos) return true;
            return false;
        };
        const ProgramRun r = kolm({"--input", "d/*.*", "--output", "o/*.421"}, std::chrono::seconds(120), begun, sig);
        // The child must end by the signal itself, not by an exit status.
        EXPECT_EQ(r.signal, sig) << "exit " << r.exit_code << "\n" << r.err;
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(wd.path() / "o")) left.push_back(e.path().filename().string());
        // The only file left is a.SAO.421: big's partial output and any temporary beside it are
        // gone.
        EXPECT_EQ(left, std::vector<std::string>{"a.SAO.421"});
        EXPECT_EQ(records("o/a.SAO.421"), 2u);
        Snapshot after = snapshot(wd.path());
        // Apart from o and a's output, the folder must equal the snapshot from before both runs.
        for (const char* made : {"o", "o/a.SAO.421"}) after.erase(made);
        EXPECT_TRUE(after == before) << "an input changed or a file was left";
    }
    // A stop of the program: no model files to predict with.
    for (const auto& e : fs::directory_iterator(wd.path()))
        if (e.is_regular_file()) fs::remove(e.path());
    fs::remove_all(wd.path() / "o");
    fs::create_directories(wd.path() / "o");
    const ProgramRun r = kolm({"--input", "d/*.*", "--output", "o/*.421"});
    EXPECT_EQ(r.exit_code, exit_status::STOPPED) << r.err;
    EXPECT_NE(r.err.find("DOES NOT EXIST"), std::string::npos) << r.err;
    // The stop comes before any output is complete, so o must stay empty.
    EXPECT_TRUE(fs::is_empty(wd.path() / "o"));
    for (const auto& e : fs::directory_iterator(wd.path())) EXPECT_FALSE(leftover(e.path().string())) << e.path();
}

// Characters 24 and 25 of group 3 of the second copy become "25". The expected message reports
// this as hour 25.
void hour_25_at_2(int i, SaoRecord& r) {
    if (i == 2) std::memcpy(r.G3.data() + 24, "25", 2);
}

// The record text rec (one record) with group 3 over the reader's capacity:
// 121 characters, the last on a line of its own.
std::string over_capacity(const std::string& rec) {
    // Line ends are dropped by getline and added back as "\n" at the end.
    std::vector<std::string> lines;
    std::stringstream ss(rec);
    for (std::string l; std::getline(ss, l);) lines.push_back(l);
    // The first line's first two three-character fields give counts that fix where the extra
    // item's line goes.
    const int dfi1 = std::stoi(lines[0].substr(0, 3)), dfi2 = std::stoi(lines[0].substr(3, 3));
    lines[0].replace(6, 3, "121");
    // The line goes after 2 lines, plus 1 if dfi1 > 0, plus dfi2 lines, plus 1. For example, dfi1
    // = 5 and dfi2 = 3 put "X" at index 7.
    lines.insert(lines.begin() + 2 + (dfi1 > 0 ? 1 : 0) + dfi2 + 1, "X");
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// Exit statuses, the summary lines on standard output and the reasons on
// standard error, from the program itself.
TEST_F(Program, ExitStatusSummaryAndReasons) {
    struct Case {
        const char* what;
        std::function<void(Program&)> setup;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> summary;  // standard output, line by line
        const char* says;                  // on standard error ("" nothing asked)
    };
    const Case cases[] = {
        {"every record written", [](Program& p) { p.sao("in.SAO", 3); },
         {"--input", "in.SAO", "--output", "out.SAO"}, exit_status::OK,
         {"SUMMARY OF in.SAO: 3 RECORDS READ, 3 WRITTEN TO out.SAO, 0 SKIPPED; BY STATUS 2: 3"}, ""},
        {"no output", [](Program& p) { p.sao("in.SAO", 2); }, {"--input", "in.SAO"}, exit_status::OK,
         {"SUMMARY OF in.SAO: 2 RECORDS READ, 0 WRITTEN, 0 SKIPPED; BY STATUS 2: 2"}, ""},
        {"the entries refused, then EXIT", [](Program&) {}, {"--input", "missing.SAO"}, exit_status::REFUSED, {},
         "MESSAGE 5: ERROR: THE INPUT FILE SPECIFIED NOT FOUND"},
        {"no record processed", [](Program& p) { p.wd.write("bad.SAO", "not an SAO record\n"); },
         {"--input", "bad.SAO", "--output", "out.SAO"}, exit_status::NO_RECORD,
         {"SUMMARY OF bad.SAO: 0 RECORDS READ, 0 WRITTEN, 1 SKIPPED"},
         "THE LAST 1 LINES OF bad.SAO ARE NOT A RECORD: PASSED OVER"},
        {"a record that ends its file", [](Program& p) { p.sao("in.SAO", 4, hour_25_at_2); },
         {"--input", "in.SAO", "--output", "out.SAO"}, exit_status::SKIPPED,
         {"SUMMARY OF in.SAO: 2 RECORDS READ, 1 WRITTEN TO out.SAO, 1 SKIPPED; BY STATUS 2: 1; THE REST OF THE "
          "FILE NOT READ"},
         "RECORD 2 OF in.SAO IS REJECTED: THE DAY, HOUR, MINUTE OR SECOND IS OUT OF RANGE (DAY 336 25:0:5): THE "
         "REST OF in.SAO IS NOT READ"},
        {"a truncated last record",
         [](Program& p) {
             // The file loses its last 300 bytes, so record 2 ends partway through a group while
             // record 1 stays whole.
             p.sao("in.SAO", 2);
             std::string text = p.wd.read("in.SAO");
             text.resize(text.size() - 300);
             p.wd.write("in.SAO", text);
         },
         {"--input", "in.SAO", "--output", "out.SAO"}, exit_status::SKIPPED,
         {"SUMMARY OF in.SAO: 2 RECORDS READ, 1 WRITTEN TO out.SAO, 1 SKIPPED; BY STATUS 2: 1"},
         "RECORD 2 OF in.SAO IS CUT SHORT: THE FILE ENDS INSIDE GROUP"},
        {"blank lines between records, named once",
         [](Program& p) {
             p.sao("a.SAO", 1);
             p.sao("b.SAO", 1);
             // Six "\n" between the two records make six empty lines. The message names them once,
             // as one run of lines.
             p.wd.write("in.SAO", p.wd.read("a.SAO") + "\n\n\n\n\n\n" + p.wd.read("b.SAO"));
         },
         {"--input", "in.SAO", "--output", "out.SAO"}, exit_status::OK,
         {"SUMMARY OF in.SAO: 2 RECORDS READ, 2 WRITTEN TO out.SAO, 0 SKIPPED; BY STATUS 2: 2"},
         "6 BLANK LINES OF in.SAO AFTER RECORD 1 ARE PASSED OVER"},
        {"one blank line between records loses nothing",
         [](Program& p) {
             p.sao("a.SAO", 1);
             const std::string a = p.wd.read("a.SAO");
             // The first gap is one empty line. The second holds lines of a blank, a tab, and a
             // blank with a carriage return. All three records must still be read.
             p.wd.write("in.SAO", a + "\n" + a + " \n\t\n \r\n" + a);
         },
         {"--input", "in.SAO", "--output", "out.SAO"}, exit_status::OK,
         {"SUMMARY OF in.SAO: 3 RECORDS READ, 3 WRITTEN TO out.SAO, 0 SKIPPED; BY STATUS 2: 3"},
         "1 BLANK LINES OF in.SAO AFTER RECORD 1 ARE PASSED OVER"},
        {"blank lines before the first record",
         [](Program& p) {
             p.sao("a.SAO", 1);
             p.wd.write("in.SAO", "\n\n\n" + p.wd.read("a.SAO"));
         },
         {"--input", "in.SAO", "--output", "out.SAO"}, exit_status::OK,
         {"SUMMARY OF in.SAO: 1 RECORDS READ, 1 WRITTEN TO out.SAO, 0 SKIPPED; BY STATUS 2: 1"},
         "3 BLANK LINES OF in.SAO BEFORE RECORD 1 ARE PASSED OVER"},
        {"a record over a group's capacity goes alone",
         [](Program& p) {
             p.sao("a.SAO", 1);
             const std::string a = p.wd.read("a.SAO");
             // Each over-capacity record is skipped alone and the good record after it is still
             // read, giving 4 read, 2 written and 2 skipped.
             p.wd.write("in.SAO", over_capacity(a) + a + over_capacity(a) + a);
         },
         {"--input", "in.SAO", "--output", "out.SAO"}, exit_status::SKIPPED,
         {"SUMMARY OF in.SAO: 4 RECORDS READ, 2 WRITTEN TO out.SAO, 2 SKIPPED; BY STATUS 2: 2"},
         "RECORD 1 OF in.SAO COULD NOT BE READ (GROUP 3 HOLDS MORE ITEMS THAN THE PROGRAM KEEPS): SKIPPED"},
        {"one blank line at the end",
         [](Program& p) {
             p.sao("a.SAO", 1);
             // A trailing "\n" after the record counts as one blank line.
             p.wd.write("in.SAO", p.wd.read("a.SAO") + "\n");
         },
         {"--input", "in.SAO", "--output", "out.SAO"}, exit_status::OK,
         {"SUMMARY OF in.SAO: 1 RECORDS READ, 1 WRITTEN TO out.SAO, 0 SKIPPED; BY STATUS 2: 1"},
         "1 BLANK LINES OF in.SAO AFTER RECORD 1 ARE PASSED OVER"},
        {"an index cut short at the end",
         [](Program& p) {
             p.sao("a.SAO", 1);
             const std::string a = p.wd.read("a.SAO");
             // The second record is only the first line of the first, so the file ends inside its
             // index.
             p.wd.write("in.SAO", a + a.substr(0, a.find('\n') + 1));
         },
         {"--input", "in.SAO", "--output", "out.SAO"}, exit_status::SKIPPED,
         {"SUMMARY OF in.SAO: 2 RECORDS READ, 1 WRITTEN TO out.SAO, 1 SKIPPED; BY STATUS 2: 1"},
         "RECORD 2 OF in.SAO IS CUT SHORT: THE FILE ENDS INSIDE ITS INDEX"},
        {"files skipped in a wildcard run",
         [](Program& p) {
             p.sao("d/A.SAO", 1);
             p.wd.write("d/B.SAO", "not an SAO record\n");
             p.sao("d/C.SAO", 2);
             // C's output already exists without --overwrite, so C is skipped whole. Its summary
             // line says FILE SKIPPED, and the run status is SKIPPED.
             p.wd.write("o/C.SAO.421", "kept\n");
         },
         {"--input", "d/*.*", "--output", "o/*.421"}, exit_status::SKIPPED,
         {"SUMMARY OF d/A.SAO: 1 RECORDS READ, 1 WRITTEN TO o/A.SAO.421, 0 SKIPPED; BY STATUS 2: 1",
          "SUMMARY OF d/B.SAO: 0 RECORDS READ, 0 WRITTEN, 1 SKIPPED",
          "SUMMARY OF d/C.SAO: 0 RECORDS READ, 0 WRITTEN, 0 SKIPPED; FILE SKIPPED"},
         "THE OUTPUT FILE o/C.SAO.421 EXISTS AND IS KEPT; --overwrite REPLACES IT: d/C.SAO SKIPPED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every file a case may create is removed, so no case sees another's input or output.
        for (const char* f : {"in.SAO", "out.SAO", "bad.SAO", "a.SAO", "b.SAO"}) fs::remove(wd.path() / f);
        fs::remove_all(wd.path() / "d");
        fs::remove_all(wd.path() / "o");
        fs::create_directories(wd.path() / "o");
        c.setup(*this);
        const ProgramRun r = kolm(c.args);
        EXPECT_EQ(r.exit_code, c.status) << r.err;
        std::string want;
        for (const std::string& line : c.summary) want += line + "\n";
        // Standard output must be exactly the summary lines, each ending in "\n". An empty list
        // means nothing at all on standard output.
        EXPECT_EQ(r.out, want) << "standard output holds the summary lines alone";
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// What a new user meets first, from the program itself: the option values
// and the forms of input and output it takes, each refusal and skip said in
// plain words with the option, path or record it is about, and its status.
TEST_F(Program, ItsMessagesSayWhatHappenedAndWhatToDo) {
    struct Case {
        const char* what;
        std::function<void(Program&)> setup;
        std::vector<std::string> args;  // kolm's, after "env -u DISPLAY kolm"
        int status;
        std::vector<std::string> says;  // on standard error, in this order
        std::function<void(Program&)> check;
    };
    // The shared setup: d/A.SAO with 2 records.
    const auto one = [](Program& p) { p.sao("d/A.SAO", 2); };
    const Case cases[] = {
        {"a height step that does not read", one, {"--input", "d/A.SAO", "--step", "abc"}, exit_status::BAD_OPTIONS,
         {"--step 'abc' is not a number", "such as 10.0", "kolm --help"}, {}},
        {"an accuracy that does not read", one, {"--input", "d/A.SAO", "--accuracy", "-1"}, exit_status::BAD_OPTIONS,
         {"--accuracy '-1' is not a number", "such as 0.01"}, {}},
        {"no display and no options", one, {}, exit_status::BAD_OPTIONS,
         {"no display to open the window on", "--input 'DIR/*.*' --output 'OUT/*.421' --step 10.0 --accuracy 0.01",
          "kolm --help"},
         {}},
        {"one input and an output pattern", one, {"--input", "d/A.SAO", "--output", "o/*.421"}, exit_status::OK, {},
         [](Program& p) {
             EXPECT_EQ(p.records("o/A.SAO.421"), 2u);
             // The pattern is expanded from the input name; no file named literally "*.421" may
             // appear.
             EXPECT_FALSE(fs::exists(p.wd.path() / "o/*.421"));
         }},
        {"a folder as output", one, {"--input", "d/A.SAO", "--output", "o"}, exit_status::BAD_OPTIONS,
         {"--output o is a folder: write 'o/*.421'"}, {}},
        {"an existing output kept",
         [](Program& p) {
             p.sao("d/A.SAO", 1);
             // The kept output's content must be unchanged afterwards.
             p.wd.write("o/A.SAO.421", "kept\n");
         },
         {"--input", "d/*.*", "--output", "o/*.421"}, exit_status::NO_RECORD,
         {"THE OUTPUT FILE o/A.SAO.421 EXISTS AND IS KEPT; --overwrite REPLACES IT: d/A.SAO SKIPPED"},
         [](Program& p) { EXPECT_EQ(p.wd.read("o/A.SAO.421"), "kept\n"); }},
        {"an empty file matched", [](Program& p) {
             p.sao("d/A.SAO", 1);
             p.wd.write("d/E.SAO", "");
         },
         {"--input", "d/*.SAO", "--output", "o/*.421"}, exit_status::SKIPPED,
         {"THE INPUT FILE IS EMPTY: d/E.SAO SKIPPED"}, {}},
        {"a wildcard inside a name", one, {"--input", "d/A*.SAO"}, exit_status::REFUSED,
         {"MESSAGE 5:", "THE INPUT d/A*.SAO IS NOT FOUND AS A FILE; THE FORMS ACCEPTED ARE ONE FILE, DIR/*.*",
          "DIR/*.EXT AND DIR/NAME.*", "the entries were refused (message 5 above) and nothing more is given: EXIT"},
         {}},
        {"a bare folder", one, {"--input", "d"}, exit_status::REFUSED,
         {"MESSAGE 5:", "THE INPUT d IS A FOLDER, NOT A FILE"}, {}},
        {"a pattern nothing matches", one, {"--input", "d/*.XYZ"}, exit_status::REFUSED,
         {"MESSAGE 5:", "NO FILE OF d/ MATCHES *.XYZ"},
         {}},
        {"an output folder that does not exist", one, {"--input", "d/A.SAO", "--output", "nod/A.421"},
         exit_status::REFUSED,
         {"MESSAGE 21:", "THE OUTPUT FOLDER nod/ DOES NOT EXIST"}, {}},
        {"a missing model file", [](Program& p) {
             p.sao("d/A.SAO", 1);
             // This works only because copy_models runs before setup in the loop. Otherwise the
             // removed model file would be copied back.
             fs::remove(p.wd.path() / "SUNSPT.ASC");
         },
         {"--input", "d/A.SAO"}, exit_status::STOPPED,
         {"THE MODEL FILES ARE LOOKED FOR IN THE WORKING FOLDER " + fs::canonical(wd.path()).string() + ": SUNSPT.ASC",
          "SUNSPT.ASC\" IS REQUIRED"},
         {}},
        {"a record without a profile",
         [](Program& p) { fs::copy_file(sample("TR169_2020083143000.SAO"), p.wd.path() / "d/T.SAO"); },
         {"--input", "d/T.SAO"}, exit_status::OK,
         {"RECORD 1 OF d/T.SAO (2020 DAY 083 14:30:00) HAS INVERSION STATUS 12: TOO FEW F2 POINTS"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(wd.path() / "d");
        fs::remove_all(wd.path() / "o");
        fs::create_directories(wd.path() / "d");
        fs::create_directories(wd.path() / "o");
        // Models are copied again every case, since one case removes a model file.
        wd.copy_models();
        c.setup(*this);
        // Unsetting DISPLAY forces the headless mode whatever the test's environment holds.
        std::vector<std::string> argv = {"/usr/bin/env", "-u", "DISPLAY", kolm::testing::kolm_binary()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProgramRun r = kolm::testing::run_in(wd.path(), argv);
        EXPECT_EQ(r.exit_code, c.status) << r.err;
        std::size_t at = 0;
        for (const std::string& text : c.says) {
            // Each search starts where the previous text ended, so the expected texts must appear
            // in the listed order.
            const std::size_t found = r.err.find(text, at);
            EXPECT_NE(found, std::string::npos) << text << "\n" << r.err;
            if (found != std::string::npos) at = found + text.size();
        }
        // Never the dialogs' internals, never the bad-data warning for files
        // that were only skipped or refused.
        EXPECT_EQ(r.err.find("no more script events"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("NO PROPER DATA"), std::string::npos) << r.err;
        if (c.check) c.check(*this);
    }
}

// An output that cannot be written to its end (the file size limit of the
// process stands in for a full disk): status 8, no output file, and an
// existing file under the name kept as it was.
TEST_F(Program, FailedWriteKeepsNoOutputAndGivesItsStatus) {
    if (!fs::exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit";
    sao("in.SAO", 6);
    wd.write("old.SAO", "the user's file\n");
    // A limit the program's output reaches only past its first record.
    const std::uintmax_t one = fs::file_size(wd.path() / "in.SAO") / 6;
    const std::string limit = "--fsize=" + std::to_string(one + one / 2);
    // SIGXFSZ keeps its default action here: the program itself ignores it,
    // so the write fails instead of ending the program.
    for (const char* out : {"new.SAO", "old.SAO"}) {
        SCOPED_TRACE(out);
        const ProgramRun r = kolm::testing::run_in(
            wd.path(), {"/usr/bin/prlimit", limit, "--", kolm::testing::kolm_binary(), "--overwrite", "--input",
                        "in.SAO", "--output", out});
        EXPECT_EQ(r.exit_code, exit_status::WRITE_FAILED) << r.err;
        EXPECT_NE(r.err.find("FAILED"), std::string::npos) << r.err;
        // The failure shows on standard output too, in the summary.
        EXPECT_NE(r.out.find("OUTPUT NOT WRITTEN"), std::string::npos) << r.out;
    }
    EXPECT_FALSE(fs::exists(wd.path() / "new.SAO"));
    // Even with --overwrite, the user's file survives a write that did not complete.
    EXPECT_EQ(wd.read("old.SAO"), "the user's file\n");
    for (const auto& e : fs::directory_iterator(wd.path())) EXPECT_FALSE(leftover(e.path().string())) << e.path();
}

}  // namespace
}  // namespace kolm
