// Word-at-a-time helpers of the row statements (notation/rows.h): eight
// columns of a line in one 64-bit word, byte 0 its leftmost column on every
// processor (load8 and store8 put the bytes in that order).
//
// Masks are drawn as pictures of the columns, one character per column,
// leftmost first: high_where("ssss.ddd", 'd') is the HIGH bit of the three
// columns after the point.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kolm::fmt::row_bits {

constexpr uint64_t ONES = 0x0101010101010101ull;
constexpr uint64_t HIGH = ONES << 7;
constexpr uint64_t LOW7 = ONES * 0x7f;
constexpr uint64_t BLANKS = ONES * uint8_t(' ');
constexpr uint64_t ZEROS = ONES * uint8_t('0');

// The HIGH bit of each column of a word (at most eight) where the picture shows c.
constexpr uint64_t high_where(std::string_view picture, char c) {
    uint64_t m = 0;
    for (std::size_t k = 0; k < picture.size() && k < 8; ++k)
        if (picture[k] == c) m |= uint64_t(0x80) << (8 * k);
    return m;
}

// The whole bytes of those columns.
constexpr uint64_t bytes_where(std::string_view picture, char c) { return (high_where(picture, c) >> 7) * 0xff; }

// HIGH bits of bytes from to to - 1.
constexpr uint64_t high_of(int from, int to) {
    uint64_t m = 0;
    for (int k = from; k < to; ++k) m |= uint64_t(0x80) << (8 * k);
    return m;
}

inline uint64_t load8(const char* p) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
    return x;
}

inline void store8(char* p, uint64_t x) {
    if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
    std::memcpy(p, &x, 8);
}

// 0x80 in every byte of x equal to c (bytes of x below 0x80).
inline uint64_t bytes_eq(uint64_t x, char c) {
    const uint64_t y = x ^ (ONES * uint8_t(c));
    return ~(y + LOW7) & HIGH;
}

// 0x80 in every byte of x that is a decimal digit (bytes below 0x80).
inline uint64_t digit_bytes(uint64_t x) {
    return (x + ONES * 0x50) & ~(x + ONES * 0x46) & HIGH;
}

// Eight digit bytes, the first in byte 0, as a number.
inline uint64_t eight_digits(uint64_t z) {
    constexpr uint64_t LANE_LOW = bytes_where("x   x   ", 'x');  // the low byte of each 32-bit lane
    uint64_t v = z - ZEROS;
    v = v * 10 + (v >> 8);  // pairs of digits in bytes 0, 2, 4, 6
    return (((v & LANE_LOW) * (100 + (1000000ull << 32))) + (((v >> 16) & LANE_LOW) * (1 + (10000ull << 32)))) >>
           32;
}

// The eight decimal digits of n < 10^8, the first in byte 0, as characters.
inline uint64_t eight_chars(uint32_t n) {
    constexpr uint64_t LANE32 = bytes_where("x   x   ", 'x'), LANE16 = bytes_where("x x x x ", 'x');
    uint64_t x = uint64_t(n / 10000) | (uint64_t(n % 10000) << 32);  // two lanes of four digits
    const uint64_t hundreds = ((x * 5243) >> 19) & (LANE32 & LOW7);
    x = ((x - hundreds * 100) << 16) | hundreds;  // four lanes of two digits
    const uint64_t tens = ((x * 103) >> 10) & (LANE16 & (ONES * 0x0f));
    x = ((x - tens * 10) << 8) | tens;  // eight digits
    return x | ZEROS;
}

}  // namespace kolm::fmt::row_bits
