// The vector exponential against the C library's expf, float by float.
#include "models/vector_exp.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "blocks/vector_width.h"

namespace kolm {
namespace {

// Compares vector_exps with std::exp on the floats of the bit patterns
// first, first + stride, ... up to last; the number of floats that differ,
// the first of them reported.
int64_t differing(uint32_t first, uint32_t last, uint32_t stride) {
    int64_t count = 0;
    float x[16], y[16];
    uint64_t bits = first;
    while (bits <= last) {
        int n = 0;
        for (; n < 16 && bits <= last; ++n, bits += stride) x[n] = std::bit_cast<float>(uint32_t(bits));
        vector_exps(x, y, n);
        for (int i = 0; i < n; ++i) {
            const uint32_t want = std::bit_cast<uint32_t>(std::exp(x[i])), got = std::bit_cast<uint32_t>(y[i]);
            if (want != got && count++ == 0)
                ADD_FAILURE() << std::hexfloat << "exp(" << x[i] << ") = " << std::bit_cast<float>(want)
                              << ", vector " << std::bit_cast<float>(got);
        }
    }
    return count;
}

uint32_t bits_of(float x) { return std::bit_cast<uint32_t>(x); }

// The comparisons run wherever the processor can run the vector
// exponential, whether or not the run would use it (never in a build
// without vector code, where the calls take the library's expf).
#define NEEDS_VECTOR_EXP() \
    if (!processor_has_avx2_fma()) GTEST_SKIP() << "no AVX2 and FMA on this processor, or no vector code"

// The run uses the vector exponential: the library computes expf as it
// does (glibc 2.27 and later). Elsewhere the run keeps the library's expf.
TEST(VectorExp, StandsInForTheLibrarysHere) {
    NEEDS_VECTOR_EXP();
    EXPECT_TRUE(vector_exp_usable()) << "the C library's expf differs from the vector exponential on a probe";
}

// Every float of magnitude 2^-4 to 64, both signs: the bottomside formula
// takes exp(X) and exp(-X^B1) with X its scaled depth below the F2 peak,
// which lies there but for the heights next to the peak (below) and far
// below the F1 region, whose densities are 0 to the float's precision.
TEST(VectorExp, EveryFloatOfTheBottomsidesRange) {
    NEEDS_VECTOR_EXP();
    EXPECT_EQ(differing(bits_of(0x1p-4f), bits_of(64.0f), 1), 0);
    EXPECT_EQ(differing(bits_of(-0x1p-4f), bits_of(-64.0f), 1), 0);
}

// Every 61st bit pattern below 2^-4 in magnitude, every 257th of the
// floats (positive and negative, zero, subnormal, infinite, NaN), the
// edges of the classes and of the library's fast path, and lengths that
// are not a multiple of four.
TEST(VectorExp, AllKindsOfFloat) {
    NEEDS_VECTOR_EXP();
    EXPECT_EQ(differing(0, bits_of(0x1p-4f), 61), 0);
    EXPECT_EQ(differing(0x80000000u, bits_of(-0x1p-4f), 61), 0);
    EXPECT_EQ(differing(0, 0xffffffffu, 257), 0);
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float edges[] = {0.0f,        -0.0f,        0x1p-149f,    -0x1p-149f,   0x1p-126f,     1.0f,
                           -1.0f,       0x1.5fffffp6f, 0x1.6p6f,    -0x1.5fffffp6f, -0x1.6p6f,   0x1.62e42ep6f,
                           0x1.62e430p6f, -0x1.9d1d9ep6f, -0x1.9d1da0p6f, -0x1.9fe368p6f, -0x1.9fe36ap6f,
                           0x1.fffffep127f, -0x1.fffffep127f, inf, -inf, std::numeric_limits<float>::quiet_NaN()};
    for (float e : edges) EXPECT_EQ(differing(bits_of(e), bits_of(e), 1), 0) << e;
    const float x[7] = {0.5f, 100.0f, -3.0f, -inf, 2.0f, 87.9f, -104.0f};
    for (int n = 1; n <= 7; ++n) {
        float y[7];
        vector_exps(x, y, n);
        for (int i = 0; i < n; ++i) EXPECT_EQ(bits_of(y[i]), bits_of(std::exp(x[i]))) << x[i] << " of " << n;
    }
}

// All 2^32 floats, about half a minute on one core: run by hand with
// --gtest_also_run_disabled_tests --gtest_filter='VectorExp.*EveryFloat'.
TEST(VectorExp, DISABLED_EveryFloat) {
    NEEDS_VECTOR_EXP();
    EXPECT_EQ(differing(0, 0xffffffffu, 1), 0);
}

// Compares vector_pows with std::pow on the bases of the bit patterns
// first, first + stride, ... up to last, each to the power y; the number
// of powers that differ, the first reported.
int64_t differing_powers(uint32_t first, uint32_t last, uint32_t stride, float y) {
    int64_t count = 0;
    float x[16], ys[16], z[16];
    for (float& e : ys) e = y;
    uint64_t bits = first;
    while (bits <= last) {
        int n = 0;
        for (; n < 16 && bits <= last; ++n, bits += stride) x[n] = std::bit_cast<float>(uint32_t(bits));
        vector_pows(x, ys, z, n);
        for (int i = 0; i < n; ++i) {
            const uint32_t want = std::bit_cast<uint32_t>(std::pow(x[i], y)), got = std::bit_cast<uint32_t>(z[i]);
            if (want != got && count++ == 0)
                ADD_FAILURE() << std::hexfloat << "pow(" << x[i] << ", " << y << ") = " << std::bit_cast<float>(want)
                              << ", vector " << std::bit_cast<float>(got);
        }
    }
    return count;
}

TEST(VectorPow, StandsInForTheLibrarysHere) {
    NEEDS_VECTOR_EXP();
    EXPECT_TRUE(vector_pow_usable()) << "the C library's powf differs from the vector power on a probe";
}

// The bottomside takes powers of two kinds: the F1 base (hmF1 - h)/hmF1,
// in (0, 1], to 1 + D1 (D1 from 0.001 to 20 in steps of 0.001), and the
// scaled depth X, about 2^-10 to 64, to B1 (a shape of the table, 1 to 10).
// Every base of [2^-4, 1] for two exponents and every depth of [1/4, 16]
// for one; 200,000 random pairs of each kind.
TEST(VectorPow, EveryBaseOfTheBottomsidesRangeForSomeExponents) {
    NEEDS_VECTOR_EXP();
    for (float e : {1.001f, 3.217f}) EXPECT_EQ(differing_powers(bits_of(0x1p-4f), bits_of(1.0f), 1, e), 0) << e;
    EXPECT_EQ(differing_powers(bits_of(0.25f), bits_of(16.0f), 1, 2.5f), 0);
    std::mt19937 rng(11);
    std::uniform_int_distribution<uint32_t> base(1, bits_of(1.0f)), depth(bits_of(0x1p-10f), bits_of(64.0f));
    std::uniform_int_distribution<int> d1(1, 20000);
    std::uniform_real_distribution<float> b1(1.0f, 10.0f);
    int64_t count = 0;
    for (int k = 0; k < 200000; ++k) {
        const uint32_t x = base(rng), X = depth(rng);
        count += differing_powers(x, x, 1, 1.0f + float(d1(rng)) / 1000.0f);
        count += differing_powers(X, X, 1, b1(rng));
    }
    EXPECT_EQ(count, 0);
}

// Every 65537th base (all kinds of float) to exponents of every kind, and
// the special pairs: 0, 1, negative, subnormal, infinite and NaN bases and
// exponents, integer exponents of negative bases, overflow and underflow.
TEST(VectorPow, AllKindsOfPair) {
    NEEDS_VECTOR_EXP();
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float odd[] = {0.0f,  -0.0f, 1.0f,  -1.0f, 2.0f, -3.0f,   0.5f,       -0.5f,     0x1p-149f, 0x1p-126f,
                         200.0f, -200.0f, 1.0e30f, inf, -inf, nan, 0x1.fffffep127f, 127.9f, -149.5f, 1.001f};
    for (float y : odd) {
        EXPECT_EQ(differing_powers(0, 0xffffffffu, 65537, y), 0) << y;
        for (float x : odd) EXPECT_EQ(differing_powers(bits_of(x), bits_of(x), 1, y), 0) << x << " " << y;
    }
}

// Every positive finite base to five exponents, about three minutes: by hand
// with --gtest_also_run_disabled_tests --gtest_filter='VectorPow.*'.
TEST(VectorPow, DISABLED_EveryPositiveBase) {
    NEEDS_VECTOR_EXP();
    for (float y : {1.001f, 2.5f, 7.3f, -0.75f, 0.333f}) EXPECT_EQ(differing_powers(1, 0x7f7fffffu, 1, y), 0) << y;
}

}  // namespace
}  // namespace kolm
