// Row statements, output: formats of one data descriptor repeated, written
// a line at a time with the fields at fixed columns.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "notation/engine.h"
#include "notation/row_bits.h"
#include "notation/rows.h"

namespace kolm::fmt {

namespace {

using namespace row_bits;
using Kind = Format::Kind;
using Row = Format::Row;

// ---------------------------------------------------------------- output of one field
//
// The fields of a line are put from the last to the first, each into the
// w columns that end at end; a word stored for a field may blank or spoil
// columns before it, which the fields to its left then cover. The routines
// of the record's field shapes put the usual values; a value they do not
// take (one that does not fit, is not finite, or lies too close to a
// rounding tie) is written by the engine's conversion.

// The engine's conversions, for the values the routines of the shapes do
// not take: a field of w columns that ends at end. Out of line, as the
// rare case.
[[gnu::noinline]] void engine_real(char* end, const Format& f, const Format::Desc& d, double v, bool single) {
    std::string s;
    put_real(s, f, d, v, single);
    std::memcpy(end - d.w, s.data(), std::size_t(d.w));
}

[[gnu::noinline]] void engine_int(char* end, int64_t v, int w) {
    std::string s;
    put_int(s, v, w);
    std::memcpy(end - w, s.data(), std::size_t(w));
}

// A 32-bit real under Fw.3, w = 6, 7 or 8, built in one word: the engine's
// exact rounding of v * 1000, halves away from zero, and its "0" before the
// point left out when the field has no room for it; the digits at once.
// The word's columns before the field are of no concern (the fields to the
// left cover them). False when the number needs more columns.
template <int W>
inline bool fixed3_out(char* end, double v) {
    static_assert(W >= 6 && W <= 8);
    constexpr uint64_t LIMIT = W == 8 ? 10000000 : W == 7 ? 1000000 : 100000;
    constexpr int FIRST = 8 - W;                 // first column of the field in the word
    constexpr uint64_t LEADING = high_of(FIRST, 3);  // the field's columns before the units column
    // y is exact (a float times 1000), and so is y + 0.5 away from zero
    // while |y| < 2^52: its truncation is the rounding, without a branch
    // on the data (which mispredicts). The rounded magnitude stays below
    // LIMIT exactly when |y| < LIMIT - 0.5 (never for NaN).
    const double y = v * 1000.0;
    if (!(std::fabs(y) < double(LIMIT) - 0.5)) return false;
    const int64_t n = int64_t(y + std::copysign(0.5, y));
    const uint64_t mag = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    // The digits "0iiiifff" of mag as "iiii.fff".
    constexpr std::string_view OUT = "iiiu.fff";  // u: the units column
    constexpr uint64_t INTS = bytes_where(OUT, 'i') | bytes_where(OUT, 'u'), FRAC = bytes_where(OUT, 'f');
    constexpr uint64_t POINT = bytes_where(OUT, '.') & (ONES * uint8_t('.')), UNITS = high_where(OUT, 'u');
    const uint64_t digits = eight_chars(uint32_t(mag));
    uint64_t out = ((digits >> 8) & INTS) | POINT | (digits & FRAC);
    // Zeros before the first digit of the integer part become blanks.
    const uint64_t nonzero = (~bytes_eq(out, '0') & LEADING) | UNITS;
    const int p = std::countr_zero(nonzero) >> 3;
    const uint64_t blank = (uint64_t(1) << (8 * p)) - 1;
    out = (out & ~blank) | (BLANKS & blank);
    if (n < 0) {
        if (p <= FIRST) return false;
        out = (out & ~(uint64_t(0xff) << (8 * (p - 1)))) | (uint64_t('-') << (8 * (p - 1)));
    }
    store8(end - 8, out);
    return true;
}

// The D digits of m < 10^D (D <= 16, leading zeros) at p.
template <int D>
inline void put_digits(char* p, uint64_t m) {
    char b[8];
    if constexpr (D <= 8) {
        store8(b, eight_chars(uint32_t(m)));
        std::memcpy(p, b + (8 - D), D);
    } else {
        store8(b, eight_chars(uint32_t(m / 100000000u)));
        std::memcpy(p, b + (16 - D), D - 8);
        store8(p + (D - 8), eight_chars(uint32_t(m % 100000000u)));
    }
}

// A real under Ew.dEe, for the shapes of the record: the mantissa is v
// scaled by an exact power of ten and rounded to D digits; the scaling errs
// by far less than the distance to a tie that is demanded, so the digits
// are those of the exactly rounded value. The text is put at constant
// columns. False when the engine must write it.
template <int W, int D, int E>
inline bool exp_shaped(char* end, double v) {
    static_assert(D >= 1 && D <= 12 && (E == 1 || E == 2) && W >= D + E + 4);
    uint64_t m = 0;
    int k = 0;
    if (v != 0.0) {
        const double a = std::fabs(v);
        constexpr int TOP = (1 << 11) - 1;  // the biased exponent of infinities and NaN
        const int b = int((std::bit_cast<uint64_t>(a) >> 52) & TOP);
        if (b == 0 || b == TOP) return false;  // subnormal, infinite or NaN
        // a lies in [2^(b-1023), 2^(b-1022)): k, the exponent of a mantissa
        // from 0.1 to 1, is about (b - 1022) log10(2).
        const double l = double(b - 1023) * 0.30102999566398120;
        k = int(l);
        if (double(k) > l) --k;
        ++k;
        // The first scaling, and the second when the first gives D + 1
        // digits; each a product or a quotient by an exact power (the other
        // operation by 1), chosen without a branch on the data.
        const int p = D - k;
        if (p > 22 || p < -21) return false;
        auto scale = [a](int q) {
            const double up = a * POW10D[q > 0 ? q : 0], down = a / POW10D[q < 0 ? -q : 0];
            return q >= 0 ? up : down;
        };
        const double s0 = scale(p), s1 = scale(p - 1);
        const bool up = s0 >= POW10D[D];
        const double s = up ? s1 : s0;
        k += up;
        if (s >= POW10D[D] || s < POW10D[D - 1]) return false;
        m = uint64_t(s);
        const double frac = s - double(m);
        if (std::fabs(frac - 0.5) < 1e-3) return false;
        m += uint64_t(frac > 0.5);
        if (m == uint64_t(POW10D[D])) {
            m /= 10;
            ++k;
        }
    }
    const unsigned ek = unsigned(k < 0 ? -k : k);
    if (ek >= (E == 1 ? 10u : 100u)) return false;
    // [blanks][-][0].<D digits>E<sign><E digits>; the 0 where the field
    // has room for it.
    char* const point = end - (D + E + 3);
    const bool neg = v < 0.0;
    point[0] = '.';
    put_digits<D>(point + 1, m);
    point[D + 1] = 'E';
    point[D + 2] = k < 0 ? '-' : '+';
    if constexpr (E == 1) {
        point[D + 3] = char('0' + ek);
    } else {
        point[D + 3] = char('0' + ek / 10);
        point[D + 4] = char('0' + ek % 10);
    }
    if constexpr (D + E + 5 <= W) {  // always the 0
        point[-1] = '0';
        point[-2] = neg ? '-' : ' ';
        std::memset(end - W, ' ', std::size_t(W - (D + E + 5)));
    } else {  // the 0, or the minus in its place
        point[-1] = neg ? '-' : '0';
        std::memset(end - W, ' ', std::size_t(W - (D + E + 4)));
    }
    return true;
}

// Integers of W = 2 or 3 columns from 0 to 10^W - 1: the digits after blanks.
template <int W>
inline bool small_int(char* end, int32_t v) {
    static_assert(W == 2 || W == 3);
    if (v < 0 || v >= (W == 3 ? 1000 : 100)) return false;
    const unsigned u = unsigned(v);
    end[-1] = char('0' + u % 10);
    if constexpr (W == 3) {
        end[-2] = u >= 10 ? char('0' + u / 10 % 10) : ' ';
        end[-3] = u >= 100 ? char('0' + u / 100) : ' ';
    } else {
        end[-2] = u >= 10 ? char('0' + u / 10) : ' ';
    }
    return true;
}

// The lines of an output statement of n fields of w columns, per_line to
// a line (one empty line for none). put(i, end) writes field i into the w
// columns that end at end; the fields of a line go from the last to the
// first. Compiled into each caller, where w is a constant.
template <class Put>
[[gnu::always_inline]] inline IoStat write_lines(int32_t unit, int32_t per_line, int width, int32_t n, Put&& put) {
    if (n <= 0) return platform::write_line(unit, std::string_view("", 0));
    constexpr std::size_t LEAD = 32;
    char buf[LEAD + Format::ROW_COLUMNS];
    char* const line = buf + LEAD;
    const std::size_t w = std::size_t(width);
    for (int32_t i = 0; i < n;) {
        const int32_t m = std::min<int32_t>(per_line, n - i);
        for (int32_t j = m - 1; j >= 0; --j) put(i + j, line + std::size_t(j + 1) * w);
        i += m;
        const IoStat st = platform::write_line(unit, std::string_view(line, std::size_t(m) * w));
        if (st != IoStat::ok) return st;
    }
    return IoStat::ok;
}

// The fields of a row of reals of W columns: SHAPED(end, v), else the
// engine's own conversion (shortened, else the format's marker, else
// asterisks).
template <int W, auto SHAPED, class T>
IoStat real_lines(int32_t unit, const Format& f, const T* src, int32_t n) {
    const Format::Desc& desc = *std::find_if(f.descs().begin(), f.descs().end(), [](const Format::Desc& x) {
        return x.kind == Kind::F || x.kind == Kind::E;
    });
    return write_lines(unit, f.row().per_line, W, n, [&](int32_t i, char* end) {
        const double v = src[i];
        if (!SHAPED(end, v)) engine_real(end, f, desc, v, std::is_same_v<T, float>);
    });
}

// The rows of the record have routines of their own (fixed point for
// 32-bit reals only); any other goes through the generic statement.
template <class T>
IoStat write_reals(int32_t unit, const Format& f, const T* src, int32_t n) {
    const Row& r = f.row();
    if constexpr (std::is_same_v<T, float>) {
        if (r.per_line > 0 && r.kind == Kind::F && r.d == 3) {
            if (r.w == 8) return real_lines<8, fixed3_out<8>>(unit, f, src, n);
            if (r.w == 7) return real_lines<7, fixed3_out<7>>(unit, f, src, n);
            if (r.w == 6) return real_lines<6, fixed3_out<6>>(unit, f, src, n);
        }
    }
    if (r.per_line > 0 && r.kind == Kind::E) {
        const int w = r.w, d = r.d, e = r.e;
        if (w == 8 && d == 3 && e == 1) return real_lines<8, exp_shaped<8, 3, 1>>(unit, f, src, n);
        if (w == 11 && d == 6 && e == 1) return real_lines<11, exp_shaped<11, 6, 1>>(unit, f, src, n);
        if (w == 9 && d == 4 && e == 1) return real_lines<9, exp_shaped<9, 4, 1>>(unit, f, src, n);
        if (w == 20 && d == 12 && e == 2) return real_lines<20, exp_shaped<20, 12, 2>>(unit, f, src, n);
    }
    return write(unit, f, {OutItem(src, n)});
}

// The fields of a row of integers of W columns: SHAPED(end, v), else the engine.
template <int W, auto SHAPED>
IoStat int_lines(int32_t unit, const Row& r, const int32_t* src, int32_t n) {
    return write_lines(unit, r.per_line, W, n, [&](int32_t i, char* end) {
        const int32_t v = src[i];
        if (!SHAPED(end, v)) engine_int(end, v, W);
    });
}

}  // namespace

IoStat write_row(int32_t unit, const Format& f, const int32_t* src, int32_t n) {
    const Row& r = f.row();
    if (r.per_line > 0 && r.kind == Kind::I) {
        if (r.w == 1)  // one digit per column, as in "(120I1)"
            return write_lines(unit, r.per_line, 1, n, [&](int32_t i, char* end) {
                const int32_t v = src[i];
                if (v >= 0 && v <= 9) end[-1] = char('0' + v);
                else end[-1] = '*';
            });
        if (r.w == 3) return int_lines<3, small_int<3>>(unit, r, src, n);
        if (r.w == 2) return int_lines<2, small_int<2>>(unit, r, src, n);
    }
    return write(unit, f, {OutItem(src, n)});
}

IoStat write_row(int32_t unit, const Format& f, const float* src, int32_t n) {
    return write_reals(unit, f, src, n);
}

IoStat write_row(int32_t unit, const Format& f, const double* src, int32_t n) {
    return write_reals(unit, f, src, n);
}

IoStat write_row_texts(int32_t unit, const Format& f, const char* src, int32_t len, int32_t n) {
    const Row& r = f.row();
    if (r.per_line == 0 || r.kind != Kind::A) return write(unit, f, {OutItem::texts(src, n, len)});
    const int w = r.w;
    // Aw: the first w characters of a longer item, a shorter one after blanks.
    return write_lines(unit, r.per_line, w, n, [&](int32_t i, char* end) {
        const char* s = src + std::size_t(i) * std::size_t(len);
        if (len >= w) {
            std::memcpy(end - w, s, std::size_t(w));
        } else {
            std::memset(end - w, ' ', std::size_t(w - len));
            std::memcpy(end - len, s, std::size_t(len));
        }
    });
}

}  // namespace kolm::fmt
