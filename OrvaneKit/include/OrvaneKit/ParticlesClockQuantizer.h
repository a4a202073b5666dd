#pragma once
// While the particle clock is synced, the cloud's time-like knobs pick a musical division from a
// sixteen-step ladder, and the division's length at the tempo, fitted to the tape, becomes the
// value. Pure arithmetic: nothing here touches the engine.
#include "OrvaneKit/AutoDivision.h"
#include "OrvaneKit/CloudControlLabels.h"
#include "OrvaneKit/ParticlesClock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace OrvaneKit::ParticlesClockQuantizer {

using Mode = OrvaneEngine::CloudEngineMode;
using Control = CloudControlLabels::Control;

struct Context {
    double bpm = 120.0;
    double bufferSeconds = 6.0;
    double sampleRate = 48000.0;
    float mainPositionKnob = 0.0f;
    float loopLengthKnob = 0.0f;
    bool frozen = false;

    bool operator==(const Context&) const = default;

    // Unusable values (not above zero, or not finite) fall back to 120 bpm, 48 kHz and a 6 s tape.
    double safeBpm() const;
    double safeSampleRate() const;
    double safeBufferSeconds() const;
    // The longest loop time: the tape less 64 samples, never below a microsecond.
    double maxDelaySeconds() const;
    double spectralHopSeconds() const;
};

struct Seat {
    Control control = Control::position;
    Mode mode = Mode::granular;

    Seat() = default;
    Seat(Control c, Mode m) : control(c), mode(m) {}
    bool operator==(const Seat&) const = default;
};

struct Quantized {
    float knob = 0.0f; // editor orientation
    AutoDivision division = AutoDivision::thirtySecond;
    double seconds = 0.0;
    bool clamped = false;
    std::string label;

    bool operator==(const Quantized&) const = default;
};

struct Pair {
    float knob = 0.0f;
    float value = 0.0f;

    bool operator==(const Pair&) const = default;
};
using Pairs = std::vector<Pair>;

inline constexpr int ladderCount = 16;
// Longest first: index 0 is four bars, index 15 a thirty-second.
const std::array<AutoDivision, 16>& ladder();

int rawIndex(float knob, bool reversed);
std::optional<int> longestFittingIndex(double ceilingSeconds, double bpm);
std::string label(AutoDivision division, bool clamped, bool atCeiling);
Quantized loopTime(float knob, const Context& context);
Quantized loopLength(float knob, const Context& context);
Quantized grainSize(float knob, const Context& context);
Quantized spectralRate(float knob, const Context& context);
Quantized headTapRatio(float knob, const Context& context);
// The largest whole multiple of the main loop time that still fits the tape (at least 1).
std::int64_t maxTapRatio(double mainSeconds, const Context& context);
std::optional<AutoDivision> rung(double beats);

std::optional<Quantized> quantize(float knob, const Seat& seat, const Context& context);
float effectiveKnob(float knob, const Seat& seat, ParticlesClock clock, const Context& context);

Pairs ladderPairs(const Seat& seat, const Context& context);
Pairs headTapRatioPairs(const Context& context);
std::optional<Pairs> allowedPairs(const Seat& seat, const Context& context);
// The head division knob's 19 positions with their signed beat counts.
Pairs allowedDivPairs();
float headRatioKnob(float absolute, const Context& context);

constexpr bool effectiveHeadSync(bool sync, ParticlesClock clock) {
    return sync || clock == ParticlesClock::sync;
}
constexpr bool effectiveBufferSync(bool sync, ParticlesClock clock) {
    return sync || clock == ParticlesClock::sync;
}

} // namespace OrvaneKit::ParticlesClockQuantizer

template <> struct std::hash<OrvaneKit::ParticlesClockQuantizer::Seat> {
    std::size_t operator()(const OrvaneKit::ParticlesClockQuantizer::Seat& seat) const noexcept {
        const std::size_t a =
            std::hash<std::string_view>{}(OrvaneKit::CloudControlLabels::rawValue(seat.control));
        const std::size_t b = std::hash<int>{}(static_cast<int>(seat.mode));
        return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};
