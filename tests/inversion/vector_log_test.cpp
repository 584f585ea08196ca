// The vector logarithms against the C library's logf, float by float.
#include "inversion/vector_log.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "blocks/vector_width.h"

namespace kolm {
namespace {

// Compares vector_logs16 with std::log on the floats of the bit patterns
// first, first + stride, ... up to last; the number of floats that differ,
// the first of them reported.
int64_t differing(uint32_t first, uint32_t last, uint32_t stride) {
    int64_t count = 0;
    float x[16], y[16];
    uint64_t bits = first;
    while (bits <= last) {
        int n = 0;
        for (; n < 16 && bits <= last; ++n, bits += stride) x[n] = std::bit_cast<float>(uint32_t(bits));
        for (int i = n; i < 16; ++i) x[i] = 1.0f;
        vector_logs16(x, y);
        for (int i = 0; i < n; ++i) {
            const uint32_t want = std::bit_cast<uint32_t>(std::log(x[i])), got = std::bit_cast<uint32_t>(y[i]);
            if (want != got && count++ == 0)
                ADD_FAILURE() << std::hexfloat << "log(" << x[i] << ") = " << std::bit_cast<float>(want)
                              << ", vector " << std::bit_cast<float>(got);
        }
    }
    return count;
}

// The comparisons run wherever the processor can run the vector
// logarithm, whether or not the run would use it (never in a build without
// vector code, where the calls take the library's logf).
#define NEEDS_VECTOR_LOG() \
    if (!processor_has_avx2_fma()) GTEST_SKIP() << "no AVX2 and FMA on this processor, or no vector code"

// The run uses the vector logarithm: the library computes logf as it does
// (glibc 2.28 and later). Elsewhere the run keeps the library's logf.
TEST(VectorLog, StandsInForTheLibrarysHere) {
    NEEDS_VECTOR_LOG();
    EXPECT_TRUE(vector_log_usable()) << "the C library's logf differs from the vector logarithm on a probe";
}

// Every float from 2^-16 to 2: every ratio of the node plasma frequencies
// to the section's top, and of the bisections' frequencies, lies there.
TEST(VectorLog, EveryFloatOfTheInversionsRange) {
    NEEDS_VECTOR_LOG();
    EXPECT_EQ(differing(std::bit_cast<uint32_t>(0x1p-16f), std::bit_cast<uint32_t>(0x1p1f), 1), 0);
}

// Every 257th bit pattern of the floats (positive and negative, zero,
// subnormal, infinite, NaN), the edges of the classes, and four at once.
TEST(VectorLog, AllKindsOfFloat) {
    NEEDS_VECTOR_LOG();
    EXPECT_EQ(differing(0, 0xffffffffu, 257), 0);
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float edges[] = {0.0f, -0.0f, 0x1p-149f, 0x1p-126f, 0x1.fffffcp-127f, 1.0f, std::nextafter(1.0f, 0.0f),
                           std::nextafter(1.0f, 2.0f), 0x1.fffffep127f, inf, -inf, -1.0f, -0x1p-149f,
                           std::numeric_limits<float>::quiet_NaN(), 0x1.66p-1f, 0x1.66p0f};
    for (float e : edges) EXPECT_EQ(differing(std::bit_cast<uint32_t>(e), std::bit_cast<uint32_t>(e), 1), 0) << e;
    const float x[4] = {0.5f, 0.0f, 3.0f, -2.0f};
    float y[4];
    vector_logs4(x, y);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(y[i]), std::bit_cast<uint32_t>(std::log(x[i]))) << x[i];
}

// All 2^32 floats, about half a minute on one core: run by hand with
// --gtest_also_run_disabled_tests --gtest_filter='*EveryFloat'; with
// GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA in the environment the
// library takes its variant without fused multiply-adds (the same floats).
TEST(VectorLog, DISABLED_EveryFloat) {
    NEEDS_VECTOR_LOG();
    EXPECT_EQ(differing(0, 0xffffffffu, 1), 0);
}

}  // namespace
}  // namespace kolm
