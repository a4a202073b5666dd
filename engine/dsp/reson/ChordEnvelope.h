#pragma once
// Attack/decay envelope of one string synth chord group: a linear rise to 1, then a quartic fall to 0,
// after which it stays silent until the next strike.
#include <cstdint>

namespace reson {

class ChordEnvelope {
public:
    void Init() noexcept { *this = ChordEnvelope{}; }

    // One step per block. A rising edge restarts the attack from the current level (from 0 once
    // finished); rates are phase increments per step.
    void Process(bool risingEdge, float attackRate, float decayRate) noexcept;

    float value() const noexcept { return value_; }
    bool finished() const noexcept { return segment_ >= kFinished; }
    int32_t segment() const noexcept { return segment_; }

private:
    static constexpr int32_t kAttack = 0;
    static constexpr int32_t kDecay = 1;
    static constexpr int32_t kFinished = 2;

    int32_t segment_ = kFinished;
    float startValue_ = 0.0f;
    float value_ = 0.0f;
    float phase_ = 0.0f;
};

} // namespace reson
