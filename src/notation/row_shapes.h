// The usual texts of the SAO fields, one routine per field shape, each
// shape drawn as a picture of its columns, leftmost first:
//
//   's'  a leading column: blanks, then an optional minus, then digits
//   '.'  the point
//   'd'  a digit
//   'E'  the letter E
//   '+'  the exponent's sign, + or -
//   'x'  an exponent digit
//
// "ssss.ddd" is the text of F8.3 as the writers put it, "s.dddE+x" that of
// E8.3E1 ("0.495E+3", "-.611E+2"), "sss" that of I3. The masks of the checks
// are drawn from the picture when the routine is compiled, so each shape
// costs a few word operations (notation/row_bits.h). A routine gives the
// value the engine's field conversion gives for the text, bit for bit, or
// false: then the text is not of its shape, or not the exact case of the
// engine, and the engine converts it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "notation/engine.h"
#include "notation/row_bits.h"

namespace kolm::fmt {

template <std::size_t N>
struct Picture {
    char col[N - 1] = {};

    constexpr Picture(const char (&s)[N]) {
        for (std::size_t k = 0; k + 1 < N; ++k) col[k] = s[k];
    }
    constexpr int width() const { return int(N - 1); }
    constexpr int count(char c) const {
        int n = 0;
        for (char x : col) n += x == c;
        return n;
    }
    // Columns of the plain number: those before the E, if any.
    constexpr int number() const {
        for (int k = 0; k < width(); ++k)
            if (col[k] == 'E') return k;
        return width();
    }
    // The HIGH bits of the columns showing c in the word of eight columns
    // that ends before column end; the word's columns before the field are
    // leading blanks ('s').
    constexpr uint64_t high(int end, char c) const {
        uint64_t m = 0;
        for (int k = 0; k < 8; ++k) {
            const int j = end - 8 + k;
            if ((j < 0 ? 's' : col[j]) == c) m |= uint64_t(0x80) << (8 * k);
        }
        return m;
    }
    // The row descriptor the picture draws: kind, width, decimals, exponent digits.
    bool draws(const Format::Row& r) const {
        using Kind = Format::Kind;
        const Kind kind = count('E') ? Kind::E : count('.') ? Kind::F : Kind::I;
        return r.kind == kind && r.w == width() && r.d == count('d') && (kind != Kind::E || r.e == count('x'));
    }
};

// The plain number of picture P (its columns before the E) whose last
// column is end[-1]: its digits as one number, and its sign. The number
// lies in one word, or in two when it is longer than eight columns: then
// the last eight are digits.
template <Picture P>
inline bool shaped_number(const char* end, uint64_t& mant, bool& neg) {
    using namespace row_bits;
    constexpr int LEN = P.number();
    static_assert(LEN >= 1 && LEN <= 16);
    constexpr bool TAIL = LEN > 8;   // a second word of eight digits
    constexpr int END = TAIL ? LEN - 8 : LEN;  // the first word ends before column END
    static_assert(!TAIL || P.high(LEN, 'd') == HIGH);
    constexpr uint64_t FILL = END < 8 ? (uint64_t(1) << (8 * (8 - END))) - 1 : 0;  // bytes before the field
    constexpr uint64_t INTS = P.high(END, 's'), POINT_HIGH = P.high(END, '.'), FRAC = P.high(END, 'd');
    // Leading columns, then at most one point, then digits.
    static_assert((INTS | POINT_HIGH | FRAC) == HIGH && (POINT_HIGH & (POINT_HIGH - 1)) == 0 &&
                  (POINT_HIGH == 0 || (INTS < POINT_HIGH && POINT_HIGH < (FRAC & (0 - FRAC)))));
    constexpr uint64_t POINT = (POINT_HIGH >> 7) * 0xff, POINT_AT = POINT & (ONES * uint8_t('.'));
    // Where a minus may stand when no digit comes before the point: right
    // before it (none in an integer).
    constexpr uint64_t TOP = POINT_HIGH >> 8;
    constexpr uint64_t LEFT = (INTS >> 7) * 0xff, RIGHT = (FRAC >> 7) * 0xff;
    uint64_t x = load8(end - (TAIL ? 8 : 0) - 8);
    if constexpr (FILL != 0) x = (x & ~FILL) | (BLANKS & FILL);
    const uint64_t dig = digit_bytes(x);
    const uint64_t blank = bytes_eq(x, ' ');
    const uint64_t minus = bytes_eq(x, '-') & INTS;
    const uint64_t d_int = dig & INTS;
    const uint64_t first = d_int & (0 - d_int);  // first digit before the point (0: none)
    const uint64_t lead = (blank | minus) & INTS;
    const uint64_t sign_at = first ? first >> 8 : TOP;  // where a minus may stand
    const uint64_t bad = (x & HIGH) | ((x & POINT) ^ POINT_AT) | ((dig & FRAC) ^ FRAC) | ((d_int | lead) ^ INTS) |
                         (lead & ~(first - 1)) | (minus & ~sign_at);
    if (bad) return false;
    const uint64_t keep = (dig >> 7) * 0xff;
    uint64_t z = (x & keep) | (ZEROS & ~keep);
    if constexpr (POINT != 0) z = ((z & LEFT) << 8) | (z & RIGHT) | uint64_t('0');  // the point taken out
    mant = eight_digits(z);
    if constexpr (TAIL) {
        const uint64_t y = load8(end - 8);
        if ((y & HIGH) | (digit_bytes(y) ^ HIGH)) return false;
        mant = mant * 100000000u + eight_digits(y);
    }
    neg = minus != 0;
    return true;
}

// A real field of picture P (Fw.d, or Ew.dEe as written) at s.
template <Picture P, class T>
inline bool shaped_real(const char* s, T& v) {
    constexpr int LEN = P.number(), D = P.count('d'), E = P.count('x');
    static_assert(P.count('.') == 1 && (E == 0 || P.width() == LEN + 2 + E));
    int exp = 0;
    if constexpr (E > 0) {
        const char* x = s + LEN;
        if (x[0] != 'E' || (x[1] != '+' && x[1] != '-')) return false;
        for (int k = 0; k < E; ++k) {
            const unsigned c = unsigned(static_cast<unsigned char>(x[2 + k])) - unsigned('0');
            if (c > 9) return false;
            exp = exp * 10 + int(c);
        }
        if (x[1] == '-') exp = -exp;
    }
    uint64_t m;
    bool neg;
    return shaped_number<P>(s + LEN, m, neg) && exact_real(m, exp - D, neg, v);
}

// An integer field of picture P ("sss": I3) at s.
template <Picture P>
inline bool shaped_int(const char* s, int64_t& v) {
    static_assert(P.count('s') == P.width() && P.width() <= 8);
    uint64_t m;
    bool neg;
    if (!shaped_number<P>(s + P.width(), m, neg)) return false;
    v = neg ? -int64_t(m) : int64_t(m);
    return true;
}

}  // namespace kolm::fmt
