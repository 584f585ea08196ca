// The start-up probe of the cosh formula (library_cosh.h).
#include "models/library_cosh.h"

#include <cstdint>
#include <cstring>

namespace kolm {

namespace {

bool formula_matches(float x) {
    // x read back from memory: the compiler must not evaluate the library's
    // functions itself on a value it knows.
    volatile float opaque = x;
    x = opaque;
    const float formula = cosh_formula(x), library = std::cosh(x);
    return std::memcmp(&formula, &library, sizeof(float)) == 0;
}

bool probe() {
    // The ends, then 4096 floats spread evenly by their bits over the range.
    if (!formula_matches(COSH_FORMULA_LOW) || !formula_matches(COSH_FORMULA_HIGH)) return false;
    uint32_t low, high;
    std::memcpy(&low, &COSH_FORMULA_LOW, 4);
    std::memcpy(&high, &COSH_FORMULA_HIGH, 4);
    const uint32_t stride = (high - low) / 4096;
    for (uint32_t b = low; b <= high; b += stride) {
        float x;
        std::memcpy(&x, &b, 4);
        if (!formula_matches(x)) return false;
    }
    return true;
}

}  // namespace

const bool COSH_FORMULA_USABLE = probe();

}  // namespace kolm
