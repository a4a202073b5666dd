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
    // Renders each job as Render would, four oscillators at a time in vector lanes (eight where the
    // processor has the wider vector unit); the samples are the same to the bit. Calls longer than
    // kMaxRenderMany render one oscillator at a time.
    static constexpr std::size_t kMaxRenderMany = 24;
    static void RenderMany(const Job* jobs, std::size_t count, std::size_t n) noexcept;

    float phase() const noexcept { return phase_; }
    float increment() const noexcept { return increment_; }

    // What the vector lanes take from an oscillator and hand back after a call.
    struct LaneState {
        float increment;
        float squareAmplitude;
        float sawAmplitude;
        float phase;
        float nextSquare;
        float nextRamp;
        float filterState;
        bool high;
    };
    LaneState lane_state() const noexcept {
        return {increment_,  squareAmplitude_, sawAmplitude_, phase_,
                nextSquare_, nextRamp_,        filterState_,  high_};
    }
    void set_lane_state(const LaneState& s) noexcept {
        increment_ = s.increment;
        squareAmplitude_ = s.squareAmplitude;
        sawAmplitude_ = s.sawAmplitude;
        phase_ = s.phase;
        nextSquare_ = s.nextSquare;
        nextRamp_ = s.nextRamp;
        filterState_ = s.filterState;
        high_ = s.high;
    }

private:
    // A group of up to eight jobs built for the wider vector unit (DivideDownOscillatorWide.cpp), in
    // eight lanes or, for four jobs or fewer, four: false, doing nothing, where the processor or the
    // build lacks that unit.
    static bool RenderWideLanes(const Job* const* jobs, std::size_t used, std::size_t n, bool allDark,
                                bool allBright) noexcept;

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
