// The resonator reverb's frame loop eight frames at a time, built for the wider vector unit and
// taken only where the processor has it. The lanes do the same operations as the build's own
// four-frame groups (the build forbids fused multiply-adds), so the samples are the same to the bit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dspkit/CosineOscillator.h"
#include "dspkit/WideClones.h"
#include "reson/Reverb.h"

#ifdef DSPKIT_WIDE_VECTOR_UNIT
// Everything from here to the end of the region is built for the wider unit; the headers above keep
// the build's own instruction set for their inline functions.
DSPKIT_WIDE_REGION_BEGIN

#include "reson/ReverbLanes.h"

namespace reson {
namespace {
using EightLanes = dspkit::EightFloats;
using EightInts = dspkit::EightInt32s;
using EightShorts = dspkit::EightInt16s;

std::size_t RunEightFrameGroups(ReverbLoop& loop, float* left, float* right, std::size_t n) noexcept {
    return RunReverbFrameGroups<EightLanes, EightInts, EightShorts>(loop, left, right, n);
}
} // namespace
} // namespace reson

DSPKIT_WIDE_REGION_END

namespace reson {
std::size_t RunWideReverbFrameGroups(ReverbLoop& loop, float* left, float* right, std::size_t n) noexcept {
    return dspkit::kWideVectorUnit ? RunEightFrameGroups(loop, left, right, n) : 0;
}
} // namespace reson

#else

#include "reson/ReverbLanes.h"

namespace reson {
std::size_t RunWideReverbFrameGroups(ReverbLoop&, float*, float*, std::size_t) noexcept { return 0; }
} // namespace reson

#endif
