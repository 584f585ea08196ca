// Exponentials of floats four per vector instruction, each the float the C
// library's expf gives. The D1 search of the bottomside evaluates the IRI
// formula at some three million heights per thousand records, two
// exponentials each (one inside the hyperbolic cosine); the call into the
// library costs several times the arithmetic.
//
// In a build without vector code (KOLM_VECTOR 0) only the declarations
// below remain: vector_exp_usable() is false and the calls take the
// library's expf.
#pragma once

#include <cstdint>

#include "blocks/vector_width.h"

#if KOLM_VECTOR
#include <immintrin.h>
#endif

namespace kolm {

// True where the vector exponential may stand in for the library's: the
// processor has AVX2 and FMA, and the library's expf gives the floats of
// vector_exp4 on a set of probe inputs, among them inputs where an expf
// computed without fused multiply-adds would differ. A constant of the
// machine and its C library, not of the run.
bool vector_exp_usable();

// y[i] := std::exp(x[i]) (float) for i < n, four at a time; needs
// vector_exp_usable(). Any x: lanes outside the fast range (below) are
// passed to the library.
void vector_exps(const float* x, float* y, int n);

#if KOLM_VECTOR
namespace vector_exp_detail {

// The expf of the C library (glibc 2.27 and later, in the variant it
// selects where the processor has FMA and AVX2): with z = x 32/ln2 rounded
// to the integer k by adding and taking away 1.5 2^52, and r = z - k,
// exp x = 2^(k/32) 2^(r/32), 2^(k/32) from a table of 32 entries (the bits
// of 2^(i/32) less i 2^47, k's bits added shifted by 47) and 2^(r/32) by a
// cubic, all in double with fused multiply-adds where the library fuses,
// rounded once to float. The constants are the library's own.
inline constexpr uint64_t EXP_TABLE[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540};
inline constexpr double INVLN2N = 0x1.71547652b82fep+5, SHIFT = 0x1.8p+52;
inline constexpr double C0 = 0x1.c6af84b912394p-20, C1 = 0x1.ebfce50fac4f3p-13, C2 = 0x1.62e42ff0c52d6p-6;
// The library's fast path takes the floats whose bits, without the sign,
// shifted right by 20, are at most this (|x| below 88); the others are the
// caller's to pass to the library.
inline constexpr int32_t FAST_TOP = 0x42a;

// The exponential in double of four floats of the fast path.
KOLM_AVX2_FMA_TARGET [[gnu::always_inline]] inline __m256d exp4_double(__m128 x) {
    const __m256d xd = _mm256_cvtps_pd(x);
    const __m256d invln2n = _mm256_set1_pd(INVLN2N), shift = _mm256_set1_pd(SHIFT);
    // k by rounding through the shift: the library fuses x 32/ln2 + SHIFT
    // and x 32/ln2 - k.
    const __m256d kd_shifted = _mm256_fmadd_pd(invln2n, xd, shift);
    const __m256i ki = _mm256_castpd_si256(kd_shifted);
    const __m256d kd = _mm256_sub_pd(kd_shifted, shift);
    const __m256d r = _mm256_fmsub_pd(invln2n, xd, kd);
    // 2^(k/32): the table entry of k mod 32, k's bits added at bit 47.
    const __m256i index = _mm256_and_si256(ki, _mm256_set1_epi64x(31));
    const __m256i all = _mm256_set1_epi64x(-1);
    const __m256i entry = _mm256_mask_i64gather_epi64(_mm256_setzero_si256(),
                                                      reinterpret_cast<const long long*>(EXP_TABLE), index, all, 8);
    const __m256d s = _mm256_castsi256_pd(_mm256_add_epi64(entry, _mm256_slli_epi64(ki, 47)));
    // 2^(r/32) by the cubic, in the library's order.
    const __m256d z = _mm256_fmadd_pd(r, _mm256_set1_pd(C0), _mm256_set1_pd(C1));
    const __m256d r2 = _mm256_mul_pd(r, r);
    __m256d y = _mm256_fmadd_pd(r, _mm256_set1_pd(C2), _mm256_set1_pd(1.0));
    y = _mm256_fmadd_pd(z, r2, y);
    return _mm256_mul_pd(y, s);
}

}  // namespace vector_exp_detail

// expf of four floats; lanes outside the library's fast path (|x| from 88
// on, infinite, NaN) are flagged in *special (bit l for lane l) and their
// results are not the library's: the caller passes those to the library.
KOLM_AVX2_FMA_TARGET [[gnu::always_inline]] inline __m128 vector_exp4(__m128 x, int* special) {
    using namespace vector_exp_detail;
    const __m128i top = _mm_and_si128(_mm_srli_epi32(_mm_castps_si128(x), 20), _mm_set1_epi32(0x7ff));
    *special = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(top, _mm_set1_epi32(FAST_TOP))));
    return _mm256_cvtpd_ps(exp4_double(x));
}
#endif

}  // namespace kolm
