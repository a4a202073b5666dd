/*
 * Works out a horizontal fader's cap position, tick marks and drag gears from its width, and
 * passes edits to the caller's callbacks. Drags are handed to a shared drag object along with
 * gears and a binding built afresh for each update, while resets and steps write directly. Each
 * direct edit calls setValue before onChange.
 */
#include "kit/model/FaderModel.h"

#include "kit/model/DesktopControlProbe.h"
#include "kit/model/KnobModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace MirelumeApp {

std::string FaderModel::format(float v) const { return in_.format ? in_.format(v) : defaultPercentFormat(v); }

double FaderModel::travel() const { return std::max(width_ - capWidth, 0.0); }

double FaderModel::capCentre() const {
    const float v = value();
    // The finite test comes first because std::clamp would let NaN through into the drawing
    // position.
    const double clamped = std::isfinite(v) ? std::clamp(static_cast<double>(v), 0.0, 1.0) : 0.0;
    // The centre runs from half a cap to the width less half a cap, so the cap never overhangs the
    // track.
    return capWidth / 2.0 + clamped * travel();
}

std::vector<double> FaderModel::tickLeadingEdges() const {
    std::vector<double> edges;
    if (!in_.detents || *in_.detents < 3) return edges;
    const int n = *in_.detents;
    // Ticks that would crowd together are dropped altogether rather than thinned out.
    if (travel() / (n - 1) < minimumTickSpacing) return edges;
    for (int i = 0; i < n; ++i)
        edges.push_back(capWidth / 2.0 + static_cast<double>(i) / (n - 1) * travel() - 1.0);
    return edges;
}

double FaderModel::dragGain() const { return travel() > 0 ? 1.0 / travel() : 0.0; }

DragGears FaderModel::gears() const {
    const double t = travel();
    if (t <= 0) return {};
    // Value per point of pointer movement: at the first gear, dragging the whole travel covers 0
    // to 1.
    return {1.0 / t, fineFactor / t, shiftTravels / t};
}

double FaderModel::accessibilityStep() const {
    // Five detents lie 0.25 apart; a single one has no spacing and would divide by zero, so it
    // takes the plain step.
    if (in_.detents && *in_.detents >= 2) return 1.0 / (*in_.detents - 1);
    return 0.05;
}

float FaderModel::dragUpdate(const DragUpdate& u, const std::shared_ptr<DesktopControlGestureRelay>& relay) {
    const DragBinding binding{in_.value, in_.setValue, in_.snap, in_.onChange};
    return drag_.update(u, gears(), in_.fineEnabled, binding, relay.get());
}

bool FaderModel::endDrag(const std::shared_ptr<DesktopControlGestureRelay>& relay) {
    return drag_.end(relay.get());
}

void FaderModel::reset(const std::shared_ptr<DesktopControlGestureRelay>& relay) {
    // The default is written as it stands, without passing through snap.
    const float target = in_.defaultValue;
    if (in_.setValue) in_.setValue(target);
    if (in_.onChange) in_.onChange(target);
    if (relay && relay->pulsed) relay->pulsed(DesktopControlPulse::discrete);
    if (DesktopControlProbe::enabled()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(target));
        DesktopControlProbe::send("CTLEDIT via=doubleclick label=" + in_.accessibilityLabel +
                                  " value=" + buf);
    }
}

void FaderModel::step(double delta) {
    float v = static_cast<float>(std::clamp(static_cast<double>(value()) + delta, 0.0, 1.0));
    // Snapping follows the clamp, so the snap function is given a value within 0 to 1 and its
    // result is stored unaltered.
    if (in_.snap) v = in_.snap(v);
    if (in_.setValue) in_.setValue(v);
    if (in_.onChange) in_.onChange(v);
}

void FaderModel::increment() { step(accessibilityStep()); }
void FaderModel::decrement() { step(-accessibilityStep()); }

std::optional<std::string> FaderModel::bubbleText() const {
    if (!active()) return std::nullopt;
    return format(value());
}

} // namespace MirelumeApp
