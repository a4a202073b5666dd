#pragma once
// A function marked DSPKIT_WIDE_CLONES is built twice, for the processor's wider vector unit and for
// the build's own instruction set, and the loader picks the one the processor runs. Vector code gains
// the shorter forms of the wider unit (three-operand instructions, sign-extending loads, blends)
// with the same operations: the build forbids fused multiply-adds, so every result is the same.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__AVX2__) &&                \
    !defined(MIRELUME_NO_TARGET_CLONES)
#define DSPKIT_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define DSPKIT_WIDE_CLONES
#endif
