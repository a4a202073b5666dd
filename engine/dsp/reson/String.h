#pragma once
// One string: a Karplus-Strong-style delay loop with a three-tap FIR loss filter, a low-pass and a
// share of an AC blocker in the loop, optional dispersion (an all-pass stretch section, a
// noise-modulated delay and a curved bridge), and a second pickup read part-way along the string.
#include <array>
#include <cstddef>
#include <cstdint>

#include "dspkit/Svf.h"

namespace reson {

// The shortest loop delay the reads take, in samples.
inline constexpr float kStringShortestDelay = 4.0f;
// Loop delays are held to this range before their integer part is taken, so a runaway value can
// never reach an undefined float-to-int conversion; the masks keep every read inside the line.
inline constexpr float kStringDelayGuard = 4096.0f;

// Delay line whose write index moves backwards, so a read at delay t is at index write + t.
template <std::size_t N> struct BackwardDelayLine {
    static_assert((N & (N - 1)) == 0, "length must be a power of two");
    static constexpr int kMask = static_cast<int>(N - 1);

    // The first kGuard samples are repeated past the end, so that kGuard + 1 neighbours from any
    // index can be loaded at once without wrapping.
    static constexpr std::size_t kGuard = 4;

    std::array<float, N + kGuard> samples{};
    int writeIndex = 0;

    void Clear() noexcept {
        samples.fill(0.0f);
        writeIndex = 0;
    }
    // Stores value at index i and, for the first indices, in its guard copy (both stores land on
    // the same sample elsewhere): no branch.
    static void Store(float* line, int i, float value) noexcept {
        const std::size_t at = static_cast<std::size_t>(i);
        line[at] = value;
        line[at < kGuard ? at + N : at] = value;
    }
    void Write(float value) noexcept {
        Store(samples.data(), writeIndex, value);
        writeIndex = (writeIndex - 1) & kMask;
    }
    float At(int delay) const noexcept {
        return samples[static_cast<std::size_t>((writeIndex + delay) & kMask)];
    }
    float ReadLinear(float delay) const noexcept;
    float ReadHermite(float delay) const noexcept;
};

class String {
public:
    static constexpr std::size_t kStringLength = 2048;
    static constexpr std::size_t kStretchLength = 1024;

    void Init(bool enableDispersion) noexcept;

    // Plain stores; the owner passes values already in range.
    void SetDispersion(float dispersion) noexcept { dispersion_ = dispersion; }
    void SetBrightness(float brightness) noexcept { brightness_ = brightness; }
    void SetPosition(float position) noexcept { position_ = position; }
    void SetDamping(float damping) noexcept { damping_ = damping; }
    // Glides toward target (cycles per sample) by the fraction k; k = 1 jumps.
    void SetFrequency(float target, float k = 1.0f) noexcept;

    // Adds n samples of the string to out and of the second pickup to aux.
    void Process(const float* in, float* out, float* aux, std::size_t n) noexcept;

    // True while the string has been fed nothing but silence since Init: every sample it holds is
    // zero, and a call fed silence only moves its phase, ramps and write positions (Rest).
    bool Resting() const noexcept { return resting_; }
    // Whether all n samples are exact (positive) zeros.
    static bool Silent(const float* in, std::size_t n) noexcept;
    // The call of a resting string fed silence, without the samples it would add (all zeros): its
    // phase, ramps, filter settings, write positions and, when dispersive, its random values and
    // jitter noise move exactly as the full loop moves them. Process takes this path by itself.
    void Rest(std::size_t n) noexcept;

    // Four strings at once, each as by its own Process call. Plain strings whose loop runs at the
    // output rate are stepped together, one per vector lane; every lane does the scalar arithmetic
    // in the same order, so the output is the same to the bit. Any other set is processed in turn.
    // Several strings may add to one out (or aux) row; no out row may be an aux or an input row.
    static void ProcessFour(String* const strings[4], const float* const in[4], float* const out[4],
                            float* const aux[4], std::size_t n) noexcept;

    // Four dispersive strings can be stepped together when each loop runs at the output rate;
    // each then takes one value of the shared random sequence per sample.
    static bool DispersiveFourTogether(const String* const strings[4]) noexcept;
    // Draws the n random values a dispersive string's call at the output rate takes, in its order.
    static void DrawDispersionNoise(float* draws, std::size_t n) noexcept;
    // Four dispersive strings at once (DispersiveFourTogether must hold), each as by its own Process
    // call with the random values drawn beforehand into draws[l]; the output is the same to the bit.
    static void ProcessFourDispersive(String* const strings[4], const float* const in[4],
                                      const float* const draws[4], float* const out[4], float* const aux[4],
                                      std::size_t n) noexcept;

    float frequency() const noexcept { return frequency_; }
    float delay() const noexcept { return delay_; }

private:
    // Linear ramp from a carried value to a target over one call.
    struct Ramp {
        float value;
        float step;
        void Start(float from, float to, std::size_t n) noexcept {
            value = from;
            step = n > 0 ? (to - from) / static_cast<float>(n) : 0.0f;
            if (n == 0) value = to;
        }
        float Advance() noexcept { return value += step; }
    };

    // Per-call settings of the loop, computed once before the sample loop.
    struct LoopTargets {
        float srcRatio;
        float delay;
        float position;
        float compensation;
        float noiseFilter;
        float dispersion;
    };

    // What the loop's filters and length take from the pitch, damping, brightness and dispersion.
    struct LoopCoefficients {
        float srcRatio; // before the snap to the output rate
        float delayTarget;
        float dampingCoefficient;
        float firBrightness;
        float noiseFilter;
        float g;
        float h;
        float compensation; // the line's share of the loop delay, so the fundamental is the pitch
        float dispersion;   // as asked, or moved a little where a step of the stretch section needs it
        int stretchLength;  // the stretch section's length the tuning settled on
    };
    struct Settings {
        uint32_t frequency;
        uint32_t damping;
        uint32_t brightness;
        uint32_t dispersion;
        bool operator==(const Settings&) const noexcept = default;
    };

    // Per-call settings from the controls; also starts the FIR ramps and sets the low-pass.
    LoopTargets PrepareCall(std::size_t n) noexcept;
    LoopCoefficients ComputeLoopCoefficients() const noexcept;
    // The loop runs at the output rate (no rate conversion below about 11.7 Hz).
    bool RunsAtOutputRate() const noexcept;

    template <bool kDispersive>
    void ProcessLoop(const float* in, float* out, float* aux, std::size_t n,
                     const LoopTargets& targets) noexcept;
    float Disperse(float delay, float dispersion, float noiseFilter) noexcept;
    // The jitter noise after one more random value (draw) through its low-pass.
    static float NextJitter(float noise, float noiseFilter, float draw) noexcept;
    template <bool kDispersive> class FourLanes;
    // Inlined into the callers, which are built for each vector unit the processor may have.
    template <bool kDispersive>
    [[gnu::always_inline]] static void ProcessFourLanes(String* const strings[4], const float* const in[4],
                                                        const float* const draws[4], float* const out[4],
                                                        float* const aux[4], std::size_t n) noexcept;

    float frequency_ = 220.0f / 48000.0f;
    float dispersion_ = 0.25f;
    float brightness_ = 0.5f;
    float damping_ = 0.3f;
    float position_ = 0.8f;

    LoopCoefficients loopCoefficients_{};
    Settings loopSettings_{};
    bool loopCoefficientsValid_ = false;

    float delay_ = 48000.0f / 220.0f;
    float clampedPosition_ = 0.0f;
    float previousDispersion_ = 0.0f;
    float previousDampingCompensation_ = 0.0f;

    bool enableDispersion_ = false;
    bool resting_ = true;
    float srcPhase_ = 0.0f;
    float dispersionNoise_ = 0.0f;
    float curvedBridge_ = 0.0f;
    float outSample_[2] = {0.0f, 0.0f};
    float auxSample_[2] = {0.0f, 0.0f};

    BackwardDelayLine<kStringLength> stringLine_{};
    BackwardDelayLine<kStretchLength> stretchLine_{};

    // FIR loss filter: two previous inputs and ramped damping and brightness.
    float firX1_ = 0.0f;
    float firX2_ = 0.0f;
    float firDamping_ = 0.0f;
    float firBrightness_ = 0.0f;
    float firDampingStep_ = 0.0f;
    float firBrightnessStep_ = 0.0f;

    dspkit::Svf iirDamping_{};

    // AC blocker of the loop (a share of it in every loop; more with the curved bridge).
    float acBlockerX_ = 0.0f;
    float acBlockerY_ = 0.0f;
};

} // namespace reson
