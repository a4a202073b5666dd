#pragma once
// Plate-like loop reverb: four input all-pass diffusers feed two cross-coupled branches, each a
// modulated delay read, a one-pole damping low-pass, two all-passes and a delay line. All lines are
// windows of one 32768-sample ring of 16-bit samples that moves down by one slot per frame, so the
// whole reverb fits in 64 KiB and a line costs no pointer bookkeeping of its own.
#include <cstdint>

namespace plate {

template <typename T> struct Frame {
    T l;
    T r;
};

class Reverb {
public:
    static constexpr int32_t kMemorySize = 32768;

    // Attaches the ring (kMemorySize samples, owned by the caller), clears it, starts the two
    // modulation oscillators for the given rate and resets the gains and filter states.
    void Init(int16_t* memory, float sampleRate) noexcept;

    // Runs over count frames in place: each output is input * dry gain + wet.
    // The three gains ramp linearly from their last values to this call's targets.
    void Process(Frame<float>* frames, uint64_t count) noexcept;
    // Fixes the gain ramps towards the current settings over the next `frames` frames, which Process
    // may then be handed in pieces of any size; without it each Process call ramps over its own
    // frames.
    void BeginRamps(uint64_t frames) noexcept;

    void set_amount(float amount) noexcept { amount_ = amount; }
    void set_time(float loopGain) noexcept { reverbTime_ = loopGain; }
    void set_lp(float coefficient) noexcept { lpCoefficient_ = coefficient; }

    float amount() const noexcept { return amount_; }
    float time() const noexcept { return reverbTime_; }
    float lp() const noexcept { return lpCoefficient_; }
    float wet_gain() const noexcept { return wetGain_; }
    // True when the ring holds exact zeros and the damping filters zeros or values too small to
    // move (see DampingInert): silent input then gives an exactly silent wet signal, and Process
    // skips the lines.
    bool Silent() const noexcept;
    // Processes count frames of +0 input without the frames themselves: when the reverb is
    // silent and none of its gain ramps moves any more, every output frame is the same; this
    // advances exactly as Process would, sets `out` to that sample and returns true. Otherwise it
    // changes nothing and returns false (then call Process).
    bool ProcessSettledSilence(uint64_t count, float& out) noexcept;
    // On by default; tests turn it off to compare against the full loop.
    void set_skip_silence(bool skip) noexcept { skipSilence_ = skip; }
    float dry_gain() const noexcept { return dryGain_; }
    float input_gain() const noexcept { return inputGain_; }

    // The lines in the ring, for the frame loop (PlateReverbLanes.h).
    struct Line {
        int32_t base;
        int32_t length;
    };
    // Each line starts one slot after the previous one ends. All-passes are read at their tail;
    // the two loop delays are read at modulated taps short of their ends.
    static constexpr Line kAp1{0, 150};
    static constexpr Line kAp2{151, 214};
    static constexpr Line kAp3{366, 319};
    static constexpr Line kAp4{686, 527};
    static constexpr Line kDap1a{1214, 2182};
    static constexpr Line kDap1b{3397, 2690};
    static constexpr Line kDel1{6088, 4501};
    static constexpr Line kDap2a{10590, 2525};
    static constexpr Line kDap2b{13116, 2197};
    static constexpr Line kDel2{15314, 6312};

private:
    // Slow cosine from a two-multiply recursion; stepped once every 32 frames.
    struct Lfo {
        float y1;
        float y0;
        float iirCoefficient;
        float initialAmplitude;

        void Init(float cyclesPerStep) noexcept;
        void Step() noexcept;
        float Value() const noexcept { return y1 + 0.5f; }
    };

    // Per-frame steps of the three gains over a call of count frames, and the held frames left.
    struct Ramps {
        float wet;
        float dry;
        float input;
        uint64_t heldLeft;
    };
    Ramps RampsFor(uint64_t count) const noexcept;

    void AdvancePosition(uint64_t count) noexcept;
    bool RingSilent() const noexcept;
    // A damping state that, with a silent ring and input, changes nothing and is heard as silence;
    // g is the gain of the first all-pass after it.
    bool DampingInert(float state, float g) const noexcept;
    // Both damping states inert and both offset averages at 0: the loop filters add nothing.
    bool FiltersInert() const noexcept;
    void SettleDamping() noexcept;
    static bool InputSilent(const Frame<float>* frames, uint64_t count) noexcept;
    void ProcessSilent(Frame<float>* frames, uint64_t count, float wetStep, float dryStep,
                       float inputStep) noexcept;

    int32_t writePtr_ = 0;
    int16_t* buffer_ = nullptr;
    Lfo lfo_[2] = {};
    float amount_ = 0.0f;
    float wetGain_ = 0.0f;
    float dryGain_ = 0.0f;
    float inputGain_ = 0.0f;
    float heldWetStep_ = 0.0f;
    float heldDryStep_ = 0.0f;
    float heldInputStep_ = 0.0f;
    uint64_t heldRampFrames_ = 0;
    float reverbTime_ = 0.0f;
    float lpCoefficient_ = 0.7f;
    float lpState1_ = 0.0f;
    float lpState2_ = 0.0f;
    // Slow averages of the two damping outputs, taken out of the loop: without them a constant
    // in the input is held and summed by every pass (the loop gain at zero frequency is the
    // reverb time), so a small offset in what comes in leaves as a large, lasting one.
    float offset1_ = 0.0f;
    float offset2_ = 0.0f;
    // The ring held only zeros when last looked at, and nothing has been stored since.
    bool ringSilent_ = true;
    bool skipSilence_ = true;
};

} // namespace plate
