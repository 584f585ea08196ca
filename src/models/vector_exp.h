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

// The same for the power: true where the processor has AVX2 and FMA and
// the library's powf gives the floats of vector_pow4 on a set of probes.
bool vector_pow_usable();

// z[i] := std::pow(x[i], y[i]) (float) for i < n, four at a time; needs
// vector_pow_usable(). Any x and y: lanes outside the library's fast path
// are passed to the library.
void vector_pows(const float* x, const float* y, float* z, int n);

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

// The powf of the C library (the same versions and variant): log2 x in
// double as its logf does it, with a table of log2 c and a polynomial of
// degree 5, then 2^(y log2 x) as expf does it with the same table but
// without the scaling by 32/ln2. x must be a positive normal float and y
// not 0, infinite or NaN, and |y log2 x| below 126; the library takes
// every other case on another path.
struct Log2Entry {
    double invc, logc;
};
inline constexpr Log2Entry LOG2_TABLE[16] = {
    {0x1.661ec79f8f3bep+0, -0x1.efec65b963019p-2}, {0x1.571ed4aaf883dp+0, -0x1.b0b6832d4fca4p-2},
    {0x1.49539f0f010b0p+0, -0x1.7418b0a1fb77bp-2}, {0x1.3c995b0b80385p+0, -0x1.39de91a6dcf7bp-2},
    {0x1.30d190c8864a5p+0, -0x1.01d9bf3f2b631p-2}, {0x1.25e227b0b8ea0p+0, -0x1.97c1d1b3b7af0p-3},
    {0x1.1bb4a4a1a343fp+0, -0x1.2f9e393af3c9fp-3}, {0x1.12358f08ae5bap+0, -0x1.960cbbf788d5cp-4},
    {0x1.0953f419900a7p+0, -0x1.a6f9db6475fcep-5}, {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.e608cfd9a47acp-1, 0x1.338ca9f24f53dp-4},  {0x1.ca4b31f026aa0p-1, 0x1.476a9543891bap-3},
    {0x1.b2036576afce6p-1, 0x1.e840b4ac4e4d2p-3},  {0x1.9c2d163a1aa2dp-1, 0x1.40645f0c6651cp-2},
    {0x1.886e6037841edp-1, 0x1.88e9c2c1b9ff8p-2},  {0x1.767dcf5534862p-1, 0x1.ce0a44eb17bccp-2},
};
inline constexpr double LOG2_A0 = 0x1.27616c9496e0bp-2, LOG2_A1 = -0x1.71969a075c67ap-2,
                        LOG2_A2 = 0x1.ec70a6ca7baddp-2, LOG2_A3 = -0x1.7154748bef6c8p-1,
                        LOG2_A4 = 0x1.71547652ab82bp+0;
inline constexpr double EXP2_SHIFT = 0x1.8p+47;
inline constexpr double EXP2_C0 = 0x1.c6af84b912394p-5, EXP2_C1 = 0x1.ebfce50fac4f3p-3,
                        EXP2_C2 = 0x1.62e42ff0c52d6p-1;
// Bits of the start of the subinterval 0 of the logarithm (0x1.66p-1).
inline constexpr int32_t LOG2_OFF = 0x3f330000;
// The library's fast path of the exponential: bits 47 to 62 of y log2 x
// at most this.
inline constexpr int64_t EXP2_FAST_TOP = 0x80be;

KOLM_AVX2_FMA_TARGET [[gnu::always_inline]] inline __m256d pow4_double(__m128 x, __m128 y, int* outside) {
    // log2 x, x = 2^k z, z in [0x1.66p-1, 0x1.66p0) in 16 subintervals.
    const __m128i ix = _mm_castps_si128(x);
    const __m128i tmp = _mm_sub_epi32(ix, _mm_set1_epi32(LOG2_OFF));
    const __m128i i = _mm_and_si128(_mm_srli_epi32(tmp, 23 - 4), _mm_set1_epi32(15));
    const __m128i k = _mm_srai_epi32(tmp, 23);
    const __m128i iz = _mm_sub_epi32(ix, _mm_and_si128(tmp, _mm_set1_epi32(int32_t(0xff800000u))));
    const __m256d z = _mm256_cvtps_pd(_mm_castsi128_ps(iz));
    const __m128i i2 = _mm_add_epi32(i, i);
    const double* table = &LOG2_TABLE[0].invc;
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    const __m256d invc = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, i2, all, 8);
    const __m256d logc = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table + 1, i2, all, 8);
    const __m256d r = _mm256_fmadd_pd(z, invc, _mm256_set1_pd(-1.0));
    const __m256d y0 = _mm256_add_pd(_mm256_cvtepi32_pd(k), logc);
    const __m256d a = _mm256_fmadd_pd(r, _mm256_set1_pd(LOG2_A0), _mm256_set1_pd(LOG2_A1));
    const __m256d b = _mm256_fmadd_pd(r, _mm256_set1_pd(LOG2_A2), _mm256_set1_pd(LOG2_A3));
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d c = _mm256_fmadd_pd(r, _mm256_set1_pd(LOG2_A4), y0);
    const __m256d r4 = _mm256_mul_pd(r2, r2);
    const __m256d q = _mm256_fmadd_pd(r2, b, c);
    const __m256d logx = _mm256_fmadd_pd(a, r4, q);
    const __m256d ylogx = _mm256_mul_pd(_mm256_cvtps_pd(y), logx);
    // Lanes outside the fast paths: x not a positive normal float, y 0,
    // infinite or NaN, |y log2 x| too large.
    const __m128i dx = _mm_sub_epi32(ix, _mm_set1_epi32(0x00800000));
    const __m128i bad_x = _mm_cmpeq_epi32(_mm_max_epu32(dx, _mm_set1_epi32(0x7f000000)), dx);
    const __m128i dy = _mm_sub_epi32(_mm_add_epi32(_mm_castps_si128(y), _mm_castps_si128(y)), _mm_set1_epi32(1));
    const __m128i lim_y = _mm_set1_epi32(int32_t(0xfeffffffu));
    const __m128i bad_y = _mm_cmpeq_epi32(_mm_max_epu32(dy, lim_y), dy);
    const __m256i top = _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(ylogx), 47),
                                         _mm256_set1_epi64x(0xffff));
    const int big = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(top, _mm256_set1_epi64x(EXP2_FAST_TOP))));
    *outside = _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(bad_x, bad_y))) | big;
    // 2^(y log2 x).
    const __m256d shift = _mm256_set1_pd(EXP2_SHIFT);
    const __m256d kd_shifted = _mm256_add_pd(ylogx, shift);
    const __m256i ki = _mm256_castpd_si256(kd_shifted);
    const __m256d kd = _mm256_sub_pd(kd_shifted, shift);
    const __m256d re = _mm256_sub_pd(ylogx, kd);
    const __m256i index = _mm256_and_si256(ki, _mm256_set1_epi64x(31));
    const __m256i entry = _mm256_mask_i64gather_epi64(_mm256_setzero_si256(),
                                                      reinterpret_cast<const long long*>(EXP_TABLE), index,
                                                      _mm256_set1_epi64x(-1), 8);
    const __m256d s = _mm256_castsi256_pd(_mm256_add_epi64(entry, _mm256_slli_epi64(ki, 47)));
    const __m256d ze = _mm256_fmadd_pd(re, _mm256_set1_pd(EXP2_C0), _mm256_set1_pd(EXP2_C1));
    const __m256d re2 = _mm256_mul_pd(re, re);
    __m256d p = _mm256_fmadd_pd(re, _mm256_set1_pd(EXP2_C2), _mm256_set1_pd(1.0));
    p = _mm256_fmadd_pd(ze, re2, p);
    return _mm256_mul_pd(p, s);
}

}  // namespace vector_exp_detail

// powf of four pairs; lanes outside the library's fast path are flagged in
// *special (bit l for lane l) and their results are not the library's:
// the caller passes those to the library.
KOLM_AVX2_FMA_TARGET [[gnu::always_inline]] inline __m128 vector_pow4(__m128 x, __m128 y, int* special) {
    return _mm256_cvtpd_ps(vector_exp_detail::pow4_double(x, y, special));
}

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
