#pragma once
// How the harmonograph skin conditions a stereo scope window into the points of an X/Y figure:
// the follower (DC removal, a gain toward a target level calibrated on the first audible window,
// a short-term level envelope, clamping and smoothing) and the pitch lock (a band-pass around the
// loudest held note, its state carried across windows so the filter runs continuously). Also the
// style every part of the skin reads. Pure arithmetic, no allocation after construction.
#include <array>
#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

struct HarmonographStyle {
    std::array<float, 4> coreColor{0.55f, 0.85f, 1.0f, 1.0f};
    float haloSize = 6, exposure = 1, fit = 0.92f, maxDrawRadius = 1.05f;
    float liveCoreAlpha = 0.92f, liveHaloAlpha = 0.22f, liveHaloSize = 12, liveDryAlphaMul = 0.55f;
    float coreDepositRate = 0.32f, haloDepositRate = 0.10f, restingDotRate = 0.026f;
    float persistTauBusySec = 3.5f, persistTauIdleSec = 7.0f, persistEnergyFollow = 0.1f, maxAccum = 1.8f;
    std::size_t maxPoints = 320;
    float targetRMS = 0.34f, rmsFloor = 0.02f, minGain = 0.6f, maxGain = 10, dcFollow = 0.006f;
    int smoothPasses = 4;
    float calibFollow = 0.0015f, levelAttack = 0.45f, levelRelease = 0.07f, levelFloor = 0.22f,
          levelCeiling = 1.6f;
    float exciteDecayTauSec = 0.14f, exciteMax = 1.7f, excitePosGain = 1.3f, exciteAlphaGain = 0.2f,
          liveExciteAlphaGain = 1.6f;
    float onsetPrecessionNudge = 0.22f, pitchAngleRange = 0.55f, pitchAngleFollow = 0.1f;
    bool pitchLockedPen = true;
    float pitchLockQ = 6, pitchLockBlend = 0.6f, pitchLockGlideSec = 0.05f, pitchLockFallbackHz = 220;
    float pitchLockDepositAlphaMul = 0.55f, pitchLockPersistTauMul = 1.8f, pitchLockRefSampleHz = 12000;
    float rotationSpeed = 2.0f * std::numbers::pi_v<float> / 210.0f;
    float dryNestScale = 0.62f, dryRotationOffset = 0.5f, dryAlphaMul = 0.42f, dryHaloSizeMul = 0.75f;
};

struct HarmonographPoint {
    float x = 0, y = 0;
    bool operator==(const HarmonographPoint&) const = default;
};

struct HarmonographFollower {
    float dcL = 0, dcR = 0, calibEnv = 0;
    bool calibSeeded = false;
    float levelEnv = 0;
    bool operator==(const HarmonographFollower&) const = default;

    // Writes the figure's points (at most style.maxPoints) into `out`, cleared first. A window of
    // fewer than two frames gives none and leaves the follower as it was. Non-finite samples count
    // as silence, so one bad window cannot poison the DC estimate or the calibration for good.
    void process(const std::vector<VizFloatPair>& samples, const HarmonographStyle& style,
                 std::vector<HarmonographPoint>& out);
};

struct HarmonographBiquadState {
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    bool operator==(const HarmonographBiquadState&) const = default;
};

struct HarmonographBandpassCoeffs {
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    bool operator==(const HarmonographBandpassCoeffs&) const = default;
    // The constant 0 dB peak gain band-pass at `hz` (kept between 1 Hz and 0.49 × the assumed
    // sample rate) with the style's Q.
    static HarmonographBandpassCoeffs bandpass(float hz, const HarmonographStyle& style);
    // |H| at `hz` for the same assumed sample rate.
    float magnitudeAt(float hz, float sampleRate) const;
};

struct HarmonographPitchLock {
    HarmonographBiquadState l, r;
    bool operator==(const HarmonographPitchLock&) const = default;
    // Each channel through its own direct-form-I biquad, in place, in order.
    void process(std::span<HarmonographPoint> points, const HarmonographBandpassCoeffs& c);
};

} // namespace MirelumeApp
