// Segment solvers of the quasi-parabolic fit: growth of an anchored segment
// point by point, the final coefficients of a chosen range, the straight
// valley segment and the rounding to significant digits.
#include "models/qp_solvers.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

#include "blocks/numeric.h"
#include "blocks/peltartrueh.h"
#include "blocks/run_state.h"
#include "blocks/vector_width.h"

namespace kolm {

namespace {

// The largest relative residual whose value rounded to three digits still
// passes the accuracy E, kept for the last E asked for.
struct QpLimitState {
    float E = -1.0f;
    double T = 0.0;
};
QpLimitState QPLIMIT;
const RunStateReset reset_qplimit([] { QPLIMIT = QpLimitState{}; });

// An error passes E when its three-digit value is within E.
bool passes(double err, float E) {
    TRNKV(3, err);
    return float(err) <= E;
}

// Rounding is monotonic, so the residuals that pass form [0, T]: T by
// bisection between 0 (passes) and 2 E (fails).
double passing_limit(float E) {
    if (QPLIMIT.E != E) {
        double lo = 0.0, hi = 2.0 * double(E);
        for (int k = 0; k < 80 && lo < hi; ++k) {
            const double mid = 0.5 * (lo + hi);
            if (mid <= lo || mid >= hi) break;
            (passes(mid, E) ? lo : hi) = mid;
        }
        QPLIMIT.E = E;
        QPLIMIT.T = lo;
    }
    return QPLIMIT.T;
}

struct Coefficients {
    double A, B, C;
    double at(double x) const { return (A * x + B) * x + C; }
    double slope(double x) const { return 2.0 * A * x + B; }
};

// Least-squares sums of the points taken so far, relative to the anchor:
// S1 = sum (y - Y0) dx**2 / y**2, S2 = sum dx**3 / y**2, S3 = sum dx**4 / y**2.
struct Sums {
    double X0, Y0, D0;
    double S1 = 0.0, S2 = 0.0, S3 = 0.0;

    void add(int i) {
        const double dx = X0 - QPWORK.XQ(i), y = QPWORK.YQ(i);
        const double w = dx * dx / (y * y);
        S1 += (y - Y0) * w;
        S2 += dx * w;
        S3 += dx * dx * w;
    }
    // A point at the anchor's own radius fixes no curvature: A = 0 there.
    Coefficients solve() const {
        const double A = S3 > 0.0 ? (S2 * D0 + S1) / S3 : 0.0;
        return {A, D0 - 2.0 * A * X0, (A * X0 - D0) * X0 + Y0};
    }
};

// Largest relative residual of the segment over the points between the
// anchor k0 (excluded) and i (included), rounded to three digits.
float segment_error(int k0, int i, const Coefficients& m) {
    const int step = i < k0 ? -1 : 1;
    double worst = 0.0;
    for (int j = k0 + step;; j += step) {
        const double y = QPWORK.YQ(j);
        const double r = std::fabs((y - m.at(QPWORK.XQ(j))) / y);
        if (!(r <= worst)) worst = r;  // NaN is kept
        if (j == i) break;
    }
    TRNKV(3, worst);
    return float(worst);
}

// What a growth records at each point tried: the model value and slope
// and the segment error (the growing segment), the model value and slope
// only (the first look-ahead), or nothing (the second look-ahead).
enum class Keep { errors, values, nothing };

struct Record {
    QpValues* yfit = nullptr;
    QpValues* dyfit = nullptr;
    QpErrors* errpt = nullptr;
};

// ---------------------------------------------------------------------------
// The reference path: the growth as described, one point after the other,
// every sum and bound added afresh from the points.

// The values of A for which every relative residual so far stays within T.
// With the model in the anchored form, Y0 - D0 dx + A dx**2 (dx = X0 - x),
// point j allows (r_j - T y_j) / dx_j**2 <= A <= (r_j + T y_j) / dx_j**2,
// r_j = y_j - Y0 + D0 dx_j; a point at the anchor's radius allows every A
// or none.
struct Bounds {
    double T;
    double lo = -INFINITY, hi = INFINITY;

    void add(double r, double y, double dx) {
        const double d = dx * dx;
        if (d > 0.0) {
            const double inv = 1.0 / d;
            lo = std::max(lo, (r - T * y) * inv);
            hi = std::min(hi, (r + T * y) * inv);
        } else if (!(std::fabs(r) <= T * y)) {
            lo = INFINITY;
        }
    }
    // Whether A = N / S3 (S3 > 0) lies within.
    bool contains(double N, double S3) const { return (N >= lo * S3) & (N <= hi * S3); }
};

// Grows the segment anchored at k0 (value Y0, slope D0) point by point
// towards limit: downward (limit < k0, the model must fall with height
// below the anchor: slope <= 0) or upward (slope >= 0). A point is taken
// while its value lies below the anchor value, the slope condition holds,
// the parabola's vertex does not lie strictly between the anchor and the
// point (tested when D0 and A are non-zero), and the segment error is
// within E. Returns the last point taken: limit when it was reached, k0
// when none was.
//
// The tests run on A = N / S3 without dividing, the slope at the point
// being D0 - 2 A dx (dx = X0 - x). Where the errors are not recorded, the
// error test is whether A lies within the bounds of the residuals that pass.
template <Keep KEEP>
int16_t reference_grow(int16_t k0, int16_t limit, double Y0, double D0, float E, const Record& rec) {
    if (limit == k0) return k0;
    const int step = limit < k0 ? -1 : 1;
    const double X0 = QPWORK.XQ(k0);
    Sums s{X0, Y0, D0};
    Bounds within{KEEP == Keep::errors ? 0.0 : passing_limit(E)};
    int i = k0 + step;
    for (;;) {
        s.add(i);
        const double x = QPWORK.XQ(i), y = QPWORK.YQ(i), dx = X0 - x;
        // A = N / S3; a point at the anchor's own radius gives A = 0.
        const bool curved = s.S3 > 0.0;
        const double N = curved ? s.S2 * D0 + s.S1 : 0.0, S3 = curved ? s.S3 : 1.0;
        Coefficients m{};
        if constexpr (KEEP != Keep::nothing) {
            m = s.solve();
            (*rec.yfit)(i) = m.at(x);
            (*rec.dyfit)(i) = m.slope(x);
        }
        // The slope is linear in x, D0 at the anchor and D0 - 2 A dx here
        // (taken times S3): the vertex lies strictly between the two exactly
        // when the slopes have opposite signs.
        const double slope = D0 * S3 - 2.0 * N * dx;
        const bool slope_ok = step < 0 ? slope <= 0.0 : slope >= 0.0;
        const bool vertex_between = D0 * slope < 0.0;
        bool ok = y < Y0 && slope_ok && !vertex_between;
        if constexpr (KEEP == Keep::errors) {
            const float err = segment_error(k0, i, m);
            (*rec.errpt)(i) = err;
            ok = ok && err <= E;
        } else {
            within.add(y - Y0 + D0 * dx, y, dx);
            ok = ok && within.contains(N, S3);
        }
        if (!ok) break;
        i += step;
        if (step < 0 ? i < limit : i > limit) return limit;
    }
    const int16_t out = int16_t(i - step);
    return QPWORK.YQ(out) >= Y0 ? k0 : out;
}

// ---------------------------------------------------------------------------
// The fast path: the same tests on the terms kept per anchor (QpTerms),
// several points at a time.

// A growth: the anchor k0 with value Y0 and slope D0, the accuracy E and
// the largest relative residual T that passes it, and the lanes it may
// take points in (vector_width(), asked once per call of a solver).
struct Anchor {
    int16_t k0;
    double X0, Y0, D0, T;
    float E;
    VectorWidth width;
};

// What the growth carries from point to point: S1 = sum (y - Y0) dx**2 /
// y**2, and the bounds lo..hi on A of the points taken (see grow).
struct Run {
    double S1 = 0.0, lo = -INFINITY, hi = INFINITY;
};

// W doubles operated on lane by lane: each lane rounds as the scalar
// operation does, and a comparison holds in a lane as it does for scalars
// (never where either side is NaN). Masks combine with both and but_not;
// bits() gives lane k of a mask as bit k. One lane is the plain double.
template <int W>
struct Lanes;

template <>
struct Lanes<1> {
    using V = double;
    using M = bool;
    static V load(const double* p) { return *p; }
    static V load_reversed(const double* p) { return *p; }
    static void store(double* p, V v) { *p = v; }
    static void store_reversed(double* p, V v) { *p = v; }
    static V all(double x) { return x; }
    static V abs(V v) { return std::fabs(v); }
    static double at(V v, int) { return v; }
    static void set(V& v, int, double x) { v = x; }
    static M both(M a, M b) { return a & b; }
    static M either(M a, M b) { return a | b; }
    static M but_not(M a, M b) { return a & !b; }
    static unsigned bits(M m) { return m; }
    // The bound after the point, as std::max(lo, x) and std::min(hi, x)
    // take it: x NaN leaves the bound.
    static V running_max(V x, double lo) { return std::max(lo, x); }
    static V running_min(V x, double hi) { return std::min(hi, x); }
};

#if KOLM_VECTOR
// The four-lane helpers are inlined into the AVX2 function alone and never
// pass a vector between functions: the warning about the ABI of 32-byte
// vectors outside AVX2 code does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double v2 __attribute__((vector_size(16)));
typedef double v4 __attribute__((vector_size(32)));

template <int W>
struct Lanes {
    using V = std::conditional_t<W == 2, v2, v4>;
    using M = decltype(V{} < V{});
    [[gnu::always_inline]] static V load(const double* p) {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    // Lane k from p[W - 1 - k].
    [[gnu::always_inline]] static V load_reversed(const double* p) {
        const V v = load(p);
        if constexpr (W == 2) return __builtin_shufflevector(v, v, 1, 0);
        else return __builtin_shufflevector(v, v, 3, 2, 1, 0);
    }
    [[gnu::always_inline]] static void store(double* p, V v) { std::memcpy(p, &v, sizeof v); }
    // Lane k to p[W - 1 - k].
    [[gnu::always_inline]] static void store_reversed(double* p, V v) {
        if constexpr (W == 2) store(p, __builtin_shufflevector(v, v, 1, 0));
        else store(p, __builtin_shufflevector(v, v, 3, 2, 1, 0));
    }
    // Every lane x, bit for bit (-0 included).
    [[gnu::always_inline]] static V all(double x) {
        if constexpr (W == 2) return V{x, x};
        else return V{x, x, x, x};
    }
    // Each lane with its sign bit cleared, as std::fabs.
    [[gnu::always_inline]] static V abs(V v) { return (V)((M)v & ~(M)all(-0.0)); }
    [[gnu::always_inline]] static double at(V v, int k) { return v[k]; }
    [[gnu::always_inline]] static void set(V& v, int k, double x) { v[k] = x; }
    [[gnu::always_inline]] static M both(M a, M b) { return a & b; }
    [[gnu::always_inline]] static M either(M a, M b) { return a | b; }
    [[gnu::always_inline]] static M but_not(M a, M b) { return a & ~b; }
    // Lane k's bit of a mask (each lane all ones or all zeros): with two
    // lanes their sign bits gathered by one instruction (SSE2, which every
    // x86-64 processor has); with four, lane k's bit masked out of each lane
    // and the lanes or-ed together (the AVX2 built-in is not declared
    // outside AVX2 functions, and this type is not one).
    [[gnu::always_inline]] static unsigned bits(M m) {
        if constexpr (W == 2) {
            return unsigned(__builtin_ia32_movmskpd((V)m));
        } else {
            M b = m & M{1, 2, 4, 8};
            b |= __builtin_shufflevector(b, b, 2, 3, 2, 3);
            return unsigned((b | __builtin_shufflevector(b, b, 1, 1, 1, 1))[0]);
        }
    }
    // The bounds after each lane's point, as the one-lane type takes them
    // point after point, in a few steps: first x NaN leaves the carried
    // bound (never NaN), then each lane takes the larger of itself and the
    // lane one, then two, before it. The values are those of the sequence;
    // only the sign of a zero bound may differ, which no comparison or
    // later maximum sees.
    [[gnu::always_inline]] static V running_max(V x, double lo) {
        V m = x > all(lo) ? x : all(lo);
        m = m > shifted<1>(m) ? m : shifted<1>(m);
        if constexpr (W == 4) m = m > shifted<2>(m) ? m : shifted<2>(m);
        return m;
    }
    [[gnu::always_inline]] static V running_min(V x, double hi) {
        V m = x < all(hi) ? x : all(hi);
        m = m < shifted<1>(m) ? m : shifted<1>(m);
        if constexpr (W == 4) m = m < shifted<2>(m) ? m : shifted<2>(m);
        return m;
    }
    // Lane k of the result is lane k - S of v (lane 0 where k < S).
    template <int S>
    [[gnu::always_inline]] static V shifted(V v) {
        if constexpr (W == 2) return __builtin_shufflevector(v, v, 0, 0);
        else if constexpr (S == 1) return __builtin_shufflevector(v, v, 0, 0, 1, 2);
        else return __builtin_shufflevector(v, v, 0, 0, 0, 1);
    }
};
#endif

// The acceptance tests of a point, lane by lane, on N = A S3 (S3 > 0) and
// the slope there times S3: its value below the anchor value Y0, the slope
// of the growth's direction (falling with height below the anchor, rising
// above it), the vertex not strictly between anchor and point (the slopes
// there differ in sign), and, where no errors are recorded, A within the
// bounds lo..hi of the residuals of the points taken.
template <class L, int STEP>
[[gnu::always_inline]] inline typename L::M shape_ok(typename L::V y, typename L::V Y0, typename L::V D0,
                                                     typename L::V slope) {
    const typename L::V zero = L::all(0.0);
    const typename L::M slope_ok = STEP < 0 ? slope <= zero : zero <= slope;
    const typename L::M vertex_between = D0 * slope < zero;
    return L::but_not(L::both(y < Y0, slope_ok), vertex_between);
}
template <class L>
[[gnu::always_inline]] inline typename L::M within(typename L::V N, typename L::V S3, typename L::V lo,
                                                   typename L::V hi) {
    return L::both(lo * S3 <= N, N <= hi * S3);
}

// segment_error as the fast path takes it: the residuals W points at a
// time with the same operations, and their largest in any order, which is
// the same when none is NaN. A range with a NaN residual (where the order
// decides) is left to segment_error itself.
template <int W>
[[gnu::always_inline]] inline float segment_error_lanes(int k0, int i, const Coefficients& m) {
#if KOLM_VECTOR
    using L = Lanes<W>;
    using V = typename L::V;
    using M = typename L::M;
    const int lo = std::min(k0, i) + (i < k0 ? 0 : 1), hi = std::max(k0, i) - (i < k0 ? 1 : 0);
    const double *xq = QPWORK.XQ.data(), *yq = QPWORK.YQ.data();  // point j at j - 1
    const V A = L::all(m.A), B = L::all(m.B), C = L::all(m.C), zero = L::all(0.0);
    const M magnitude = ~(M)L::all(-0.0);
    V worst = zero;
    M nan = zero != zero;
    int j = lo;
    for (; j + W - 1 <= hi; j += W) {
        const V y = L::load(yq + j - 1), x = L::load(xq + j - 1);
        const V r = (V)((M)((y - ((A * x + B) * x + C)) / y) & magnitude);
        nan |= r != r;
        worst = r > worst ? r : worst;
    }
    double w = 0.0;
    for (int k = 0; k < W; ++k) w = L::at(worst, k) > w ? L::at(worst, k) : w;
    bool any_nan = L::bits(nan) != 0;
    for (; j <= hi; ++j) {
        const double y = yq[j - 1], r = std::fabs((y - m.at(xq[j - 1])) / y);
        any_nan = any_nan || r != r;
        w = r > w ? r : w;
    }
    if (any_nan) return segment_error(k0, i, m);
    TRNKV(3, w);
    return float(w);
#else
    return segment_error(k0, i, m);
#endif
}

#if KOLM_VECTOR
KOLM_AVX2_TARGET [[gnu::noinline]] float segment_error_quads(int k0, int i, const Coefficients& m) {
    return segment_error_lanes<4>(k0, i, m);
}
#endif

// The segment error in as many lanes as width has.
inline float segment_error_fast([[maybe_unused]] VectorWidth width, int k0, int i, const Coefficients& m) {
#if KOLM_VECTOR
    if (width == VectorWidth::avx2) return segment_error_quads(k0, i, m);
    if (width == VectorWidth::sse2) return segment_error_lanes<2>(k0, i, m);
#endif
    return segment_error(k0, i, m);
}

// Point t of the growth, one at a time, regular or not (a point at the
// anchor's own radius: A = 0, and it allows every A or none): whether it
// is taken.
template <Keep KEEP, int STEP>
inline bool take(int t, const Anchor& a, const QpTerms::Row& row, Run& run, const Record& rec) {
    using L = Lanes<1>;
    const int i = a.k0 + STEP * t, u = t - 1;
    const double y = row.y[u], yd = y - a.Y0, dx = row.dx[u], D0 = a.D0;
    run.S1 += yd * row.w[u];
    // A = N / S3; a point at the anchor's own radius gives A = 0.
    const bool curved = row.S3[u] > 0.0;
    const double N = curved ? row.S2[u] * D0 + run.S1 : 0.0, S3 = curved ? row.S3[u] : 1.0;
    Coefficients m{};
    if constexpr (KEEP != Keep::nothing) {
        const double A = curved ? N / S3 : 0.0;
        m = {A, D0 - 2.0 * A * a.X0, (A * a.X0 - D0) * a.X0 + a.Y0};
        const double x = QPWORK.XQ(i);
        (*rec.yfit)(i) = m.at(x);
        (*rec.dyfit)(i) = m.slope(x);
    }
    const bool ok = shape_ok<L, STEP>(y, a.Y0, D0, D0 * S3 - 2.0 * N * dx);
    if constexpr (KEEP == Keep::errors) {
        const float err = segment_error_fast(a.width, a.k0, i, m);
        (*rec.errpt)(i) = err;
        return ok && err <= a.E;
    } else {
        const double r = yd + D0 * dx, ty = a.T * y, inv = row.inv[u];
        if (inv > 0.0) {
            run.lo = std::max(run.lo, (r - ty) * inv);
            run.hi = std::min(run.hi, (r + ty) * inv);
        } else if (!(std::fabs(r) <= ty)) {
            run.lo = INFINITY;
        }
        return ok && within<L>(N, S3, run.lo, run.hi);
    }
}

// Points t, t + W, ... W at a time while t + W - 1 <= stop (points up to
// stop built and regular: S3 and dx**2 positive), for a growth that records
// no errors, as take would take them one by one: S1 and the bounds run on
// lane after lane in sequence, the rest lane by lane with the same
// operations in the same order. The first look-ahead records the model at
// the points it tries: those taken and the first one that is not. Leaves t
// at the first point of the last group tried and run after the last group
// taken whole; returns how many points of that group were taken (W when
// every group was).
template <int W, Keep KEEP, int STEP>
[[gnu::always_inline]] inline int take_lanes(int& t, int stop, const Anchor& a, const QpTerms::Row& row, Run& run,
                                             const Record& rec) {
    using L = Lanes<W>;
    using V = typename L::V;
    const V Y0 = L::all(a.Y0), D0 = L::all(a.D0), T = L::all(a.T);
    Run r = run;
    do {
        const int u = t - 1;
        const V y = L::load(&row.y[u]), dx = L::load(&row.dx[u]), S3 = L::load(&row.S3[u]);
        const V yd = y - Y0, p = yd * L::load(&row.w[u]);
        const V res = yd + D0 * dx, ty = T * y, inv = L::load(&row.inv[u]);
        const V los = (res - ty) * inv, his = (res + ty) * inv;
        // S1 after each point, in sequence; the bounds after each point.
        V S1;
        for (int k = 0; k < W; ++k) {
            r.S1 += L::at(p, k);
            L::set(S1, k, r.S1);
        }
        const V lo = L::running_max(los, r.lo), hi = L::running_min(his, r.hi);
        r.lo = L::at(lo, W - 1);
        r.hi = L::at(hi, W - 1);
        const V N = L::load(&row.S2[u]) * D0 + S1;
        const V slope = D0 * S3 - (N + N) * dx;
        const unsigned okbits = L::bits(L::both(shape_ok<L, STEP>(y, Y0, D0, slope), within<L>(N, S3, lo, hi)));
        const int taken = std::countr_one(okbits);
        if constexpr (KEEP == Keep::values) {
            const V X0 = L::all(a.X0), A = N / S3;
            const V B = D0 - 2.0 * A * X0, C = (A * X0 - D0) * X0 + Y0;
            // The group's points i0, i0 + STEP, ... lie at i0 - 1, ... in
            // the arrays, descending when STEP < 0.
            const int i0 = a.k0 + STEP * t, low = STEP > 0 ? i0 - 1 : i0 - W;
            const V x = STEP > 0 ? L::load(QPWORK.XQ.data() + low) : L::load_reversed(QPWORK.XQ.data() + low);
            const V yv = (A * x + B) * x + C, dv = 2.0 * A * x + B;
            if (taken >= W - 1) {
                double *yfit = rec.yfit->data() + low, *dyfit = rec.dyfit->data() + low;
                if constexpr (STEP > 0) {
                    L::store(yfit, yv);
                    L::store(dyfit, dv);
                } else {
                    L::store_reversed(yfit, yv);
                    L::store_reversed(dyfit, dv);
                }
            } else {
                for (int k = 0; k <= taken; ++k) {
                    (*rec.yfit)(i0 + STEP * k) = L::at(yv, k);
                    (*rec.dyfit)(i0 + STEP * k) = L::at(dv, k);
                }
            }
        }
        if (taken < W) return taken;
        run = r;
        t += W;
    } while (t + W - 1 <= stop);
    return W;
}

#if KOLM_VECTOR
// Four points at a time, compiled for AVX2 on its own: called only where
// vector_width() is avx2.
template <Keep KEEP, int STEP>
KOLM_AVX2_TARGET [[gnu::noinline]] int take_quads(int& t, int stop, const Anchor& a, const QpTerms::Row& row, Run& run,
                                                  const Record& rec) {
    return take_lanes<4, KEEP, STEP>(t, stop, a, row, run, rec);
}
#endif

// Grows the segment anchored at a.k0 (value a.Y0, slope a.D0) towards limit
// as reference_grow does: downward (STEP -1) or upward (STEP +1). Where the
// errors are not recorded, the regular points go in groups of as many
// points as a.width has lanes; the rest, and every point of a growth
// that records its errors, one by one. The terms that do not depend on Y0
// and D0 come from `terms`.
template <Keep KEEP, int STEP>
[[gnu::always_inline]] inline int16_t grow(const Anchor& a, int16_t limit, const Record& rec, QpTerms& terms) {
    const int16_t k0 = a.k0;
    const int tmax = STEP < 0 ? k0 - limit : limit - k0;
    const QpTerms::Row* row = &terms.row(k0, STEP);
    Run run;
    int t = 1;
    [[maybe_unused]] const int lanes = KEEP == Keep::errors ? 1 : int(a.width);
    for (;;) {
        if (row->built < std::min(t + 1, tmax)) row = &terms.extend(k0, STEP, t + 1, tmax);
        if constexpr (KEEP != Keep::errors) {
#if KOLM_VECTOR
            const int stop = std::min(std::min(row->built, tmax), row->irregular - 1);
            const int group = lanes == 4 && t + 3 <= stop ? 4 : lanes >= 2 && t + 1 <= stop ? 2 : 1;
            if (group > 1) {
                const int taken = group == 4 ? take_quads<KEEP, STEP>(t, stop, a, *row, run, rec)
                                             : take_lanes<2, KEEP, STEP>(t, stop, a, *row, run, rec);
                if (taken < group) {
                    t += taken;
                    break;
                }
                if (t > tmax) return limit;
                continue;
            }
#endif
        }
        if (!take<KEEP, STEP>(t, a, *row, run, rec)) break;
        if (++t > tmax) return limit;
    }
    // Every point taken lies below Y0, so this is k0 only when none was.
    return int16_t(k0 + STEP * (t - 1));
}

// The terms of the points u .. u + W - 1 of anchor k0's row in direction
// STEP that each point gives alone, lane by lane with the operations of one
// point: y, w, dx and inv, and the point's own term of each sum (dx w,
// dx**2 w, y w for S2, S3 and P; w for Q).
template <class L>
struct PointTerms {
    typename L::V y, w, dx, inv, s2, s3, p;
};

template <class L, int STEP>
[[gnu::always_inline]] inline PointTerms<L> point_terms(int16_t k0, typename L::V X0, int u) {
    using V = typename L::V;
    constexpr int W = sizeof(V) / sizeof(double);
    const double *xq = QPWORK.XQ.data(), *yq = QPWORK.YQ.data();  // point i at i - 1
    const int i = k0 + STEP * u;                                   // the first point of the group
    const V x = STEP > 0 ? L::load(xq + i - 1) : L::load_reversed(xq + i - W);
    const V y = STEP > 0 ? L::load(yq + i - 1) : L::load_reversed(yq + i - W);
    const V dx = X0 - x, d = dx * dx, w = d / (y * y);
    const V inv = d > L::all(0.0) ? L::all(1.0) / d : L::all(-1.0);
    return {y, w, dx, inv, dx * w, d * w, y * w};
}

// Stores the terms of the points u .. u + W - 1 that the growths read as
// they are (y, w, dx, inv).
template <class L>
[[gnu::always_inline]] inline void store_point_terms(QpTerms::Row& r, int u, const PointTerms<L>& p) {
    const size_t k = size_t(u - 1);
    L::store(&r.y[k], p.y);
    L::store(&r.w[k], p.w);
    L::store(&r.dx[k], p.dx);
    L::store(&r.inv[k], p.inv);
}

// The row of anchor k0 in direction STEP built on from point `from` (the
// points before it built) to upto: each point's terms W points at a time,
// the sums in the order of the points, as a growth adds them, and the
// first irregular point (S3 or dx**2 not positive) and the first point
// whose y is not >= 0, unless there is one before. With four lanes the
// sums run on in registers: S2, S3, P and Q of one point are the lanes of
// one vector (the terms of four points turned by a 4 x 4 transpose), so
// one addition takes each of them a point further; with fewer, each
// point's terms of the sums are stored and then summed point after point.
template <int W, int STEP>
[[gnu::always_inline]] inline void build_lanes(QpTerms::Row& r, int16_t k0, int from, int upto) {
    const double X0 = QPWORK.XQ(k0);
    const bool first = from == 1;
    const size_t last = size_t(first ? 0 : from - 2);
    double S2 = first ? 0.0 : r.S2[last], S3 = first ? 0.0 : r.S3[last];
    double P = first ? 0.0 : r.P[last], Q = first ? 0.0 : r.Q[last];
    int u = from, stored = from;  // the terms of the points before `stored` are stored
#if KOLM_VECTOR
    if constexpr (W == 4) {
        using L = Lanes<4>;
        using V = L::V;
        // Lane j of the k-th result is lane k of the j-th argument.
        const auto transpose = [](V& a, V& b, V& c, V& d) {
            const V t0 = __builtin_shufflevector(a, b, 0, 4, 2, 6), t1 = __builtin_shufflevector(a, b, 1, 5, 3, 7);
            const V t2 = __builtin_shufflevector(c, d, 0, 4, 2, 6), t3 = __builtin_shufflevector(c, d, 1, 5, 3, 7);
            a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
            b = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
            c = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
            d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
        };
        V sums = V{S2, S3, P, Q};
        const V X0s = L::all(X0), zero = L::all(0.0);
        // The arrays' starts, taken once: the stores cannot move them.
        double *ys = r.y.data(), *ws = r.w.data(), *dxs = r.dx.data(), *invs = r.inv.data();
        double *S2s = r.S2.data(), *S3s = r.S3.data(), *Ps = r.P.data(), *Qs = r.Q.data();
        // Whether every point so far is regular, and has y >= 0; the first
        // that is not is looked for once the groups are done.
        typename L::M regular = zero == zero, unsigned_y = regular;
        for (; u + 3 <= upto; u += 4) {
            const PointTerms<L> p = point_terms<L, STEP>(k0, X0s, u);
            const size_t k = size_t(u - 1);
            L::store(ys + k, p.y);
            L::store(ws + k, p.w);
            L::store(dxs + k, p.dx);
            L::store(invs + k, p.inv);
            V a = p.s2, b = p.s3, c = p.p, d = p.w;
            transpose(a, b, c, d);
            a = sums + a;
            b = a + b;
            c = b + c;
            d = c + d;
            sums = d;
            transpose(a, b, c, d);
            L::store(S2s + k, a);
            L::store(S3s + k, b);
            L::store(Ps + k, c);
            L::store(Qs + k, d);
            regular = L::both(regular, L::both(b > zero, p.inv > zero));
            unsigned_y = L::both(unsigned_y, p.y >= zero);
        }
        if (r.irregular == INT_MAX && L::bits(regular) != 15u) {
            for (int v = from; v < u; ++v)
                if (!(S3s[v - 1] > 0.0 && invs[v - 1] > 0.0)) {
                    r.irregular = v;
                    break;
                }
        }
        if (r.signed_y == INT_MAX && L::bits(unsigned_y) != 15u) {
            for (int v = from; v < u; ++v)
                if (!(ys[v - 1] >= 0.0)) {
                    r.signed_y = v;
                    break;
                }
        }
        S2 = sums[0];
        S3 = sums[1];
        P = sums[2];
        Q = sums[3];
        stored = u;
    } else if constexpr (W == 2) {
        for (; u + W - 1 <= upto; u += W) {
            const PointTerms<Lanes<W>> p = point_terms<Lanes<W>, STEP>(k0, Lanes<W>::all(X0), u);
            store_point_terms<Lanes<W>>(r, u, p);
            const size_t k = size_t(u - 1);
            Lanes<W>::store(&r.S2[k], p.s2);
            Lanes<W>::store(&r.S3[k], p.s3);
            Lanes<W>::store(&r.P[k], p.p);
        }
        stored = u;
        u = from;
    }
#endif
    // The points left (all of them with fewer than four lanes), one after
    // the other; those whose terms are stored already are summed.
    for (; u <= upto; ++u) {
        const size_t k = size_t(u - 1);
        if (u >= stored) {
            const PointTerms<Lanes<1>> p = point_terms<Lanes<1>, STEP>(k0, X0, u);
            store_point_terms<Lanes<1>>(r, u, p);
            r.S2[k] = p.s2;
            r.S3[k] = p.s3;
            r.P[k] = p.p;
        }
        S2 += r.S2[k];
        S3 += r.S3[k];
        P += r.P[k];
        Q += r.w[k];
        r.S2[k] = S2;
        r.S3[k] = S3;
        r.P[k] = P;
        r.Q[k] = Q;
        if (r.irregular == INT_MAX && !(S3 > 0.0 && r.inv[k] > 0.0)) r.irregular = u;
        if (r.signed_y == INT_MAX && !(r.y[k] >= 0.0)) r.signed_y = u;
    }
}

#if KOLM_VECTOR
template <int STEP>
KOLM_AVX2_TARGET [[gnu::noinline]] void build_quads(QpTerms::Row& r, int16_t k0, int from, int upto) {
    build_lanes<4, STEP>(r, k0, from, upto);
}
#endif

// build_lanes in as many lanes as vector_width() has.
template <int STEP>
void build(QpTerms::Row& r, int16_t k0, int from, int upto) {
#if KOLM_VECTOR
    const VectorWidth width = vector_width();
    if (width == VectorWidth::avx2) return build_quads<STEP>(r, k0, from, upto);
    if (width == VectorWidth::sse2) return build_lanes<2, STEP>(r, k0, from, upto);
#endif
    build_lanes<1, STEP>(r, k0, from, upto);
}

// The anchor test of the second look-ahead: whether the downward growth
// from k0 (value Y0, slope D0, the largest passing residual T) surely fails
// before it takes point m (m < k0). A growth that takes m takes every
// point before it, so the test is made at the deepest point p on the way
// to m that the row reached when its probe was taken: a necessary
// condition for taking p, on the segment over k0 - 1 .. p alone. Every
// point lies below Y0, and A = N / S3 lies within the bounds of every
// point taken. N is estimated from the prefix sums (S1 = P - Y0 Q) and
// differs from the N the growth sums point by point by far less than the
// margin (rounding in another order: about 1e-13 relative to the sums of
// magnitudes P + |Y0| Q + |S2 D0|, the margin 1e-9; P is the sum of the
// magnitudes |y| w where no y up to p is negative, and anchors with one
// are grown), so the test never skips a growth that takes p. The bounds of the points checked (p, the
// first point, and points between) are computed as the growth computes
// them, and so is their product with S3. A test made for a point m above
// the one asked for is weaker but as sound: a growth that gets below the
// lower point passes the higher one.

// The probe of anchor k0 for point m: what the test reads of its row. A
// row not built yet is built first, as far as the growth down to K1 would
// build it.
void take_probe(QpTerms& terms, int16_t k0, int16_t m, int16_t K1) {
    const QpTerms::Row* rp = &terms.row(k0, -1);
    if (rp->built == 0 && k0 > m && k0 > K1) rp = &terms.extend(k0, -1, 2, k0 - K1);
    const QpTerms::Row& row = *rp;
    QpTerms::Probes& p = terms.probes();
    const size_t k = size_t(k0 - 1);
    const int tm = std::min(k0 - m, row.built);
    p.m[k] = m;
    // No point, or an irregular one: the anchor is grown.
    p.ok[k] = tm >= 1 && row.irregular > tm && row.signed_y > tm ? 1.0 : 0.0;
    if (p.ok[k] == 0.0) return;
    const size_t um = size_t(tm - 1);
    p.S2[k] = row.S2[um];
    p.S3[k] = row.S3[um];
    p.P[k] = row.P[um];
    p.Q[k] = row.Q[um];
    const size_t at[QpTerms::Probes::POINTS] = {um, 0, um / 2, um / 4, um - um / 4};
    for (int j = 0; j < QpTerms::Probes::POINTS; ++j) {
        p.y[j][k] = row.y[at[j]];
        p.dx[j][k] = row.dx[at[j]];
        p.inv[j][k] = row.inv[at[j]];
    }
}

// The anchor test of the anchors at k .. k + W - 1 (index = anchor - 1)
// from their probes, lane by lane, with their values and slopes in y0s and
// d0s at the same indices: bit j set when anchor k + 1 + j surely stops.
template <class L>
[[gnu::always_inline]] inline unsigned surely_stop_lanes(const QpTerms::Probes& p, size_t k, const double* y0s,
                                                         const double* d0s, double T) {
    using V = typename L::V;
    using M = typename L::M;
    constexpr int W = sizeof(V) / sizeof(double);
    const V Y0 = L::load(y0s + k), D0 = L::load(d0s + k), Tv = L::all(T);
    const M ok = L::load(&p.ok[k]) > L::all(0.0);
    const V S2D0 = L::load(&p.S2[k]) * D0, S3 = L::load(&p.S3[k]), Q = L::load(&p.Q[k]);
    const V N = S2D0 + (L::load(&p.P[k]) - Y0 * Q);
    const V margin = L::all(1e-9) * (L::load(&p.P[k]) + L::abs(Y0) * Q + L::abs(S2D0));
    const V above = N + margin, below = N - margin;
    // Every point taken lies below the anchor value: p and the first.
    const M below_anchor = L::both(L::load(&p.y[0][k]) < Y0, L::load(&p.y[1][k]) < Y0);
    M outside = L::but_not(ok, below_anchor);
    for (int j = 0; j < QpTerms::Probes::POINTS; ++j) {
        const V y = L::load(&p.y[j][k]), yd = y - Y0, r = yd + D0 * L::load(&p.dx[j][k]), ty = Tv * y;
        const V inv = L::load(&p.inv[j][k]);
        const V lo = (r - ty) * inv, hi = (r + ty) * inv;
        outside = L::either(outside, L::both(ok, L::either(above < lo * S3, hi * S3 < below)));
        // Most anchors are told apart at p already.
        if (j == 0 && L::bits(outside) == (1u << W) - 1) return (1u << W) - 1;
    }
    return L::bits(outside);
}

#if KOLM_VECTOR
KOLM_AVX2_TARGET [[gnu::noinline]] unsigned surely_stop_quads(const QpTerms::Probes& p, size_t k, const double* y0s,
                                                              const double* d0s, double T) {
    return surely_stop_lanes<Lanes<4>>(p, k, y0s, d0s, T);
}
#endif

// surely_stop_lanes of n anchors (n = 1, or as many as vector_width() has lanes).
inline unsigned surely_stop([[maybe_unused]] int n, const QpTerms::Probes& p, size_t k, const double* y0s,
                            const double* d0s, double T) {
#if KOLM_VECTOR
    if (n == 4) return surely_stop_quads(p, k, y0s, d0s, T);
    if (n == 2) return surely_stop_lanes<Lanes<2>>(p, k, y0s, d0s, T);
#endif
    return surely_stop_lanes<Lanes<1>>(p, k, y0s, d0s, T);
}

// Growth in either direction, with the kept terms or with terms of its own.
template <Keep KEEP>
int16_t grow(int16_t k0, int16_t limit, double Y0, double D0, float E, const Record& rec, QpTerms* terms) {
    if (limit == k0) return k0;
    std::unique_ptr<QpTerms> own;
    if (!terms) {
        own = std::make_unique<QpTerms>();
        terms = own.get();
    }
    const Anchor a{k0, QPWORK.XQ(k0), Y0, D0, KEEP == Keep::errors ? 0.0 : passing_limit(E), E, vector_width()};
    return limit < k0 ? grow<KEEP, -1>(a, limit, rec, *terms) : grow<KEEP, 1>(a, limit, rec, *terms);
}

}  // namespace

int16_t qp_reference::grow(int16_t k0, int16_t limit, double Y0, double D0, float E, QpValues* yfit,
                           QpValues* dyfit, QpErrors* errpt) {
    if (errpt) return reference_grow<Keep::errors>(k0, limit, Y0, D0, E, {yfit, dyfit, errpt});
    if (yfit) return reference_grow<Keep::values>(k0, limit, Y0, D0, E, {yfit, dyfit, nullptr});
    return reference_grow<Keep::nothing>(k0, limit, Y0, D0, E, {});
}

const QpTerms::Row& QpTerms::row(int16_t k0, int step) {
    Row& r = rows_[step > 0][k0];
    if (r.gen != gen_) {
        r.built = 0;
        r.irregular = INT_MAX;
        r.signed_y = INT_MAX;
        r.gen = gen_;
    }
    return r;
}

const QpTerms::Row& QpTerms::extend(int16_t k0, int step, int t, int tmax) {
    // Terms well ahead: most growths go on past the point asked for, and
    // the anchor tests of the second look-ahead, which use only the terms
    // built, are the stronger the further these reach (64 measured best).
    constexpr int AHEAD = 64;
    row(k0, step);
    Row& r = rows_[step > 0][k0];
    const int upto = std::max(std::min(t, tmax), std::min(r.built + AHEAD, tmax));
    if (int(r.y.size()) < upto) {
        const size_t cap = size_t(std::max(upto, 2 * int(r.y.size())));
        for (std::vector<double>* v : {&r.y, &r.w, &r.dx, &r.S2, &r.S3, &r.inv, &r.P, &r.Q}) v->resize(cap);
    }
    const int from = r.built + 1;
    if (from > upto) return r;
    if (step < 0) build<-1>(r, k0, from, upto);
    else build<1>(r, k0, from, upto);
    r.built = std::max(r.built, upto);
    if (step < 0) probes_.m[k0 - 1] = -1;
    return r;
}

void QPFIT11(int16_t K1, int16_t K2, int16_t& KOUT, QpValues& YFIT, QpValues& DYFIT, QpErrors& ERRPT, float E,
             QpTerms* terms) {
    KOUT = grow<Keep::errors>(K2, K1, YFIT(K2), DYFIT(K2), E, {&YFIT, &DYFIT, &ERRPT}, terms);
}

void QPFIT12(int16_t K1, int16_t KT, int16_t& KOUT, const QpValues& YFIT, const QpValues& DYFIT, QpValues& YFIT2,
             QpValues& DYFIT2, float E, QpTerms* terms) {
    KOUT = grow<Keep::values>(KT, K1, YFIT(KT), DYFIT(KT), E, {&YFIT2, &DYFIT2, nullptr}, terms);
}

void QPFIT13(int16_t K1, int16_t KU, int16_t& KOUT, const QpValues& YFIT2, const QpValues& DYFIT2, float E) {
    KOUT = reference_grow<Keep::nothing>(KU, K1, YFIT2(KU), DYFIT2(KU), E, {});
}

int16_t QPFIT13_LOWEST(int16_t K1, int16_t KLO, int16_t KHI, const QpValues& YFIT2, const QpValues& DYFIT2, float E,
                       int16_t best, QpTerms* terms) {
    std::unique_ptr<QpTerms> own;
    if (!terms) {
        own = std::make_unique<QpTerms>();
        terms = own.get();
    }
    // What is the same for every anchor is taken once; the bookkeeping
    // runs without branches, as a growth that takes no point is common.
    const double T = passing_limit(E);
    const VectorWidth width = vector_width();
    const int lanes = int(width);
    QpTerms::Probes& probes = terms->probes();
    for (int16_t KU = KLO; KU <= KHI;) {
        // The anchors KU .. KU + n - 1 tested together: one counts only
        // when its growth goes below best (K1 is below it), down to m =
        // best - 1 at least. When a growth lowers best, the tests made for
        // the point above stay sound for the anchors after it. A range's
        // tail of two or three anchors goes two at a time where the lanes
        // allow it.
        const int n = KU + lanes - 1 <= KHI ? lanes : lanes >= 2 && KU + 1 <= KHI ? 2 : 1;
        const int16_t m = int16_t(best - 1);
        unsigned grown = (1u << n) - 1;
        if (m >= K1 && m < KU + n - 1) {
            bool taken = true;
            if (n == 4) {
                // The four tags at once.
                uint64_t tags;
                std::memcpy(&tags, &probes.m[KU - 1], sizeof tags);
                taken = tags == uint64_t(uint16_t(m)) * 0x0001000100010001u;
            } else {
                for (int j = 0; j < n; ++j) taken &= probes.m[KU - 1 + j] == m;
            }
            if (!taken)
                for (int16_t j = KU; j < KU + n; ++j)
                    if (probes.m[j - 1] != m) take_probe(*terms, j, m, K1);
            grown &= ~surely_stop(n, probes, size_t(KU - 1), YFIT2.data(), DYFIT2.data(), T);
        }
        for (; grown != 0; grown &= grown - 1) {
            const int16_t k0 = int16_t(KU + std::countr_zero(grown));
            const Anchor a{k0, QPWORK.XQ(k0), YFIT2(k0), DYFIT2(k0), T, E, width};
            const int16_t K13 = k0 > K1 ? grow<Keep::nothing, -1>(a, K1, {}, *terms)
                                        : grow<Keep::nothing>(k0, K1, a.Y0, a.D0, E, {}, terms);
            if (K13 == K1 && k0 != K1) return K1;
            best = K13 != k0 && K13 < best ? K13 : best;
        }
        KU = int16_t(KU + n);
    }
    return best;
}

void QPFIT21(int16_t K1, int16_t K2, int16_t& KOUT, QpValues& YFIT, QpValues& DYFIT, QpErrors& ERRPT, float E,
             QpTerms* terms) {
    KOUT = grow<Keep::errors>(K1, K2, YFIT(K1), DYFIT(K1), E, {&YFIT, &DYFIT, &ERRPT}, terms);
}

void QPFIT22(int16_t KT, int16_t K2, int16_t& KOUT, const QpValues& YFIT, const QpValues& DYFIT, float E,
             QpTerms* terms) {
    KOUT = grow<Keep::nothing>(KT, K2, YFIT(KT), DYFIT(KT), E, {}, terms);
}

bool QPFIT3(int16_t K1, int16_t K2, const QpValues& YFIT, const QpValues& DYFIT, int16_t KE, int16_t KV1,
            int16_t KV2, double& A, double& B, double& C) {
    // 1. A range and the stage indices that define a segment.
    if (K1 < 1 || K2 > MAXQPPTS || K1 >= K2 || !(KE < KV1 && KV1 < KV2)) return false;
    // 2. Anchor: the top below the E peak and in the F layer, else the bottom.
    const bool top = K1 < KE || K2 > KV1;
    const int16_t k0 = top ? K2 : K1;
    // 3. Sums from the anchor outward, as the growth took them.
    Sums s{QPWORK.XQ(k0), YFIT(k0), DYFIT(k0)};
    if (top)
        for (int i = K2 - 1; i >= K1; --i) s.add(i);
    else
        for (int i = K1 + 1; i <= K2; ++i) s.add(i);
    const Coefficients m = s.solve();
    if (!std::isfinite(m.A) || !std::isfinite(m.B) || !std::isfinite(m.C)) return false;
    A = m.A;
    B = m.B;
    C = m.C;
    return true;
}

bool QPFIT3V(int16_t K1, int16_t K2, double Y1, double Y2, double& A, double& B, double& C, float& ERR) {
    const double x1 = QPWORK.XQ(K1), x2 = QPWORK.XQ(K2);
    if (x1 == x2) return false;
    A = 0.0;
    B = (Y1 - Y2) / (x1 - x2);
    C = Y1 - B * x1;
    double worst = 0.0;
    for (int i = K1; i <= K2; ++i) {
        const double y = QPWORK.YQ(i);
        const double r = std::fabs((B * QPWORK.XQ(i) + C - y) / y);
        if (!(r <= worst)) worst = r;
    }
    TRNKV(3, worst);
    ERR = float(worst);
    return std::isfinite(B) && std::isfinite(C) && std::isfinite(worst);
}

void TRNKV(int32_t K, double& V) {
    // 1. Zero, and a value without digits, stay as they are.
    double v = V;
    if (v == 0.0 || !std::isfinite(v)) return;
    // 2. Sign and magnitude.
    const double s = v > 0.0 ? 1.0 : -1.0;
    v = std::fabs(v);
    double p = 1.0;
    // 3. Mantissa into (0.1, 1].
    while (v < 1.0) {
        v *= 10.0;
        p /= 10.0;
    }
    while (v > 1.0) {
        v /= 10.0;
        p *= 10.0;
    }
    // 4. K digits, halves away from zero.
    v = round_to(v, std::pow(10.0, K));
    V = v * p * s;
}

}  // namespace kolm
