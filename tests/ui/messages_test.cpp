// Numbered messages and the overwrite warning, driven by event scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks/run_state.h"
#include "platform/headless.h"
#include "support/events.h"
#include "ui/messages.h"
#include "ui/resource.h"

namespace {

using namespace kolm::ui;
namespace ev = kolm::testing::ev;
namespace instructions = res::instructions;
namespace warning = res::warning;
namespace headless = kolm::platform::headless;

// Clears the headless backend and loads the text as a script named "test".
void script(std::string_view text) {
    headless::reset();
    std::string error;
    ASSERT_TRUE(headless::load_script(text, "test", error)) << error;
}

// Shows message code through DODIALOG3 and returns what it wrote to stderr, "MESSAGE n: " followed
// by the text.
std::string show(int32_t code) {
    testing::internal::CaptureStderr();
    DODIALOG3(code);
    return testing::internal::GetCapturedStderr();
}

// Every text byte for byte; the misspellings, double blanks and quotes are
// the texts users see and must stay as written.
TEST(Messages, TableKeepsTheTextsAsWritten) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "ERROR: ILLEGAL ENTRY IN INPUT. TRY AGAIN."},
        {1, "WARNNING: THE SELECTED DRIVE IS NOT IN USE. CHECK TO MAKE SURE A FLOPPY DISK OR CD IS INSERTED."},
        {2, "ERROR: THE FILENAME OF THE INPUT FILE MUST BE SPECIFIED UNLESS YOU CLICK EXIT KOLM TO EXIT THE "
            "PROGRAM."},
        {3, "ERROR: THE SPECIFIED INPUT WITH THE FORMAT \"FILENAME.*\" IS NOT ALLOWED. RE-SPECIFY IT AGAIN."},
        {4, "ERROR:  4"},
        {5, "ERROR: THE INPUT FILE SPECIFIED NOT FOUND: WRONG PATH OR WRONG FILE NAME. RE-SPECIFY IT AGAIN."},
        {6, "ERROR:  6"},
        {7, "ERROR:  7"},
        {8, "ERROR: BOTH THE PATH AND NAME OF THE OUTPUT FILE ARE THE SAME AS THAT OF THE INPUT FILE. "
            "RE-SPECIFY IT AGAIN."},
        {9, "ERROR: THE NAME OF THE OUTPUT FILE DOES NOT MATCH THE INPUT FILE NAME WITH WILDCASE."},
        {10, "ERROR: THE EXTENSION NAME (NOT *) OF THE OUTPUT FILE MUST BE SPECIFIED WHEN THE FILE NAME IS THE "
             "WILDCASE."},
        {11, "ERROR: 11"},
        {12, "ERROR: THE PATH OF THE SPECFIED OUTPUT FILE NOT FOUND. CHECK YOUR ENTRY AND RE-SPECIFY IT AGAIN."},
        {13, "ERROR: 13"},
        {14, "ERROR: 14"},
        {15, "WARNNING: THE OUTPUT FILE SPECIFIED DOES EXIST ALREADY WHICH WILL BE OVERWRITTEN."},
        {16, "ERROR: THE PROGRAM FOR DATA FORMAT CONVERSION IS NOT SPECIFIED."},
        {17, "ERROR: THE SPECIFIED PROGRAM FOR CONVERSION NOT FOUND: WRONG PATH OR WRONG NAME."},
        {18, "ERROR: THE EXTENTION NAME OF THE INPUT FILE CANNOT BE \"421\" OR \"ARP\"."},
        {19, "ERROR: THE NAME OF THE INPUT FILE DOES NOT MATCH THE TYPE OF DATA FORMAT (NON-SAO)."},
        {20, "ERROR: NO PROPER DATA FOUND IN THE INPUT FILE."},
        {21, "ERROR: CANNOT FIND THE PATH TO CREATE OUTPUT FILES."},
        {22, "FATAL ERROR: THE SPECIFIED PROGRAM FOR DATA FORMAT CONVERSION IS NOT EXECUTABLE!"},
        {23, "FATAL ERROR: EXECUTION ERRORS FOUND IN THE SPECIFIED PROGRAM FOR DATA FORMAT CONVERSION"},
        {24, ""},
        {-1, ""},
    };
    // Codes outside the table, 24 and -1 here, give an empty text.
    for (auto [code, text] : cases) EXPECT_EQ(message_text(code), text) << code;
    // Every code from 0 to 23 has a text, including those shown only as "ERROR:" and the number.
    for (int32_t code = 0; code <= 23; ++code) EXPECT_FALSE(message_text(code).empty()) << code;
}

TEST(Messages, UnknownCodeShowsThePreviousMessage) {
    // Clears the remembered previous message, so the first unknown code has nothing to repeat.
    kolm::reset_run_state();
    script("");
    EXPECT_EQ(show(24), "MESSAGE 24: \n") << "the message line alone: its OK needs no words";
    // Each message is met by an expectation and answered with the instructions OK.
    script(ev::expect(5) + ev::click(instructions::OK) + ev::expect(5) + ev::click(instructions::OK) + ev::expect(24) +
           ev::click(instructions::OK));
    const std::string five = "MESSAGE 5: " + std::string(message_text(5)) + "\n";
    EXPECT_EQ(show(5), five);
    EXPECT_EQ(show(5), five);
    // Code 24 has no text of its own, so it repeats the text of message 5, the last one shown.
    EXPECT_EQ(show(24), "MESSAGE 24: " + std::string(message_text(5)) + "\n");
    EXPECT_EQ(headless::failures(), 0);
    EXPECT_EQ(headless::pending_events(), 0u);
}

TEST(OverwriteWarning, OnlyTheNameCanChangeAndNobodyAnsweringKeepsTheFile) {
    struct Case {
        std::string events;
        bool overwrite;  // --overwrite given
        const char* outname;
        bool answered;
        const char* newname;
    };
    // A new name keeps the directory of outname and takes only the file part typed, so "/x/B.TXT"
    // with "/out/A.SAO.421" gives "/out/B.TXT"; surrounding blanks are trimmed, and an empty name
    // makes the dialog ask again.
    const Case cases[] = {
        {ev::click(warning::OK), false, "/out/A.SAO.421", true, "/out/A.SAO.421"},  // kept: the file is overwritten
        {ev::text(warning::NAME, "/x/B.TXT") + ev::click(warning::OK), false, "/out/A.SAO.421", true, "/out/B.TXT"},
        {ev::type(warning::NAME, "b") + ev::click(warning::OK), false, "rel/dir/A.SAO", true, "rel/dir/b"},
        {ev::text(warning::NAME, " C.SAO ") + ev::click(warning::OK), false, "A.SAO", true, "C.SAO"},
        {ev::text(warning::NAME, "") + ev::click(warning::OK) + ev::text(warning::NAME, "D.SAO") +
             ev::click(warning::OK),
         false, "/out/A.SAO", true, "/out/D.SAO"},  // asked again
        // Nobody answers: the existing file stays, unless --overwrite said so.
        {ev::text(warning::NAME, "") + ev::click(warning::OK), false, "/out/A.SAO", false, "unchanged"},
        {"", false, "/out/A.SAO   ", false, "unchanged"},
        {ev::text(warning::NAME, "B.SAO"), false, "/out/A.SAO", false, "unchanged"},
        {"", true, "/out/A.SAO   ", true, "/out/A.SAO"},
        {ev::text(warning::NAME, "B.SAO") + ev::click(warning::OK), true, "/out/A.SAO", true, "/out/B.SAO"},
    };
    for (const Case& c : cases) {
        script(c.events);
        headless::set_overwrite(c.overwrite);
        std::string newname = "unchanged";
        testing::internal::CaptureStderr();
        // Without an answer and without --overwrite it returns false and leaves newname as given;
        // with --overwrite the name is kept, without the trailing blanks of outname.
        const bool answered = DODIALOG4(c.outname, newname);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answered, c.answered) << c.events;
        EXPECT_EQ(newname, c.newname) << c.events;
        EXPECT_EQ(headless::failures(), 0) << c.events;
        EXPECT_EQ(headless::pending_events(), 0u) << c.events;
        // The warning is printed in every case, whether answered or not.
        EXPECT_NE(err.find("WARNING: The OUTPUT file "), std::string::npos);
    }
    // Leaves the backend reset for the tests that follow.
    headless::reset();
}

}  // namespace
