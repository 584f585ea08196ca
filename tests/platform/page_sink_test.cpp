// Where pages go: the title of a page in its SVG file, and a window with no
// sink at all, whose drawing calls keep nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "work_dir.h"
#include "support/slurp.h"

namespace {

using kolm::testing::slurp;

using namespace kolm::platform::gfx;
namespace fs = std::filesystem;

using PageSink = kolm::testing::WorkDir;


TEST_F(PageSink, TitleNamesThePageInItsSvg) {
    reset();
    set_plot_folder(dir_.string());
    line_to(5, 5);
    // Markup escaped; a UTF-8 name kept; a stray byte as its Latin-1 character.
    set_page_title("/data/a&b <c> \xc3\xbc\xff.SAO, record 3");
    EXPECT_EQ(page().title, "/data/a&b <c> \xc3\xbc\xff.SAO, record 3");
    clear();
    EXPECT_TRUE(page().title.empty()) << "a cleared window starts a page without title";
    line_to(6, 6);
    finish_page();
    ASSERT_EQ(pages_written(), 2);
    const std::string first = slurp(dir_ / "page-0001.svg");
    EXPECT_NE(first.find("<title>/data/a&amp;b &lt;c&gt; \xc3\xbc&#255;.SAO, record 3</title>"), std::string::npos);
    // The title is the first element inside the document.
    EXPECT_LT(first.find("<title>"), first.find("<rect"));
    EXPECT_EQ(slurp(dir_ / "page-0002.svg").find("<title>"), std::string::npos);
}

TEST_F(PageSink, WithoutSinkNothingIsKept) {
    reset();
    EXPECT_TRUE(drawing()) << "the display list is kept by default";
    drop_pages();
    EXPECT_FALSE(drawing());
    move_to(1, 1);
    line_to(10, 10);
    rectangle(true, 0, 0, 3, 3);
    ellipse(false, 0, 0, 3, 3);
    draw_text("TEXT");
    EXPECT_TRUE(page().ops.empty());
    EXPECT_TRUE(page().texts.empty());
    finish_page();
    EXPECT_EQ(pages_written(), 0);

    // A plot folder is a sink again.
    set_plot_folder(dir_.string());
    EXPECT_TRUE(drawing());
    line_to(20, 20);
    ASSERT_EQ(page().ops.size(), 1u);
    EXPECT_EQ(page().ops[0].x1, 10) << "the current point moved while nothing was kept";
    finish_page();
    EXPECT_EQ(pages_written(), 1);
    reset();
    EXPECT_TRUE(drawing());
}

// A page's name in the folder: an existing file of that name (an earlier
// run's page, a user's file, a link, a folder) is replaced only with
// --overwrite, a link is never written through, a page that cannot be
// written is counted, and no temporary is left.
TEST_F(PageSink, PagesNeverReplaceOrWriteThroughWhatIsThere) {
    struct Case {
        const char* what;
        void (*setup)(const fs::path& dir);
        bool overwrite;
        bool written;
    };
    const Case cases[] = {
        {"nothing there", [](const fs::path&) {}, false, true},
        {"a user's file", [](const fs::path& d) { std::ofstream(d / "p.svg") << "mine"; }, false, false},
        {"a user's file, --overwrite", [](const fs::path& d) { std::ofstream(d / "p.svg") << "mine"; }, true, true},
        {"a link to a user's file", [](const fs::path& d) { fs::create_symlink(d / "victim", d / "p.svg"); }, false,
         false},
        {"a link to a user's file, --overwrite",
         [](const fs::path& d) { fs::create_symlink(d / "victim", d / "p.svg"); }, true, true},
        {"a link to nothing", [](const fs::path& d) { fs::create_symlink(d / "nowhere", d / "p.svg"); }, false,
         false},
        {"a folder, --overwrite", [](const fs::path& d) { fs::create_directory(d / "p.svg"); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path d = dir_ / "plots";
        fs::remove_all(d);
        fs::create_directory(d);
        std::ofstream(d / "victim") << "the user's data";
        c.setup(d);
        const std::string before = fs::is_regular_file(d / "p.svg") ? slurp(d / "p.svg") : "";
        reset();
        kolm::platform::headless::reset();
        kolm::platform::headless::set_overwrite(c.overwrite);
        ASSERT_TRUE(set_plot_folder(d.string()));
        line_to(5, 5);
        set_page_name("p");
        testing::internal::CaptureStderr();
        finish_page();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(pages_written(), c.written ? 1 : 0);
        EXPECT_EQ(pages_failed(), c.written ? 0 : 1);
        EXPECT_EQ(slurp(d / "victim"), "the user's data");
        if (c.written) {
            EXPECT_FALSE(fs::is_symlink(d / "p.svg"));
            EXPECT_NE(slurp(d / "p.svg").find("<svg"), std::string::npos);
            EXPECT_TRUE(err.empty()) << err;
        } else {
            EXPECT_NE(err.find("cannot write the plot " + d.string() + "/p.svg"), std::string::npos) << err;
            if (fs::is_regular_file(fs::symlink_status(d / "p.svg"))) {
                EXPECT_EQ(slurp(d / "p.svg"), before);
            }
        }
        for (const auto& e : fs::directory_iterator(d))
            EXPECT_NE(e.path().filename().string().front(), '.') << e.path() << " left behind";
    }
    kolm::platform::headless::reset();
    reset();
}

// The folder held open: a page goes into the plot folder the run opened,
// also after that folder was renamed, and a failure to open it fails every
// page.
TEST_F(PageSink, PagesGoIntoTheFolderTheRunOpened) {
    reset();
    fs::create_directory(dir_ / "plots");
    ASSERT_TRUE(set_plot_folder((dir_ / "plots").string()));
    fs::rename(dir_ / "plots", dir_ / "moved");
    line_to(5, 5);
    set_page_name("p");
    finish_page();
    EXPECT_EQ(pages_written(), 1);
    EXPECT_TRUE(fs::exists(dir_ / "moved/p.svg"));
    EXPECT_FALSE(fs::exists(dir_ / "plots"));
    reset();
    EXPECT_FALSE(set_plot_folder((dir_ / "plots").string()));
    line_to(5, 5);
    testing::internal::CaptureStderr();
    finish_page();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(pages_failed(), 1);
    reset();
}

}  // namespace
