#pragma once
// The relative drag both value controls share: the value follows the pointer's travel from where
// the drag (or its latest change of gear) started and never jumps to the pointer. Holding still at
// the start engages a fine gear, Shift gives a finer one while held, and each change of gear
// re-bases the drag so the value continues from where it is.
#include "model/DesktopControlObjects.h"

#include <functional>
#include <optional>

namespace MirelumeApp {

// Value change per point of travel in each gear.
struct DragGears {
    double coarse = 0.0;
    double fine = 0.0;
    double shift = 0.0;
};

// One update of a drag: the translation along the control's axis since the press (points), the
// event's time (seconds) and whether Shift is held.
struct DragUpdate {
    double translation = 0.0;
    double time = 0.0;
    bool shift = false;
};

// The two-way binding a control edits, with its optional callbacks.
struct DragBinding {
    std::function<float()> value;
    std::function<void(float)> setValue;
    std::function<float(float)> snap;
    std::function<void(float)> onChange;
};

class RelativeDrag {
public:
    // Travel beyond this many points before the hold time decides for the coarse gear.
    static constexpr double holdSlop = 3.0;
    // Holding within the slop this long engages the fine gear.
    static constexpr double holdSeconds = 0.45;

    // `direction` is +1 when positive translation raises the value (rightwards on a fader) and −1
    // when it lowers it (downwards on a knob).
    explicit RelativeDrag(double direction) : direction_(direction) {}

    // One update. The first of a drag calls `starting` before anything else and the relay's
    // `began` after the drag's state is set up. Returns the value stored.
    float update(const DragUpdate& u, const DragGears& gears, bool fineEnabled, const DragBinding& binding,
                 DesktopControlGestureRelay* relay, const std::function<void()>& starting = {});
    // Closes the drag (release or cancellation): at most once per drag, then the relay's `ended`.
    // Returns whether a drag was open.
    bool end(DesktopControlGestureRelay* relay);

    bool active() const { return dragStart_.has_value(); }
    std::optional<float> dragStart() const { return dragStart_; }
    std::optional<double> gestureBegan() const { return gestureBegan_; }
    bool fine() const { return fine_; }
    bool fineSettled() const { return fineSettled_; }
    double fineOrigin() const { return fineOrigin_; }
    bool shiftFine() const { return shiftFine_; }
    // The gain of the current gear.
    double gain(const DragGears& gears) const;

private:
    double direction_;
    std::optional<float> dragStart_;
    std::optional<double> gestureBegan_;
    bool fine_ = false;
    bool fineSettled_ = false;
    double fineOrigin_ = 0.0;
    bool shiftFine_ = false;
};

} // namespace MirelumeApp
