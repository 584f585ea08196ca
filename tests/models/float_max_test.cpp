// fmax_of_library against the C library's fmaxf, bit for bit: every pair of
// the floats where a maximum can go wrong (zeros of both signs, infinities,
// not-a-numbers, subnormals, the extremes), then random bit patterns; one
// of the two a number and neither a signalling not-a-number, as the helper
// asks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "models/float_max.h"

namespace kolm {
namespace {

uint32_t bits(float x) {
    uint32_t b;
    std::memcpy(&b, &x, 4);
    return b;
}

float of_bits(uint32_t b) {
    float x;
    std::memcpy(&x, &b, 4);
    return x;
}

bool signalling(float x) { return x != x && !(bits(x) & 0x00400000u); }

// The library's own fmaxf: through a pointer the compiler cannot see
// through, which it would otherwise evaluate itself where it knows the
// arguments (its choice between +0 and -0 may differ).
float (*volatile library_fmaxf)(float, float) = ::fmaxf;

TEST(FloatMax, GivesTheLibrarysBits) {
    using L = std::numeric_limits<float>;
    std::vector<float> odd = {0.0f,        -0.0f,       1.0f,       -1.0f,       L::infinity(), -L::infinity(),
                              L::quiet_NaN(), -L::quiet_NaN(), of_bits(0x7fc12345u), L::denorm_min(), -L::denorm_min(),
                              L::min(),    L::max(),    -L::max(),  3.5f,        3.5000002f};
    for (float x : odd)
        for (float y : odd)
            if (x == x || y == y) {
                EXPECT_EQ(bits(fmax_of_library(x, y)), bits(library_fmaxf(x, y))) << x << " " << y;
            }
    std::mt19937 rng(41);
    int pairs = 0;
    while (pairs < 2000000) {
        const float x = of_bits(uint32_t(rng())), y = pairs % 3 ? of_bits(uint32_t(rng())) : x * 0.5f;
        if ((x != x && y != y) || signalling(x) || signalling(y)) continue;
        ++pairs;
        ASSERT_EQ(bits(fmax_of_library(x, y)), bits(library_fmaxf(x, y))) << std::hex << bits(x) << " " << bits(y);
    }
}

}  // namespace
}  // namespace kolm
