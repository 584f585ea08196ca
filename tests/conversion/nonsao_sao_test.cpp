// The conversion driver: STANDARD files into temporary SAO files, the
// user's conversion program and each way it can fail, the temporary names,
// and the records that cannot be converted. Inputs are never changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "blocks/run_state.h"
#include "conversion/conversion_support.h"
#include "conversion/nonsao_sao.h"
#include "platform/files.h"
#include "support/run_fixture.h"
#include "work_dir.h"

namespace kolm {
namespace {

namespace fs = std::filesystem;
using kolm::testing::checksum;
using kolm::testing::read_all;
using kolm::testing::TempDir;

// A reference to the shared sample, which carries a header line with the station text and
// constants; the reader tests in standard_format_test read the same text.
const std::string& RECORD1 = kolm::testing::STANDARD_RECORD;
// No header line: a date line, then E with critical frequency 2.8 and one pair, F1 at 4.0 with two
// pairs, and F2 at 7.5 with two pairs. The F2 block is ended by the end of the text, so this
// record must come last, and it borrows the header read with RECORD1.
const std::string RECORD2 = "2001 3 14 12 15 0\n2.8\n2.0 112\nEND\n4.0\n3.0 180\n4.0 210\nEND\n7.5\n4.5 230\n7.5 330\n";

// Run state is reset before each test, so no header read by an earlier test carries over. Every
// unit is closed afterwards, so no file stays open between tests.
class Conversion : public ::testing::Test {
protected:
    void SetUp() override { reset_run_state(); }
    void TearDown() override { platform::close_all_units(); }

    // NONSAO_SAO on the input; the console lines it wrote.
    std::string convert(const std::string& input, int32_t istd = 1, const std::string& prog = "") {
        // NONSAO_SAO takes the name by reference and replaces it. On success it becomes the input
        // path plus .TMPSAO; on failure it becomes an empty string or a CONV_ code, as the tests
        // check.
        inname = input;
        ::testing::internal::CaptureStderr();
        // The tests pass istd 1 and no program for STANDARD input, and istd 0 with a program path
        // when the input must first be converted.
        NONSAO_SAO(prog, inname, istd);
        return ::testing::internal::GetCapturedStderr();
    }
    // An executable script.
    void script(const std::string& path, const std::string& body, bool executable = true) const {
        wd.write(path, "#!/bin/sh\n" + body);
        // owner_all includes the execute bit. Without it only read and write remain, which is how
        // the not-executable case is made.
        fs::permissions(wd.at(path), executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    }
    // Names in the directory other than those given.
    std::vector<std::string> others(std::initializer_list<std::string> known) const {
        std::vector<std::string> out;
        // The walk is recursive, so files inside subfolders are found too, such as the program's
        // log or a file an expanded shell command would create.
        for (const auto& e : fs::recursive_directory_iterator(wd.path())) {
            const std::string rel = fs::relative(e.path(), wd.path()).string();
            // Paths are compared relative to the directory, and anything not in the known list is
            // returned. An empty result means no temporary or stray file was left.
            if (std::find(known.begin(), known.end(), rel) == known.end()) out.push_back(rel);
        }
        return out;
    }

    TempDir wd;
    std::string inname;
};

TEST_F(Conversion, TwoStandardRecordsGiveTwoCode0Records) {
    wd.write("in.std", RECORD1 + RECORD2);
    const uint64_t sum = checksum(wd.at("in.std"));
    convert(wd.at("in.std"));
    ASSERT_EQ(inname, wd.at("in.std") + ".TMPSAO");
    EXPECT_EQ(checksum(wd.at("in.std")), sum) << "the input is kept as it was";
    const auto recs = read_all(inname);
    ASSERT_EQ(recs.size(), 2u);
    for (const auto& r : recs) {
        EXPECT_EQ(r->DFI(80), 0);
        EXPECT_EQ(r->DFI(1), 5);
        EXPECT_EQ(r->DFI(3), 55);
        EXPECT_EQ(r->DFI(4), 31);
        EXPECT_EQ(r->DFI(5), 20) << "room for the status code";
        // RECORD2 has no header line, so the station text read with the first record is reused.
        EXPECT_EQ(std::string(r->G2L1.data(), 15), "STATION X  2001") << "the second record takes the first's header";
        EXPECT_FLOAT_EQ(r->G1(4), -105.0f) << "a longitude of -105 in seven columns";
    }
    // First record: E and F2, no F1; F2 from its first pair at 0.1 MHz.
    const SaoRecord& a = *recs[0];
    EXPECT_EQ(a.DFI(12), 0);
    EXPECT_EQ(a.DFI(16), 0);
    EXPECT_EQ(a.DFI(17), 11);
    // 46 grid points run from the lowest F frequency, 3.5, up to foF2 8.0 in 0.1 MHz steps: 45
    // steps plus the first point.
    EXPECT_EQ(a.DFI(7), 46);
    EXPECT_FLOAT_EQ(a.G4(1), 8.0f);
    EXPECT_FLOAT_EQ(a.G4(2), 999.9f);
    EXPECT_FLOAT_EQ(a.G4(7), 3.5f);
    EXPECT_FLOAT_EQ(a.G4(8), 2.0f);
    EXPECT_FLOAT_EQ(a.G4(9), 3.0f);
    EXPECT_FLOAT_EQ(a.G4(3), 9999.0f);
    EXPECT_FLOAT_EQ(a.G4(31), 999.9f);
    // The digits are year, day of year, hour, minute and second: 01, 073 (14 March 2001 is 31 + 28
    // + 14), 12, 00, 00.
    EXPECT_EQ(std::string(a.G3.data(), 11), "01073120000");
    // Second record: F2 starts just above foF1.
    const SaoRecord& b = *recs[1];
    // foF1 is 4.0, so the first F2 grid point is the next 0.1 MHz step, 4.1.
    EXPECT_FLOAT_EQ(b.G11(1), 4.1f);
    EXPECT_EQ(b.G7(1), 999);
    // The grid points run 4.1, 4.2, 4.3, 4.4, 4.5, so the first F2 pair, 4.5 at 230 km, lands on
    // the fifth.
    EXPECT_EQ(b.G7(5), 230);
    EXPECT_FLOAT_EQ(b.G4(7), 3.0f) << "the lowest F frequency is F1's";
}

TEST_F(Conversion, RecordsThatCannotBeConvertedAreDroppedWithAMessage) {
    // A header, the constants, then a date line. foE 9.0 lies above foF2 8.0, so the layer order
    // check refuses the record.
    const std::string e_over_f2 = "HDR\n45 10 1.2 60 100\n2001 3 14 12 0 0\n9.0\n2.0 110\nEND\n99\nEND\n8.0\n4.0 250\n";
    // Alone: no record at all, nothing left behind.
    wd.write("bad.std", e_over_f2);
    std::string out = convert(wd.at("bad.std"));
    EXPECT_EQ(inname, "");
    EXPECT_FALSE(wd.exists("bad.std.TMPSAO"));
    EXPECT_NE(out.find("RECORD 1 OF " + wd.at("bad.std") + " DROPPED: THE CRITICAL FREQUENCIES ARE NOT IN THE ORDER"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("NO RECORD OF"), std::string::npos);

    // Beside good ones, in a fresh run (no header read yet): each refused
    // record is named; the others are written.
    reset_run_state();
    // 151 E pairs, one more than the 150 the block holds. The reader counts them all, and the
    // driver refuses the record.
    std::string many_e = "2001 3 14 12 0 0\n4.0\n";
    for (int i = 0; i < 151; ++i) many_e += std::to_string(1.0 + 0.02 * i) + " 100\n";
    many_e += "END\n99\nEND\n8.0\n4.5 250\nEND\n";
    // A date line with no header before it in this run, so no station constants exist yet.
    const std::string no_header = "2001 3 14 11 0 0\n99\nEND\n99\nEND\n8.0\n4.0 250\nEND\n";
    // One F2 height of 1250.4 km, which is written as 999 with a warning rather than refused.
    const std::string high = "2001 3 14 13 0 0\n99\nEND\n99\nEND\n8.0\n4.0 1250.4\n8.0 800\n";
    // The order sets the record numbers in the messages: no_header is 1, RECORD1 is 2 (it brings
    // the header), many_e is 3 and high is 4.
    wd.write("mixed.std", no_header + RECORD1 + many_e + high);
    out = convert(wd.at("mixed.std"));
    const std::string p = wd.at("mixed.std");
    EXPECT_NE(out.find("RECORD 1 OF " + p + " DROPPED: NO HEADER LINE WITH THE STATION CONSTANTS"), std::string::npos)
        << out;
    EXPECT_NE(out.find("RECORD 3 OF " + p + " DROPPED: MORE THAN 150 PAIRS IN THE E BLOCK"), std::string::npos) << out;
    EXPECT_NE(out.find("RECORD 4 OF " + p + ": 1 HEIGHTS BEYOND 999 KM ARE WRITTEN AS 999"), std::string::npos) << out;
    const auto recs = read_all(inname);
    ASSERT_EQ(recs.size(), 2u);
    const SaoRecord& f2_only = *recs[1];
    EXPECT_EQ(f2_only.G7(1), 999);
    // F2 runs from 4.0 to 8.0 MHz in 0.1 steps, so 8.0 is the 41st grid point: 40 steps plus one.
    EXPECT_EQ(f2_only.G7(41), 800);
    // E and F1 are both given as 99, so their groups stay empty and their characteristics hold
    // 999.9.
    for (int g : {12, 16, 17, 21}) EXPECT_EQ(f2_only.DFI(g), 0) << "group " << g;
    for (int i : {2, 8, 9}) EXPECT_FLOAT_EQ(f2_only.G4(i), 999.9f) << "characteristic " << i;
}

// The record of RECORD1 dated in the year given.
std::string dated(const std::string& year) {
    std::string r = RECORD1;
    // Only the four characters of 2001 on the date line are replaced, so 12000 makes the line
    // longer and 65 makes it shorter.
    return r.replace(r.find("2001 3 14"), 4, year);
}

TEST_F(Conversion, YearsTheTwoDigitsCannotCarryKeepTheirFourDigitsOrAreRefused) {
    wd.write("in.std", dated("1965") + dated("12000") + dated("65") + dated("2071") + RECORD1);
    const std::string out = convert(wd.at("in.std"));
    EXPECT_NE(out.find("RECORD 2 OF " + wd.at("in.std") +
                       " DROPPED: ITS YEAR 12000 DOES NOT FIT THE FOUR COLUMNS OF THE SAO TIME STAMP"),
              std::string::npos)
        << out;
    const auto recs = read_all(inname);
    ASSERT_EQ(recs.size(), 4u);
    struct Want {
        int32_t dfi3;
        const char* head;
        int16_t iyr;
    };
    // 65 is read as 1965. 1965 and 2071 lie outside what the two-digit stamp carries, so all three
    // of those records get the AA layout with the full year, while 2001 keeps the plain digits.
    const Want want[] = {{77, "AA19650730314120000", 1965}, {77, "AA19650730314120000", 1965},
                         {77, "AA20710730314120000", 2071}, {55, "01073120000", 1}};
    for (std::size_t k = 0; k < recs.size(); ++k) {
        SCOPED_TRACE(k);
        SaoRecord& r = *recs[k];
        EXPECT_EQ(r.DFI(3), want[k].dfi3);
        EXPECT_EQ(std::string(r.G3.data(), std::strlen(want[k].head)), want[k].head);
        ASSERT_TRUE(decode_time_stamp(r.DFI(3), r.G3.data()));
        EXPECT_EQ(TIMEBK.IYR, want[k].iyr);  // two digits (2001) in the digit layout
        EXPECT_EQ(TIMEBK.IDAY, 73);
        EXPECT_EQ(TIMEBK.IHR, 12);
    }
}

TEST_F(Conversion, BadDateEndsTheConversionAndKeepsWhatWasWritten) {
    // The middle record has day 0. A bad date stops the whole conversion, so the third record is
    // never written, while the first, already written, stays.
    wd.write("in.std", RECORD1 + "2001 3 0 12 0 0\n99\nEND\n99\nEND\n5.0\n4.0 250\n" + RECORD1);
    const std::string out = convert(wd.at("in.std"));
    EXPECT_NE(out.find("THE DATE 2001 3 0 12 0 0 OF RECORD 2"), std::string::npos) << out;
    EXPECT_EQ(read_all(inname).size(), 1u);
}

TEST_F(Conversion, ProgramInAFolderWithBlanksAndShellCharacters) {
    // The program logs its arguments and writes the STANDARD file; it ends
    // with status 3, which does not count.
    const std::string folder = "conv $(touch INJECTED) `touch INJECTED2`; dir";
    script(folder + "/to std.sh",
           "printf '%s\\n' \"$#\" \"$1\" \"$2\" > \"$(dirname \"$0\")/args.log\"\n"
           "printf '" + RECORD1 + "' > \"$2\"\nexit 3\n");
    const std::string input = "in put $(touch INJECTED3).dat";
    wd.write(input, "any format\n");
    const uint64_t sum = checksum(wd.at(input));
    const std::string out = convert(wd.at(input), 0, wd.at(folder + "/to std.sh"));
    ASSERT_EQ(inname, wd.at(input) + ".TMPSAO") << out;
    // The program gets exactly two arguments, each kept whole despite the blanks: the input path
    // and that path plus .TMPSTD.
    EXPECT_EQ(wd.read(folder + "/args.log"), "2\n" + wd.at(input) + "\n" + wd.at(input) + ".TMPSTD\n");
    // A nonzero exit status is reported, but because the STANDARD file was written, the conversion
    // still goes ahead.
    EXPECT_NE(out.find("ENDED WITH EXIT STATUS 3"), std::string::npos) << out;
    EXPECT_EQ(read_all(inname).size(), 1u);
    platform::delete_file(inname);
    EXPECT_EQ(checksum(wd.at(input)), sum);
    // Nothing else ran, and the program's STANDARD file is gone.
    EXPECT_EQ(others({input, folder, folder + "/to std.sh", folder + "/args.log"}), std::vector<std::string>{});
}

TEST_F(Conversion, ProgramFailuresLeaveTheInputAndNoTemporaryFile) {
    struct Case {
        const char* name;
        const char* body;  // nullptr: no such program
        bool executable;
        std::string_view inname;
        const char* says;
    };
    // A program that cannot be started gives CONV_NOT_EXECUTABLE. One that runs but leaves no
    // usable STANDARD file (exit 1, empty output, ended by a signal) gives CONV_BAD_PROGRAM.
    const Case cases[] = {
        {"missing", nullptr, true, CONV_NOT_EXECUTABLE, "CANNOT BE STARTED (NOT FOUND)"},
        {"not executable", "exit 0\n", false, CONV_NOT_EXECUTABLE, "CANNOT BE STARTED (NOT EXECUTABLE)"},
        {"fails", "exit 1\n", true, CONV_BAD_PROGRAM, "WROTE NO"},
        {"writes an empty file", ": > \"$2\"\n", true, CONV_BAD_PROGRAM, "WROTE AN EMPTY"},
        {"killed", "kill -9 $$\n", true, CONV_BAD_PROGRAM, "WAS ENDED BY SIGNAL 9"},
    };
    wd.write("in.dat", "data\n");
    const uint64_t sum = checksum(wd.at("in.dat"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(wd.at("prog.sh"));
        if (c.body != nullptr) script("prog.sh", c.body, c.executable);
        const std::string out = convert(wd.at("in.dat"), 0, wd.at("prog.sh"));
        EXPECT_EQ(inname, c.inname);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(checksum(wd.at("in.dat")), sum);
        // No .TMPSTD or .TMPSAO file is left by any of the failures.
        EXPECT_EQ(others({"in.dat", "prog.sh"}), std::vector<std::string>{});
    }
}

TEST_F(Conversion, TemporaryNamesThatAreTakenOrTooLongAreRefused) {
    wd.write("in.std", RECORD1);
    wd.write("in.std.TMPSAO", "the user's own file\n");
    std::string out = convert(wd.at("in.std"));
    EXPECT_EQ(inname, "");
    EXPECT_NE(out.find("in.std.TMPSAO EXISTS ALREADY"), std::string::npos) << out;
    EXPECT_EQ(wd.read("in.std.TMPSAO"), "the user's own file\n");

    // The program is not run when its STANDARD file's name is taken.
    fs::remove(wd.at("in.std.TMPSAO"));
    wd.write("in.std.TMPSTD", "kept\n");
    // The script writes ran.log when it runs, so the absence of that file shows the program was
    // never started.
    script("prog.sh", "echo ran > ran.log\n");
    out = convert(wd.at("in.std"), 0, wd.at("prog.sh"));
    EXPECT_EQ(inname, "");
    EXPECT_EQ(wd.read("in.std.TMPSTD"), "kept\n");
    EXPECT_FALSE(wd.exists("ran.log"));

    // A name that fits while the temporary one would not: never cut short.
    const std::string longname(250, 'L');
    wd.write(longname, RECORD1);
    const uint64_t sum = checksum(wd.at(longname));
    out = convert(wd.at(longname));
    EXPECT_EQ(inname, "");
    EXPECT_NE(out.find(".TMPSAO IS TOO LONG FOR THE SYSTEM"), std::string::npos) << out;
    EXPECT_EQ(checksum(wd.at(longname)), sum);
}

}  // namespace
}  // namespace kolm
