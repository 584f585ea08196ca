// Round trips: model ionospheres (E layer, optional F1 ledge, Chapman F2)
// with a realistic field, their ordinary-ray virtual heights integrated
// independently, scaled onto the sounder grid and inverted; the N(h) table
// must follow the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "blocks/peltarscale.h"
#include "blocks/peltartrueh.h"
#include "blocks/status.h"
#include "inversion/inversion_test.h"
#include "inversion/profil1.h"
#include "inversion/record_fixture.h"
#include "inversion/synthetic_record.h"

namespace kolm {
namespace {

using namespace synth;

struct Figures {
    // N(h) table against the model from the first F frequency up to 0.95
    // foF2, km: the largest and mean height error, and the largest away
    // from an F1 ledge. At the ledge the height at a given frequency is
    // ill-conditioned and the data near the cusp hardly fix the F1 peak
    // height; the F2 section just above starts from that peak and meets the
    // model within about 1 MHz. The band is foF1 - 0.05 to foF1 + 1 MHz.
    float max_err = 0.0f, mean_err = 0.0f, max_off_ledge = 0.0f;
    float hmf2_err = 0.0f, e_err = 0.0f;
    int rows = 0;
};

// Scales the model as a sounder would, inverts it and compares the table.
Figures run_case(const Case& c) {
    const Ionosphere& ion = c.ion;
    const auto peaks = ion.peaks();
    const double fof2 = peaks.back().second, hmf2 = peaks.back().first;
    const double foe = peaks.front().second;
    float first_f = 0.0f;
    const testrec::Record r = make_record(c, first_f);
    testrec::load(r);
    NHPROF.HSTEP = 1.0f;
    PROFIL1();

    Figures fig;
    EXPECT_EQ(SCALE2.IQUALE(iquale::STATUS), status::PROFILE_OBTAINED) << c.name;
    if (SCALE2.IQUALE(iquale::STATUS) != status::PROFILE_OBTAINED) return fig;
    fig.hmf2_err = float(LAYCOF.ZMF2 - hmf2);
    double sum = 0.0;
    for (int i = 1; i <= NHPROF.NPTH; ++i) {
        const double fn = NHPROF.FNTAB(i), h = NHPROF.HTAB(i);
        if (h > LAYCOF.ZMF2) break;
        if (fn >= first_f && fn <= 0.95 * fof2 && h > DERPAR.HSTARTF1) {
            const double err = std::fabs(h - ion.height_of(fn, 60.0, 1000.0));
            fig.max_err = std::max(fig.max_err, float(err));
            if (fn < c.fof1 - 0.05 || fn > c.fof1 + 1.0) fig.max_off_ledge = std::max(fig.max_off_ledge, float(err));
            sum += err;
            ++fig.rows;
        }
        if (c.e_trace && fn < 0.95 * foe && h < LAYCOF.ZME)
            fig.e_err = std::max(fig.e_err, float(std::fabs(h - ion.height_of(fn, 60.0, 1000.0))));
    }
    fig.mean_err = fig.rows ? float(sum / fig.rows) : 0.0f;
    if (std::getenv("ROUND_TRIP_TABLE")) {
        for (int i = 1; i <= NHPROF.NPTH && NHPROF.HTAB(i) <= LAYCOF.ZMF2; ++i)
            std::printf("  %8.3f %8.2f  model %8.2f\n", NHPROF.FNTAB(i), NHPROF.HTAB(i),
                        ion.height_of(NHPROF.FNTAB(i), 60.0, 1000.0));
        std::printf("FC %.3f %.3f %.3f %.3f ZME %.2f ZMF1 %.2f ZMF2 %.2f W %.1f D %.3f F1CASES %d NFQF1 %d NFQF %d "
                    "FOF1 %.3f ER %.2f %.2f %.2f\n",
                    LAYCOF.FC(1), LAYCOF.FC(2), LAYCOF.FC(3), LAYCOF.FC(4), LAYCOF.ZME, LAYCOF.ZMF1, LAYCOF.ZMF2,
                    LAYCTL.W, LAYCTL.D, VALPAR.F1CASES, TRCWRK.NFQF1, TRCWRK.NFQF, SCLCHR.FOF1, LAYCOF.ER(1),
                    LAYCOF.ER(2), LAYCOF.ER(3));
    }
    std::printf("%-34s rows %3d  N(h) error, first F frequency to 0.95 foF2: max %5.2f (off the F1 ledge %5.2f) "
                "mean %5.2f km; hmF2 %6.2f km (model %6.2f, error %+5.2f); E max %4.2f km\n",
                c.name, fig.rows, fig.max_err, fig.max_off_ledge, fig.mean_err, LAYCOF.ZMF2, hmf2, fig.hmf2_err,
                fig.e_err);
    return fig;
}

class RoundTrip : public testrec::InversionTest {};

TEST_F(RoundTrip, DayWithoutF1) {
    const Figures f = run_case({"day, no F1", day(false, 11), true, 0.0, 11, 0.2f});
    EXPECT_GT(f.rows, 50);
    EXPECT_LT(f.max_err, 1.5f);
    EXPECT_LT(std::fabs(f.hmf2_err), 1.5f);
    EXPECT_LT(f.e_err, 2.5f);
}

TEST_F(RoundTrip, DayWithF1) {
    const Figures f = run_case({"day, F1", day(true, 11), true, 4.3, 11, 0.2f});
    EXPECT_GT(f.rows, 50);
    EXPECT_LT(f.max_err, 8.0f);
    EXPECT_LT(f.max_off_ledge, 3.0f);
    EXPECT_LT(f.mean_err, 2.0f);
    EXPECT_LT(std::fabs(f.hmf2_err), 2.0f);
}

TEST_F(RoundTrip, NightWithoutETrace) {
    const Figures f = run_case({"night, no E trace", night(), false, 0.0, 23, 1.5f});
    EXPECT_GT(f.rows, 30);
    EXPECT_LT(f.max_err, 3.0f);
    EXPECT_LT(std::fabs(f.hmf2_err), 2.0f);
}

// Traces that start well above the layer below them take the term-by-term
// build-up with synthetic points.
TEST_F(RoundTrip, GapsBelowTheF2Trace) {
    Case c{"day, no F1, F trace from foE+0.5", day(false, 11), true, 0.0, 11, 0.2f};
    c.f2_gap = 0.5f;
    Figures f = run_case(c);
    EXPECT_EQ(VALPAR.F1CASE, 1);
    EXPECT_LT(f.max_err, 1.5f);
    EXPECT_LT(std::fabs(f.hmf2_err), 1.0f);

    // With an F1 layer solved below, its group delay enters every pass.
    reset_run_state();
    c = Case{"day, F1, F2 trace from foF1+0.5", day(true, 11), true, 4.3, 11, 0.2f};
    c.f2_gap = 0.5f;
    f = run_case(c);
    EXPECT_EQ(VALPAR.F1CASE, 1);
    EXPECT_LT(f.max_off_ledge, 5.0f);
    EXPECT_LT(std::fabs(f.hmf2_err), 3.0f);
}

// foF1 scaled without F1 trace points: the F2 stage derives the F1 layer.
TEST_F(RoundTrip, F1ScaledWithoutItsTrace) {
    Case c{"day, foF1 scaled, no F1 trace", day(true, 11), true, 4.3, 11, 0.2f};
    c.f1_points = false;
    const Figures f = run_case(c);
    EXPECT_EQ(VALPAR.F1CASES, 2);
    // The F1 top is searched within one step above foF1.
    EXPECT_GE(LAYCOF.FC(3), SCLCHR.FOF1);
    EXPECT_LE(LAYCOF.FC(3), SCLCHR.FOF1 + STEP);
    EXPECT_GT(LAYCOF.ZMF1, LAYCOF.ZME);
    EXPECT_LT(LAYCOF.ZMF1, LAYCOF.ZMF2);
    // The F1 ledge is not observed: the layer comes from the F2 trace
    // extrapolated downward, and the F2 heights near foF1 carry its error.
    EXPECT_LT(f.max_err, 25.0f);
    EXPECT_LT(std::fabs(f.hmf2_err), 5.0f);
}

}  // namespace
}  // namespace kolm
