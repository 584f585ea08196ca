// Vector logarithms with the floats of the C library's logf.
//
// The floats of vector_log4 were compared with those of the library's logf
// on every float (tests/inversion/vector_log_test.cpp, by hand); the test
// suite repeats it for the range the inversion uses.
#include "inversion/vector_log.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace kolm {

#if KOLM_VECTOR
namespace {

// Probe inputs of the check that the library computes as vector_log4: 24
// of the positive floats below 1 whose logarithm lies nearest to halfway
// between two floats before the final rounding (where another method of
// computing it would most likely round the other way), and 1.
constexpr uint32_t HARD_PROBES[] = {
    0x2cbd9f60, 0x152ed9f5, 0x1675338d, 0x25fd117b, 0x319b8576, 0x37cd79d5, 0x3808b279, 0x3e2b3837, 0x08e7780f,
    0x2cc6b31a, 0x0cc88552, 0x0fc00562, 0x18a3665d, 0x19a54a49, 0x3e7a91c8, 0x22f40c32, 0x22f6d580, 0x39ca897c,
    0x0fe1bc40, 0x15d38193, 0x179f7660, 0x1ce47bb2, 0x31831780, 0x359a7c95, 0x3f800000};

// y[i] := std::log(x[i]) for the x[i], i < n, that are zero, subnormal,
// negative, infinite or NaN: the library's own answer.
[[gnu::cold, gnu::noinline]] void library_logs(const float* x, float* y, int n) {
    for (int i = 0; i < n; ++i)
        if (std::bit_cast<uint32_t>(x[i]) - 0x00800000u >= 0x7f000000u) y[i] = std::log(x[i]);
}

KOLM_AVX2_FMA_TARGET void logs_avx2(const float* x, float* y, int n) {
    int special = 0;
    for (int i = 0; i < n; i += 4) {
        int lanes;
        _mm_storeu_ps(y + i, vector_log4(_mm_loadu_ps(x + i), &lanes));
        special |= lanes;
    }
    if (special) library_logs(x, y, n);
}

// The probes above and 1024 floats spread over all positive normal floats.
KOLM_AVX2_FMA_TARGET bool agrees_with_library() {
    auto agrees = [](uint32_t bits) {
        float x[4] = {std::bit_cast<float>(bits), 1.0f, 1.0f, 1.0f}, y[4];
        logs_avx2(x, y, 4);
        return std::bit_cast<uint32_t>(y[0]) == std::bit_cast<uint32_t>(std::log(x[0]));
    };
    for (uint32_t bits : HARD_PROBES)
        if (!agrees(bits)) return false;
    constexpr uint32_t FIRST = 0x00800000, LAST = 0x7f7fffff, COUNT = 1024;
    for (uint32_t j = 0; j < COUNT; ++j)
        if (!agrees(FIRST + (LAST - FIRST) / (COUNT - 1) * j)) return false;
    return true;
}

}  // namespace

bool vector_log_usable() {
    // Decided at the first call (other units keep the answer in constants
    // of their own, initialised before main in any order).
    static const bool usable = processor_has_avx2_fma() && agrees_with_library();
    return usable;
}

void vector_logs16(const float* x, float* y) { logs_avx2(x, y, 16); }

void vector_logs4(const float* x, float* y) { logs_avx2(x, y, 4); }

#else

bool vector_log_usable() { return false; }

void vector_logs16(const float* x, float* y) {
    for (int i = 0; i < 16; ++i) y[i] = std::log(x[i]);
}

void vector_logs4(const float* x, float* y) {
    for (int i = 0; i < 4; ++i) y[i] = std::log(x[i]);
}

#endif

}  // namespace kolm
