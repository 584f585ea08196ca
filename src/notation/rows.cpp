// Row statements, input: formats of one data descriptor repeated, read a
// line at a time with the fields at fixed columns.
//
// A field is converted by the first of three tiers that takes its text:
// the vector kernel, four eight-column fields at a time ("(15F8.3)" and
// "(15E8.3E1)" of floats) or a whole line of I3 or I2 fields
// (notation/row_words.h); the routine of the field's shape, when the row is
// one the SAO record uses (notation/row_shapes.h); the engine's field
// conversion, which takes every text and decides every failure.
#include "notation/rows.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "notation/engine.h"
#include "notation/row_shapes.h"
#include "notation/row_words.h"

namespace kolm::fmt {

namespace {

using Kind = Format::Kind;
using Row = Format::Row;

// The pictures of the SAO fields (notation/row_shapes.h).
constexpr Picture F8_3("ssss.ddd");
constexpr Picture F7_3("sss.ddd");
constexpr Picture F6_3("ss.ddd");
constexpr Picture E8_3E1("s.dddE+x");
constexpr Picture E9_4E1("s.ddddE+x");
constexpr Picture E11_6E1("s.ddddddE+x");
constexpr Picture E20_12("sss.ddddddddddddE+xx");
constexpr Picture I3("sss");
constexpr Picture I2("ss");

// The engine's conversions of one field: an integer of 32 bits, a real.
inline bool engine_int(const char* s, int w, int64_t& v) {
    return int_field(std::string_view(s, std::size_t(w)), v) && v >= std::numeric_limits<int32_t>::min() &&
           v <= std::numeric_limits<int32_t>::max();
}
template <class T>
inline bool engine_real(const char* s, int w, int d, T& v) {
    return real_field(std::string_view(s, std::size_t(w)), d, v);
}

// A row without a shape of its own.
template <class T>
inline bool no_shape(const char*, T&) {
    return false;
}

// Text item of length L from a field of w columns: w >= L the rightmost L
// characters, else the field left-justified and blank-filled.
inline void text_from(char* dst, int32_t L, const char* s, int w) {
    if (w >= L) {
        std::memcpy(dst, s + (w - L), std::size_t(L));
    } else {
        std::memcpy(dst, s, std::size_t(w));
        std::memset(dst + w, ' ', std::size_t(L - w));
    }
}

// The lines of an input statement of n fields. line(i, s, m) converts the
// m fields of a line, items i to i + m - 1, from their columns at s; false
// fails the statement. The columns outside the fields are read but never
// used (the conversions mask them or drop what they give): LEAD before the
// line and up to SPAN from its start or TAIL past its fields, whichever
// reaches further. A line that holds all its fields is converted where it
// lies (read_line keeps READ_SLACK bytes readable around it), a shorter one
// copied and padded with blanks.
constexpr std::size_t LEAD = 16, TAIL = 32, SPAN = 128;
static_assert(platform::READ_SLACK >= LEAD && platform::READ_SLACK >= std::max(TAIL, SPAN));

template <class Line>
IoStat read_lines(int32_t unit, const Row& r, int32_t n, Line&& line_of) {
    std::string_view line;
    IoStat st = platform::read_line(unit, line);
    if (st != IoStat::ok) return st;
    char pad[LEAD + std::max<std::size_t>(Format::ROW_COLUMNS + TAIL, SPAN)];
    const std::size_t w = std::size_t(r.w);
    for (int32_t i = 0; i < n;) {
        const int32_t m = std::min<int32_t>(r.per_line, n - i);
        const std::size_t cols = std::size_t(m) * w;
        const char* s = line.data();
        if (line.size() < cols) {
            const std::size_t have = line.size();
            std::memset(pad, ' ', LEAD);
            if (have) std::memcpy(pad + LEAD, line.data(), have);
            std::memset(pad + LEAD + have, ' ', std::max(cols + TAIL, SPAN) - have);
            s = pad + LEAD;
        }
        if (!line_of(i, s, m)) return IoStat::err;
        i += m;
        if (i < n) {
            st = platform::read_line(unit, line);
            if (st != IoStat::ok) return st;
        }
    }
    return IoStat::ok;
}

// The same, one field at a time: field(i, s) converts item i from its w
// columns at s.
template <class Field>
IoStat read_fields(int32_t unit, const Row& r, int32_t n, Field&& field) {
    const std::size_t w = std::size_t(r.w);
    return read_lines(unit, r, n, [&](int32_t i, const char* s, int32_t m) {
        for (int32_t j = 0; j < m; ++j, ++i, s += w)
            if (!field(i, s)) return false;
        return true;
    });
}

// Integer rows a field at a time: SHAPED(s, v) for the usual text of the
// row's fields, else the engine.
template <auto SHAPED>
IoStat int_fields(int32_t unit, const Row& r, int32_t* dst, int32_t keep, int32_t n) {
    const int w = r.w;
    return read_fields(unit, r, n, [&](int32_t i, const char* s) {
        int64_t v;
        if (!SHAPED(s, v) && !engine_int(s, w, v)) return false;
        if (i < keep) dst[i] = int32_t(v);
        return true;
    });
}

// "(120I1)": one digit per column.
IoStat digit_fields(int32_t unit, const Row& r, int32_t* dst, int32_t keep, int32_t n) {
    return read_fields(unit, r, n, [&](int32_t i, const char* s) {
        const unsigned c = unsigned(static_cast<unsigned char>(*s)) - unsigned('0');
        int64_t v = c;
        if (c > 9) {
            v = 0;
            if (*s != ' ' && !int_field(std::string_view(s, 1), v)) return false;
        }
        if (i < keep) dst[i] = int32_t(v);
        return true;
    });
}

// "(40I3)" and "(60I2)": the kernel checks a line at once and the plain
// fields read as their digits (a blank as 0); the others go through
// SHAPED, else the engine.
template <int W, auto SHAPED>
IoStat int_lines(int32_t unit, const Row& r, int32_t* dst, int32_t keep, int32_t n) {
    return read_lines(unit, r, n, [&](int32_t i, const char* s, int32_t m) {
        const words::LineBits bad = words::plain_ints<W>(s, m);
        const bool all = (bad.w[0] | bad.w[1]) == 0;
        for (int32_t j = 0; j < m; ++j, ++i, s += W) {
            int64_t v;
            if (all || words::clear<W>(bad, W * j)) {
                v = W == 3 ? (s[0] & 15) * 100 + (s[1] & 15) * 10 + (s[2] & 15) : (s[0] & 15) * 10 + (s[1] & 15);
            } else if (!SHAPED(s, v) && !engine_int(s, W, v)) {
                return false;
            }
            if (i < keep) dst[i] = int32_t(v);
        }
        return true;
    });
}

IoStat read_ints(int32_t unit, const Row& r, int32_t* dst, int32_t keep, int32_t n) {
    if (r.w == 1) return digit_fields(unit, r, dst, keep, n);
    const bool whole = words::ON && r.per_line * r.w <= 128;
    if (I3.draws(r)) return whole ? int_lines<3, shaped_int<I3>>(unit, r, dst, keep, n)
                                  : int_fields<shaped_int<I3>>(unit, r, dst, keep, n);
    if (I2.draws(r)) return whole ? int_lines<2, shaped_int<I2>>(unit, r, dst, keep, n)
                                  : int_fields<shaped_int<I2>>(unit, r, dst, keep, n);
    return int_fields<no_shape<int64_t>>(unit, r, dst, keep, n);
}

// Real rows a field at a time: SHAPED(s, v), else the engine.
template <class T, auto SHAPED>
IoStat real_fields(int32_t unit, const Row& r, T* dst, int32_t keep, int32_t n) {
    const int w = r.w, d = r.d;
    return read_fields(unit, r, n, [&](int32_t i, const char* s) {
        T v;
        if (!SHAPED(s, v) && !engine_real(s, w, d, v)) return false;
        if (i < keep) dst[i] = v;
        return true;
    });
}

constexpr unsigned ALL_FOUR = 0b1111;  // a kernel's mask when it took every field of a group

// Rows of eight-column fields four at a time: KERNEL(c, v) gives the mask
// of the fields among four that it converted (notation/row_words.h), their
// values in v; the others go through SHAPED, else the engine. Four fields
// that are all dropped are only checked: SHAPE(c) gives the mask KERNEL
// would give without converting them, as a field the kernel takes always
// converts.
template <auto KERNEL, auto SHAPE, auto SHAPED>
IoStat word_fields(int32_t unit, const Row& r, float* dst, int32_t keep, int32_t n) {
    const int d = r.d;
    return read_lines(unit, r, n, [&](int32_t i, const char* s, int32_t m) {
        for (int32_t j = 0; j < m; j += 4, i += 4, s += 32) {
            if (i >= keep) {
                const unsigned shaped = SHAPE(words::Columns(s));
                if (shaped == ALL_FOUR && j + 4 <= m) continue;
                const int32_t c = std::min<int32_t>(4, m - j);
                for (int32_t k = 0; k < c; ++k) {
                    const char* f = s + 8 * k;
                    float x;
                    if (!(shaped >> k & 1) && !SHAPED(f, x) && !engine_real(f, 8, d, x)) return false;
                }
                continue;
            }
            float v[4];
            const unsigned good = KERNEL(words::Columns(s), v);
            if (good == ALL_FOUR && j + 4 <= m && i + 4 <= keep) {
                std::memcpy(dst + i, v, sizeof v);
                continue;
            }
            const int32_t c = std::min<int32_t>(4, m - j);
            for (int32_t k = 0; k < c; ++k) {
                const char* f = s + 8 * k;
                float x;
                if (good >> k & 1) x = v[k];
                else if (!SHAPED(f, x) && !engine_real(f, 8, d, x)) return false;
                if (i + k < keep) dst[i + k] = x;
            }
        }
        return true;
    });
}

// An E8.3E1 row holds the exponent form, rarely also the fixed one.
inline unsigned exp_or_fixed8_3(const words::Columns& c, float v[4]) {
    const unsigned good = words::exp8_3_1(c, v);
    if (good == ALL_FOUR) return good;
    float f[4];
    const unsigned fixed = words::fixed8_3(c, f);
    for (int k = 0; k < 4; ++k)
        if (fixed >> k & 1) v[k] = f[k];
    return good | fixed;
}

inline unsigned exp_or_fixed8_3_shape(const words::Columns& c) {
    const unsigned good = words::exp8_3_1_shape(c);
    if (good == ALL_FOUR) return good;
    return good | words::fixed8_3_shape(c);
}

template <Picture P, Picture Q, class T>
inline bool shaped_either(const char* s, T& v) {
    return shaped_real<P>(s, v) || shaped_real<Q>(s, v);
}

template <class T>
IoStat read_reals(int32_t unit, const Row& r, T* dst, int32_t keep, int32_t n) {
    if constexpr (std::is_same_v<T, float> && words::ON) {
        if (F8_3.draws(r))
            return word_fields<words::fixed8_3, words::fixed8_3_shape, shaped_real<F8_3, float>>(unit, r, dst, keep, n);
        if (E8_3E1.draws(r))
            return word_fields<exp_or_fixed8_3, exp_or_fixed8_3_shape, shaped_either<E8_3E1, F8_3, float>>(unit, r, dst,
                                                                                                         keep, n);
    }
    if (F8_3.draws(r)) return real_fields<T, shaped_real<F8_3, T>>(unit, r, dst, keep, n);
    if (F7_3.draws(r)) return real_fields<T, shaped_real<F7_3, T>>(unit, r, dst, keep, n);
    if (F6_3.draws(r)) return real_fields<T, shaped_real<F6_3, T>>(unit, r, dst, keep, n);
    if (E8_3E1.draws(r)) return real_fields<T, shaped_either<E8_3E1, F8_3, T>>(unit, r, dst, keep, n);
    if (E9_4E1.draws(r)) return real_fields<T, shaped_real<E9_4E1, T>>(unit, r, dst, keep, n);
    if (E11_6E1.draws(r)) return real_fields<T, shaped_real<E11_6E1, T>>(unit, r, dst, keep, n);
    if (E20_12.draws(r)) return real_fields<T, shaped_real<E20_12, T>>(unit, r, dst, keep, n);
    return real_fields<T, no_shape<T>>(unit, r, dst, keep, n);
}

template <class T>
IoStat read_numbers(int32_t unit, const Format& f, T* dst, int32_t keep, int32_t n) {
    const Row& r = f.row();
    constexpr bool integer = std::is_same_v<T, int32_t>;
    const bool suits = integer ? r.kind == Kind::I : (r.kind == Kind::F || r.kind == Kind::E);
    if (r.per_line == 0 || !suits) {
        constexpr ItemType type = integer ? ItemType::i32 : std::is_same_v<T, float> ? ItemType::f32 : ItemType::f64;
        return read(unit, f, {InItem(dst, keep), InItem::skip(type, n - keep)});
    }
    if constexpr (integer) return read_ints(unit, r, dst, keep, n);
    else return read_reals(unit, r, dst, keep, n);
}

}  // namespace

IoStat read_row(int32_t unit, const Format& f, int32_t* dst, int32_t keep, int32_t n) {
    return read_numbers(unit, f, dst, keep, n);
}

IoStat read_row(int32_t unit, const Format& f, float* dst, int32_t keep, int32_t n) {
    return read_numbers(unit, f, dst, keep, n);
}

IoStat read_row(int32_t unit, const Format& f, double* dst, int32_t keep, int32_t n) {
    return read_numbers(unit, f, dst, keep, n);
}

IoStat read_row_texts(int32_t unit, const Format& f, char* dst, int32_t len, int32_t keep, int32_t n) {
    const Row& r = f.row();
    if (r.per_line == 0 || r.kind != Kind::A)
        return read(unit, f, {InItem::texts(dst, keep, len), InItem::skip(ItemType::chars, n - keep, len)});
    const int w = r.w;
    return read_fields(unit, r, n, [&](int32_t i, const char* s) {
        if (i < keep) text_from(dst + std::size_t(i) * std::size_t(len), len, s, w);
        return true;
    });
}

}  // namespace kolm::fmt
