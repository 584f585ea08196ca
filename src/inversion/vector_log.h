// Natural logarithms of floats eight or four per vector instruction, each
// the float the C library's logf gives. The Gauss integrals take 16 of them
// per data point and the table bisections three per round; one call of the
// library each costs several times the arithmetic.
//
// In a build without vector code (KOLM_VECTOR 0) only the declarations
// below remain: vector_log_usable() is false and the calls take the
// library's logf.
#pragma once

#include <cstdint>

#include "blocks/vector_width.h"

#if KOLM_VECTOR
#include <immintrin.h>
#endif

namespace kolm {

// True where the vector logarithm may stand in for the library's: the
// processor has AVX2 and FMA, and the library's logf gives the floats of
// vector_log4 on a set of probe inputs, among them inputs where a logf
// computed without fused multiply-adds would differ. A constant of the
// machine and its C library, not of the run.
bool vector_log_usable();

// y[i] := std::log(x[i]) (float) for i < 16, eight at a time; needs
// vector_log_usable(). Any x: inputs outside the normal positive floats
// (zero, subnormal, negative, infinite, NaN) are passed to the library.
void vector_logs16(const float* x, float* y);

// The same for i < 4.
void vector_logs4(const float* x, float* y);

#if KOLM_VECTOR
namespace vector_log_detail {

// The logf of the C library (glibc 2.28 and later, in the variant it
// selects where the processor has FMA and AVX2; its variant without fused
// multiply-adds gives the same floats): x = 2^k z with z in
// [0x1.66p-1, 0x1.66p0), split into 16 subintervals by the leading bits of
// z; log x = k ln2 + log c + log1p(z/c - 1), with 1/c and log c from the
// table and log1p by a cubic, all in double with fused multiply-adds in
// the library's order, rounded once to float.
struct LogEntry {
    double invc, logc;
};
inline constexpr LogEntry LOG_TABLE[16] = {
    {0x1.661ec79f8f3bep+0, -0x1.57bf7808caadep-2}, {0x1.571ed4aaf883dp+0, -0x1.2bef0a7c06ddbp-2},
    {0x1.49539f0f010b0p+0, -0x1.01eae7f513a67p-2}, {0x1.3c995b0b80385p+0, -0x1.b31d8a68224e9p-3},
    {0x1.30d190c8864a5p+0, -0x1.6574f0ac07758p-3}, {0x1.25e227b0b8ea0p+0, -0x1.1aa2bc79c8100p-3},
    {0x1.1bb4a4a1a343fp+0, -0x1.a4e76ce8c0e5ep-4}, {0x1.12358f08ae5bap+0, -0x1.1973c5a611cccp-4},
    {0x1.0953f419900a7p+0, -0x1.252f438e10c1ep-5}, {0x1.0000000000000p+0, 0.0},
    {0x1.e608cfd9a47acp-1, 0x1.aa5aa5df25984p-5}, {0x1.ca4b31f026aa0p-1, 0x1.c5e53aa362eb4p-4},
    {0x1.b2036576afce6p-1, 0x1.526e57720db08p-3}, {0x1.9c2d163a1aa2dp-1, 0x1.bc2860d224770p-3},
    {0x1.886e6037841edp-1, 0x1.1058bc8a07ee1p-2}, {0x1.767dcf5534862p-1, 0x1.4043057b6ee09p-2},
};
inline constexpr double LN2 = 0x1.62e42fefa39efp-1;
inline constexpr double POLY0 = -0x1.00ea348b88334p-2, POLY1 = 0x1.5575b0be00b6ap-2,
                        POLY2 = -0x1.ffffef20a4123p-2;
// Bits of the start of the subinterval 0 (0x1.66p-1).
inline constexpr int32_t OFF = 0x3f330000;

// The logarithm in double of four normal positive floats (bits ix).
KOLM_AVX2_FMA_TARGET [[gnu::always_inline]] inline __m256d log4_double(__m128i ix) {
    // x = 2^k z: tmp counts subintervals and binades from OFF.
    const __m128i tmp = _mm_sub_epi32(ix, _mm_set1_epi32(OFF));
    const __m128i i = _mm_and_si128(_mm_srli_epi32(tmp, 23 - 4), _mm_set1_epi32(15));
    const __m128i k = _mm_srai_epi32(tmp, 23);
    const __m128i iz = _mm_sub_epi32(ix, _mm_and_si128(tmp, _mm_set1_epi32(int32_t(0xff800000u))));
    const __m256d z = _mm256_cvtps_pd(_mm_castsi128_ps(iz));
    // Entry i of the table: doubles 2i (1/c) and 2i + 1 (log c).
    const __m128i i2 = _mm_add_epi32(i, i);
    const double* table = &LOG_TABLE[0].invc;
    // (The masked gathers with every lane set: the plain form reads an
    // uninitialised source in GCC 12's header.)
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    const __m256d invc = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, i2, all, 8);
    const __m256d logc = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table + 1, i2, all, 8);
    // log x = log1p(z/c - 1) + log c + k ln2.
    const __m256d r = _mm256_fmadd_pd(z, invc, _mm256_set1_pd(-1.0));
    const __m256d y0 = _mm256_fmadd_pd(_mm256_cvtepi32_pd(k), _mm256_set1_pd(LN2), logc);
    const __m256d r2 = _mm256_mul_pd(r, r);
    __m256d y = _mm256_fmadd_pd(r, _mm256_set1_pd(POLY1), _mm256_set1_pd(POLY2));
    y = _mm256_fmadd_pd(r2, _mm256_set1_pd(POLY0), y);
    return _mm256_fmadd_pd(r2, y, _mm256_add_pd(r, y0));
}

// Lanes of bits ix outside the normal positive floats, as a mask.
KOLM_AVX2_FMA_TARGET [[gnu::always_inline]] inline __m128i not_normal_positive(__m128i ix) {
    // ix - 0x00800000 below 0x7f000000 (unsigned) for the normal positive floats.
    const __m128i d = _mm_sub_epi32(ix, _mm_set1_epi32(0x00800000));
    const __m128i lim = _mm_set1_epi32(0x7f000000);
    return _mm_cmpeq_epi32(_mm_max_epu32(d, lim), d);
}

}  // namespace vector_log_detail

// logf of four floats; lanes outside the normal positive floats are
// flagged in *special (a lane mask, bit l for lane l) and their results are
// not the library's: the caller passes those to the library.
KOLM_AVX2_FMA_TARGET [[gnu::always_inline]] inline __m128 vector_log4(__m128 x, int* special) {
    using namespace vector_log_detail;
    const __m128i ix = _mm_castps_si128(x);
    *special = _mm_movemask_ps(_mm_castsi128_ps(not_normal_positive(ix)));
    return _mm256_cvtpd_ps(log4_double(ix));
}
#endif

}  // namespace kolm
