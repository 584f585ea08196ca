// Every way a run of the program ends: a signal (SIGTERM, SIGHUP) leaves
// no temporary, no file list, no conversion file and no conversion program
// behind and keeps the summary lines of the files done; a closed pipe, a
// file-size limit, a full or closed standard output and a page that cannot
// be written are failures in the exit status; a fatal stop names the files
// it leaves; a script that does not match the run gives its status.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conversion/conversion_support.h"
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

constexpr int32_t TESTUNIT = 42;

// What a folder holds (kolm::testing::snapshot) but the standard output
// and error the runs catch there.
kolm::testing::Snapshot files_under(const fs::path& root) {
    kolm::testing::Snapshot s = kolm::testing::snapshot(root);
    std::erase_if(s, [](const auto& entry) { return entry.first.rfind(".std", 0) == 0; });
    return s;
}

// Names that only a run that did not clean up leaves.
bool leftover(const std::string& name) {
    const std::string base = fs::path(name).filename().string();
    return base.rfind("FILELIST.TMP", 0) == 0 || base.find(".kolm") != std::string::npos ||
           base.find(".TMPSAO") != std::string::npos || base.find(".TMPSTD") != std::string::npos;
}

class RunEnds : public ::testing::Test {
public:
    void SetUp() override {
        reset_run_state();
        wd.copy_models();
        Records s = read_all(kolm::testing::sample("BC840_2009336000005.SAO"));
        ASSERT_EQ(s.size(), 1u);
        good = std::move(s.front());
    }
    // n copies of the sample record.
    void sao(const std::string& name, int n) const {
        fs::create_directories((wd.path() / name).parent_path());
        ASSERT_EQ(platform::open_unit(TESTUNIT, wd.at(name), platform::UnitMode::write), 0);
        for (int i = 1; i <= n; ++i) ASSERT_EQ(WRITSAO(TESTUNIT, *good), platform::IoStat::ok);
        ASSERT_EQ(platform::close_unit(TESTUNIT), platform::IoStat::ok);
    }
    ProgramRun kolm(std::vector<std::string> args, const std::function<bool()>& watch = {}, int sig = 0,
                    int stdout_fd = kolm::testing::STDOUT_CAUGHT) const {
        args.insert(args.begin(), kolm::testing::kolm_binary());
        return kolm::testing::run_in(wd.path(), args, std::chrono::seconds(120), watch, sig, stdout_fd);
    }
    void no_leftovers() const {
        for (const auto& [name, bytes] : files_under(wd.path())) EXPECT_FALSE(leftover(name)) << name << " left";
    }
    bool exists_with(const std::string& dir, const std::string& part) const {
        for (const auto& e : fs::directory_iterator(wd.path() / dir))
            if (e.path().filename().string().find(part) != std::string::npos) return true;
        return false;
    }
    kolm::testing::TempDir wd;
    std::unique_ptr<SaoRecord> good;
};

// SIGTERM and SIGHUP in the middle of a wildcard run: the outputs of the
// files done are whole, their summary lines are on standard output, nothing
// of the file in progress and no file list is left.
TEST_F(RunEnds, SignalsLeaveTheFilesDoneAndTheirSummaries) {
    sao("d/a.SAO", 2);
    sao("d/big.SAO", 3000);
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        fs::remove_all(wd.path() / "o");
        fs::create_directories(wd.path() / "o");
        const ProgramRun r = kolm({"--input", "d/*.*", "--output", "o/*.421"},
                                  [&] { return exists_with("o", "big"); }, sig);
        EXPECT_EQ(r.signal, sig) << "exit " << r.exit_code << "\n" << r.err;
        EXPECT_EQ(r.out, "SUMMARY OF d/a.SAO: 2 RECORDS READ, 2 WRITTEN TO o/a.SAO.421, 0 SKIPPED; BY STATUS 2: 2\n");
        EXPECT_EQ(read_all(wd.at("o/a.SAO.421")).size(), 2u);
        EXPECT_FALSE(fs::exists(wd.path() / "o/big.SAO.421"));
        no_leftovers();
    }
}

// Standard output into a pipe without reader, full, or closed: every file
// is still processed and written, standard error says what failed, and the
// exit status is 8.
TEST_F(RunEnds, AStandardOutputThatCannotBeWrittenIsAFailure) {
    sao("d/a.SAO", 1);
    sao("d/b.SAO", 1);
    struct Case {
        const char* what;
        std::function<int()> open;  // the descriptor for standard output
        const char* says;
    };
    const Case cases[] = {
        {"a pipe without reader",
         [] {
             int p[2];
             if (::pipe(p) != 0) return -1;
             ::close(p[0]);
             return p[1];
         },
         "Broken pipe"},
        {"a full device", [] { return ::open("/dev/full", O_WRONLY); }, "No space left on device"},
        {"closed", [] { return kolm::testing::STDOUT_CLOSED; }, "it is closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(wd.path() / "o");
        fs::create_directories(wd.path() / "o");
        const int fd = c.open();
        ASSERT_TRUE(fd >= 0 || fd == kolm::testing::STDOUT_CLOSED);
        const ProgramRun r = kolm({"--input", "d/*.*", "--output", "o/*.421"}, {}, 0, fd);
        if (fd >= 0) ::close(fd);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exit_code, exit_status::WRITE_FAILED) << r.err;
        EXPECT_NE(r.err.find("cannot write the summary lines to standard output: " + std::string(c.says)),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(read_all(wd.at("o/a.SAO.421")).size(), 1u);
        EXPECT_EQ(read_all(wd.at("o/b.SAO.421")).size(), 1u) << "the run went on after the failed line";
        no_leftovers();
    }
}

// A stop while the conversion runs: its program is ended with the run, and
// neither the STANDARD file it was writing nor the temporary SAO file the
// conversion was writing stays beside the input.
TEST_F(RunEnds, AStopDuringTheConversionLeavesNothingAndEndsTheProgram) {
    // The program writes part of its STANDARD file, tells its id, waits.
    wd.write("conv.sh", "#!/bin/sh\necho partial > \"$2\"\necho $$ > conv.pid\nexec sleep 60\n");
    fs::permissions(wd.path() / "conv.sh", fs::perms::owner_all);
    wd.write("in.dat", "data\n");
    const auto before = files_under(wd.path());
    ProgramRun r = kolm({"--format", "other", "--program", "./conv.sh", "--input", "in.dat", "--output", "out.SAO"},
                        [&] { return wd.exists("conv.pid") && !wd.read("conv.pid").empty(); }, SIGTERM);
    EXPECT_EQ(r.signal, SIGTERM) << r.err;
    const pid_t child = pid_t(std::stol("0" + wd.read("conv.pid")));
    ASSERT_GT(child, 0);
    EXPECT_NE(::kill(child, 0), 0) << "the conversion program outlived the run";
    if (::kill(child, 0) == 0) ::kill(child, SIGKILL);
    fs::remove(wd.path() / "conv.pid");
    EXPECT_TRUE(files_under(wd.path()) == before);

    // A long STANDARD file, stopped while its temporary SAO file is written.
    std::string text;
    for (int k = 0; k < 20000; ++k) text += kolm::testing::STANDARD_RECORD;
    wd.write("big.std", text);
    const auto before_big = files_under(wd.path());
    r = kolm({"--format", "standard", "--input", "big.std", "--output", "out.SAO"},
             [&] { return wd.exists("big.std.TMPSAO"); }, SIGTERM);
    EXPECT_EQ(r.signal, SIGTERM) << r.err;
    EXPECT_TRUE(files_under(wd.path()) == before_big) << "a file of the conversion was left";
}

// A name beginning with '-' reaches the conversion program as a path; after
// a fatal stop (message 23) the files not reached are named.
TEST_F(RunEnds, ConversionNamesAndTheFilesAFatalStopLeaves) {
    // A program that takes its first argument as a file, and fails on it
    // when it reads as an option.
    wd.write("conv.sh", "#!/bin/sh\ncase \"$1\" in -*) exit 2;; esac\nexec cp \"$1\" \"$2\"\n");
    fs::permissions(wd.path() / "conv.sh", fs::perms::owner_all);
    wd.write("-x.std", kolm::testing::STANDARD_RECORD);
    ProgramRun r = kolm({"--format", "other", "--program", "./conv.sh", "--input", "-x.std", "--output", "out.SAO"});
    EXPECT_EQ(r.exit_code, exit_status::OK) << r.err;
    EXPECT_EQ(read_all(wd.at("out.SAO")).size(), 1u);
    EXPECT_TRUE(wd.exists("-x.std"));

    // A program that writes nothing: message 23 on the first file.
    wd.write("none.sh", "#!/bin/sh\nexit 0\n");
    fs::permissions(wd.path() / "none.sh", fs::perms::owner_all);
    for (const char* name : {"d/A.dat", "d/B.dat", "d/C.dat"}) wd.write(name, "data\n");
    r = kolm({"--format", "other", "--program", "./none.sh", "--input", "d/*.*", "--output", "NONE"});
    EXPECT_EQ(r.exit_code, exit_status::STOPPED) << r.err;
    EXPECT_NE(r.err.find("MESSAGE 23"), std::string::npos) << r.err;
    for (const char* name : {"d/B.dat", "d/C.dat"})
        EXPECT_NE(r.err.find("THE RUN ENDED ON MESSAGE 23: " + std::string(name) + " IS NOT PROCESSED"),
                  std::string::npos)
            << r.err;
    EXPECT_EQ(r.err.find("d/A.dat IS NOT PROCESSED"), std::string::npos) << "the file in hand is not among them";
    no_leftovers();
}

// A stop of the program (no model files to predict with) in a wildcard run
// names the files it leaves unread, not the one in hand.
TEST_F(RunEnds, AStopOfTheProgramNamesTheFilesItLeaves) {
    for (const auto& e : fs::directory_iterator(wd.path()))
        if (e.is_regular_file()) fs::remove(e.path());
    for (const char* name : {"d/a.SAO", "d/b.SAO", "d/c.SAO"}) sao(name, 1);
    fs::create_directories(wd.path() / "o");
    const ProgramRun r = kolm({"--input", "d/*.*", "--output", "o/*.421"});
    EXPECT_EQ(r.exit_code, exit_status::STOPPED) << r.err;
    for (const char* name : {"d/b.SAO", "d/c.SAO"})
        EXPECT_NE(r.err.find("THE RUN IS STOPPED: " + std::string(name) + " IS NOT PROCESSED"), std::string::npos)
            << r.err;
    EXPECT_EQ(r.err.find("d/a.SAO IS NOT PROCESSED"), std::string::npos) << r.err;
    no_leftovers();
}

// Scripts that do not match the run, and scripts that cannot be read.
TEST_F(RunEnds, ScriptFailuresGiveTheirStatus) {
    sao("in.SAO", 1);
    fs::create_directories(wd.path() / "folder");
    struct Case {
        const char* what;
        std::string script;  // text of the script "s" ("" the path alone)
        std::string path;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"an expectation never met", "expect 8\n", "s", exit_status::SCRIPT,
         "line 1: message 8 expected, but no such message was shown"},
        {"an event no dialog takes", "click 9999\n", "s", exit_status::SCRIPT,
         "line 1: click 9999: no dialog was left to take it"},
        {"a folder", "", "folder", exit_status::BAD_OPTIONS, "cannot read the script folder: Is a directory"},
        {"a device without end", "", "/dev/zero", exit_status::BAD_OPTIONS,
         "cannot read the script /dev/zero: it is longer than"},
        {"a line without end", std::string(9000, 'x'), "s", exit_status::BAD_OPTIONS,
         "line 1: longer than 8192 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.script.empty()) wd.write("s", c.script);
        const ProgramRun r = kolm({"--input", "in.SAO", "--script", c.path});
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// The name of an output the file system cannot hold is found before the
// input is read: the file is skipped with the reason, nothing is inverted.
TEST_F(RunEnds, AnOutputNameTooLongIsSaidBeforeTheWork) {
    sao("in.SAO", 2);
    const std::string name(300, 'o');
    const ProgramRun r = kolm({"--input", "in.SAO", "--output", name});
    EXPECT_EQ(r.exit_code, exit_status::NO_RECORD) << r.err;
    EXPECT_NE(r.err.find("ERROR: THE OUTPUT FILE " + name + " CANNOT BE OPENED (File name too long): in.SAO SKIPPED"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("0 RECORDS READ"), std::string::npos) << r.out;
    no_leftovers();
}

// Pages: named by input file and record, so parallel runs into one folder
// give every page; a rerun keeps the pages there (status 8) unless told to
// overwrite; a link among them is never written through.
TEST_F(RunEnds, PagesOfParallelRunsAndReruns) {
    for (const char* name : {"d/A.SAO", "d/B.SAO", "d/C.SAO"}) sao(name, 3);
    fs::create_directories(wd.path() / "p");
    wd.write("victim", "the user's file\n");
    fs::create_symlink(wd.at("victim"), wd.path() / "p/C.SAO.0002.svg");
    std::vector<pid_t> pids;
    for (const char* name : {"d/A.SAO", "d/B.SAO"}) {
        const std::vector<std::string> argv = {kolm::testing::kolm_binary(), "--input", name, "--plots", "p"};
        pids.push_back(::fork());
        if (pids.back() == 0) {
            if (::chdir(wd.path().c_str()) != 0) ::_exit(126);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    for (const pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ProgramRun r = kolm({"--input", "d/C.SAO", "--plots", "p"});
    EXPECT_EQ(r.exit_code, exit_status::WRITE_FAILED) << r.err;
    EXPECT_NE(r.err.find("cannot write the plot p/C.SAO.0002.svg: it exists"), std::string::npos) << r.err;
    std::vector<std::string> pages;
    for (const auto& e : fs::directory_iterator(wd.path() / "p")) pages.push_back(e.path().filename().string());
    std::sort(pages.begin(), pages.end());
    const std::vector<std::string> want = {
        "A.SAO.0001.svg", "A.SAO.0002.svg", "A.SAO.0003.svg", "A.SAO.cover.svg", "B.SAO.0001.svg", "B.SAO.0002.svg",
        "B.SAO.0003.svg", "B.SAO.cover.svg", "C.SAO.0001.svg", "C.SAO.0002.svg", "C.SAO.0003.svg", "C.SAO.cover.svg"};
    EXPECT_EQ(pages, want);
    EXPECT_EQ(wd.read("victim"), "the user's file\n");
    EXPECT_NE(wd.read("p/B.SAO.0002.svg").find("<title>d/B.SAO, record 2</title>"), std::string::npos);

    wd.write("p/A.SAO.0001.svg", "a page the user edited\n");
    r = kolm({"--input", "d/A.SAO", "--plots", "p"});
    EXPECT_EQ(r.exit_code, exit_status::WRITE_FAILED) << r.err;
    EXPECT_EQ(wd.read("p/A.SAO.0001.svg"), "a page the user edited\n");
    r = kolm({"--overwrite", "--input", "d/C.SAO", "--plots", "p"});
    EXPECT_EQ(r.exit_code, exit_status::OK) << r.err;
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(wd.path() / "p/C.SAO.0002.svg")));
    EXPECT_EQ(wd.read("victim"), "the user's file\n");
    no_leftovers();

    // A folder where a page goes: the page fails, the exit status says so.
    fs::remove(wd.path() / "p/B.SAO.0001.svg");
    fs::create_directory(wd.path() / "p/B.SAO.0001.svg");
    r = kolm({"--overwrite", "--input", "d/B.SAO", "--plots", "p"});
    EXPECT_EQ(r.exit_code, exit_status::WRITE_FAILED) << r.err;
    EXPECT_NE(r.err.find("cannot write the plot p/B.SAO.0001.svg"), std::string::npos) << r.err;
    no_leftovers();
}

}  // namespace
}  // namespace kolm
