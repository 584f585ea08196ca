// The larger of two floats as the C library's fmaxf gives it on x86-64,
// without the call into the library that the compiler keeps for fmaxf:
// x when x > y or y is not a number, else y (so y when x is not a number,
// and of a +0 and a -0 the second). Where both are not-a-numbers, or one is
// a signalling one (no arithmetic makes one), the library lets the
// processor choose; callers keep at least one of the two a number.
#pragma once

namespace kolm {

inline float fmax_of_library(float x, float y) { return x > y || y != y ? x : y; }

}  // namespace kolm
