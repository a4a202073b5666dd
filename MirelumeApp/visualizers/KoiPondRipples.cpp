/*
 * Turns note onsets and pointer movement into timed ripples held in a ring. update() takes the
 * onsets first and the pointer second, so a note's ripple precedes a touch's within a frame. Both
 * go through spawn(), which alone advances the write position.
 */
#include "visualizers/KoiPondRipples.h"
#include "visualizers/VizSineHash.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace MirelumeApp {

void KoiRippleField::reset() {
    ripples_.fill(KoiRipple{});
    write_ = 0;
    // Position and direction can stay as they are: with the march inactive, the next onset sets
    // both anew.
    marchActive_ = false;
    lastOnsetAt_ = -1000;
    touchTimer_ = 0;
    // A replay after a reset must raise the same pointer ripples as the first run did.
    lastTouchGeneration_ = 0;
}

float KoiRippleField::onsetAmp(const VizNoteOnset& onset) {
    const float count = static_cast<float>(std::clamp<std::int64_t>(onset.count, 0, 4));
    // A single note at velocity 0.5 gives 0.75 × 1.05, about 0.79; notes beyond the fourth add
    // nothing.
    return std::min((0.5f * vizFiniteOrZero(onset.velocity) + 0.5f) * (0.25f * count + 0.8f), 1.0f);
}

void KoiRippleField::spawn(KoiPoint at, float amp, double time) {
    ripples_[static_cast<std::size_t>(write_)] = {at.x, at.y, static_cast<float>(time), amp};
    write_ = (write_ + 1) % slots;
}

void KoiRippleField::update(const VizFrameInput& frame, float frameDt, KoiPoint touchPond) {
    const double time = frame.time;
    if (const auto onset = VizNoteOnset::coalesced(frame.noteOnsets)) {
        const float amp = onsetAmp(*onset);
        if (marchActive_ && time - lastOnsetAt_ < style_.phraseGap) {
            // Notes of one phrase march on across the pond and bounce off its margins.
            KoiPoint p{marchPos_.x + style_.marchStep * marchDir_.x,
                       marchPos_.y + style_.marchStep * marchDir_.y};
            if (p.x < 0.08f || p.x > 0.92f) marchDir_.x = -marchDir_.x;
            if (p.y < 0.08f || p.y > 0.92f) marchDir_.y = -marchDir_.y;
            // A step to 0.95 is held at 0.92 and the direction is already reversed, so the next
            // note moves back inward.
            marchPos_ = {std::clamp(p.x, 0.08f, 0.92f), std::clamp(p.y, 0.08f, 0.92f)};
        } else {
            const float note = vizFiniteOrZero(onset->midiNote);
            // Reduced in double before narrowing, so late in a long session the float still
            // resolves fractions of a second.
            const float t971 = static_cast<float>(std::fmod(time, 971.0));
            const float t613 = static_cast<float>(std::fmod(time, 613.0));
            const float t431 = static_cast<float>(std::fmod(time, 431.0));
            marchPos_ = {0.08f + 0.84f * koiDraw((3.1f * note + 1.0f) * 78.233f + t971 * 12.9898f),
                         0.08f + 0.84f * koiDraw(t613 * 1.3f * 78.233f + (1.7f * note + 2.0f) * 12.9898f)};
            const float angle =
                2.0f * std::numbers::pi_v<float> * koiDraw(note * 78.233f + t431 * 3.0f * 12.9898f);
            marchDir_ = {std::cos(angle), std::sin(angle)};
            marchActive_ = true;
        }
        // Each onset renews the gap, so a phrase lasts as long as its notes keep coming.
        lastOnsetAt_ = time;
        spawn(marchPos_, amp, time);
    } else if (marchActive_ && time - lastOnsetAt_ >= style_.phraseGap) {
        marchActive_ = false;
    }

    if (!frame.touch.active) return;
    if (frame.touch.generation != lastTouchGeneration_) {
        lastTouchGeneration_ = frame.touch.generation;
        spawn(touchPond, touchAmp, time);
        touchTimer_ = touchInterval;
    } else if (frame.touch.speed > style_.nudgeSpeedThreshold) {
        // Runs only during fast movement; a pause holds the remaining time.
        touchTimer_ -= frameDt;
        if (!(touchTimer_ > 0)) {
            // Restarts at the full interval, so a long frame raises one ripple, not several.
            touchTimer_ = touchInterval;
            spawn(touchPond, touchAmp, time);
        }
    }
}

} // namespace MirelumeApp
