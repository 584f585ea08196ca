// Vector exponentials with the floats of the C library's expf.
//
// The floats of vector_exp4 were compared with those of the library's expf
// on every float (tests/models/vector_exp_test.cpp, by hand); the test
// suite repeats it for the range the bottomside uses.
#include "models/vector_exp.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace kolm {

#if KOLM_VECTOR
namespace {

// Probe inputs of the check that the library computes as vector_exp4:
// floats whose exponential lies nearest to halfway between two floats
// before the final rounding (where another method of computing it would
// most likely round the other way), found by a search over every float
// of the fast path, and 0; each with both signs.
constexpr uint32_t HARD_PROBES[] = {
    0x3e73ade2, 0xb3000000, 0xbfde3004, 0xbbe861b2, 0x3d8932e8, 0x400d98c7, 0x3b37991a, 0xba253b54, 0x337fffff,
    0x33800000, 0x343fffff, 0x34dffffd, 0x37ff7f01, 0x356ffff9, 0x3b0b4517, 0x3fbe11a6, 0x40143eb5, 0x4202422f,
    0x35f7fff1, 0xb2ffffff, 0xc0d7626b, 0x367bffe1, 0x40c12c37, 0x4197276c, 0x00000000};

[[gnu::cold, gnu::noinline]] void library_exps(const float* x, float* y, int n, int special) {
    for (int i = 0; i < n; ++i)
        if (special & (1 << i)) y[i] = std::exp(x[i]);
}

KOLM_AVX2_FMA_TARGET void exps_avx2(const float* x, float* y, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        int lanes;
        _mm_storeu_ps(y + i, vector_exp4(_mm_loadu_ps(x + i), &lanes));
        if (lanes) library_exps(x + i, y + i, 4, lanes);
    }
    if (i < n) {
        float xs[4] = {0.0f, 0.0f, 0.0f, 0.0f}, ys[4];
        for (int j = i; j < n; ++j) xs[j - i] = x[j];
        int lanes;
        _mm_storeu_ps(ys, vector_exp4(_mm_loadu_ps(xs), &lanes));
        if (lanes) library_exps(xs, ys, 4, lanes);
        for (int j = i; j < n; ++j) y[j] = ys[j - i];
    }
}

// The library's expf of x, read back from memory: the compiler must not
// evaluate it itself on a value it knows.
float library_exp(float x) {
    volatile float opaque = x;
    return std::exp(float(opaque));
}

// The probes above and 1024 floats spread over the fast path's range.
KOLM_AVX2_FMA_TARGET bool agrees_with_library() {
    auto agrees = [](uint32_t bits) {
        const float x = std::bit_cast<float>(bits);
        float y;
        exps_avx2(&x, &y, 1);
        return std::bit_cast<uint32_t>(y) == std::bit_cast<uint32_t>(library_exp(x));
    };
    for (uint32_t bits : HARD_PROBES)
        if (!agrees(bits) || !agrees(bits ^ 0x80000000u)) return false;
    constexpr uint32_t LAST = 0x42afffff, COUNT = 1024;
    for (uint32_t j = 0; j < COUNT; ++j) {
        const uint32_t bits = LAST / (COUNT - 1) * j;
        if (!agrees(bits) || !agrees(bits ^ 0x80000000u)) return false;
    }
    return true;
}

[[gnu::cold, gnu::noinline]] void library_pows(const float* x, const float* y, float* z, int n, int special) {
    for (int i = 0; i < n; ++i)
        if (special & (1 << i)) z[i] = std::pow(x[i], y[i]);
}

KOLM_AVX2_FMA_TARGET void pows_avx2(const float* x, const float* y, float* z, int n) {
    for (int i = 0; i < n; i += 4) {
        float xs[4] = {1.0f, 1.0f, 1.0f, 1.0f}, ys[4] = {1.0f, 1.0f, 1.0f, 1.0f}, zs[4];
        const int m = n - i < 4 ? n - i : 4;
        for (int j = 0; j < m; ++j) xs[j] = x[i + j], ys[j] = y[i + j];
        int lanes;
        _mm_storeu_ps(zs, vector_pow4(_mm_loadu_ps(xs), _mm_loadu_ps(ys), &lanes));
        if (lanes) library_pows(xs, ys, zs, 4, lanes);
        for (int j = 0; j < m; ++j) z[i + j] = zs[j];
    }
}

// Probe pairs of the power: bases near 1 and far from it, the exponents
// of the bottomside's powers, and pairs whose power lies near halfway
// between two floats.
constexpr float POW_PROBES[][2] = {
    {0x1.fffffep-1f, 1.5f},   {0x1.000002p+0f, 2.5f},  {0.5f, 1.001f},      {0x1.66p-1f, 3.7f},
    {0x1.66p0f, 0.3f},        {1.0e-30f, 0.25f},       {1.0e30f, 1.2f},     {7.25f, 4.0f},
    {0.123456f, 1.987f},      {3.3f, 2.2f},            {0x1.8p-2f, 12.5f},  {0x1.234568p+3f, -1.75f},
    {0x1.6a09e6p+0f, 2.0f},   {0x1.921fb6p+1f, 0.5f},  {0x1.5bf0a8p+1f, 3.0f}};

float library_pow(float x, float y) {
    volatile float ox = x, oy = y;
    return std::pow(float(ox), float(oy));
}

KOLM_AVX2_FMA_TARGET bool pow_agrees_with_library() {
    auto agrees = [](float x, float y) {
        float z;
        pows_avx2(&x, &y, &z, 1);
        return std::bit_cast<uint32_t>(z) == std::bit_cast<uint32_t>(library_pow(x, y));
    };
    for (const auto& p : POW_PROBES)
        if (!agrees(p[0], p[1])) return false;
    // 1024 bases spread over the positive normal floats, each to a power
    // spread over 0.1 to 25.
    constexpr uint32_t FIRST = 0x00800000, LAST = 0x7f7fffff, COUNT = 1024;
    for (uint32_t j = 0; j < COUNT; ++j) {
        const float x = std::bit_cast<float>(FIRST + (LAST - FIRST) / (COUNT - 1) * j);
        if (!agrees(x, 0.1f + 0.0244f * float(j))) return false;
    }
    return true;
}

}  // namespace

bool vector_pow_usable() {
    static const bool usable = processor_has_avx2_fma() && pow_agrees_with_library();
    return usable;
}

void vector_pows(const float* x, const float* y, float* z, int n) { pows_avx2(x, y, z, n); }

bool vector_exp_usable() {
    static const bool usable = processor_has_avx2_fma() && agrees_with_library();
    return usable;
}

void vector_exps(const float* x, float* y, int n) { exps_avx2(x, y, n); }

#else

bool vector_exp_usable() { return false; }

bool vector_pow_usable() { return false; }

void vector_pows(const float* x, const float* y, float* z, int n) {
    for (int i = 0; i < n; ++i) z[i] = std::pow(x[i], y[i]);
}

void vector_exps(const float* x, float* y, int n) {
    for (int i = 0; i < n; ++i) y[i] = std::exp(x[i]);
}

#endif

}  // namespace kolm
