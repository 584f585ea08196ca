// Segment solvers of the quasi-parabolic fit.
//
// Every segment is fN**2 = A x**2 + B x + C in x = 1/r (r the geocentric
// radius, km) over the points RQ, XQ, YQ of QPWORK (index = ascending
// height). A segment anchored at point k0 with value Y0 and slope D0 =
// dfN**2/dx has one free parameter A:
//     B = D0 - 2 A X0,  C = (A X0 - D0) X0 + Y0,  X0 = XQ(k0),
// chosen by least squares of the relative residual (YQ - model)/YQ over the
// segment's points other than the anchor. A segment's error is the largest
// relative residual over those points, rounded to three significant digits.
#pragma once

#include <cstdint>
#include <vector>

#include "blocks/farray.h"
#include "blocks/peltarscale.h"

namespace kolm {

using QpValues = FArray<double, MAXQPPTS>;   // model values or slopes per point
using QpErrors = FArray<float, MAXQPPTS>;    // segment error per point

// The parts of a growth's least-squares sums and error bounds that depend on
// the points and the anchor alone, not on the anchor's value and slope. The
// look-ahead grows segments from every anchor of a stage with ever other
// values and slopes; it takes these terms from here, built once per anchor,
// direction and point in the order a growth adds them (so every sum has
// the same bits as when added afresh). Valid for one set of points in
// QPWORK: clear() whenever the points change.
class QpTerms {
public:
    // The terms of one anchor k0 and direction, point t (t = 1 the neighbour
    // of the anchor) at index t - 1 for t = 1..built, with dx = XQ(k0) -
    // XQ(point):
    struct Row {
        std::vector<double> y;    // YQ(point)
        std::vector<double> w;    // dx**2 / y**2
        std::vector<double> dx;
        std::vector<double> S2;   // sum of dx**3 / y**2 over points 1..t
        std::vector<double> S3;   // sum of dx**4 / y**2 over points 1..t
        std::vector<double> inv;  // 1 / dx**2; -1 when dx**2 is not positive
        std::vector<double> P;    // sum of y w over points 1..t
        std::vector<double> Q;    // sum of w over points 1..t
        int built = 0;
        int irregular = 0;        // the first point with S3 or dx**2 not positive
        int signed_y = 0;         // the first point whose y is not >= 0 (negative or not a number)
        uint32_t gen = 0;         // the set of points the row was built on
    };

    // What the second look-ahead's test of an anchor k0 (QPFIT13_LOWEST)
    // reads of its downward row, for one point m below it, at index k0 - 1
    // (so the anchors side by side lie side by side): the sums at the
    // deepest point p on the way to m that the row reached when they were
    // taken, and y, dx and inv at p, the first point and three between.
    // ok is 1 where p exists and is regular and no y up to p is negative
    // (else the anchor is grown);
    // m is -1 where nothing was taken since the points changed or the row
    // was built further (then p may lie deeper).
    struct Probes {
        static constexpr int POINTS = 5;
        double S2[MAXQPPTS], S3[MAXQPPTS], P[MAXQPPTS], Q[MAXQPPTS], ok[MAXQPPTS];
        double y[POINTS][MAXQPPTS], dx[POINTS][MAXQPPTS], inv[POINTS][MAXQPPTS];
        int16_t m[MAXQPPTS];
    };

    QpTerms() { forget_probes(); }
    void clear() {
        ++gen_;
        forget_probes();
    }
    // The row of anchor k0 in direction step (-1 down, +1 up) as built so far.
    const Row& row(int16_t k0, int step);
    // The row built up to point t at least, and some points further (up
    // to 64) as long as they stay within tmax.
    const Row& extend(int16_t k0, int step, int t, int tmax);
    Probes& probes() { return probes_; }

private:
    Row rows_[2][MAXQPPTS + 1];
    Probes probes_;
    uint32_t gen_ = 1;

    void forget_probes() {
        for (int16_t& m : probes_.m) m = -1;
    }
};

// Each growth exists twice: the reference path, the growth as described
// (one segment anchored at a point, grown point by point, every sum and
// bound added afresh), and the fast path the fit runs (the terms kept per
// anchor, the points taken one, two or four at a time as vector_width()
// allows, with the same operations in the same order). Both give the same
// bits; the tests compare them.
namespace qp_reference {

// The segment anchored at k0 (value Y0, slope D0) grown towards limit
// (downward when limit < k0, else upward) within the accuracy E. Records
// the model value and slope at every point tried in yfit and dyfit, and the
// segment error in errpt, where given; without errpt the error test is the
// bounds test of the growths that record no errors. Returns the last point
// taken: limit when it was reached, k0 when none was.
// Reads: QPWORK.
// Writes: no block.
int16_t grow(int16_t k0, int16_t limit, double Y0, double D0, float E, QpValues* yfit, QpValues* dyfit,
             QpErrors* errpt);

}  // namespace qp_reference

// The growths take the terms of their anchor from `terms` when given (the
// points of QPWORK must be those it was built on), else they build them.

// Grows a segment downward from the anchor K2 (value YFIT(K2), slope
// DYFIT(K2)) towards K1. Records YFIT, DYFIT and ERRPT at every point tried.
// KOUT: the lowest point reached within E (K1 when the limit is reached, K2
// when no point can be added).
// Reads: QPWORK.
// Writes: no block.
void QPFIT11(int16_t K1, int16_t K2, int16_t& KOUT, QpValues& YFIT, QpValues& DYFIT, QpErrors& ERRPT, float E,
             QpTerms* terms = nullptr);

// Look-ahead: a segment anchored at KT on YFIT, DYFIT grown downward to K1;
// records YFIT2, DYFIT2. KOUT as for QPFIT11.
// Reads: QPWORK.
// Writes: no block.
void QPFIT12(int16_t K1, int16_t KT, int16_t& KOUT, const QpValues& YFIT, const QpValues& DYFIT, QpValues& YFIT2,
             QpValues& DYFIT2, float E, QpTerms* terms = nullptr);

// Second look-ahead: anchored at KU on YFIT2, DYFIT2, grown downward to K1;
// only KOUT. The reference path of one anchor of QPFIT13_LOWEST (the fit
// calls that one).
// Reads: QPWORK.
// Writes: no block.
void QPFIT13(int16_t K1, int16_t KU, int16_t& KOUT, const QpValues& YFIT2, const QpValues& DYFIT2, float E);

// QPFIT13 from every anchor KU = KLO..KHI in turn: K1 as soon as one of
// them reaches K1, else the lowest point below `best` that one reaches
// (one that adds no point, KOUT = KU, counts not), else best. An anchor
// whose growth surely stops before it gets below best, as a test on the
// kept terms shows, is not grown.
// Reads: QPWORK.
// Writes: no block.
int16_t QPFIT13_LOWEST(int16_t K1, int16_t KLO, int16_t KHI, const QpValues& YFIT2, const QpValues& DYFIT2, float E,
                       int16_t best, QpTerms* terms = nullptr);

// Grows a segment upward from the anchor K1 towards K2 (the E layer above its
// peak). Records YFIT, DYFIT and ERRPT. KOUT: the highest point reached
// within E (K2 at the limit, K1 when no point can be added).
// Reads: QPWORK.
// Writes: no block.
void QPFIT21(int16_t K1, int16_t K2, int16_t& KOUT, QpValues& YFIT, QpValues& DYFIT, QpErrors& ERRPT, float E,
             QpTerms* terms = nullptr);

// Look-ahead upward from KT on YFIT, DYFIT to K2; only KOUT.
// Reads: QPWORK.
// Writes: no block.
void QPFIT22(int16_t KT, int16_t K2, int16_t& KOUT, const QpValues& YFIT, const QpValues& DYFIT, float E,
             QpTerms* terms = nullptr);

// Final coefficients of the segment over K1..K2, anchored at K2 below the E
// peak and above the first valley point (K1 < KE or K2 > KV1), else at K1.
// Returns false (A, B, C unchanged) when there is no such segment: an index
// 0, K1 >= K2, or not KE < KV1 < KV2.
// Reads: QPWORK.
// Writes: no block.
bool QPFIT3(int16_t K1, int16_t K2, const QpValues& YFIT, const QpValues& DYFIT, int16_t KE, int16_t KV1,
            int16_t KV2, double& A, double& B, double& C);

// The valley segment: the straight line in x from (XQ(K1), Y1) to
// (XQ(K2), Y2), A = 0, and its error over K1..K2 (reported, never a reason
// to reject). Returns false when the two points share one abscissa.
// Reads: QPWORK.
// Writes: no block.
bool QPFIT3V(int16_t K1, int16_t K2, double Y1, double Y2, double& A, double& B, double& C, float& ERR);

// V rounded to K significant digits (halves away from zero); 0 stays 0 and a
// value that is not finite is left as it is.
// Reads: no block.
// Writes: no block.
void TRNKV(int32_t K, double& V);

}  // namespace kolm
