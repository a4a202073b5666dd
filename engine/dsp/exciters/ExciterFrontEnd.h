#pragma once
// One exciter front end (one per resonator voice): two source slots mixed with an equal-power
// crossfade, shaped by one envelope. The resonator-exciter kinds strike once per note, when the
// envelope leaves its attack.
#include <cstddef>
#include <cstdint>

#include "exciters/ExciterEnvelope.h"
#include "exciters/ExciterSource.h"

namespace Orvane {

class ExciterFrontEnd {
public:
    static constexpr std::size_t kMaxBlock = ExciterSource::kMaxBlock;

    // Mix 0..1 between slot A and slot B (NaN counts as 1); equal power in between.
    void SetMix(float mix) noexcept;

    // Tunes both slots, activates them and starts the envelope after delaySamples.
    void Start(float note, float velocity, int32_t delaySamples) noexcept;
    // Both slots inactive, envelope idle.
    void Reset() noexcept;

    // Overwrites out with n samples (at most kMaxBlock carry signal, the rest are zero).
    void Render(float* out, std::size_t n) noexcept;

    // Both slots are off.
    bool IsEmpty() const noexcept { return slotA.kind() == kSlotOff && slotB.kind() == kSlotOff; }
    ExciterSource& slot(int32_t index) noexcept { return index == 0 ? slotA : slotB; }
    const ExciterSource& slot(int32_t index) const noexcept { return index == 0 ? slotA : slotB; }
    float mix() const noexcept { return mix_; }
    float gainA() const noexcept { return gainA_; }
    float gainB() const noexcept { return gainB_; }
    bool peakLatched() const noexcept { return peakLatched_; }

    ExciterSource slotA{};
    ExciterSource slotB{};
    ExciterEnvelope envelope{};

private:
    float mix_ = 0.0f;
    float gainA_ = 1.0f;
    float gainB_ = 0.0f;
    bool peakLatched_ = false;
};

} // namespace Orvane
