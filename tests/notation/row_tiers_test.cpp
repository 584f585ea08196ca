// The fast tiers of the row statements, each against the engine's field
// conversion on its own: the routines of the field shapes
// (notation/row_shapes.h) and the vector kernel (notation/row_words.h).
// Whatever a tier takes, the engine takes too, with the same value bit for
// bit; and a tier takes the usual texts it is there for. The statements as
// a whole are compared with the generic engine in rows_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "notation/engine.h"
#include "notation/fixed_format.h"
#include "notation/row_shapes.h"
#include "notation/row_words.h"

namespace kolm::fmt {
namespace {

struct Texts {
    std::mt19937_64 rng{2027};
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // A value of every size a field may hold or not, ties among them.
    double value() {
        switch (uniform(0, 4)) {
            case 0: return 0.0;
            case 1: return double(uniform(-9999999, 9999999)) / 1000.0;
            case 2: return std::uniform_real_distribution<double>(-1, 1)(rng) * std::pow(10.0, uniform(-12, 12));
            case 3: return double(uniform(-40, 40)) / 16.0;
            default: return double(uniform(-999, 999));
        }
    }

    // Texts of one field under the format: as the engine writes them, with
    // one column damaged, and every text of a small alphabet in the first
    // columns of a usual one.
    std::vector<std::string> of(const char* format, int w, bool integer) {
        const Format f(format, Fit::shorten);
        std::vector<std::string> out;
        for (int k = 0; k < 3000; ++k) {
            std::string t;
            const int top = w == 2 ? 99 : 999;  // a few beyond the field
            if (integer) write_text(t, f, {int32_t(uniform(-top / 10 - 5, top + 5))});
            else if (k % 2) write_text(t, f, {float(value())});
            else write_text(t, f, {value()});
            out.push_back(t);
        }
        static const char damage[] = " 0123456789.+-EeDd\t*x\x80\xff";
        for (int k = 0; k < 3000; ++k) {
            std::string t = out[std::size_t(k)];
            t[std::size_t(uniform(0, w - 1))] = damage[uniform(0, int(sizeof damage) - 2)];
            out.push_back(t);
        }
        const std::string alpha = " -+.05x";
        const std::string base = out[0];
        const int lead = std::min(4, w);
        int combos = 1;
        for (int k = 0; k < lead; ++k) combos *= int(alpha.size());
        for (int c = 0; c < combos; ++c) {
            std::string t = base;
            for (int k = 0, x = c; k < lead; ++k, x /= int(alpha.size())) t[std::size_t(k)] = alpha[std::size_t(x) % alpha.size()];
            out.push_back(t);
        }
        for (const std::string& t : out) EXPECT_EQ(int(t.size()), w) << format << " '" << t << "'";
        return out;
    }
};

// A field's text with readable bytes around it, as a line gives them: the
// columns before the field hold other text, which the routines must not use.
struct Field {
    char buf[64];
    const char* s = buf + 24;
    explicit Field(const std::string& t) {
        std::memset(buf, '7', sizeof buf);
        std::memcpy(buf + 24, t.data(), t.size());
    }
};

template <Picture P, class T>
void real_shape_matches_engine(const char* format, const std::vector<std::string>& texts) {
    int taken = 0, usual = 0;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const std::string& t = texts[k];
        const Field f(t);
        T fast = T(-7), slow = T(-7);
        const bool took = shaped_real<P, T>(f.s, fast);
        const bool engine = real_field(t, P.count('d'), slow);
        if (took) {
            ++taken;
            ASSERT_TRUE(engine) << format << " '" << t << "'";
            ASSERT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0) << format << " '" << t << "' " << fast << " " << slow;
        }
        usual += took && k < 3000;
    }
    // Most texts the engine writes are of the shape (not those shortened
    // or beyond the exact case).
    EXPECT_GT(usual, 1500) << format;
    EXPECT_GT(taken, usual) << format << ": some damaged texts are still of the shape";
}

template <Picture P>
void int_shape_matches_engine(const char* format, const std::vector<std::string>& texts) {
    int taken = 0;
    for (const std::string& t : texts) {
        const Field f(t);
        int64_t fast = -7, slow = -7;
        if (!shaped_int<P>(f.s, fast)) continue;
        ++taken;
        ASSERT_TRUE(int_field(t, slow)) << format << " '" << t << "'";
        ASSERT_EQ(fast, slow) << format << " '" << t << "'";
    }
    EXPECT_GT(taken, 3000) << format;
}

TEST(RowTiers, FieldShapesReadAsTheEngine) {
    Texts g;
    const auto f8 = g.of("(F8.3)", 8, false), f7 = g.of("(F7.3)", 7, false), f6 = g.of("(F6.3)", 6, false);
    const auto e8 = g.of("(E8.3E1)", 8, false), e9 = g.of("(E9.4E1)", 9, false);
    const auto e11 = g.of("(E11.6E1)", 11, false), e20 = g.of("(E20.12)", 20, false);
    real_shape_matches_engine<"ssss.ddd", float>("F8.3", f8);
    real_shape_matches_engine<"ssss.ddd", double>("F8.3", f8);
    real_shape_matches_engine<"sss.ddd", float>("F7.3", f7);
    real_shape_matches_engine<"ss.ddd", double>("F6.3", f6);
    real_shape_matches_engine<"s.dddE+x", float>("E8.3E1", e8);
    real_shape_matches_engine<"s.ddddE+x", float>("E9.4E1", e9);
    real_shape_matches_engine<"s.ddddddE+x", float>("E11.6E1", e11);
    real_shape_matches_engine<"sss.ddddddddddddE+xx", double>("E20.12", e20);
    int_shape_matches_engine<"sss">("I3", g.of("(I3)", 3, true));
    int_shape_matches_engine<"ss">("I2", g.of("(I2)", 2, true));
}

TEST(RowTiers, PicturesDrawTheirRows) {
    struct Case {
        const char* format;
        bool f8_3, e8_3e1, i3;
    };
    const Case cases[] = {
        {"(15F8.3)", true, false, false}, {"(15E8.3E1)", false, true, false}, {"(40I3)", false, false, true},
        {"(15F8.2)", false, false, false}, {"(15E8.3)", false, false, false}, {"(15F7.3)", false, false, false},
        {"(40I4)", false, false, false},
    };
    constexpr Picture F8_3("ssss.ddd");
    constexpr Picture E8_3E1("s.dddE+x");
    constexpr Picture I3("sss");
    for (const Case& c : cases) {
        const Format f(c.format);
        EXPECT_EQ(F8_3.draws(f.row()), c.f8_3) << c.format;
        EXPECT_EQ(E8_3E1.draws(f.row()), c.e8_3e1) << c.format;
        EXPECT_EQ(I3.draws(f.row()), c.i3) << c.format;
    }
}

TEST(RowTiers, VectorKernelReadsAsTheEngine) {
    if (!words::ON) GTEST_SKIP() << "no vector kernel in this build";
    Texts g;
    struct Kernel {
        const char* format;
        unsigned (*read)(const words::Columns&, float*);
        unsigned (*shape)(const words::Columns&);  // the same mask, for fields only checked
    };
    const Kernel kernels[] = {{"(F8.3)", words::fixed8_3, words::fixed8_3_shape},
                              {"(E8.3E1)", words::exp8_3_1, words::exp8_3_1_shape}};
    for (const Kernel& k : kernels) {
        std::vector<std::string> texts = g.of(k.format, 8, false);
        const std::vector<std::string> other = g.of(k.format[1] == 'F' ? "(E8.3E1)" : "(F8.3)", 8, false);
        texts.insert(texts.end(), other.begin(), other.begin() + 500);
        int taken = 0;
        for (int group = 0; group < 20000; ++group) {
            std::string four;
            for (int j = 0; j < 4; ++j) four += texts[std::size_t(g.uniform(0, int(texts.size()) - 1))];
            const Field f(four);
            float v[4];
            const unsigned good = k.read(words::Columns(f.s), v);
            ASSERT_EQ(k.shape(words::Columns(f.s)), good) << k.format << " '" << four << "'";
            for (int j = 0; j < 4; ++j) {
                if (!(good >> j & 1)) continue;
                ++taken;
                const std::string t = four.substr(std::size_t(8 * j), 8);
                float slow = -7.0f;
                ASSERT_TRUE(real_field(t, 3, slow)) << k.format << " '" << t << "'";
                ASSERT_EQ(std::memcmp(&v[j], &slow, sizeof slow), 0) << k.format << " '" << t << "' " << v[j] << " " << slow;
            }
        }
        EXPECT_GT(taken, 10000) << k.format;
    }

    // The integer rows a line at a time: a field the kernel passes reads as its digits.
    for (int w : {2, 3}) {
        const std::vector<std::string> texts = g.of(w == 3 ? "(I3)" : "(I2)", w, true);
        int clear = 0;
        for (int line = 0; line < 3000; ++line) {
            const int m = g.uniform(1, 128 / w);
            std::string s;
            for (int j = 0; j < m; ++j) s += texts[std::size_t(g.uniform(0, int(texts.size()) - 1))];
            s.resize(160, ' ');
            const words::LineBits bad = w == 3 ? words::plain_ints<3>(s.data(), m) : words::plain_ints<2>(s.data(), m);
            for (int j = 0; j < m; ++j) {
                if (!(w == 3 ? words::clear<3>(bad, 3 * j) : words::clear<2>(bad, 2 * j))) continue;
                ++clear;
                const std::string t = s.substr(std::size_t(w * j), std::size_t(w));
                int64_t digits = 0, slow = -7;
                for (char c : t) digits = digits * 10 + (c & 15);
                ASSERT_TRUE(int_field(t, slow)) << "I" << w << " '" << t << "'";
                ASSERT_EQ(digits, slow) << "I" << w << " '" << t << "'";
            }
        }
        EXPECT_GT(clear, 30000) << "I" << w;
    }
}

}  // namespace
}  // namespace kolm::fmt
