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
DSPKIT_WIDE_REGION_BEGIN

#include "effects/PlateReverbLanes.h"

namespace plate {
namespace {
using EightLanes = dspkit::EightFloats;
using EightInts = dspkit::EightInt32s;
using EightShorts = dspkit::EightInt16s;

uint64_t RunEightFrameGroups(LoopState& state, Frame<float>* frames, uint64_t count) noexcept {
    return RunFrameGroups<EightLanes, EightInts, EightShorts>(state, frames, count);
}
} // namespace
} // namespace plate

DSPKIT_WIDE_REGION_END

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
