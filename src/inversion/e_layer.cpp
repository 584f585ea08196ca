// E-layer solution.
#include "inversion/e_layer.h"

#include <cmath>
#include <cstring>

#include "blocks/peltarscale.h"
#include "blocks/peltartrueh.h"
#include "blocks/run_state.h"
#include "blocks/status.h"
#include "inversion/data_selection.h"
#include "inversion/gauss_integral.h"
#include "inversion/kept_delays.h"
#include "inversion/section_guard.h"
#include "inversion/section_setup.h"
#include "inversion/stage_plots.h"
#include "inversion/starting_shapes.h"
#include "notation/fixed_format.h"

namespace kolm {

namespace {

const fmt::Format FMT_A2F83("(A,2F8.3)");
const fmt::Format FMT_A("(A)");

// What the E delays are formed from besides the data points: the E range,
// start height, peak and coefficients, the field terms and the basis table.
constexpr int E_KEY = 12 + MAXTERMS * MAXTERMS;
// The delays and SU of the last FNDDHE call, under the key that e_delay_key forms.
KeptDelays<E_KEY> kept_e_delays;
const RunStateReset kept_e_delays_reset([] { kept_e_delays.forget(); });

// The key is the twelve scalars of head in that order, then the whole basis table CV copied byte
// for byte.
void e_delay_key(float (&key)[E_KEY]) {
    const auto& C = LAYCOF;
    const auto& RI = SAOHDR.REALIN;
    const float head[12] = {C.FC(1),   C.FC(2),           C.AE(1),           C.AE(2),
                            C.AE(3),   DERPAR.HSTART,     C.ZME,             FLDPAR.FH,
                            RI(realin::COSSQ), RI(realin::TANSQ4), RI(realin::TANSQ2), RI(realin::TANSQ)};
    std::memcpy(key, head, sizeof head);
    std::memcpy(key + 12, TRCSEC.CV.v, sizeof TRCSEC.CV.v);
}

}  // namespace

void EPROF(float& ERR) {
    auto& AE = LAYCOF.AE;
    auto& IQ = SCALE2.IQUALE;
    AE.fill(0.0f);
    SMAT.KCHKE = 0;
    ERR = 0.0f;
    LAYCTL.IRGN = 1;
    SETUP();
    // An empty or inverted range stops before any fit, so AE stays all zero and ERR stays 0.
    if (TRCSEC.FSTART >= TRCSEC.FEND) {
        IQ(iquale::STATUS) = status::E_RANGE;
        fmt::write_console(FMT_A2F83, {" E LAYER: FSTART,FEND=", TRCSEC.FSTART, TRCSEC.FEND});
        fmt::write_console(FMT_A, {" DATA ERROR: E-REGION FREQUENCY RANGE ERROR!"});
        return;
    }
    DATAEFFE();
    EVFPLOT(evf::DATA);
    float E = 0.0f;
    ECHAPMAN(E);
    ERR = E;
    float AMAX = 0.0f;
    // A NaN or infinity in the peak, the error, the start height, YE or any coefficient in use
    // fails the check below.
    bool finite = std::isfinite(LAYCOF.ZME) && std::isfinite(E) && std::isfinite(DERPAR.HSTART) &&
                  std::isfinite(YLAYER.YE);
    for (int I = 1; I <= TRCSEC.NN; ++I) {
        finite = finite && std::isfinite(AE(I));
        AMAX = std::fmax(AMAX, std::fabs(AE(I)));
    }
    // A plausible E peak lies between 50 and 180 km, and no coefficient may exceed 999 in
    // magnitude; ERR keeps the fit error even when this check fails.
    if (!finite || LAYCOF.ZME < 50.0f || LAYCOF.ZME > 180.0f || AMAX > 999.0f) {
        IQ(iquale::STATUS) = status::E_TRACE;
        return;
    }
    SMAT.KCHKE = 0;
    IQ(iquale::E_CHECK) = SMAT.KCHKE;
}

void FNDDHE() {
    auto& T = TRCSEC;
    float key[E_KEY];
    e_delay_key(key);
    // When the key matches, DHE and SU come back from the last call and the integration is
    // skipped.
    if (kept_e_delays.take(key, T.NFQ, T.FK, T.DHE, DERPAR.SU)) return;
    for (int K = 1; K <= MAXTRC; ++K) T.DHE(K) = 0.0f;
    // Restores the section fields that this function changes when it returns.
    const SectionGuard keep(SectionGuard::Keep::section);
    T.FSTART = LAYCOF.FC(1);
    T.FEND = LAYCOF.FC(2);
    // Three terms, matching the E coefficients AE(1..3).
    T.NN = 3;
    SIKP(T.FEND);
    const auto& SU = DERPAR.SU;
    const auto& AE = LAYCOF.AE;
    for (int K = 1; K <= T.NFQ; ++K) {
        float sum = 0.0f;
        for (int J = 1; J <= 3; ++J) sum += SU(J, K) * AE(J);
        float d = DERPAR.HSTART + sum;
        // A group height below the E peak height is raised to it.
        if (d < LAYCOF.ZME) d = LAYCOF.ZME;
        T.DHE(K) = d;
    }
    // Stored with the term count 3, so that a later take gives back SU as these integrals left it.
    kept_e_delays.keep(key, T.NFQ, T.FK, T.DHE, 3, DERPAR.SU);
}

}  // namespace kolm
