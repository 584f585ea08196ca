// The delays a routine formed for the data points of its last call, kept
// with everything they were formed from: the passes of a section's build-up
// ask for the delays of the same points through the same lower layers again
// and again.
#pragma once

#include <cstring>

#include "blocks/farray.h"
#include "blocks/peltarscale.h"

namespace kolm {

// NKEY floats of key besides the data points, compared bit for bit with
// the data frequencies FK(1..nfq). What is kept: the delays of the points
// (the routine's column is 0 past them) and the rows 1..su_rows of SU
// that its integrals left for them.
template <int NKEY>
class KeptDelays {
public:
    using Key = float[NKEY];

    // True when delays are kept for key and FK(1..nfq): delay then holds
    // them, SU the rows they were kept with, as the call that kept them
    // left both.
    bool take(const Key& key, int nfq, const FArray<float, MAXTRC>& FK, FArray<float, MAXTRC>& delay,
              FArray2<float, 5, MAXTRC>& SU) const {
        if (!known_ || nfq != nfq_ || std::memcmp(key, key_, sizeof key_) != 0 ||
            std::memcmp(FK.v, fk_, sizeof(float) * size_t(nfq)) != 0)
            return false;
        for (int K = 1; K <= MAXTRC; ++K) delay(K) = K <= nfq ? delay_[K - 1] : 0.0f;
        for (int K = 1; K <= nfq; ++K)
            for (int N = 1; N <= su_rows_; ++N) SU(N, K) = su_[5 * (K - 1) + (N - 1)];
        return true;
    }

    void keep(const Key& key, int nfq, const FArray<float, MAXTRC>& FK, const FArray<float, MAXTRC>& delay,
              int su_rows, const FArray2<float, 5, MAXTRC>& SU) {
        known_ = nfq >= 0 && nfq <= MAXTRC && su_rows >= 0 && su_rows <= 5;
        if (!known_) return;
        std::memcpy(key_, key, sizeof key_);
        nfq_ = nfq;
        std::memcpy(fk_, FK.v, sizeof(float) * size_t(nfq));
        std::memcpy(delay_, delay.v, sizeof(float) * size_t(nfq));
        su_rows_ = su_rows;
        for (int K = 1; K <= nfq; ++K)
            for (int N = 1; N <= su_rows; ++N) su_[5 * (K - 1) + (N - 1)] = SU(N, K);
    }

    void forget() { known_ = false; }

private:
    bool known_ = false;
    Key key_ = {};
    int nfq_ = 0;
    float fk_[MAXTRC] = {};
    float delay_[MAXTRC] = {};
    int su_rows_ = 0;
    float su_[5 * MAXTRC] = {};
};

}  // namespace kolm
