/*
 * Shows and follows values that something other than the user's hand is moving: host automation
 * writes and live modulation drive. Main-queue timers sample these sources, fetching the
 * environment or box anew each tick. The ring smooths its sample and then calls drawn, after which
 * geometry() gives the shapes for the smoothed state. The parameter follower pushes the sample
 * into a control, and the dot model turns it into an eased opacity.
 */
#include "kit/model/DrivenRing.h"

#include "OrvaneKit/OrvaneParamSpec.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

std::pair<float, float> paramRange(OrvaneKit::OrvaneParamAddress address) {
    const auto& spec = OrvaneKit::OrvaneParamSpec::spec(address);
    return {spec.min, spec.max};
}

std::optional<NormalisedWrite> lastAutomationWrite(const DrivenEnvironment& env,
                                                   OrvaneKit::OrvaneParamAddress address) {
    if (!env.tracker) return std::nullopt;
    const auto write = env.tracker->lastWrite(static_cast<std::uint64_t>(address));
    if (!write || !std::isfinite(write->raw) || !std::isfinite(write->age)) return std::nullopt;
    const auto [lo, hi] = env.range ? env.range(address) : paramRange(address);
    const double span = static_cast<double>(hi) - static_cast<double>(lo);
    double n = 0.0;
    // A raw 5 in the range 0 to 20 gives 0.25. An empty, reversed or non-finite range leaves 0
    // instead of dividing by it.
    if (span > 0 && std::isfinite(span))
        n = std::clamp((write->raw - static_cast<double>(lo)) / span, 0.0, 1.0);
    return NormalisedWrite{n, write->age};
}

std::optional<float> movementValue(const std::shared_ptr<MovementValuesBox>& box,
                                   OrvaneKit::OrvaneModTarget t) {
    if (!box) return std::nullopt;
    const auto it = box->values.find(t);
    if (it == box->values.end() || !std::isfinite(it->second)) return std::nullopt;
    return it->second;
}

std::pair<double, double> DrivenRingSmoother::step(const DrivenRingInputs& in, const DrivenEnvironment& env) {
    // Without a usable source the target is the current position, so the ring fades out where it
    // stands.
    double target = norm;
    double presence = 0.0;
    if (in.source.kind == DrivenRingSource::Kind::movement) {
        if (auto v = movementValue(env.box, in.source.target)) {
            const float placed = in.ringPosition ? in.ringPosition(*v) : *v;
            if (std::isfinite(placed)) {
                target = std::clamp(static_cast<double>(placed), 0.0, 1.0);
                presence = 1.0;
            }
        }
    } else if (auto w = lastAutomationWrite(env, in.source.address)) {
        target = w->norm;
        using namespace OrvaneKit::ExternalDrivenFeel;
        // Presence is full during the hold window, then falls in a straight line to 0 at the end
        // of the decay window; midway between the two it is 0.5.
        if (w->age < holdWindow)
            presence = 1.0;
        else if (w->age < decayWindow)
            presence = 1.0 - (w->age - holdWindow) / (decayWindow - holdWindow);
    }
    // Moves a fixed share of the remaining distance per step, so the speed depends on the tick
    // rate.
    norm += (target - norm) * follow;
    fade += (presence - fade) * (presence > fade ? rise : fall);
    // Proportional easing only approaches 0; the cut-off lets the fade end and engaged become
    // false.
    if (fade < floor) fade = 0.0;
    engaged = presence > 0 || fade > 0;
    return {norm, fade};
}

DrivenRingGeometry DrivenRingGeometry::of(const DrivenRingInputs& in, double norm, double fade) {
    DrivenRingGeometry g;
    g.frame = in.size * 0.9 + in.arcWidth + in.grooveWidthDelta + 7.0;
    // An arc width of 4 gives 2.2, and the glow 9.2; thin arcs stop at 2.
    g.arcWidth = std::max(in.arcWidth * 0.55, 2.0);
    g.glowWidth = g.arcWidth + 7.0;
    g.sweepDegrees = 270.0 * std::clamp(norm, 0.0, 1.0);
    const double opacity = in.suppressed ? 0.0 : fade;
    g.arcOpacity = opacity;
    g.glowOpacity = opacity * 0.75 * 0.22;
    return g;
}

DrivenRingGeometry DrivenRing::geometry() const {
    return DrivenRingGeometry::of(inputs, smoother_.norm, smoother_.fade);
}

void DrivenRing::start() {
    if (!timer_.active()) arm(true);
}

void DrivenRing::stop() { timer_.cancel(); }

void DrivenRing::arm(bool fireNow) {
    timer_ = foundation::MainQueue::main().startTimer(
        period(), [this] { tick(); }, fireNow);
}

void DrivenRing::tick() {
    smoother_.step(inputs, environment ? environment() : DrivenEnvironment{});
    if (drawn) drawn();
    // The new rate takes over after this tick, as a timeline replaced by one of the other period.
    if (smoother_.engaged != engaged_) {
        engaged_ = smoother_.engaged;
        // drawn may have stopped the ring, so only a running timer is armed again. Passing false
        // avoids a second tick straight away.
        if (timer_.active()) arm(false);
    }
}

void HostParamFollower::start() {
    if (!timer_.active())
        timer_ = foundation::MainQueue::main().startTimer(
            period, [this] { tick(); }, true);
}

bool HostParamFollower::tick() {
    const auto w = lastAutomationWrite(environment ? environment() : DrivenEnvironment{}, address);
    if (!w) return false;
    const float n = static_cast<float>(w->norm);
    // An equal value is skipped, so a write that stays the latest is not applied again on every
    // tick.
    if (current && current() == n) return false;
    if (apply) apply(n);
    return static_cast<bool>(apply);
}

void MovementDotModel::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active_) {
        fresh_ = true;
        timer_ = foundation::MainQueue::main().startTimer(
            period, [this] { sample(); }, true);
    } else {
        timer_.cancel();
    }
    if (changed) changed();
}

void MovementDotModel::sample() {
    const auto v = movementValue(box ? box() : nullptr, param);
    // The opacity runs from 0.35 without drive to 0.8 at full drive; a drive of 0.5 gives 0.575.
    const double next = 0.35 + 0.45 * (v ? std::clamp(static_cast<double>(*v), 0.0, 1.0) : 0.0);
    const double now = static_cast<double>(foundation::uptime()) * 1e-9;
    if (fresh_) {
        // A dot that just appeared shows its value at once; only later changes are eased.
        fresh_ = false;
        target_ = next;
        // A negative time marks that no easing is running, and opacity() then returns the target
        // itself.
        changedAt_ = -1.0;
    } else if (next != target_) {
        // Must be read before target_ and changedAt_ are overwritten: it captures the level now
        // showing, so a change in mid-ease continues without a jump.
        from_ = opacity(now);
        target_ = next;
        changedAt_ = now;
    }
    if (changed) changed();
}

double MovementDotModel::opacity(double now) const {
    if (changedAt_ < 0) return target_;
    const double t = (now - changedAt_) / period;
    if (t >= 1.0) return target_;
    // Linear over one period; the max holds the start level if now lies before the change.
    return from_ + (target_ - from_) * std::max(t, 0.0);
}

} // namespace MirelumeApp
