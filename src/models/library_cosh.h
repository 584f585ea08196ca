// The hyperbolic cosine of a float as the C library's coshf gives it,
// where that can be had from the library's expf alone: coshf takes
// t = expf(|x|) and returns 0.5 t + 0.5/t for |x| from 0.5 ln 2 up to
// where expf overflows, and that formula on expf gives the library's
// floats there (every float of the range compared,
// tests/models/library_cosh_test.cpp). The call into coshf and its checks
// cost as much as the expf inside; the bottomside formula takes one of
// each at every height it is evaluated at.
#pragma once

#include <cmath>

namespace kolm {

// The range of x where the formula stands for coshf: 0.5 ln 2 (as a
// float) to the largest float whose expf is finite in the formula.
inline constexpr float COSH_FORMULA_LOW = 0x1.62e430p-2f, COSH_FORMULA_HIGH = 0x1.62e2fep+6f;

// Whether the formula gives the library's coshf on a set of probes spread
// over the range and at its ends; decided once, as the program starts (false
// until then). Where it does not (another C library), cosh_of_library
// calls coshf. A constant of the machine and its C library, not of the run.
extern const bool COSH_FORMULA_USABLE;

// The formula.
inline float cosh_formula(float x) {
    const float t = std::exp(x);
    return 0.5f * t + 0.5f / t;
}

// std::cosh(x), bit for bit.
inline float cosh_of_library(float x) {
    if (x >= COSH_FORMULA_LOW && x <= COSH_FORMULA_HIGH && COSH_FORMULA_USABLE) return cosh_formula(x);
    return std::cosh(x);
}

}  // namespace kolm
