// Layer sequence of one record: E layer, valley, F1 layer, F2 layer, the
// derived products and the E-block fit, each stage handing over through the
// shared blocks and stopping the sequence on a failure status.
#pragma once

namespace kolm {

// Field terms in use: computed for the dip FIELDDIP when DONE.
struct FieldTermState {
    bool DONE;
    float FIELDDIP;
};
extern FieldTermState FIELDST;

// Inverts the current record layer by layer: the field terms for its dip
// (FH and DIP clamped first), status 2 (profile obtained), then the E layer
// (EPROF), and while the status stays 2 the valley, the F1 layer with its
// height check and semi-thickness, the F2 layer with its semi-thickness, the
// quasi-parabolic fit and the final N(h) table; the E-block fit (EAPROF) for
// every record. The fit errors go into ER(1..3) of LAYCOF, km.
// Reads: FLDPAR, SCALE2, SCLCHR, SMAT, VALPAR.
// Writes: EBLOCK (EERR), FLDPAR (DIP, FH), LAYCOF (ER), SCALE2 (IQUALE), SMAT (NG), TRCSEC (DHE, DHV),
//   VALPAR (DHF1).
void DECIDE();

}  // namespace kolm
