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

}  // namespace

bool vector_exp_usable() {
    static const bool usable = processor_has_avx2_fma() && agrees_with_library();
    return usable;
}

void vector_exps(const float* x, float* y, int n) { exps_avx2(x, y, n); }

#else

bool vector_exp_usable() { return false; }

void vector_exps(const float* x, float* y, int n) {
    for (int i = 0; i < n; ++i) y[i] = std::exp(x[i]);
}

#endif

}  // namespace kolm
