/*
 * Converts the contour's values between normalised and display units, and turns a pointer drag
 * over the plot into new values. Time stages go through the kit's curves, while sustain is handled
 * apart as a plain level. A drag enters through change(), which picks a handle once; apply() then
 * measures the pointer against geometry rebuilt from the current bindings, and store() writes what
 * changed. The values stay with the caller: the drag object keeps only its inputs and the grabbed
 * handle.
 */
#include "kit/model/ExciterContour.h"

#include "OrvaneKit/KnobCurves.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace MirelumeApp {
namespace {

using Stage = ExciterContourStage;
using Handle = ExciterContourHandle;

float secondsOf(Stage stage, float n) {
    switch (stage) {
        case Stage::delay:
            return OrvaneKit::exciterDelaySeconds(n);
        case Stage::attack:
            return OrvaneKit::exciterAttackSeconds(n);
        case Stage::decay:
            return OrvaneKit::exciterDecaySeconds(n);
        case Stage::release:
            return OrvaneKit::exciterReleaseSeconds(n);
        // Sustain is a level, not a time, so it has no curve; callers deal with it before they get
        // here.
        case Stage::sustain:
            break;
    }
    return 0;
}

float normalizedOfSeconds(Stage stage, float seconds) {
    switch (stage) {
        case Stage::delay:
            return OrvaneKit::exciterDelayNormalized(seconds);
        case Stage::attack:
            return OrvaneKit::exciterAttackNormalized(seconds);
        case Stage::decay:
            return OrvaneKit::exciterDecayNormalized(seconds);
        case Stage::release:
            return OrvaneKit::exciterReleaseNormalized(seconds);
        case Stage::sustain:
            break;
    }
    return 0;
}

// Not a number counts as a change, so a NaN stored by someone else is always overwritten.
bool differs(float a, float b) { return !(a == b); }

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

ExciterDisplayRange displayRange(Stage stage) {
    if (stage == Stage::sustain) return {0, 100};
    // The limits are the curve's own values at 0 and 1, so the range follows the curve if the kit
    // changes it.
    return {secondsOf(stage, 0) * 1000.0f, secondsOf(stage, 1) * 1000.0f};
}

std::string_view readoutAbbreviation(Stage stage) {
    switch (stage) {
        case Stage::delay:
            return "DLY";
        case Stage::attack:
            return "A";
        case Stage::decay:
            return "D";
        case Stage::sustain:
            return "S";
        case Stage::release:
            return "R";
    }
    return "";
}

float exciterContourDisplayValue(Stage stage, float normalized) {
    if (stage == Stage::sustain) return normalized * 100.0f;
    return secondsOf(stage, normalized) * 1000.0f;
}

float exciterContourNormalized(Stage stage, float display) {
    const ExciterDisplayRange range = displayRange(stage);
    // Lower bound first, so a value that is not a number lands on the lower bound.
    const float v = std::min(std::max(display, range.lower), range.upper);
    if (stage == Stage::sustain) return v / 100.0f;
    // Undoes the × 1000 of the display value before the inverse curve, which takes seconds.
    return normalizedOfSeconds(stage, v / 1000.0f);
}

std::string exciterTimeText(double milliseconds) {
    if (milliseconds < 1000.0) return formatted("%.0fms", milliseconds);
    // 1500 milliseconds reads "1.50s".
    return formatted("%.2fs", milliseconds / 1000.0);
}

std::string exciterContourReadout(Stage stage, float normalized) {
    if (stage == Stage::sustain) return formatted("%.0f%%", static_cast<double>(normalized * 100.0f));
    return exciterTimeText(static_cast<double>(secondsOf(stage, normalized) * 1000.0f));
}

OvBinding<float> exciterContourDisplayBinding(Stage stage, OvBinding<float> normalized,
                                              std::function<void(float)> commit) {
    // The two accessors are copied out so that the lambdas own them and the returned binding can
    // outlive the parameter.
    auto get = normalized.get;
    auto set = normalized.set;
    return {[stage, get] { return exciterContourDisplayValue(stage, get ? get() : 0.0f); },
            [stage, set, commit](float display) {
                // Both calls receive the clamped result, not the typed number: a sustain of 120 is
                // held at 100 and stored as 1.
                const float n = exciterContourNormalized(stage, display);
                if (set) set(n);
                if (commit) commit(n);
            }};
}

float contourClamped(float value) {
    // Written as a negated comparison because every comparison with NaN is false, so NaN takes
    // this branch along with zero and the negatives.
    if (!(value > 0.0f)) return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

float ExciterContourValues::of(Stage stage) const {
    switch (stage) {
        case Stage::delay:
            return delay;
        case Stage::attack:
            return attack;
        case Stage::decay:
            return decay;
        case Stage::sustain:
            return sustain;
        case Stage::release:
            return release;
    }
    return 0;
}

ExciterContourGeometry::ExciterContourGeometry(const ExciterContourValues& v, double width, double height) {
    // At width 400 a segment is 80 and the hold is 80. With every value at 1 the points fall at
    // 80, 160, 240, 320 and 400, just filling the plot; smaller values pull all later points to
    // the left.
    segment = std::max(0.8 * width * 0.25, 0.0);
    x1 = contourClamped(v.delay) * segment;
    x2 = x1 + contourClamped(v.attack) * segment;
    x3 = x2 + contourClamped(v.decay) * segment;
    x4 = x3 + 0.2 * width;
    x5 = x4 + contourClamped(v.release) * segment;
    // Turned over because y grows downwards: sustain 0.25 in a height of 60 gives 45.
    yS = height * (1.0 - contourClamped(v.sustain));
    points = {{{0, height}, {x1, height}, {x2, 0}, {x3, yS}, {x4, yS}, {x5, height}}};
}

ContourPoint ExciterContourGeometry::handle(Handle h) const {
    switch (h) {
        // The plot's origin and the end of the sustain hold (points 0 and 4) have no handle.
        case Handle::delay:
            return points[1];
        case Handle::attack:
            return points[2];
        case Handle::decayAndSustain:
            return points[3];
        case Handle::release:
            return points[5];
    }
    return {};
}

ExciterContourDrag::ExciterContourDrag(ExciterContourInputs inputs) : inputs_(std::move(inputs)) {}

const OvBinding<float>& ExciterContourDrag::binding(Stage stage) const {
    switch (stage) {
        case Stage::delay:
            return inputs_.delay;
        case Stage::attack:
            return inputs_.attack;
        case Stage::decay:
            return inputs_.decay;
        case Stage::sustain:
            return inputs_.sustain;
        case Stage::release:
            // Release leaves the switch for the final return, so a valid reference comes back
            // whatever the stage.
            break;
    }
    return inputs_.release;
}

float ExciterContourDrag::value(Stage stage) const {
    const auto& b = binding(stage);
    return b.get ? b.get() : 0.0f;
}

ExciterContourValues ExciterContourDrag::values() const {
    return {value(Stage::delay), value(Stage::attack), value(Stage::decay), value(Stage::sustain),
            value(Stage::release)};
}

Handle ExciterContourDrag::nearestHandle(const ExciterContourValues& values, ContourPoint start, double width,
                                         double height) {
    const ExciterContourGeometry g(values, width, height);
    Handle best = Handle::delay;
    double bestDistance = DBL_MAX;
    for (Handle h : kExciterContourHandles) {
        const ContourPoint p = g.handle(h);
        const double dx = p.x - start.x;
        const double dy = p.y - start.y;
        // Squared distances order the handles just as real ones would, so no square root is
        // needed.
        const double d = dx * dx + dy * dy;
        // Strictly less, so the first of equal handles stays. With delay, attack, decay and
        // sustain all 0, the delay and decay handles share the bottom-left corner and delay wins.
        if (d < bestDistance) {
            bestDistance = d;
            best = h;
        }
    }
    return best;
}

void ExciterContourDrag::change(ContourPoint start, ContourPoint location, double width, double height) {
    // Chosen from the values before this change moves them. Keeping the choice stops the drag from
    // jumping to another handle it passes, and end() has to clear it before the next drag can pick
    // afresh.
    if (!grabbed_) grabbed_ = nearestHandle(values(), start, width, height);
    apply(*grabbed_, location, width, height);
}

void ExciterContourDrag::store(Stage stage, float value) {
    // Compares with the value read back through the binding, so a pointer held still, or pushed
    // beyond a limit already reached, causes no repeated commits.
    if (!differs(this->value(stage), value)) return;
    // The binding is written before commit, so a commit handler that reads it finds the new value.
    if (const auto& b = binding(stage); b.set) b.set(value);
    if (inputs_.commit) inputs_.commit(stage, value);
}

void ExciterContourDrag::apply(Handle handle, ContourPoint point, double width, double height) {
    if (inputs_.moot && handle != Handle::delay) return;
    // The same length as the geometry's segment, but not raised to 0: a negative width fails the
    // test below and leaves t at 0.
    const double s = 0.8 * width * 0.25;
    float t = 0;
    if (s > 0) {
        const ExciterContourGeometry g(values(), width, height);
        double start = 0;
        // Each stage is measured from where its own segment begins, which depends on the stages
        // before it. At width 400 with delay 0.5, attack begins at 40, so a pointer at x = 100
        // gives (100 - 40) / 80 = 0.75.
        switch (handle) {
            case Handle::delay:
                start = 0;
                break;
            case Handle::attack:
                start = g.x1;
                break;
            case Handle::decayAndSustain:
                start = g.x2;
                break;
            case Handle::release:
                start = g.x4;
                break;
        }
        t = static_cast<float>(std::clamp((point.x - start) / s, 0.0, 1.0));
        // A pointer position that is not a number stores nothing usable; hold the stage at 0.
        if (std::isnan(t)) t = 0;
    }
    switch (handle) {
        case Handle::delay:
            store(Stage::delay, t);
            break;
        case Handle::attack:
            store(Stage::attack, t);
            break;
        case Handle::release:
            store(Stage::release, t);
            break;
        case Handle::decayAndSustain: {
            // One pointer step can commit twice here, decay first and then sustain, each only if
            // it changed.
            store(Stage::decay, t);
            float q = 0;
            // Measured from the bottom up: y = 15 in a height of 60 gives 0.75. A plot without
            // height gives 0.
            if (height > 0) q = static_cast<float>(std::clamp(1.0 - point.y / height, 0.0, 1.0));
            if (std::isnan(q)) q = 0;
            store(Stage::sustain, q);
            break;
        }
    }
}

} // namespace MirelumeApp
