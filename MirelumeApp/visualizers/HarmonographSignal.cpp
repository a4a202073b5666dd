/*
 * Conditions a window of stereo samples into figure points and provides the band-pass that ties
 * them to a pitch. The follower removes DC, scales and smooths; its estimates carry over from
 * window to window, so the result depends on the order of calls. Coefficients are built separately
 * from the filter memory, which lets the frequency move while the filter keeps running.
 */
#include "visualizers/HarmonographSignal.h"
#include "visualizers/VizSineHash.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace MirelumeApp {

void HarmonographFollower::process(const std::vector<VizFloatPair>& samples, const HarmonographStyle& style,
                                   std::vector<HarmonographPoint>& out) {
    out.clear();
    const std::size_t n = samples.size();
    if (n < 2) return;
    float sumL = 0, sumR = 0;
    for (const auto& s : samples) {
        sumL += vizFiniteOrZero(s.first);
        sumR += vizFiniteOrZero(s.second);
    }
    const float count = static_cast<float>(n);
    // The offset moves only 0.6% of the way to the window's mean per call, so a single lopsided
    // window barely shifts the figure.
    dcL += style.dcFollow * (sumL / count - dcL);
    dcR += style.dcFollow * (sumR / count - dcR);
    float peak = 0, energy = 0;
    for (const auto& s : samples) {
        const float dx = vizFiniteOrZero(s.first) - dcL, dy = vizFiniteOrZero(s.second) - dcR;
        peak = std::max({peak, std::abs(dx), std::abs(dy)});
        energy += dx * dx + dy * dy;
    }
    const float rms = std::sqrt(energy / (2.0f * count));
    // The first window above the floor sets the calibration outright; at 0.0015 per window the
    // follow below would take hundreds of windows to get there.
    if (!calibSeeded && rms > style.rmsFloor) {
        calibEnv = rms;
        calibSeeded = true;
    } else {
        calibEnv += (rms - calibEnv) * style.calibFollow;
    }
    const float ref = std::max(style.rmsFloor, calibEnv);
    // An RMS reference of 0.17 gives a gain of 2; at or below 0.034 the gain reaches its limit of
    // 10.
    const float gain = std::min(std::max(style.minGain, style.targetRMS / ref), style.maxGain);
    const float level = std::min(peak / ref, 2.0f);
    levelEnv += (level - levelEnv) * (level > levelEnv ? style.levelAttack : style.levelRelease);
    const float envelope = std::min(std::max(style.levelFloor, levelEnv), style.levelCeiling);
    const float scale = gain * envelope;
    // Levels are measured over the whole window, but only its first maxPoints samples are drawn.
    const std::size_t used = std::min(n, style.maxPoints);
    for (std::size_t i = 0; i < used; ++i) {
        const auto& s = samples[i];
        out.push_back({std::clamp((vizFiniteOrZero(s.first) - dcL) * scale, -1.0f, 1.0f),
                       std::clamp((vizFiniteOrZero(s.second) - dcR) * scale, -1.0f, 1.0f)});
    }
    if (out.size() < 4) return;
    // A 1-2-1 kernel run in place: `before` holds the neighbour's value from ahead of this pass,
    // which out[i - 1] has already lost. A lone 1 among zeros becomes 0.25, 0.5, 0.25, and the two
    // end points stay fixed.
    for (int pass = 0; pass < style.smoothPasses; ++pass) {
        HarmonographPoint before = out[0];
        for (std::size_t i = 1; i + 1 < out.size(); ++i) {
            const HarmonographPoint here = out[i];
            out[i] = {(before.x + 2.0f * here.x + out[i + 1].x) * 0.25f,
                      (before.y + 2.0f * here.y + out[i + 1].y) * 0.25f};
            before = here;
        }
    }
}

HarmonographBandpassCoeffs HarmonographBandpassCoeffs::bandpass(float hz, const HarmonographStyle& style) {
    const float fs = style.pitchLockRefSampleHz;
    const float f = std::max(std::min(0.49f * fs, hz), 1.0f);
    const float w = 2.0f * std::numbers::pi_v<float> * f / fs;
    const float alpha = std::sin(w) / (2.0f * std::max(style.pitchLockQ, 0.1f));
    const float norm = 1.0f + alpha;
    // Dividing by 1 + alpha makes the leading denominator term 1, as step() assumes. b2 = -b0 puts
    // a zero at DC, so the filtered signal carries no offset.
    return {alpha / norm, 0.0f, -alpha / norm, -2.0f * std::cos(w) / norm, (1.0f - alpha) / norm};
}

float HarmonographBandpassCoeffs::magnitudeAt(float hz, float sampleRate) const {
    const double w = 2.0 * std::numbers::pi * hz / sampleRate;
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
    const std::complex<double> num = double(b0) + double(b1) * z1 + double(b2) * z2;
    const std::complex<double> den = 1.0 + double(a1) * z1 + double(a2) * z2;
    return static_cast<float>(std::abs(num / den));
}

void HarmonographPitchLock::process(std::span<HarmonographPoint> points,
                                    const HarmonographBandpassCoeffs& c) {
    const auto step = [&c](HarmonographBiquadState& s, float x) {
        const float y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    };
    for (auto& p : points) {
        p.x = step(l, p.x);
        p.y = step(r, p.y);
    }
}

} // namespace MirelumeApp
