// The cosh formula against the C library's coshf: every float of the range
// where it stands in, the floats around the range (where the library is
// called), and the probe that decides whether the run uses it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "models/library_cosh.h"

namespace kolm {
namespace {

// The floats with bits from FIRST to LAST (every STRIDE-th) where COSH
// differs from std::cosh; the first one is reported.
template <class Cosh>
int differing(uint32_t first, uint32_t last, uint32_t stride, Cosh cosh) {
    int count = 0;
    for (uint64_t b = first; b <= last; b += stride) {
        const float x = std::bit_cast<float>(uint32_t(b));
        const uint32_t want = std::bit_cast<uint32_t>(std::cosh(x)), got = std::bit_cast<uint32_t>(cosh(x));
        if (want != got && count++ == 0)
            ADD_FAILURE() << std::hexfloat << "cosh(" << x << ") = " << std::bit_cast<float>(want) << ", formula "
                          << std::bit_cast<float>(got);
    }
    return count;
}

// The run uses the formula: the library computes coshf from expf as the
// formula does (glibc). Elsewhere the run keeps the library's coshf.
TEST(LibraryCosh, StandsInForTheLibrarysHere) {
    EXPECT_TRUE(COSH_FORMULA_USABLE) << "the C library's coshf differs from the formula on a probe";
}

// The formula on every float of the range; cosh_of_library there, on the
// floats just outside it and on every 4099th float of all (signs and
// not-a-numbers included).
TEST(LibraryCosh, EveryFloatOfItsRangeAndTheOthersAround) {
    const uint32_t low = std::bit_cast<uint32_t>(COSH_FORMULA_LOW), high = std::bit_cast<uint32_t>(COSH_FORMULA_HIGH);
    EXPECT_EQ(differing(low, high, 1, cosh_formula), 0);
    EXPECT_EQ(differing(low, high, 97, cosh_of_library), 0);
    EXPECT_EQ(differing(low - 4096, low - 1, 1, cosh_of_library), 0);
    EXPECT_EQ(differing(high + 1, high + 4096, 1, cosh_of_library), 0);
    EXPECT_EQ(differing(0, 0xffffffffu, 4099, cosh_of_library), 0);
}

}  // namespace
}  // namespace kolm
