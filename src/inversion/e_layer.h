// E-layer solution and the E layer's group-height contribution to the
// sections above it.
#pragma once

namespace kolm {

// Sets up, selects and fits the E layer of fixed shape; ERR := its mean
// absolute virtual-height residual, km (0 on a frequency-range error). Status 4 (frequency range) or 7 (implausible or
// non-finite result) in IQUALE(2) on failure.
// Reads: DERPAR, LAYCOF, SMAT, TRCSEC, YLAYER.
// Writes: LAYCOF (AE), LAYCTL (IRGN), SCALE2 (IQUALE), SMAT (KCHKE).
void EPROF(float& ERR);

// DHE(K) := group height through the E layer at each data frequency of the
// current section, at least ZME. FSTART, FEND and NN are left as found.
// The delays of the last call are kept (run state): a call with the same
// data frequencies, E layer, field terms and basis table takes them back,
// and the SU its integrals left, instead of integrating again.
// Reads: DERPAR, FLDPAR, LAYCOF, SAOHDR (REALIN field terms), TRCSEC.
// Writes: TRCSEC (DHE, FEND, FSTART, NN); FEND, FSTART and NN are put back.
void FNDDHE();

}  // namespace kolm
