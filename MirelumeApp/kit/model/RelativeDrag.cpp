/*
 * Turns pointer travel into a value from 0 to 1 and writes it through the caller's binding. The
 * first update opens the drag, later ones may change gear, and end closes it. An engaged
 * dragStart_ is what marks a drag as open; with fineOrigin_ it forms the base from which travel is
 * counted.
 */
#include "kit/model/RelativeDrag.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

double RelativeDrag::gain(const DragGears& gears) const {
    // Shift outranks the hold gear but leaves fine_ set, so releasing Shift returns to that gear.
    if (shiftFine_) return gears.shift;
    return fine_ ? gears.fine : gears.coarse;
}

float RelativeDrag::update(const DragUpdate& u, const DragGears& gears, bool fineEnabled,
                           const DragBinding& binding, DesktopControlGestureRelay* relay,
                           const std::function<void()>& starting) {
    const auto current = [&] { return binding.value ? binding.value() : 0.0f; };
    if (!dragStart_) {
        // Runs before the value is read, so a change it makes becomes the drag's starting point.
        if (starting) starting();
        dragStart_ = current();
        gestureBegan_ = u.time;
        fineSettled_ = false;
        fineOrigin_ = 0.0;
        fine_ = false;
        shiftFine_ = u.shift;
        if (relay && relay->began) relay->began();
    }
    if (fineEnabled && !fineSettled_ && gestureBegan_) {
        if (std::abs(u.translation) > holdSlop) {
            fineSettled_ = true;
        } else if (u.time - *gestureBegan_ >= holdSeconds) {
            fine_ = true;
            fineSettled_ = true;
            fineOrigin_ = u.translation;
            dragStart_ = current();
        }
    }
    // Moving both the start value and the origin keeps the value from jumping. From 0.5, 20 points
    // at 0.01 give 0.7; with Shift at 0.001, 10 more give 0.71.
    if (u.shift != shiftFine_) {
        shiftFine_ = u.shift;
        dragStart_ = current();
        fineOrigin_ = u.translation;
    }
    const double start = dragStart_ ? static_cast<double>(*dragStart_) : static_cast<double>(current());
    double v = start + direction_ * gain(gears) * (u.translation - fineOrigin_);
    // A bound value that is not a number must not survive the first update of a drag.
    if (!std::isfinite(v)) v = 0.0;
    float stored = static_cast<float>(std::clamp(v, 0.0, 1.0));
    if (binding.snap) stored = binding.snap(stored);
    if (binding.setValue) binding.setValue(stored);
    if (binding.onChange) binding.onChange(stored);
    return stored;
}

bool RelativeDrag::end(DesktopControlGestureRelay* relay) {
    if (!dragStart_) return false;
    // Cleared before the relay is told, so a nested call to end returns false.
    dragStart_.reset();
    fine_ = false;
    gestureBegan_.reset();
    fineSettled_ = false;
    fineOrigin_ = 0.0;
    shiftFine_ = false;
    if (relay && relay->ended) relay->ended();
    return true;
}

} // namespace MirelumeApp
