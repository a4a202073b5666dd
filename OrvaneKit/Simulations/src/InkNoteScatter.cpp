/*
 * Places a blot of ink for each note and makes batches of gusts from a running energy level. A
 * pause longer than phraseGap starts a new phrase at a fresh height; within a phrase, repEnv_
 * remembers how repetitive the notes are and sets scatter, dye and stir together. The note and
 * gust paths keep separate counters, so neither disturbs the other's sequence of angles.
 */
#include "OrvaneKit/Simulations/InkNoteScatter.h"

#include <cmath>

namespace OrvaneKit {

namespace {

constexpr float kGoldenAngle = 2.3999631f;

// fmin/fmax rather than std::clamp: a NaN lands on the low edge instead of leaving the canvas.
float clamped(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }

float fract(float v) { return v - std::floor(v); }

} // namespace

InkNoteScatter::NoteBlot InkNoteScatter::note(float midiNote, float /*velocity*/, double time) {
    const double gap = time - lastNoteAt_;
    const bool newPhrase = gap > phraseGap;
    if (newPhrase) {
        repEnv_ = 0.0f;
        const auto t = static_cast<float>(std::fmod(time, 97.0));
        // A hash of time and pitch rather than a random draw, so equal input repeats the same
        // height, between 0.22 and 0.66.
        blotY_ = fract(std::sin(78.233f * t + 12.9898f * 3.7f * midiNote) * 43758.547f) * 0.44f + 0.22f;
    }
    // Notes 36 to 84 span the width: note 60 gives 24 / 48 = 0.5.
    const float x = clamped((midiNote - 36.0f) / 48.0f, 0.06f, 0.94f);
    NoteBlot blot{{x, blotY_}, 1.0f, {0.0f, 0.0f}};
    if (!newPhrase) {
        // A leap lowers the repetition level and leaves the blot unscattered at full dye.
        if (std::fabs(midiNote - lastMidiNote_) >= moveThresholdSemitones) {
            repEnv_ = std::fmax(repEnv_ - 0.5f, 0.0f);
        } else {
            repEnv_ = std::fmin(repEnv_ + repStep, 1.0f);
            const float phi = static_cast<float>(eventCounter_) * kGoldenAngle;
            const Point2 u{std::cos(phi), std::sin(phi)};
            const float radius = scatterRadiusMax * repEnv_;
            blot.position = {clamped(x + radius * u.x, 0.06f, 0.94f),
                             clamped(blotY_ + radius * u.y, 0.06f, 0.94f)};
            blot.dyeScale = std::fmax(1.0f - dyeBackoff * repEnv_, 0.0f);
            const float stir = stirGain * repEnv_;
            blot.stirVel = {stir * u.x, stir * u.y};
        }
    }
    eventCounter_ += 1;
    lastMidiNote_ = midiNote;
    lastNoteAt_ = time;
    return blot;
}

std::vector<InkNoteScatter::Gust> InkNoteScatter::gusts(float energy, double /*time*/) {
    const float e = std::isfinite(energy) ? energy : 0.0f;
    // Smoothing advances per call, not by elapsed time, so the call rate sets how fast it follows.
    smoothedEnergy_ += (e - smoothedEnergy_) * energySmoothing;
    // Written as a negated >= so that a NaN level also yields no gusts.
    if (!(smoothedEnergy_ >= silenceFloor) || gustCount <= 0) {
        return {};
    }
    const float speedNow = smoothedEnergy_ * gustSpeed;
    std::vector<Gust> out;
    out.reserve(static_cast<std::size_t>(gustCount));
    for (std::int64_t i = 0; i < gustCount; ++i) {
        const auto k = static_cast<float>(gustCounter_);
        const float r = 0.15f + 0.3f * std::fmod(k, 7.0f) / 7.0f;
        const float phi = k * kGoldenAngle;
        const Point2 u{std::cos(phi), std::sin(phi)};
        out.push_back({{clamped(0.5f + r * u.x, 0.05f, 0.95f), clamped(0.5f + r * u.y, 0.05f, 0.95f)},
                       {speedNow * u.x, speedNow * u.y}});
        gustCounter_ += 1;
    }
    return out;
}

} // namespace OrvaneKit
