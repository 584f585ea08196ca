// The numeric helper: truncation and saturation at their limits, rounding
// to a decimal grid at halfway points, truncation onto the sounder grid with
// its slack, and what each does with NaN and infinities.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "blocks/numeric.h"

namespace kolm {
namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();

TEST(Numeric, TruncationTowardZeroSaturatesBeyondThe32BitRange) {
    struct Case {
        float x;
        int32_t want;
        const char* why;
    };
    // A float passes through only below 2147483520, the largest float under 2^31. That value and
    // above give INT32_MAX, the negatives mirror this, and NaN gives INT32_MIN.
    const Case cases[] = {
        {2.9f, 2, "toward zero"},
        {-2.9f, -2, "toward zero, negative"},
        {-0.5f, 0, "a negative fraction is 0"},
        {0.0f, 0, "zero"},
        {2147483392.0f, 2147483392, "the largest float the limit lets through"},
        {2147483520.0f, INT32_MAX, "the largest float below 2^31 counts as beyond"},
        {2147483648.0f, INT32_MAX, "2^31"},
        {-2147483392.0f, -2147483392, "the most negative float the limit lets through"},
        {-2147483520.0f, INT32_MIN, "its negative counterpart counts as beyond"},
        {-2147483648.0f, INT32_MIN, "-2^31"},
        {1e30f, INT32_MAX, "far beyond"},
        {-1e30f, INT32_MIN, "far beyond, negative"},
        {INF, INT32_MAX, "+inf"},
        {-INF, INT32_MIN, "-inf"},
        {NAN_F, INT32_MIN, "NaN as the lower limit"},
    };
    // The streamed why names the failing case in the test output.
    for (const Case& c : cases) EXPECT_EQ(trunc_i32(c.x), c.want) << c.why;
}

TEST(Numeric, SixteenBitFieldsAndCountsSaturate) {
    struct Case {
        int32_t v;
        int16_t want;
        const char* why;
    };
    const Case cases[] = {
        {0, 0, "zero"},
        {32767, 32767, "the largest 16-bit value"},
        {32768, 32767, "one past it"},
        {-32768, -32768, "the smallest 16-bit value"},
        {-32769, -32768, "one below it"},
        {INT32_MAX, 32767, "the 32-bit limit"},
        {INT32_MIN, -32768, "the 32-bit limit, negative"},
    };
    for (const Case& c : cases) EXPECT_EQ(sat_i16(c.v), c.want) << c.why;

    // clamp_count maps anything below 0 to 0 and anything above the cap to the cap.
    EXPECT_EQ(clamp_count(-1, 10), 0) << "a negative count is none";
    EXPECT_EQ(clamp_count(0, 10), 0) << "none";
    EXPECT_EQ(clamp_count(10, 10), 10) << "the cap itself";
    EXPECT_EQ(clamp_count(11, 10), 10) << "past the cap";
    EXPECT_EQ(clamp_count(INT32_MIN, 10), 0) << "the 32-bit limit";
}

TEST(Numeric, RoundingToADecimalGridTakesHalvesAwayFromZero) {
    struct Case {
        float x, scale, want;
        const char* why;
    };
    // Halves go away from zero on a grid of 1/scale. 1.2345f and 1.0005f are not exact in float:
    // the stored value of the first lies just above the half and that of the second just below.
    const Case cases[] = {
        {2.5f, 1.0f, 3.0f, "an exact half goes up"},
        {-2.5f, 1.0f, -3.0f, "an exact negative half goes down"},
        {0.125f, 100.0f, 0.13f, "an exact half of a hundredth"},
        {-0.125f, 100.0f, -0.13f, "the same, negative"},
        {1.2345f, 1000.0f, 1.235f, "the float just above the half"},
        {1.0005f, 1000.0f, 1.0f, "the float just below the half"},
        {0.0004f, 1000.0f, 0.0f, "less than half a step"},
        {5.0f, 20.0f, 5.0f, "on the grid already"},
    };
    for (const Case& c : cases) EXPECT_EQ(round_to(c.x, c.scale), c.want) << c.why;

    // signbit tells -0 from +0, which EXPECT_EQ would take as equal.
    EXPECT_TRUE(std::signbit(round_to(-0.0001f, 1000.0f))) << "a small negative rounds to -0";
    EXPECT_TRUE(std::isnan(round_to(NAN_F, 1000.0f))) << "NaN stays NaN";
    EXPECT_EQ(round_to(INF, 1000.0f), INF) << "inf stays inf";
    EXPECT_EQ(round_to(-INF, 1000.0f), -INF) << "-inf stays -inf";

    // The 64-bit form, for the routines that compute in 64-bit reals.
    EXPECT_EQ(round_to(0.0005, 1000.0), 0.001) << "a half in 64 bits";
    EXPECT_EQ(round_to(-0.5, 1.0), -1.0) << "a negative half in 64 bits";
    EXPECT_EQ(round_to(0.0014999, 1000.0), 0.001) << "below the half in 64 bits";
}

TEST(Numeric, GridStepsCountWithHalfAThousandthOfSlack) {
    struct Case {
        float x, step;
        int32_t index;
        float floor;
        const char* why;
    };
    // Slack of half a thousandth added to x lifts 5.999999 to the grid point 6.0, index 120, but
    // not 5.999, which stays at 119. grid_floor is the index times the step.
    const Case cases[] = {
        {5.999999f, 0.05f, 120, 6.0f, "a stored 6 MHz just below the grid point counts the step"},
        {5.999f, 0.05f, 119, 5.95f, "a thousandth below is the step before"},
        {2.5f, 0.5f, 5, 2.5f, "on the grid"},
        {0.0f, 0.05f, 0, 0.0f, "zero"},
        {-0.0004f, 0.05f, 0, 0.0f, "the slack carries a small negative to zero"},
        {-0.07f, 0.05f, -1, -0.05f, "negative values truncate toward zero"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid_index(c.x, c.step), c.index) << c.why;
        EXPECT_FLOAT_EQ(grid_floor(c.x, c.step), c.floor) << c.why;
    }
    // NaN and inf follow trunc_i32's limits, and a positive x over a zero step gives INT32_MAX.
    EXPECT_EQ(grid_index(NAN_F, 0.05f), INT32_MIN) << "NaN saturates low, as in trunc_i32";
    EXPECT_EQ(grid_index(INF, 0.05f), INT32_MAX) << "inf saturates";
    EXPECT_EQ(grid_index(1.0f, 0.0f), INT32_MAX) << "a zero step saturates instead of overflowing";
    EXPECT_TRUE(std::isnan(grid_floor(NAN_F, 0.05f))) << "NaN stays NaN as a value";
    EXPECT_EQ(grid_floor(INF, 0.05f), INF) << "inf stays inf as a value";
}

TEST(Numeric, DegreesToRadians) {
    // Compares the bit pattern rather than a float value, so a constant that differs in its last
    // bit fails.
    EXPECT_EQ(std::bit_cast<uint32_t>(DTOR), 0x3C8EFA35u) << "the single-precision constant";
    // Exact equality pins the 64-bit constant to this ten-digit decimal, not to the closest double
    // of pi/180.
    EXPECT_EQ(DTOR64, 0.0174532925) << "the decimal the 64-bit routines write";
}

}  // namespace
}  // namespace kolm
