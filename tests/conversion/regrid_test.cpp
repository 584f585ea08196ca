// Snapping to the grids and its tie rule, the calendar, the cleaning and
// normalisation of the layers, the layer order, the time-stamp digits and
// the traces laid onto the frequency grid.
#include <gtest/gtest.h>

#include <memory>

#include "blocks/run_state.h"
#include "conversion/regrid.h"
#include "conversion/std_fixture.h"

namespace kolm {
namespace {

using testing::blank_record;
using testing::set_layer;

TEST(Griddata, FrequenciesGoToTheNearestGridPointAndTiesToTheCoarserGrid) {
    struct Case {
        float f, fstep_in, f_out, fstep_out;
    };
    // Step 99 means no step has been chosen yet. 3.07 is nearest 3.075, on the 0.025 grid. 3.0124
    // is 0.0124 from 3.0 and 0.0126 from 3.025, so it takes 3.0. A step already finer than the
    // snapped point's grid is kept, and a coarser one is made finer.
    const Case cases[] = {
        {3.07f, 99.0f, 3.075f, 0.025f},
        {3.0f, 99.0f, 3.0f, 0.1f},
        {3.0f, 0.05f, 3.0f, 0.05f},     // a finer step stays
        {3.05f, 0.1f, 3.05f, 0.05f},
        {5.0005f, 99.0f, 5.0f, 0.1f},
        {3.0124f, 99.0f, 3.0f, 0.1f},
        {3.01251f, 99.0f, 3.025f, 0.025f},
        // Exactly halfway: the point on the coarser grid.
        {3.0125f, 99.0f, 3.0f, 0.1f},   // 3.0 (0.1) against 3.025
        {3.0375f, 99.0f, 3.05f, 0.05f},  // 3.025 against 3.05 (0.05)
        {3.0625f, 99.0f, 3.05f, 0.05f},  // 3.05 (0.05) against 3.075
        {3.0875f, 99.0f, 3.1f, 0.1f},    // 3.075 against 3.1 (0.1)
        {12.4875f, 99.0f, 12.5f, 0.1f},
        {0.0125f, 99.0f, 0.0f, 0.1f},
        // Not snapped: nothing to snap, or beyond any grid.
        {0.0f, 0.05f, 0.0f, 0.05f},
        {-2.0f, 99.0f, -2.0f, 99.0f},
        {1500.0f, 99.0f, 1500.0f, 99.0f},
    };
    for (const Case& c : cases) {
        // The height is 0, which the height cases show stays 0, so only the frequency and the step
        // change.
        float f = c.f, h = 0.0f, step = c.fstep_in;
        GRIDDATA(f, h, step);
        EXPECT_EQ(f, c.f_out) << c.f;
        EXPECT_EQ(step, c.fstep_out) << c.f;
    }
}

TEST(Griddata, HeightsGoToWholeKilometresHalvesUp) {
    // Half a kilometre rounds up, so 999.5 becomes 1000, with no cap at this stage. Zero and
    // negative heights are left as they are.
    const std::pair<float, float> cases[] = {{250.4f, 250.0f}, {250.5f, 251.0f}, {250.6f, 251.0f},
                                             {999.5f, 1000.0f}, {0.0f, 0.0f}, {-3.5f, -3.5f}};
    for (const auto& [in, out] : cases) {
        float f = 0.0f, h = in, step = 99.0f;
        GRIDDATA(f, h, step);
        EXPECT_EQ(h, out) << in;
        EXPECT_EQ(step, 99.0f) << "a height does not set the step";
    }
}

TEST(Datetoday, YearsMonthLengthsAndDayOfYear) {
    struct Case {
        int16_t yr, mon, day, yr4, doy;
        int32_t err;
    };
    // Two-digit years below 50 go to 20xx, and 50 to 99 go to 19xx; 999 becomes 2899, which is
    // plus 1900. Error 1 is a month outside 1 to 12, error 2 is 29 February in a common year (1900
    // is one, 2000 is not), and error 3 is a day past the month's end, such as 31 April.
    const Case cases[] = {
        {49, 1, 1, 2049, 1, 0},    {50, 1, 1, 1950, 1, 0},     {999, 1, 1, 2899, 1, 0},
        {1900, 2, 29, 1900, 0, 2}, {2000, 2, 29, 2000, 60, 0}, {2001, 12, 31, 2001, 365, 0},
        {2004, 12, 31, 2004, 366, 0}, {2001, 13, 1, 2001, 0, 1}, {2001, 0, 1, 2001, 0, 1},
        {2001, 4, 31, 2001, 0, 3}, {1, 2, 29, 2001, 0, 2},     {4, 2, 29, 2004, 60, 0},
    };
    for (const Case& c : cases) {
        // The start values differ from every expected result, so each output is shown to be
        // written, including the year on error.
        int16_t yr4 = -1, doy = 0;
        int32_t err = -1;
        DATETODAY(c.yr, c.mon, c.day, yr4, doy, err);
        EXPECT_EQ(yr4, c.yr4) << c.yr << "-" << c.mon << "-" << c.day;
        EXPECT_EQ(err, c.err) << c.yr << "-" << c.mon << "-" << c.day;
        if (err == 0) {
            EXPECT_EQ(doy, c.doy) << c.yr << "-" << c.mon << "-" << c.day;
        }
    }
}

TEST(CleanBlock, AbsentLayerLosesItsPairsAndRepeatsGo) {
    StdLayer L;
    set_layer(L, STD_ABSENT, {{2.0f, 100.0f}});
    clean_block(L);
    EXPECT_EQ(L.N, 0);

    // 5.0 and 5.0005 snap to one frequency: the first stays. Three equal
    // frequencies keep one, so the later pairs still match their grid points.
    set_layer(L, 0.0f, {{5.0f, 250.0f}, {5.0f, 251.0f}, {5.0f, 252.0f}, {5.1f, 260.0f}, {-1.0f, 5.0f},
                        {5.1f, 262.0f}, {6.2f, 300.0f}});
    clean_block(L);
    ASSERT_EQ(L.N, 3);
    EXPECT_EQ(L.F(1), 5.0f);
    EXPECT_EQ(L.H(1), 250.0f);
    EXPECT_EQ(L.F(2), 5.1f);
    EXPECT_EQ(L.H(2), 260.0f);
    EXPECT_EQ(L.F(3), 6.2f);
    EXPECT_EQ(L.FC, 6.2f) << "a critical frequency of 0 rises to the highest pair";

    set_layer(L, 3.0f, {{-1.0f, 100.0f}, {2.0f, 110.0f}});
    clean_block(L);
    EXPECT_EQ(L.N, 2) << "the first pair always stays";
}

TEST(Normalise, CriticalFrequenciesOntoTheStep) {
    struct Case {
        float fstep, fof1_in, fof1_out;
    };
    // A critical frequency moves onto the step only when within a quarter step. At 0.1 MHz, 4.38
    // is 0.02 from 4.4, under 0.025, so it moves, while 4.37 is 0.03 away and stays. At 0.05 the
    // quarter is 0.0125: 4.3904 first rounds to 4.390, which is 0.01 from 4.4.
    const Case cases[] = {
        {0.1f, 4.37f, 4.37f},     // more than a quarter step from 4.4
        {0.1f, 4.38f, 4.4f},
        {0.025f, 4.37f, 4.375f},  // always at 0.025
        {0.05f, 4.3904f, 4.4f},
        {0.05f, 4.38f, 4.38f},
        {0.1f, 4.3704f, 4.37f},   // to 0.001 first
    };
    for (const Case& c : cases) {
        StdRecord r = blank_record(c.fstep);
        set_layer(r.F1, c.fof1_in, {{4.0f, 200.0f}});
        set_layer(r.E, 0.0f, {}, STD_CAP_E);
        set_layer(r.F2, -1.0f, {{5.0f, 250.0f}, {6.0f, 300.0f}});
        normalise_critical(r);
        EXPECT_EQ(r.F1.FC, c.fof1_out) << c.fof1_in << " at step " << c.fstep;
        EXPECT_EQ(r.E.FC, STD_ABSENT) << "0 without pairs: absent";
        EXPECT_EQ(r.F2.FC, 6.0f) << "below 0: the last pair";
    }
}

TEST(LayerOrder, PresentLayersMustRise) {
    struct Case {
        float foe, fof1, fof2;
        bool ok;
    };
    // Each present layer must lie strictly above the one below it, and 99 counts as absent and is
    // skipped. Equal values such as 3.0 and 3.0 fail, and with F1 absent, F2 at 2.9 is compared
    // with E at 3.0 and fails.
    const Case cases[] = {
        {3.0f, 3.0f, 8.0f, false}, {3.0f, 3.1f, 8.0f, true},    {3.0f, 99.0f, 8.0f, true},
        {3.0f, 99.0f, 2.9f, false}, {99.0f, 5.0f, 5.0f, false}, {99.0f, 5.0f, 99.0f, true},
        {99.0f, 99.0f, 99.0f, true}, {4.0f, 99.0f, 99.0f, true},
    };
    for (const Case& c : cases) {
        StdRecord r = blank_record();
        r.E.FC = c.foe;
        r.F1.FC = c.fof1;
        r.F2.FC = c.fof2;
        EXPECT_EQ(layer_order(r), c.ok) << c.foe << " " << c.fof1 << " " << c.fof2;
    }
}

TEST(CleanTraces, LowerLayersCutTheTracesAbove) {
    StdRecord r = blank_record();
    set_layer(r.E, 3.0f, {{2.0f, 110.0f}, {3.0f, 120.0f}});
    set_layer(r.F1, 4.3f, {{2.9f, 180.0f}, {3.0f, 185.0f}, {3.1f, 190.0f}, {4.3f, 220.0f}});
    set_layer(r.F2, 8.0f, {{4.2f, 230.0f}, {4.3f, 235.0f}, {4.4f, 240.0f}, {8.0f, 360.0f}});
    // F1 pairs at or below foE 3.0 are removed, leaving 3.1 and 4.3. F2 pairs at or below foF1 4.3
    // are removed, leaving 4.4 and 8.0. The lowest F frequency is then F1's 3.1.
    clean_traces(r);
    ASSERT_EQ(r.F1.N, 2);
    EXPECT_EQ(r.F1.F(1), 3.1f);
    ASSERT_EQ(r.F2.N, 2);
    EXPECT_EQ(r.F2.F(1), 4.4f);
    EXPECT_EQ(lowest_f(r), 3.1f);
    EXPECT_EQ(lowest_e(r), 2.0f);

    // Without F1 the F2 trace is cut at foE.
    StdRecord s = blank_record();
    set_layer(s.E, 3.0f, {{2.0f, 110.0f}});
    set_layer(s.F2, 8.0f, {{3.0f, 200.0f}, {3.1f, 210.0f}});
    // 3.0 equals foE and is cut as well, leaving only 3.1.
    clean_traces(s);
    ASSERT_EQ(s.F2.N, 1);
    EXPECT_EQ(s.F2.F(1), 3.1f);
    EXPECT_EQ(lowest_f(s), 3.1f);
    s.E.FC = STD_ABSENT;
    EXPECT_EQ(lowest_e(s), 999.9f);
}

TEST(TimeStamp, DigitsOfGroup3) {
    StdRecord r = blank_record(0.05f);
    r.JSEC = 7;
    r.JMIN = 45;
    r.F2.FC = 8.2f;
    FArray<int32_t, STD_STAMP> d;
    EXPECT_EQ(time_stamp_digits(r, d), 55);
    // Year 01, day 073 and hour 12 come from blank_record, followed by minute 45 and second 07 as
    // set above.
    const int32_t want[] = {0, 1, 0, 7, 3, 1, 2, 4, 5, 0, 7};
    for (int i = 1; i <= 11; ++i) EXPECT_EQ(d(i), want[i - 1]) << "digit " << i;
    EXPECT_EQ(d(34), 1);
    EXPECT_EQ(d(35), 2) << "0.05 MHz";
    EXPECT_EQ(d(36), 0);
    EXPECT_EQ(d(37), 9) << "trunc(foF2) + 1";
    EXPECT_EQ(d(54), 1);
    EXPECT_EQ(d(55), 2);
    for (int i : {12, 33, 38, 53, 56, 60}) EXPECT_EQ(d(i), 0) << "digit " << i;
    r.F2.FC = STD_ABSENT;
    r.FSTEP = 0.025f;
    time_stamp_digits(r, d);
    // At 0.025 MHz the digit is 3, and an absent foF2 writes 00.
    EXPECT_EQ(d(35), 3);
    EXPECT_EQ(d(36) * 10 + d(37), 0);
}

TEST(TimeStamp, YearsTheTwoDigitsCannotCarryGoOutInTheAALayout) {
    StdRecord r = blank_record(0.05f);
    r.JMIN = 45;
    r.JSEC = 7;
    r.F2.FC = 8.2f;
    FArray<int32_t, STD_STAMP> two, d;
    time_stamp_digits(r, two);
    struct Case {
        int16_t yr4, doy;
        int32_t n;
        const char* head;  // columns 1 to 19 as written ("A" for 10)
    };
    // Years 1971 to 2070 fit the two-digit stamp and return 55 with no head, while 1970 and 2071
    // return 77. The head is A, A, the four-digit year, the day of year, month and day, then hour,
    // minute and second. Day 366 of 1960 is 31 December, and day 60 of 1965 is 1 March.
    const Case cases[] = {
        {1971, 73, 55, ""}, {2070, 73, 55, ""},
        {1970, 73, 77, "AA19700730314124507"}, {2071, 73, 77, "AA20710730314124507"},
        {1960, 366, 77, "AA19603661231124507"}, {1965, 60, 77, "AA19650600301124507"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yr4);
        r.JYR4 = c.yr4;
        r.JDOY = c.doy;
        ASSERT_EQ(time_stamp_digits(r, d), c.n);
        const int32_t o = c.n == 55 ? 0 : 19;
        std::string head;
        // Digit values 0 to 10 map to characters, with 10 becoming A.
        for (int i = 1; i <= o; ++i) head += "0123456789A"[d(i)];
        EXPECT_EQ(head, c.head);
        // The digit layout behind it, with the year's last two digits.
        EXPECT_EQ(d(o + 1) * 10 + d(o + 2), c.yr4 % 100);
        EXPECT_EQ(d(o + 3) * 100 + d(o + 4) * 10 + d(o + 5), c.doy);
        // Past the year and day, the digits match the two-digit stamp, and every digit after them
        // up to STD_STAMP is zero.
        for (int i = 6; i <= 55; ++i) EXPECT_EQ(d(o + i), two(i)) << "digit " << i;
        for (int i = o + 56; i <= STD_STAMP; ++i) EXPECT_EQ(d(i), 0) << "digit " << i;
    }
    EXPECT_TRUE(year_fits_stamp(9999));
    EXPECT_FALSE(year_fits_stamp(10000));
}

class Regrid : public ::testing::Test {
protected:
    void SetUp() override { reset_run_state(); }
    std::unique_ptr<SaoRecord> out = std::make_unique<SaoRecord>();
};

TEST_F(Regrid, OneHeightPerGridFrequencyWith999WhereNoneWasGiven) {
    StdRecord r = blank_record(0.1f);
    set_layer(r.F2, 5.3f, {{5.0f, 250.0f}, {5.1f, 260.0f}, {5.3f, 290.0f}});
    set_layer(r.E, 3.0f, {{2.0f, 110.0f}, {3.0f, 120.0f}});
    // F2 from 5.0 to 5.3 at 0.1 gives four grid points, and 5.2 has no pair, so its height is 999.
    // E from 2.0 to 3.0 gives eleven points, with 110 at the first and 120 at the last.
    const GridResult g = regrid(r, *out);
    ASSERT_EQ(g.fault, GridFault::none);
    ASSERT_EQ(out->DFI(7), 4);
    EXPECT_EQ(out->DFI(11), 4);
    const int32_t h[] = {250, 260, 999, 290};
    const float f[] = {5.0f, 5.1f, 5.2f, 5.3f};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(out->G7(i), h[i - 1]);
        EXPECT_EQ(out->G11(i), f[i - 1]);
    }
    EXPECT_EQ(out->DFI(12), 0);
    EXPECT_EQ(out->DFI(16), 0);
    EXPECT_EQ(out->DFI(17), 11);
    EXPECT_EQ(out->G17(1), 110);
    EXPECT_EQ(out->G17(11), 120);
    EXPECT_EQ(out->G21(11), 3.0f);
}

TEST_F(Regrid, F2StartsAboveF1EvenWhenFoF1IsOffTheGrid) {
    StdRecord r = blank_record(0.1f);
    set_layer(r.F1, 4.37f, {{3.5f, 200.0f}, {4.3f, 230.0f}});
    set_layer(r.F2, 6.0f, {{4.5f, 240.0f}, {6.0f, 330.0f}});
    // foF1 4.37 is more than a quarter step from 4.4, so it stays off the grid. F2 starts at 4.4,
    // the next grid point, which has no pair and gets 999. From 4.4 to 6.0 is 16 steps, so 17
    // points.
    ASSERT_EQ(regrid(r, *out).fault, GridFault::none);
    EXPECT_EQ(out->G11(1), 4.4f);
    EXPECT_EQ(out->G7(1), 999);
    EXPECT_EQ(out->G7(2), 240);
    EXPECT_EQ(out->DFI(7), 17);
    EXPECT_EQ(out->DFI(12), 9) << "F1 from 3.5 up to 4.3, the last grid frequency below 4.37";
    EXPECT_EQ(out->G16(9), 4.3f);
}

TEST_F(Regrid, TracesThatDoNotFitTheGridAreRefusedAndLongHeightsBecome999) {
    {
        StdRecord r = blank_record(0.1f);
        set_layer(r.E, 3.0f, {{0.1f, 100.0f}, {3.0f, 120.0f}});  // below the grid's 0.2 MHz
        const GridResult g = regrid(r, *out);
        EXPECT_EQ(g.fault, GridFault::off_grid);
        EXPECT_STREQ(g.layer, "E");
    }
    {
        StdRecord r = blank_record(0.1f);
        set_layer(r.F2, 85.0f, {{70.0f, 300.0f}});  // the grid ends at 80.1 MHz
        EXPECT_EQ(regrid(r, *out).fault, GridFault::beyond_grid);
    }
    {
        StdRecord r = blank_record(0.025f);
        set_layer(r.F2, 12.0f, {{1.0f, 200.0f}, {12.0f, 400.0f}});  // 441 grid frequencies
        const GridResult g = regrid(r, *out);
        // 440 steps of 0.025 from 1.0 to 12.0 give 441 points, which is too many, so the layer is
        // refused.
        EXPECT_EQ(g.fault, GridFault::over_capacity);
        EXPECT_STREQ(g.layer, "F2");
    }
    {
        StdRecord r = blank_record(0.1f);
        set_layer(r.F2, 5.2f, {{5.0f, 850.0f}, {5.1f, 1200.0f}, {5.2f, 2500.0f}});
        const GridResult g = regrid(r, *out);
        ASSERT_EQ(g.fault, GridFault::none);
        // 850 is kept, while 1200 and 2500 exceed 999. Those two heights are counted as unfit and
        // written as 999 instead of the record being refused.
        EXPECT_EQ(g.unfit, 2);
        EXPECT_EQ(out->G7(1), 850);
        EXPECT_EQ(out->G7(2), 999);
        EXPECT_EQ(out->G7(3), 999);
    }
}

}  // namespace
}  // namespace kolm
