// Ordinary-ray virtual heights recomputed from a solved or trial profile.
#pragma once

#include <cstdint>

namespace kolm {

// HV := the model virtual height (km) of data point K (1..NFQ) of the
// current section from S and A.
// Reads: no block of its own (see virtual_height).
// Writes: no block.
void VIRTUAL(int16_t K, float& HV);

// The same height, km, from the S that is already built (no rebuild of the
// integrals).
// Reads: DERPAR, LAYCOF, LAYCTL, SMAT, TRCSEC, VALPAR.
// Writes: no block.
float virtual_height(int K);

// ERR := the mean absolute virtual-height residual (km) of the current
// section; S is rebuilt for the current FSTART, FEND and data. 9999.0 for a
// section without points.
// Reads: TRCSEC; the rest through mean_residual.
// Writes: no block of its own (see CDO, SIK).
void ERROR1(float& ERR);

// ERROR1's residual (km) on the S already built for the current FSTART,
// FEND and data.
// Reads: TRCSEC; the rest through virtual_height.
// Writes: no block.
float mean_residual();

// Modes of RECVIRT.
inline constexpr int16_t RV_OWN = 1;     // the region's own layer
inline constexpr int16_t RV_E = 2;       // the E layer (region 1: its start height)
inline constexpr int16_t RV_VALLEY = 3;  // the valley
inline constexpr int16_t RV_F1 = 4;      // the F1 layer
inline constexpr int16_t RV_ALL = 5;     // the complete virtual height

// A(1..n) := the stored coefficients of region irgn (1 E: 3, 2 F1: 5,
// 3 F2: 5); returns n.
// Reads: LAYCOF.
// Writes: LAYCOF (A).
int16_t load_region_coefficients(int irgn);

// Virtual height HV (km) at wave frequency F (MHz) of region IRGN from the stored layer
// coefficients, by MODE. A frequency above the region's top has no value
// (HV = 9999.0). The section state (FSTART, FEND, NN, NFQ, FK(1), S(.,1)) is
// restored; A(1..NN) is left holding the region's coefficients.
// Reads: DERPAR, FLDPAR, LAYCOF, LAYCTL, SAOHDR (REALIN field terms), SMAT, TRCSEC, VALPAR.
// Writes: DERPAR (SU), TRCSEC (FEND, FK, FSTART, NFQ, NN); TRCSEC put back on return, LAYCOF (A)
//   through load_region_coefficients.
void RECVIRT(float F, float& HV, int16_t MODE);

// RECVIRT with its parts taken from those kept for the same wave, mode,
// boundaries, layers, field terms and basis table where there are such,
// else integrated and kept (run state, a few hundred waves): the same
// floats and the same state left as RECVIRT, for callers that ask for the
// same waves again.
// Reads: DERPAR, FLDPAR, LAYCOF, LAYCTL, SAOHDR (REALIN field terms), SMAT, TRCSEC, VALPAR.
// Writes: DERPAR (SU), TRCSEC (FEND, FK, FSTART, NFQ, NN); TRCSEC put back on return, LAYCOF (A)
//   through load_region_coefficients.
void recvirt_keeping_parts(float F, float& HV, int16_t MODE);

}  // namespace kolm
