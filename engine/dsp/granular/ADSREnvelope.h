#pragma once
// The granular voice's output gate: a linear attack to 1, a decay to the sustain level, then the
// sustain level for good. Idle gives silence, so a voice fades in from its first block.
namespace Daradazadod {

class ADSREnvelope {
public:
    enum class Stage { Idle, Attack, Decay, Sustain };

    // New rate; level 0, idle.
    void Init(float sampleRateHz) noexcept;
    // From level 0 into the attack stage.
    void Start() noexcept;
    // One sample: returns the level after the step.
    float Process() noexcept;

    float Level() const noexcept { return level_; }
    Stage CurrentStage() const noexcept { return stage_; }

private:
    float attackSeconds_ = 0.01f;
    float decaySeconds_ = 0.1f;
    float sustain_ = 1.0f;
    float level_ = 0.0f;
    Stage stage_ = Stage::Idle;
    float sampleRate_ = 48000.0f;
};

} // namespace Daradazadod
