/*
 * Runs the stereo reverb in place over memory the caller owns. Until Init supplies that memory,
 * Process leaves the audio untouched. Each Process call copies the members into a ReverbLoop, lets
 * the frame loops advance it, then stores the changed state back, so the tail carries on across
 * calls.
 */
#include "reson/Reverb.h"

#include "dspkit/WideClones.h"
#include "reson/ReverbLanes.h"

#include <cmath>
#include <cstring>

namespace reson {

// Resets the settings too (amount returns to 0), so the setters must be called after this.
void Reverb::Init(int16_t* memory) noexcept {
    *this = Reverb{};
    memory_ = memory;
    // LFO frequencies are per step of kLfoPeriod samples at 48 kHz.
    lfo1_.Init(0.5f * kLfoPeriod / 48000.0f);
    lfo2_.Init(0.3f * kLfoPeriod / 48000.0f);
}

void Reverb::Clear() noexcept {
    if (memory_ != nullptr)
        for (int32_t i = 0; i < kMemorySize; ++i) memory_[i] = 0;
    writePtr_ = 0;
    lowPassState1_ = 0.0f;
    lowPassState2_ = 0.0f;
}

namespace {
using Lanes = float __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));
using Shorts = int16_t __attribute__((vector_size(8)));
} // namespace

DSPKIT_WIDE_CLONES void Reverb::Process(float* left, float* right, std::size_t n) noexcept {
    if (memory_ == nullptr) return;
    // Filled by position: the order must match ReverbLoop's fields.
    ReverbLoop loop{memory_,
                    writePtr_,
                    lowPassState1_,
                    lowPassState2_,
                    diffusion_,
                    lowPass_,
                    time_,
                    inputGain_,
                    amount_,
                    40.0f * modulationScale_,
                    50.0f * modulationScale_,
                    lfo1_,
                    lfo2_,
                    lfo1_.Value(),
                    lfo2_.Value()};
    // Eight frames at a time where the processor has the wider vector unit, then four, then one.
    std::size_t s = RunWideReverbFrameGroups(loop, left, right, n);
    s += RunReverbFrameGroups<Lanes, Ints, Shorts>(loop, left + s, right + s, n - s);
    // With 23 frames and the wide unit, the split is 16, 4, then 3 here.
    for (; s < n; ++s) RunReverbFrame(loop, left[s], right[s]);
    writePtr_ = loop.position;
    lowPassState1_ = loop.lowPass1;
    lowPassState2_ = loop.lowPass2;
    lfo1_ = loop.lfo1;
    lfo2_ = loop.lfo2;
}

} // namespace reson
