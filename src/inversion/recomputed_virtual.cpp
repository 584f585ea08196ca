// Recomputed virtual heights.
#include "inversion/recomputed_virtual.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "blocks/peltarscale.h"
#include "blocks/peltartrueh.h"
#include "blocks/run_state.h"
#include "inversion/gauss_integral.h"
#include "inversion/section_guard.h"
#include "inversion/valley_rise.h"

namespace kolm {

float virtual_height(int K) {
    const auto& T = TRCSEC;
    float hv = 0.0f;
    for (int N = 1; N <= T.NN; ++N) hv += SMAT.S(N, K) * LAYCOF.A(N);
    switch (LAYCTL.IRGN) {
        case 1: hv += DERPAR.HSTART; break;
        case 2: hv += T.DHE(K) + T.DHV(K); break;
        case 3: hv += T.DHE(K) + T.DHV(K) + VALPAR.DHF1(K); break;
        default: break;
    }
    return hv;
}

void VIRTUAL(int16_t K, float& HV) { HV = virtual_height(K); }

float mean_residual() {
    const int nfq = TRCSEC.NFQ;
    if (nfq <= 0) return NOTCOMPUTED;
    float sum = 0.0f;
    for (int K = 1; K <= nfq; ++K) sum += std::fabs(virtual_height(K) - TRCSEC.PPO(K));
    return sum / nfq;
}

void ERROR1(float& ERR) {
    if (TRCSEC.NFQ <= 0) {
        ERR = NOTCOMPUTED;
        return;
    }
    CDO();
    SIK();
    ERR = mean_residual();
}

namespace {

// Rows of SU(., 1) written by the last crossing of this RECVIRT call (0:
// none yet).
int16_t crossing_rows = 0;

// Integral of the section from FSTART up to FEND for the one wave in FK(1):
// sum over N = 1..nn of SU(N,1)*coef(N).
float crossing(float fstart, float fend, int16_t nn, const float* coef) {
    auto& T = TRCSEC;
    T.FSTART = fstart;
    T.FEND = fend;
    T.NN = nn;
    SIKP(T.FEND);
    crossing_rows = nn;
    float sum = 0.0f;
    for (int N = 1; N <= nn; ++N) sum += DERPAR.SU(N, 1) * coef[N - 1];
    return sum;
}

float valley_part(float F) {
    const auto& V = VALPAR;
    const float FH = FLDPAR.FH, DIP = FLDPAR.DIP;
    float part = 0.0f;
    if (V.WV1 > 0.0f) {
        float p = V.WV1;
        if (V.FVAL0 != 0.0f) {
            float g;
            GOSUB(1.0f, F, V.FVAL0 * V.FVAL0, FH, DIP, g);
            p = V.WV1 * g;
            if (p < V.WV1) p = V.WV1;
        }
        part += p;
    }
    if (V.WV1 >= LAYCTL.W) return part;
    if (V.WV2 > 0.0f) {
        float p = crossing(V.FVAL, LAYCOF.FC(2), 3, V.AVAL.data());
        if (p < V.WV2) p = V.WV2;
        part += p;
    }
    if (V.WV3 > 0.0f) {
        float g;
        GOSUB(1.0f, F, V.FVAL * V.FVAL, FH, DIP, g);
        float p = V.WV3 * g;
        if (p < V.WV3) p = V.WV3;
        part += p;
    }
    if (V.WV4 > 0.0f) {
        // Plasma frequency linear in height from FVAL up to the current FEND.
        part += valley_rise_delay(F, TRCSEC.FEND, [FH](float f, const NodeArray& fn2, NodeArray& g) {
            node_group_indices(f, fn2, FH, g);
        });
    }
    return part;
}

// The parts of RECVIRT can be kept for the waves of the last calls: the
// build-up of a section recomputes the same synthetic points pass after
// pass (three in four of its calls find their parts kept), with the layers
// below unchanged and often the same top.
//
// What the parts are formed from besides constants: the wave, the mode and
// region, the boundaries, the E start height, peak and coefficients, the
// valley, the F1 coefficients (read in region 3 only), the field terms and
// the basis table. The stored coefficients of the region's own layer are
// not: its integrals S(., 1) are kept, and the sum over them is formed
// anew. Everything is compared bit for bit.
struct PartsKey {
    float F;
    int32_t mode, irgn;
    float FC[4];
    float HSTART, ZME, W;
    float AE[3], AF1[5];
    float WV[4], FVAL, FVAL0, AVAL[3];

    bool operator==(const PartsKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
static_assert(sizeof(PartsKey) == 27 * sizeof(float), "a key without padding");

// The key of a call now.
PartsKey current_key(float F, int16_t MODE, int irgn) {
    PartsKey k{};
    const auto& C = LAYCOF;
    const auto& V = VALPAR;
    k.F = F;
    k.mode = MODE;
    k.irgn = irgn;
    for (int i = 0; i < 4; ++i) k.FC[i] = C.FC(i + 1);
    k.HSTART = DERPAR.HSTART;
    k.ZME = C.ZME;
    k.W = LAYCTL.W;
    for (int i = 0; i < 3; ++i) k.AE[i] = C.AE(i + 1);
    if (irgn == 3)
        for (int i = 0; i < 5; ++i) k.AF1[i] = C.AF1(i + 1);
    k.WV[0] = V.WV1;
    k.WV[1] = V.WV2;
    k.WV[2] = V.WV3;
    k.WV[3] = V.WV4;
    k.FVAL = V.FVAL;
    k.FVAL0 = V.FVAL0;
    for (int i = 0; i < 3; ++i) k.AVAL[i] = V.AVAL(i + 1);
    return k;
}

// The same for all waves of a record: the field terms and the basis table.
struct PartsContext {
    float FH, DIP, COSSQ, TANSQ4, TANSQ2, TANSQ;
    FArray2<float, MAXTERMS, MAXTERMS> CV;
};

PartsContext current_context() {
    const auto& RI = SAOHDR.REALIN;
    return {FLDPAR.FH, FLDPAR.DIP, RI(realin::COSSQ), RI(realin::TANSQ4), RI(realin::TANSQ2), RI(realin::TANSQ),
            TRCSEC.CV};
}

bool is_current(const PartsContext& c) {
    const auto& RI = SAOHDR.REALIN;
    const float now[6] = {FLDPAR.FH, FLDPAR.DIP, RI(realin::COSSQ), RI(realin::TANSQ4), RI(realin::TANSQ2),
                          RI(realin::TANSQ)};
    return std::memcmp(&c.FH, now, sizeof now) == 0 && std::memcmp(c.CV.v, TRCSEC.CV.v, sizeof c.CV.v) == 0;
}

// The parts of one call.
struct KeptParts {
    uint32_t generation = 0;  // kept under the context of this generation (0: none)
    PartsKey key{};
    int16_t nn = 0;            // rows of own (0: no own part)
    float own[MAXTERMS] = {};  // S(1..nn, 1) of the own layer
    float epart = 0.0f, vpart = 0.0f, f1part = 0.0f;
    int16_t su_rows = 0;  // SU(1..su_rows, 1) as the last crossing left them
    float su[5] = {};
};

struct PartsMemo {
    static constexpr int SIZE = 256;  // entries, by the bits of the wave
    // The context of the entries of this generation (0: none yet); a new
    // context starts a new generation.
    uint32_t generation = 0;
    PartsContext context{};
    KeptParts entry[SIZE];
};
PartsMemo parts_memo;
const RunStateReset parts_memo_reset([] {
    parts_memo.generation = 0;
    for (KeptParts& e : parts_memo.entry) e.generation = 0;
});

KeptParts& parts_slot(const PartsKey& key) {
    const uint32_t h = (std::bit_cast<uint32_t>(key.F) ^ uint32_t(key.irgn * 0x9e3779b9u) ^ uint32_t(key.mode << 7)) *
                       0x9e3779b1u;
    return parts_memo.entry[h >> 24];
}
static_assert(PartsMemo::SIZE == 1 << (32 - 24));

}  // namespace

int16_t load_region_coefficients(int irgn) {
    auto& C = LAYCOF;
    if (irgn == 1) {
        for (int i = 1; i <= 3; ++i) C.A(i) = C.AE(i);
        return 3;
    }
    for (int i = 1; i <= 5; ++i) C.A(i) = irgn == 2 ? C.AF1(i) : C.AF2(i);
    return 5;
}

namespace {

// The own layer's wave loaded for its integrals: its coefficients in A,
// FSQR for FK(1). At the region's top the wave reflects at the peak: the
// kernel, which leaves a wave at or above the top out, integrates it from
// just below (FK(1) is set back to F after the integrals).
void load_own_wave(int irgn, float F) {
    auto& T = TRCSEC;
    T.NN = load_region_coefficients(irgn);
    if (F == T.FEND) T.FK(1) = std::nextafter(F, 0.0f);
    CDO();
}

// RECVIRT, with its parts kept where keep_parts.
void recvirt_body(bool keep_parts, float F, float& HV, int16_t MODE) {
    auto& T = TRCSEC;
    auto& C = LAYCOF;
    const int irgn = LAYCTL.IRGN;
    HV = 0.0f;
    if (irgn < 1 || irgn > 3) {
        HV = NOTCOMPUTED;
        return;
    }
    const SectionGuard keep(SectionGuard::Keep::first_point);
    T.NFQ = 1;
    T.FK(1) = F;
    T.FSTART = C.FC(irgn);
    T.FEND = C.FC(irgn + 1);
    const bool own = MODE != RV_E && MODE != RV_VALLEY && MODE != RV_F1;
    if (own && !(F <= T.FEND)) {
        HV = NOTCOMPUTED;
        return;
    }

    // The parts kept for this wave, or a slot to keep them in.
    KeptParts* kept = nullptr;
    PartsKey key;  // set where parts are kept
    if (keep_parts) {
        if (parts_memo.generation == 0 || !is_current(parts_memo.context)) {
            // (After 2^32 - 1 contexts the generations start again, all entries dropped.)
            if (++parts_memo.generation == 0) {
                for (KeptParts& e : parts_memo.entry) e.generation = 0;
                parts_memo.generation = 1;
            }
            parts_memo.context = current_context();
        }
        key = current_key(F, MODE, irgn);
        kept = &parts_slot(key);
        if (kept->generation == parts_memo.generation && kept->key == key) {
            if (own) {
                load_own_wave(irgn, F);
                T.FK(1) = F;
                for (int N = 1; N <= kept->nn; ++N) HV += kept->own[N - 1] * C.A(N);
            }
            for (int N = 1; N <= kept->su_rows; ++N) DERPAR.SU(N, 1) = kept->su[N - 1];
            HV = HV + kept->f1part + kept->vpart + kept->epart;
            return;
        }
    }

    float epart = 0.0f, vpart = 0.0f, f1part = 0.0f;
    crossing_rows = 0;
    if (own) {
        load_own_wave(irgn, F);
        SIK();
        T.FK(1) = F;
        for (int N = 1; N <= T.NN; ++N) HV += SMAT.S(N, 1) * C.A(N);
    }
    const int16_t own_nn = own ? T.NN : 0;
    if (MODE != RV_OWN && MODE != RV_VALLEY && MODE != RV_F1) {
        if (irgn == 1) {
            epart = DERPAR.HSTART;
        } else {
            epart = DERPAR.HSTART + crossing(C.FC(1), C.FC(2), 3, C.AE.data());
            if (C.ZME > epart) epart = C.ZME;
        }
    }
    const bool more = MODE != RV_OWN && MODE != RV_E;
    if (more && irgn > 1 && MODE != RV_F1) vpart = valley_part(F);
    if (more && MODE != RV_VALLEY && irgn == 3 && C.FC(2) != C.FC(3))
        f1part = crossing(C.FC(2), C.FC(3), 5, C.AF1.data());
    HV = HV + f1part + vpart + epart;

    if (kept) {
        kept->generation = parts_memo.generation;
        kept->key = key;
        // (The crossings leave S alone: S(., 1) is still the own layer's.)
        kept->nn = own_nn;
        for (int N = 1; N <= own_nn; ++N) kept->own[N - 1] = SMAT.S(N, 1);
        kept->epart = epart;
        kept->vpart = vpart;
        kept->f1part = f1part;
        kept->su_rows = crossing_rows;
        for (int N = 1; N <= crossing_rows; ++N) kept->su[N - 1] = DERPAR.SU(N, 1);
    }
}

}  // namespace

void RECVIRT(float F, float& HV, int16_t MODE) { recvirt_body(false, F, HV, MODE); }

void recvirt_keeping_parts(float F, float& HV, int16_t MODE) { recvirt_body(true, F, HV, MODE); }

}  // namespace kolm
