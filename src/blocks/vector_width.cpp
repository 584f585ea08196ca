// The processor's vector width and the tests' choice of a narrower one.
#include "blocks/vector_width.h"

namespace kolm {

namespace {

// What the processor has, asked once: the only place that asks it.
struct Processor {
    VectorWidth width;
    bool avx2_fma;
};

Processor detect() {
#if KOLM_VECTOR
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2");
    return {avx2 ? VectorWidth::avx2 : VectorWidth::sse2, avx2 && __builtin_cpu_supports("fma")};
#else
    return {VectorWidth::scalar, false};
#endif
}

const Processor& processor() {
    static const Processor p = detect();
    return p;
}

// The width a test chose; 0 none.
int8_t CHOSEN = 0;

}  // namespace

VectorWidth processor_vector_width() { return processor().width; }

bool processor_has_avx2_fma() { return processor().avx2_fma; }

namespace detail {
int8_t VECTOR_WIDTH_NOW = 0;

VectorWidth vector_width_slow() {
    const VectorWidth processor = processor_vector_width();
    const VectorWidth width = CHOSEN != 0 && CHOSEN < int8_t(processor) ? VectorWidth(CHOSEN) : processor;
    VECTOR_WIDTH_NOW = int8_t(width);
    return width;
}
}  // namespace detail

namespace vector_width_hook {
void choose(VectorWidth width) {
    CHOSEN = int8_t(width);
    detail::VECTOR_WIDTH_NOW = 0;
}
void release() {
    CHOSEN = 0;
    detail::VECTOR_WIDTH_NOW = 0;
}
}  // namespace vector_width_hook

}  // namespace kolm
