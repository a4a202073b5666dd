#pragma once
#include <cstdint>
// A function marked DSPKIT_WIDE_CLONES is built twice, for the processor's wider vector unit and for
// the build's own instruction set, and the loader picks the one the processor runs. Vector code gains
// the shorter forms of the wider unit (three-operand instructions, sign-extending loads, blends)
// with the same operations: the build forbids fused multiply-adds, so every result is the same.
// Helpers such a function calls are inlined into it (always_inline), so that both builds have them.
// GCC only: clang 14 gives such a function no symbol under its plain name, so a caller in another
// file fails to link; clang builds (the sanitizer jobs) take the build's own instruction set.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__AVX2__) &&                 \
    !defined(MIRELUME_NO_TARGET_CLONES)
#define DSPKIT_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define DSPKIT_WIDE_CLONES
#endif

// Code written for eight-lane vectors lives in files of its own built for the wider unit (see
// DivideDownOscillatorWide.cpp) and runs only where kWideVectorUnit holds. Such a file includes its
// headers first, so their inline functions keep the build's own instruction set, and then builds
// everything between DSPKIT_WIDE_REGION_BEGIN and DSPKIT_WIDE_REGION_END for the wider unit.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define DSPKIT_WIDE_VECTOR_UNIT 1
#if defined(__clang__)
#define DSPKIT_WIDE_REGION_BEGIN                                                                             \
    _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define DSPKIT_WIDE_REGION_END _Pragma("clang attribute pop")
#else
#define DSPKIT_WIDE_REGION_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define DSPKIT_WIDE_REGION_END _Pragma("GCC pop_options")
#endif
namespace dspkit {
using EightFloats = float __attribute__((vector_size(32)));
using EightInt32s = int32_t __attribute__((vector_size(32)));
using EightInt16s = int16_t __attribute__((vector_size(16)));

// Asked once, when the program loads, so the audio thread never waits on it.
inline const bool kWideVectorUnit = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
} // namespace dspkit
#endif
