/*
 * Turns pointer input into two results, the touch record and strums on the engine. A press begins
 * a strum, drags may strike again, and release ends it while the touch strength is left for decay
 * to fade. The touch record is updated with or without an engine, whereas strumming stays inactive
 * without one. The scripted drive uses the same strum functions directly, so it leaves the touch
 * record as it was.
 */
#include "model/QvVizPointerStrum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace MirelumeApp {

using S = OrvaneKit::VisualizerSkinID;

int QvVizStrumExciters::exciterFor(S skin) {
    switch (skin) {
        // Struck skins: lines, scopes, boards and fractals answer best to a mallet.
        case S::wordFlipper:
        case S::wordFlipperPaper:
        case S::scope:
        case S::trace:
        case S::spectrograph:
        case S::veilChoir:
        case S::frost:
        case S::harmonograph:
        case S::seismograph:
        case S::oscilloscope:
        case S::juliaBloom:
        case S::juliaSpiral:
        case S::radialMandala:
        case S::obsidianBloom:
        case S::signalFlow:
        case S::rosette:
        case S::signalBench:
        case S::vocalTract:
            return 1;
        // Stringed and woven skins are plucked.
        case S::harmonicFilaments:
        case S::auroraLoom:
        case S::stringSheet:
        case S::clothMesh:
        case S::fractalTree:
        case S::guillocheSpiral:
            return 2;
        // A skin without a case of its own also ends up here.
        default:
            return 3; // fluids, clouds and swarms: particles
    }
}

QvVizPointerStrum::QvVizPointerStrum(OrvaneEngine* engine, Clock clock)
    : engine_(engine), clock_(std::move(clock)) {}

VizFloatPair QvVizPointerStrum::unitPosition(double x, double y, double width, double height) {
    // The lower bound of 1 prevents a division by zero for a widget without size. At width 300, x
    // = 150 gives 0.5 and x = -10 gives 0.
    const double u = std::clamp(x / std::max(width, 1.0), 0.0, 1.0);
    const double v = std::clamp(y / std::max(height, 1.0), 0.0, 1.0);
    return {static_cast<float>(u), static_cast<float>(v)};
}

void QvVizPointerStrum::press(VizFloatPair uv) {
    lastTouchUV_ = uv;
    touch_.active = true;
    touch_.uv = uv;
    touch_.delta = {0.0f, 0.0f};
    touch_.speed = 0.0f;
    touch_.strength = 1.0f;
    // Changes on a press but not on a drag, which tells a new touch from one that continues.
    touch_.generation += 1; // unsigned: wraps at 2^32
    strumBegin(uv);
}

void QvVizPointerStrum::drag(VizFloatPair uv) {
    const VizFloatPair delta{uv.first - lastTouchUV_.first, uv.second - lastTouchUV_.second};
    lastTouchUV_ = uv;
    touch_.active = true;
    touch_.uv = uv;
    touch_.delta = delta;
    // The factor is fixed and not taken from the clock: a move of 0.01 gives a speed of 0.6
    // however long it took.
    touch_.speed = std::hypot(delta.first, delta.second) * 60.0f;
    // After a press the strength is already 1 and stays there; the floor matters when a drag
    // arrives on a faded touch.
    touch_.strength = std::max(0.8f, touch_.strength);
    strumMove(uv);
}

void QvVizPointerStrum::release() {
    touch_.active = false;
    touch_.uv = lastTouchUV_;
    touch_.delta = {0.0f, 0.0f};
    touch_.speed = 0.0f;
    endStrum();
}

void QvVizPointerStrum::endStrum() {
    // Lets release and endStrum follow each other in either order while the engine gets one
    // release per strum.
    if (!strumActive_) return;
    strumActive_ = false;
    if (engine_) orve_visual_strum_release(engine_);
}

void QvVizPointerStrum::decay(float dt) {
    if (touch_.active || touch_.strength <= 0.0f) return;
    // A full touch is gone after half a second; a step of 0.1 s takes it from 1 to 0.8.
    touch_.strength = std::max(touch_.strength - 2.0f * dt, 0.0f);
    touch_.delta = {0.0f, 0.0f};
    touch_.speed = 0.0f;
}

void QvVizPointerStrum::pushExciter(S skin) {
    if (!engine_) return;
    // Stored only when an engine receives it, so -1 means that nothing was pushed yet and
    // probeLine prints "unset".
    pushedVisualExciter_ = QvVizStrumExciters::exciterFor(skin);
    orve_set_visual_strum_exciter(engine_, pushedVisualExciter_);
}

void QvVizPointerStrum::strumBegin(VizFloatPair uv) {
    // Returning before strumActive_ is set makes the later strumMove and endStrum calls do
    // nothing.
    if (!engine_) return;
    const double now = clock_();
    strumActive_ = true;
    // Maps unit coordinates to -1..1 with y pointing up: (0.2, 0.5) becomes (-0.6, 0).
    lastStrumNDC_ = {2.0f * uv.first - 1.0f, 1.0f - 2.0f * uv.second};
    lastStrumEventTime_ = now;
    lastStrikeTime_ = now;
    lastStrumX01_ = uv.first;
    orve_visual_strum(engine_, 0.6f, uv.first);
}

void QvVizPointerStrum::strumMove(VizFloatPair uv) {
    if (!strumActive_ || !engine_) return;
    const double now = clock_();
    const double elapsed = now - lastStrumEventTime_;
    const VizFloatPair ndc{2.0f * uv.first - 1.0f, 1.0f - 2.0f * uv.second};
    // The previous position and time advance on every move, so the intensity reflects the latest
    // step alone. lastStrumX01_ advances only on a strike, which lets slow travel add up to the
    // threshold.
    const VizFloatPair previous = lastStrumNDC_;
    lastStrumNDC_ = ndc;
    lastStrumEventTime_ = now;
    // Re-strike once the pointer travelled more than 4 % of the width and 40 ms passed since the
    // last strike; faster movement strikes harder.
    if (std::fabs(uv.first - lastStrumX01_) > 0.04f && now - lastStrikeTime_ > 0.04) {
        // Distance counts both axes, although only horizontal travel can trigger a strike. A step
        // of 0.24 in 0.1 s gives 2.4 * 0.25 = 0.6; the result is kept within 0.3 to 1, and the
        // 0.001 floor covers two moves with the same time.
        const float travelled = std::hypot(ndc.first - previous.first, ndc.second - previous.second);
        float intensity = travelled / std::max(static_cast<float>(elapsed), 0.001f) * 0.25f;
        intensity = std::max(std::min(intensity, 1.0f), 0.3f);
        orve_visual_strum(engine_, intensity, uv.first);
        lastStrumX01_ = uv.first;
        lastStrikeTime_ = now;
    }
}

std::optional<std::string> QvVizPointerStrum::probeLine() {
    if (!engine_) return std::nullopt;
    // Counted only past the engine check, so the printed ticks run from 1 without gaps.
    strumProbeTick_ += 1;
    char note[32];
    std::snprintf(note, sizeof note, "%.4f", static_cast<double>(orve_layer_last_strum_note(engine_)));
    const std::string exciter = pushedVisualExciter_ < 0 ? "unset" : std::to_string(pushedVisualExciter_);
    return "[QV-D4-STRUM] probe t=" + std::to_string(strumProbeTick_) + " note=" + note +
           " vel=" + std::to_string(orve_layer_last_strum_velocity(engine_)) +
           " voices=" + std::to_string(orve_get_active_voices(engine_)) + " exciter=" + exciter;
}

// Step 0 strikes at 0.20, steps 1 to 5 sweep from 0.32 to 0.80, step 6 lifts, and any later call
// just reports the end. Each sweep step moves 0.12, beyond the 0.04 threshold, so it strikes again
// as long as the ticks are more than 40 ms apart.
QvVizPointerStrum::DriveTick QvVizPointerStrum::driveTick() {
    const long long s = driveStep_;
    driveStep_ += 1;
    if (s == 0) {
        strumBegin({0.2f, 0.5f});
        return {"[QV-D4-STRUM] DRIVE down x=0.20", false};
    }
    if (s >= 1 && s <= 5) {
        const float x = 0.2f + 0.12f * static_cast<float>(s);
        char text[64];
        std::snprintf(text, sizeof text, "[QV-D4-STRUM] DRIVE sweep x=%.2f", static_cast<double>(x));
        strumMove({x, 0.5f});
        return {text, false};
    }
    if (s == 6) {
        endStrum();
        return {"[QV-D4-STRUM] DRIVE up", false};
    }
    return {"[QV-D4-STRUM] DRIVE done", true};
}

} // namespace MirelumeApp
