// The processor's vector width and the tests' choice of a narrower one.
#include "blocks/vector_width.h"

namespace kolm {

namespace {

VectorWidth detect() {
#if KOLM_VECTOR
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? VectorWidth::avx2 : VectorWidth::sse2;
#else
    return VectorWidth::scalar;
#endif
}

// The width a test chose; 0 none.
int8_t CHOSEN = 0;

}  // namespace

VectorWidth processor_vector_width() {
    static const VectorWidth width = detect();
    return width;
}

VectorWidth vector_width() {
    const VectorWidth processor = processor_vector_width();
    return CHOSEN != 0 && CHOSEN < int8_t(processor) ? VectorWidth(CHOSEN) : processor;
}

namespace vector_width_hook {
void choose(VectorWidth width) { CHOSEN = int8_t(width); }
void release() { CHOSEN = 0; }
}  // namespace vector_width_hook

}  // namespace kolm
