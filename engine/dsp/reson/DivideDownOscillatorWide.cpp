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
DSPKIT_WIDE_REGION_BEGIN

#include "reson/DivideDownLanes.h"

namespace reson {
namespace {
using EightLanes = dspkit::EightFloats;
using EightMasks = dspkit::EightInt32s;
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

DSPKIT_WIDE_REGION_END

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
