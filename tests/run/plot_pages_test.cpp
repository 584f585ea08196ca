// The plot pages of a run: one per record, named by its input file and
// record number, with the inversion's stages on it; and output records that
// are the same whether pages are written or not.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "blocks/peltarscale.h"
#include "blocks/run_state.h"
#include "inversion/stage_plots.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "run/run_driver.h"
#include "support/slurp.h"
#include "ui/plot_frame.h"
#include "work_dir.h"

namespace kolm {
namespace {

using kolm::testing::slurp;

namespace fs = std::filesystem;
using kolm::testing::TempDir;


// Each test gets its own TempDir holding the models and all.SAO, which chains four sample records.
// TearDown clears the stage drawing hook and the graphics state so nothing carries into later
// tests.
class PlotPages : public ::testing::Test {
protected:
    void SetUp() override {
        wd.copy_models();
        // Every sample record in one file, one after another.
        std::ofstream all(wd.at("all.SAO"), std::ios::binary);
        // Four records are appended in binary, so each run of all.SAO must produce four profiles
        // and, with a plot folder, four pages.
        for (const char* name : {"GR13L_2017248124500.SAO", "BC840_2009336000005.SAO", "TR169_2020064101500.SAO",
                                 "TR169_2020083143000.SAO"})
            all << slurp(kolm::testing::sample(name));
    }
    void TearDown() override {
        set_stage_drawing(nullptr);
        platform::gfx::reset();
    }
    // A fresh run of the file, with pages into plots or without any sink.
    void run(const std::string& output, const std::string& plots) {
        // Every run starts from reset run, headless and graphics state, so the second run of a
        // test sees nothing left over from the first.
        reset_run_state();
        platform::headless::reset();
        platform::gfx::reset();
        // An empty plots name means pages are dropped rather than written, which is how the output
        // test gets its run without pages.
        if (plots.empty())
            platform::gfx::drop_pages();
        else
            platform::gfx::set_plot_folder(wd.at(plots));
        // Exactly eight bytes are copied, with no terminator.
        std::memcpy(SAOHDR.VERSION, "VS.04.30", 8);
        ui::GRAPHMODE();
        RUN.CONV = 'Y';
        RUN.ISTD = 1;
        RUN.INNAME = wd.at("all.SAO");
        RUN.OUTNAME = wd.at(output);
        ::testing::internal::CaptureStderr();
        run_files();
        ::testing::internal::GetCapturedStderr();
        // This is called after run_files and before the tests count or read the pages.
        platform::gfx::finish_page();
        EXPECT_EQ(RUN.NPROF, 4);
    }
    TempDir wd;
};

TEST_F(PlotPages, EveryRecordsPageNamesItAndShowsItsStages) {
    fs::create_directories(wd.path() / "plots");
    run("out.SAO", "plots");
    ASSERT_EQ(platform::gfx::pages_written(), 4);
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        char name[32];
        // With %04d, record 3 is read from plots/all.SAO.0003.svg.
        std::snprintf(name, sizeof name, "plots/all.SAO.%04d.svg", k);
        const std::string svg = slurp(wd.at(name));
        EXPECT_NE(svg.find("<title>" + wd.at("all.SAO") + ", record " + std::to_string(k) + "</title>"),
                  std::string::npos);
        EXPECT_NE(svg.find(">TIME : "), std::string::npos);
        EXPECT_NE(svg.find(">SUNSPOT : "), std::string::npos);
        EXPECT_NE(svg.find("<ellipse fill=\"none\" stroke=\"#ff0000\""), std::string::npos) << "trace points";
        EXPECT_NE(svg.find("<ellipse fill=\"none\" stroke=\"#008000\""), std::string::npos) << "data points";
        EXPECT_NE(svg.find("<polyline stroke=\"#ff0000\""), std::string::npos) << "sections";
        EXPECT_NE(svg.find("<polyline stroke=\"#008000\""), std::string::npos) << "ordinary-ray curves";
        EXPECT_NE(svg.find("<polyline stroke=\"#0000ff\""), std::string::npos) << "extraordinary-ray curves";
    }
}

TEST_F(PlotPages, OutputIsTheSameWithoutPages) {
    fs::create_directories(wd.path() / "plots");
    run("with.SAO", "plots");
    run("without.SAO", "");
    // The count is 0 here because run() reset the graphics before the second, page-less run.
    EXPECT_EQ(platform::gfx::pages_written(), 0);
    const std::string with = slurp(wd.at("with.SAO")), without = slurp(wd.at("without.SAO"));
    ASSERT_FALSE(with.empty());
    // The check uses == inside EXPECT_TRUE, so a failure does not print both whole files.
    EXPECT_TRUE(with == without);
}

}  // namespace
}  // namespace kolm
