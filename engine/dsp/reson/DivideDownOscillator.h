#pragma once
// One oscillator of the string synth: a band-limited square and sawtooth from one phase. The square
// is either "dark" (low-passed, the fundamental) or "bright" (high-passed, the octaves above).
#include <cstddef>

namespace reson {

class DivideDownOscillator {
public:
    enum class SquareTone { kDark, kBright };

    void Init() noexcept { *this = DivideDownOscillator{}; }

    // Adds n samples to out. Frequency and amplitudes glide linearly from the previous call's values.
    void Render(float frequency, float squareAmplitude, float sawAmplitude, SquareTone tone, float* out,
                std::size_t n) noexcept;

    // One oscillator's part in a RenderMany call; the checks Render's callers make are the caller's.
    struct Job {
        DivideDownOscillator* oscillator;
        float frequency;
        float squareAmplitude;
        float sawAmplitude;
        SquareTone tone;
        float* out; // n samples written, not added
    };
    // Renders each job as Render would, four oscillators at a time in vector lanes; the samples are
    // the same to the bit. Calls longer than kMaxRenderMany render one oscillator at a time.
    static constexpr std::size_t kMaxRenderMany = 24;
    static void RenderMany(const Job* jobs, std::size_t count, std::size_t n) noexcept;

    float phase() const noexcept { return phase_; }
    float increment() const noexcept { return increment_; }

private:
    // RenderMany's work for up to four jobs in the lanes of one vector; kTones says which square
    // filters the lanes need (all dark, all bright, or both).
    template <int kTones>
    static void RenderLanes(const Job* const* jobs, std::size_t used, std::size_t n) noexcept;

    bool high_ = false;
    float phase_ = 0.0f;
    float increment_ = 0.01f;
    // Next sample's naive value plus the step corrections carried over (output runs one sample late
    // so that a step's correction can reach the sample before it).
    float nextSquare_ = 0.0f;
    float nextRamp_ = 0.0f;
    float filterState_ = 0.0f;
    float squareAmplitude_ = 0.0f;
    float sawAmplitude_ = 0.0f;
};

} // namespace reson
