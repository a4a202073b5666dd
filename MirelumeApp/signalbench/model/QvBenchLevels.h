#pragma once
// Levels of one stage of the chain: the raw peak and rms of a scope window, the peak meter's
// ballistics (a display that jumps up and falls 12 dB a second, and a hold that keeps the highest
// peak for 1.5 s and then drops straight to the current one), and the rms smoother. Levels are
// linear full scale; a peak at or below 0.00001 (-100 dBFS) is silence.
#include <limits>
#include <span>

namespace MirelumeApp {

struct QvStageLevel {
    float peak = 0.0f;
    float rms = 0.0f;

    friend bool operator==(const QvStageLevel&, const QvStageLevel&) = default;
};

namespace QvBenchMeters {

// Peak and rms over both runs together (the sum of squares in double precision); (0, 0) when
// there are no samples.
QvStageLevel measure(std::span<const float> left, std::span<const float> right);

} // namespace QvBenchMeters

// The silence threshold of every level and its dB form.
inline constexpr float kBenchSilence = 0.00001f;
// 20 log10(x) above the silence threshold, else -infinity (a NaN counts as silence).
float benchDb(float linear);

struct QvPeakBallistics {
    static constexpr double kFallDbPerSecond = 12.0;
    static constexpr double kHoldSeconds = 1.5;

    float displayDb = -std::numeric_limits<float>::infinity();
    float holdDb = -std::numeric_limits<float>::infinity();
    double holdAge = 0.0;

    // One tick: the stage's raw peak and the tick's step in seconds.
    void update(float peak, double dt);
};

// The smoothed mean square of a stage (time constant 0.3 s).
struct QvRmsSmoother {
    static constexpr double kTau = 0.3;

    float power = 0.0f;

    // One tick toward `rms` squared (a negative or non-finite rms counts as 0); a power below
    // 1e-12 becomes 0.
    void update(float rms, double dt);
    // The smoothed rms in dBFS.
    float db() const;
};

} // namespace MirelumeApp
