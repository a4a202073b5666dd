// The string synth oscillators eight (or, for the last few, four) to a vector, built for the wider
// vector unit and taken only where the processor has it. The lanes do the same operations as the
// build's own four-lane vectors (the build forbids fused multiply-adds), so the samples are the same
// to the bit.
#include "reson/DivideDownOscillator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dspkit/WideClones.h"

#ifdef DSPKIT_WIDE_VECTOR_UNIT
#include <immintrin.h>
// Everything from here to the end of the region is built for the wider unit; the headers above keep
// the build's own instruction set for their inline functions.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "reson/DivideDownLanes.h"

namespace reson {
namespace {
using EightLanes = float __attribute__((vector_size(32)));
using EightMasks = int32_t __attribute__((vector_size(32)));
using FourLanes = float __attribute__((vector_size(16)));
using FourMasks = int32_t __attribute__((vector_size(16)));

void RenderWide(const DivideDownOscillator::Job* const* jobs, std::size_t used, std::size_t n, bool allDark,
                bool allBright) noexcept {
    if (used > 4) {
        RenderOscillatorGroup<EightLanes, EightMasks>(jobs, used, n, allDark, allBright);
    } else {
        RenderOscillatorGroup<FourLanes, FourMasks>(jobs, used, n, allDark, allBright);
    }
}
} // namespace
} // namespace reson

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace reson {
bool DivideDownOscillator::RenderWideLanes(const Job* const* jobs, std::size_t used, std::size_t n,
                                           bool allDark, bool allBright) noexcept {
    if (!dspkit::kWideVectorUnit) return false;
    RenderWide(jobs, used, n, allDark, allBright);
    return true;
}
} // namespace reson

#else

namespace reson {
bool DivideDownOscillator::RenderWideLanes(const Job* const*, std::size_t, std::size_t, bool, bool) noexcept {
    return false;
}
} // namespace reson

#endif
