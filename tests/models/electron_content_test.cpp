// Electron content: each part against its closed form, the table lookup's
// edges, and the missing or wrong cases.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "blocks/peltarscale.h"
#include "blocks/peltartrueh.h"
#include "blocks/status.h"
#include "model_tables.h"
#include "models/electron_content.h"
#include "models/section_fit.h"
#include "work_dir.h"

namespace kolm {
namespace {

using testing::direct_content;
using testing::fit_section;

constexpr double K = 0.001238;  // 10**16 m**-2 per MHz**2 km

// Content of a parabolic layer of peak fo, semi-thickness ym, from the
// plasma frequency fs up to the peak: fo**2 ym (y - y**3/3), y = sqrt(1 - fs**2/fo**2).
double parabolic_content(double fs, double fo, double ym) {
    const double y = std::sqrt(1.0 - fs * fs / (fo * fo));
    return fo * fo * ym * (y - y * y * y / 3.0);
}

// Coefficients of that parabolic layer from fs to fo.
void parabolic_section(double fs, double fo, double ym, float* a) {
    const double lnr = std::log(fs / fo);
    fit_section([&](double u) { return -ym * std::sqrt(1.0 - std::exp(2.0 * u * lnr)); }, 5, a);
}

// The valley of width w and depth d above an E layer of shape -Y sqrt(u):
// the part re-expressed down to the floor fv is (w/3) sqrt(u'), whose
// content is fm**2 (w/3) integral of r**(2 t**2) dt, r = fv/fm; then the
// linear rise and the floor.
double valley_content(double fm, double w, double d) {
    const double fv = fm - d, third = w / 3.0, q = std::sqrt(-2.0 * std::log(fv / fm));
    const double shaped = fm * fm * third * std::sqrt(M_PI) * std::erf(q) / (2.0 * q);
    return K * (shaped + third * (fm * fm + fm * fv + fv * fv) / 3.0 + fv * fv * third);
}

class ElectronContent : public testing::WorkDir {
protected:
    void SetUp() override {
        WorkDir::SetUp();
        ASSERT_TRUE(testing::write_test_tables());
    }
    // A solved profile: E from 0.2 to 3 MHz, a valley, no F1, a parabolic
    // F2 layer of 100 km from 3 to 9 MHz, and a 1 km table over 100 km above
    // the valley top of the Chapman layer of 30 km scale height (SHF = 30).
    void profile(float w, float d) {
        auto& C = LAYCOF;
        C.FC(1) = 0.2f, C.FC(2) = 3.0f, C.FC(3) = 3.0f, C.FC(4) = 9.0f;
        C.AE(1) = -20.0f, C.AE(2) = 3.0f, C.AE(3) = -1.0f;
        C.ZME = 110.0f, C.ZMF1 = 110.0f, C.ZMF2 = 300.0f;
        float a[5];
        parabolic_section(3.0, 9.0, 100.0, a);
        for (int j = 1; j <= 5; ++j) C.AF2(j) = a[j - 1];
        LAYCTL.W = w, LAYCTL.D = d;
        SCALE2.IQUALE(iquale::STATUS) = status::PROFILE_OBTAINED;
        auto& T = NHPROF;
        T.NPTH = 0;
        for (int h = 0; h <= 100; ++h) {
            const double z = (h - 100.0) / 30.0;
            ++T.NPTH;
            T.HTAB(T.NPTH) = float(h + 110.0f + w);
            T.FNTAB(T.NPTH) = float(9.0 * std::exp(0.25 * (1.0 - z - std::exp(-z))));
        }
    }
};

TEST_F(ElectronContent, TotalIsTheSumOfTheLayersAndTheTopside) {
    profile(0.0f, 0.0f);
    CALTEC();
    ASSERT_NEAR(DERPAR.SHF, 30.0f, 0.001f);
    const float* ae = LAYCOF.AE.data();
    const double e = K * direct_content(0.2, 3.0, ae, 3);
    const double f2 = K * parabolic_content(3.0, 9.0, 100.0);
    const double top = K * 2.821 * DERPAR.SHF * 81.0;
    EXPECT_NEAR(DERPAR.ITEC, e + f2 + top, 1e-4 * (e + f2 + top));
    EXPECT_EQ(SCLCHR.IERR, 0);
    // A holds the E coefficients and five zeros.
    for (int j = 1; j <= 8; ++j) EXPECT_EQ(LAYCOF.A(j), j <= 3 ? LAYCOF.AE(j) : 0.0f);
    std::printf("ITEC %.3f = E %.3f + F2 %.3f + topside %.3f\n", DERPAR.ITEC, e, f2, top);
}

TEST_F(ElectronContent, LayersAgainstClosedForms) {
    struct Case {
        double fs, fm, ym;
    };
    for (const Case& c : {Case{0.2, 3.0, 20.0}, Case{4.0, 5.0, 40.0}, Case{3.0, 9.0, 100.0}, Case{8.5, 9.0, 15.0}}) {
        float a[5];
        parabolic_section(c.fs, c.fm, c.ym, a);
        float tec = 0.0f;
        int16_t ierr = -1;
        TECLAYER(float(c.fs), float(c.fm), a, tec, ierr);
        EXPECT_EQ(ierr, 0);
        const double expect = K * parabolic_content(c.fs, c.fm, c.ym);
        EXPECT_NEAR(tec, expect, 2e-3 * expect) << c.fs << ".." << c.fm;
    }
    // The Chapman topside of both kinds.
    float top = 0.0f;
    TECTOPSIDE(2, 9.0f, 30.0f, top);
    EXPECT_NEAR(top, 0.001238 * 2.821 * 30.0 * 81.0, 1e-5);
    TECTOPSIDE(1, 9.0f, 30.0f, top);
    EXPECT_NEAR(top, 0.001238 * 1.71828 * 30.0 * 81.0, 1e-5);
}

TEST_F(ElectronContent, ValleyParts) {
    const float ae[3] = {-20.0f, 0.0f, 0.0f};
    const float none[3] = {0.0f, 0.0f, 0.0f};
    struct Case {
        const char* name;
        const float* ae;
        float w, d;
        double expect;
    };
    const Case cases[] = {
        {"no width", ae, 0.0f, 0.6f, 0.0},
        {"no depth: flat at foE", ae, 30.0f, 0.0f, K * 9.0 * 30.0},
        {"three parts", ae, 30.0f, 0.6f, valley_content(3.0, 30.0, 0.6)},
        {"deep", ae, 45.0f, 2.5f, valley_content(3.0, 45.0, 2.5)},
        // No E shape to scale, or no floor: counted as flat.
        {"E shape without span", none, 30.0f, 0.6f, K * 9.0 * 30.0},
        {"floor at 0 MHz", ae, 30.0f, 3.0f, K * 9.0 * 30.0},
        {"floor below 0 MHz", ae, 30.0f, 4.0f, K * 9.0 * 30.0},
    };
    for (const Case& c : cases) {
        float tec = -1.0f;
        int16_t ierr = -1;
        TECVALLEY(0.2f, 3.0f, c.ae, c.w, c.d, tec, ierr);
        EXPECT_EQ(ierr, 0) << c.name;
        EXPECT_NEAR(tec, c.expect, 1e-5 + 1e-4 * c.expect) << c.name;
    }
}

TEST_F(ElectronContent, RatiosOnOutsideAndBetweenTheKeys) {
    // The keys of the table with weights 1000 w(j) = key + j.
    TableRecords table(TECCOF_GRID.RECORDS);
    for (int k = 0; k < TECCOF_GRID.RECORDS; ++k) {
        table[std::size_t(k)].V[0] = float(k) / 1000.0f;
        for (int j = 1; j <= 5; ++j) table[std::size_t(k)].V[j] = float(k) / 1000.0f + float(j);
    }
    ASSERT_TRUE(write_table_files("", "TECCOF", TECCOF_FORMAT, table));
    struct Case {
        float ratio, key;  // key: the weights expected, as the key they belong to
    };
    // On a key, between keys (interpolated), above the last (nearest).
    for (const Case& c : {Case{0.5f, 0.5f}, Case{0.2f, 0.2f}, Case{0.999f, 0.999f}, Case{0.3505f, 0.3505f},
                          Case{0.0005f, 0.0005f}, Case{1.2f, 1.0f}}) {
        for (int j = 1; j <= 5; ++j) {
            float a[5] = {};
            a[j - 1] = 1.0f;
            float tec = 0.0f;
            int16_t ierr = -1;
            TECLAYER(c.ratio * 2.0f, 2.0f, a, tec, ierr);
            ASSERT_EQ(ierr, 0);
            EXPECT_NEAR(tec, 4.0f * (c.key + j) * 1.238e-6f, 1e-10f) << c.ratio << " weight " << j;
        }
    }
}

TEST_F(ElectronContent, WrongProfileAndMissingTable) {
    float tec = 5.0f;
    int16_t ierr = -1;
    const float a[5] = {-10.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    ::testing::internal::CaptureStderr();
    TECLAYER(0.2f, 0.0f, a, tec, ierr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), " CANNOT CALCULATE ITEC BECAUSE OF WRONG PROFILE!\n");
    EXPECT_EQ(ierr, 1);

    // Without any table: a section of no width still gives 0, every other fails.
    std::remove("TECCOF.BIN");
    std::remove("TECCOF.ASC");
    TECLAYER(4.0f, 4.0f, a, tec, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(tec, 0.0f);
    profile(30.0f, 0.5f);
    ::testing::internal::CaptureStderr();
    CALTEC();
    EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind(
                  "MISSING THE DATA FILE TECCOF.ASC AND CANNOT CALCULATE ITEC!\n THE MODEL FILES ARE LOOKED FOR IN THE "
                  "WORKING FOLDER /",
                  0),
              0u);
    EXPECT_EQ(SCLCHR.IERR, 2);
    EXPECT_EQ(DERPAR.ITEC, NOTCOMPUTED);
    EXPECT_NEAR(DERPAR.SHF, 30.0f, 0.001f);  // the scale height stands

    // The next record finds the table again.
    ASSERT_TRUE(testing::write_test_tables());
    CALTEC();
    EXPECT_EQ(SCLCHR.IERR, 0);
    EXPECT_NE(DERPAR.ITEC, NOTCOMPUTED);

    // A failed inversion: neither value, no message.
    SCALE2.IQUALE(iquale::STATUS) = status::F2_OSCILLATING;
    ::testing::internal::CaptureStderr();
    CALTEC();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(DERPAR.ITEC, NOTCOMPUTED);
    EXPECT_EQ(DERPAR.SHF, NOTCOMPUTED);
}

TEST_F(ElectronContent, TableCutShortIsNamedAndCountsAsMissing) {
    profile(30.0f, 0.5f);
    CALTEC();
    const float whole = DERPAR.ITEC;
    ASSERT_NE(whole, NOTCOMPUTED);
    // The binary form cut after 10 records: named, and the text form serves.
    reset_run_state();
    std::filesystem::resize_file("TECCOF.BIN", 10 * 24);
    profile(30.0f, 0.5f);
    ::testing::internal::CaptureStderr();
    CALTEC();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              " ERROR: THE MODEL FILE TECCOF.BIN HOLDS THE WRONG NUMBER OF RECORDS (10, NOT 1001)\n");
    EXPECT_EQ(DERPAR.ITEC, whole);
    // The text form cut at a line as well: no electron content.
    reset_run_state();
    std::string text;
    {
        std::ifstream in("TECCOF.ASC", std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    write_file("TECCOF.ASC", text.substr(0, text.rfind('\n', text.size() - 2) + 1));
    profile(30.0f, 0.5f);
    ::testing::internal::CaptureStderr();
    CALTEC();
    const std::string want =
        " ERROR: THE MODEL FILE TECCOF.BIN HOLDS THE WRONG NUMBER OF RECORDS (10, NOT 1001)\n"
        " ERROR: THE MODEL FILE TECCOF.ASC HOLDS THE WRONG NUMBER OF RECORDS (1000, NOT 1001)\n"
        "MISSING THE DATA FILE TECCOF.ASC AND CANNOT CALCULATE ITEC!\n";
    EXPECT_EQ(::testing::internal::GetCapturedStderr().substr(0, want.size()), want);
    EXPECT_EQ(DERPAR.ITEC, NOTCOMPUTED);
}

TEST_F(ElectronContent, TextTableGivesTheSameContentAsTheBinary) {
    profile(30.0f, 0.5f);
    CALTEC();
    const float from_bin = DERPAR.ITEC;
    reset_run_state();  // the table is kept for the run: a new run reads it again
    std::remove("TECCOF.BIN");
    profile(30.0f, 0.5f);
    CALTEC();
    EXPECT_EQ(DERPAR.ITEC, from_bin);
    // The binary table wins when both exist.
    reset_run_state();
    ASSERT_TRUE(testing::write_test_tables());
    write_file("TECCOF.ASC", "garbage\n");
    profile(30.0f, 0.5f);
    CALTEC();
    EXPECT_EQ(DERPAR.ITEC, from_bin);
}

// The bisection of the table against the scan from its start, on the grid's
// keys, keys off their places as far as the grid allows (the first one
// below 0 or above it), equal neighbours, a table of one record, and ratios
// on, beside and between the keys, outside them and not numbers.
TEST(ElectronContentTable, BisectionFindsWhatTheScanFinds) {
    std::mt19937 rng(26);
    std::uniform_real_distribution<float> off(-0.0099f, 0.0099f);
    auto grid = [&](float first_off, bool jitter) {
        TableRecords t(TECCOF_GRID.RECORDS);
        for (int k = 0; k < TECCOF_GRID.RECORDS; ++k)
            t[std::size_t(k)].V[0] = float(k) / 1000.0f + (jitter ? off(rng) / 1000.0f : 0.0f);
        t[0].V[0] = first_off;
        return t;
    };
    std::vector<TableRecords> tables = {grid(0.0f, false), grid(-0.0000099f, true), grid(0.0000099f, true),
                                        grid(-0.0f, true)};
    TableRecords equal = grid(0.0f, false);
    equal[501].V[0] = equal[500].V[0];
    equal[1000].V[0] = equal[999].V[0];
    tables.push_back(equal);
    tables.push_back(TableRecords(1));
    tables.back()[0].V[0] = 0.25f;
    tables.push_back(TableRecords(1));
    tables.back()[0].V[0] = -0.25f;

    const float inf = std::numeric_limits<float>::infinity();
    std::uniform_real_distribution<float> anywhere(-0.1f, 1.1f);
    int cases = 0;
    for (const TableRecords& t : tables) {
        std::vector<float> ratios = {0.0f, -0.0f, -1e-30f, 1e-30f, -0.5f, 1.5f, inf, -inf, std::nanf("")};
        for (const TableRecord& rec : t) {
            const float k = rec.V[0];
            for (float r : {k, std::nextafter(k, -inf), std::nextafter(k, inf), k + 0.0005f, k - 0.0005f})
                ratios.push_back(r);
        }
        for (int i = 0; i < 2000; ++i) ratios.push_back(anywhere(rng));
        for (float r : ratios) {
            const TecBracket a = tec_bracket_scanned(t, r), b = tec_bracket(t, r);
            ASSERT_EQ(a.prev, b.prev) << r;
            ASSERT_EQ(a.rec, b.rec) << r;
            ASSERT_EQ(std::bit_cast<uint32_t>(a.r0), std::bit_cast<uint32_t>(b.r0)) << r;
            ++cases;
        }
    }
    EXPECT_GT(cases, 20000);
}

}  // namespace
}  // namespace kolm
