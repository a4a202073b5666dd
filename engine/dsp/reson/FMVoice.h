#pragma once
// Two-operator FM voice: a sine modulator with self-feedback driving a sine carrier. It listens to
// the excitation through a three-band envelope follower (loudness and FM depth follow it) or plays
// an internal envelope started by a strike; it does not resonate the excitation.
#include <cstddef>
#include <cstdint>

namespace reson {

class FMVoice {
public:
    void Init() noexcept;

    // Plain stores; the owner passes values already in range. Frequency is in cycles per sample.
    void SetFrequency(float frequency) noexcept { frequency_ = frequency; }
    void SetRatio(float ratio) noexcept { ratio_ = ratio; }
    void SetBrightness(float brightness) noexcept { brightness_ = brightness; }
    void SetDamping(float damping) noexcept { damping_ = damping; }
    void SetPosition(float position) noexcept { position_ = position; }
    void SetFeedback(float feedback) noexcept { feedback_ = feedback; }
    // Starts the internal envelope from full level.
    void TriggerInternalEnvelope() noexcept { amplitudeEnvelope_ = brightnessEnvelope_ = 1.0f; }

    // Writes n samples of carrier plus half the modulator to out and half the modulator to aux.
    void Process(const float* in, float* out, float* aux, std::size_t n) noexcept;
    // Four voices at once, each as by its own Process call: one voice per vector lane, every lane
    // doing the scalar arithmetic in the same order, so the samples are the same to the bit.
    static void ProcessFour(FMVoice* const voices[4], const float* const in[4], float* const out[4],
                            float* const aux[4], std::size_t n) noexcept;

    float fmAmount() const noexcept { return fmAmount_; }
    float gain() const noexcept { return gain_; }
    float amplitudeEnvelope() const noexcept { return amplitudeEnvelope_; }

private:
    // Naive state-variable crossover of the follower.
    struct Crossover {
        float f;
        float damping = 2.0f;
        float low = 0.0f;
        float band = 0.0f;
        // Returns the high-pass; the low-pass is left in `low`.
        float Split(float x) noexcept {
            low += f * band;
            const float high = x - damping * band - low;
            band += f * high;
            return high;
        }
    };

    float FollowExcitation(float x) noexcept; // returns the total level; updates the centroid

    // A carrier phase-modulated by a modulator whose frequency is a whole multiple of its own
    // carries a steady offset that depends on the two phases (and the self-feedback bends the
    // modulator off its centre too). The voice lets it go to ground before it leaves: a one-pole
    // blocker at about 1.6 Hz on each output, the resonator part's own blocker value.
    struct DcBlock {
        static constexpr float kPole = 0.9987f; // about 10 Hz at 48 kHz
        float x = 0.0f;
        float y = 0.0f;
        void Run(float* buffer, std::size_t n) noexcept;
    };

    // Per-call settings, computed once before the sample loop.
    struct CallSettings {
        float envelopeAmount;
        float amplitudeDecay;
        float brightnessDecay;
        float phaseFeedback;
        float carrierStep;
        float modulatorStep;
        float brightnessStep;
        float feedbackStep;
    };
    CallSettings PrepareCall(std::size_t n) const noexcept;

    float frequency_ = 220.0f / 48000.0f;
    float ratio_ = 0.5f;
    float brightness_ = 0.5f;
    float damping_ = 0.5f;
    float position_ = 0.5f; // stored for the owner; it does not shape the sound
    float feedback_ = 0.0f;

    float previousCarrierIncrement_ = 220.0f / 48000.0f;
    float previousModulatorIncrement_ = 220.0f / 48000.0f;
    float previousBrightness_ = 0.5f;
    float previousFeedback_ = 0.0f;

    float fmAmount_ = 0.0f;
    float amplitudeEnvelope_ = 0.0f;
    float brightnessEnvelope_ = 0.0f;
    float gain_ = 0.0f;
    uint32_t carrierPhase_ = 0;
    uint32_t modulatorPhase_ = 0;
    float previousSample_ = 0.0f;

    Crossover highSplit_{0.20943953f};       // 1600 Hz at 48 kHz
    Crossover lowSplit_{0.020943953f};       // 160 Hz
    float detector_[3] = {0.0f, 0.0f, 0.0f}; // low, mid, high
    float centroid_ = 0.0f;
    DcBlock outBlock_{};
    DcBlock auxBlock_{};
};

} // namespace reson
