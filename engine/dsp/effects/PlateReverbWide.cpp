// The plate reverb's frame loop eight frames at a time, built for the wider vector unit and taken
// only where the processor has it. The lanes do the same operations as the build's own four-frame
// groups (the build forbids fused multiply-adds), so the samples are the same to the bit.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dspkit/WideClones.h"
#include "effects/PlateReverbCore.h"

#ifdef DSPKIT_WIDE_VECTOR_UNIT
// Everything from here to the end of the region is built for the wider unit; the headers above keep
// the build's own instruction set for their inline functions.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "effects/PlateReverbLanes.h"

namespace plate {
namespace {
using EightLanes = float __attribute__((vector_size(32)));
using EightInts = int32_t __attribute__((vector_size(32)));
using EightShorts = int16_t __attribute__((vector_size(16)));

uint64_t RunEightFrameGroups(LoopState& state, Frame<float>* frames, uint64_t count) noexcept {
    return RunFrameGroups<EightLanes, EightInts, EightShorts>(state, frames, count);
}
} // namespace
} // namespace plate

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace plate {
uint64_t RunWideFrameGroups(LoopState& state, Frame<float>* frames, uint64_t count) noexcept {
    return dspkit::kWideVectorUnit ? RunEightFrameGroups(state, frames, count) : 0;
}
} // namespace plate

#else

#include "effects/PlateReverbLanes.h"

namespace plate {
uint64_t RunWideFrameGroups(LoopState&, Frame<float>*, uint64_t) noexcept { return 0; }
} // namespace plate

#endif
