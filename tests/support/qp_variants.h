// The vector widths the quasi-parabolic growths can run in on this
// processor, for tests that check each of them: one lane always, two
// (SSE2) and four (AVX2) where the build and the processor have them; and
// the choice of one for as long as a ChosenWidth lives.
#pragma once

#include <vector>

#include "blocks/vector_width.h"

namespace kolm::testing {

inline std::vector<VectorWidth> qp_variants() {
    std::vector<VectorWidth> widths{VectorWidth::scalar};
    for (const VectorWidth w : {VectorWidth::sse2, VectorWidth::avx2})
        if (int(w) <= int(processor_vector_width())) widths.push_back(w);
    return widths;
}

inline const char* qp_variant_name(VectorWidth w) {
    return w == VectorWidth::avx2 ? "AVX2" : w == VectorWidth::sse2 ? "SSE2" : "one lane";
}

struct ChosenWidth {
    explicit ChosenWidth(VectorWidth w) { vector_width_hook::choose(w); }
    ~ChosenWidth() { vector_width_hook::release(); }
    ChosenWidth(const ChosenWidth&) = delete;
    ChosenWidth& operator=(const ChosenWidth&) = delete;
};

}  // namespace kolm::testing
