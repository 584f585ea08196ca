// The vector width of the processor, decided once for the whole program.
//
// The kernels that run on several doubles or floats at once (the Gauss
// nodes of the integrals, the growths of the quasi-parabolic fit, the
// column classes of the row statements) are compiled for SSE2, which every
// x86-64 processor has, and some of them for AVX2 as well; each asks
// vector_width() which one to run (the vector logarithm, AVX2 with FMA,
// asks processor_has_avx2_fma()). Every variant gives the same bits as the
// plain code. Built with KOLM_PORTABLE (CMake option), or for a processor
// without SSE2, no vector code is compiled at all: KOLM_VECTOR is 0, the
// width is always `scalar`, processor_has_avx2_fma() is false, and
// KOLM_AVX2_TARGET and KOLM_AVX2_FMA_TARGET mark nothing.
#pragma once

#include <cstdint>

#if defined(__SSE2__) && !defined(KOLM_PORTABLE)
#define KOLM_VECTOR 1
// A function compiled for AVX2 on its own; called only where
// vector_width() is avx2.
#define KOLM_AVX2_TARGET [[gnu::target("avx2")]]
// The same with fused multiply-adds; called only where
// processor_has_avx2_fma().
#define KOLM_AVX2_FMA_TARGET [[gnu::target("avx2,fma")]]
#else
#define KOLM_VECTOR 0
#define KOLM_AVX2_TARGET
#define KOLM_AVX2_FMA_TARGET
#endif

namespace kolm {

// Lanes of doubles per operation: 1, 2 (SSE2) or 4 (AVX2).
enum class VectorWidth : int8_t { scalar = 1, sse2 = 2, avx2 = 4 };

// What the processor and this build run: AVX2 where the processor has it
// and the system keeps its registers, else SSE2; scalar in a portable build.
// A constant of the machine.
VectorWidth processor_vector_width();

// Whether the processor has fused multiply-adds (FMA) beside AVX2, for the
// one kernel that uses them (the vector logarithm); false in a portable
// build. A constant of the machine.
bool processor_has_avx2_fma();

namespace detail {
// The width vector_width() gives, kept so that asking costs one load; 0
// until first asked (and after a test's choice), then filled in by
// vector_width_slow().
extern int8_t VECTOR_WIDTH_NOW;
VectorWidth vector_width_slow();
}  // namespace detail

// The width the kernels run with: the processor's, unless a test chose a
// narrower one through vector_width_hook. Asked once per growth of the fit,
// so it is a load, not a call.
inline VectorWidth vector_width() {
    const int8_t now = detail::VECTOR_WIDTH_NOW;
    return now != 0 ? VectorWidth(now) : detail::vector_width_slow();
}

// For tests that compare the variants: the width from now on (never wider
// than the processor's); `release` returns to the processor's. Not part of
// the run state: a run never changes it.
namespace vector_width_hook {
void choose(VectorWidth width);
void release();
}  // namespace vector_width_hook

}  // namespace kolm
