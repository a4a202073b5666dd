#pragma once
// Showing that something other than the user moves a parameter: a ring that fades in around a
// knob while the modulation (movement) or the host's automation drives it, a follower that copies
// the host's last automation write into a control, and a dot that pulses with a modulation
// target's drive. Nothing here is observed: each one samples its source on its own main-queue
// timer, so tests step them with the fake clock.
#include "model/DesktopControlObjects.h"

#include "OrvaneKit/ExternalAutomation.h"
#include "foundation/MainQueue.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace MirelumeApp {

struct DrivenRingSource {
    enum class Kind { automation, movement };
    Kind kind = Kind::movement;
    OrvaneKit::OrvaneParamAddress address{};
    OrvaneKit::OrvaneModTarget target{};

    static DrivenRingSource automation(OrvaneKit::OrvaneParamAddress a) { return {Kind::automation, a, {}}; }
    static DrivenRingSource movement(OrvaneKit::OrvaneModTarget t) { return {Kind::movement, {}, t}; }
    bool operator==(const DrivenRingSource& o) const {
        return kind == o.kind && (kind == Kind::automation ? address == o.address : target == o.target);
    }
};

// What the rings and the follower sample.
struct DrivenEnvironment {
    std::shared_ptr<OrvaneKit::ExternalAutomationTracker> tracker;
    std::shared_ptr<MovementValuesBox> box;
    // A parameter's range in its own units (the parameter table unless a test says otherwise).
    std::function<std::pair<float, float>(OrvaneKit::OrvaneParamAddress)> range;
};

// The parameter table's range of an address.
std::pair<float, float> paramRange(OrvaneKit::OrvaneParamAddress address);

// The host's last automation write of the address normalised to 0...1, with its age; none without
// a tracker, without a write or when the written number is not finite.
struct NormalisedWrite {
    double norm = 0.0;
    double age = 0.0;
};
std::optional<NormalisedWrite> lastAutomationWrite(const DrivenEnvironment& env,
                                                   OrvaneKit::OrvaneParamAddress address);

// The movement box's value for a target, if present and finite.
std::optional<float> movementValue(const std::shared_ptr<MovementValuesBox>& box,
                                   OrvaneKit::OrvaneModTarget t);

struct DrivenRingInputs {
    DrivenRingSource source;
    double size = 48.0;
    double arcWidth = 3.0;
    double grooveWidthDelta = 0.0;
    bool suppressed = false;
    std::function<float(float)> ringPosition;
};

// The smoothed position and opacity of one ring.
class DrivenRingSmoother {
public:
    static constexpr double follow = 0.45;
    static constexpr double rise = 0.5;
    static constexpr double fall = 0.1;
    static constexpr double floor = 0.004;

    double norm = 0.0;
    double fade = 0.0;
    bool engaged = false;

    // One step towards the source's present value; returns (norm, fade).
    std::pair<double, double> step(const DrivenRingInputs& in, const DrivenEnvironment& env);
};

// A ring's drawing sizes.
struct DrivenRingGeometry {
    double frame = 0;        // side of the square frame, concentric with the knob
    double arcWidth = 0;     // the arc's stroke
    double glowWidth = 0;    // the glow behind it
    double sweepDegrees = 0; // 270 × norm, clockwise from the 7:30 position
    double arcOpacity = 0;
    double glowOpacity = 0;
    static DrivenRingGeometry of(const DrivenRingInputs& in, double norm, double fade);
};

// One ring's timeline: steps its smoother every 0.25 s while idle and every 1/30 s while engaged,
// switching after the tick whose step changed the flag. `drawn` is called after every step.
class DrivenRing {
public:
    static constexpr double idlePeriod = 0.25;
    static constexpr double engagedPeriod = 1.0 / 30.0;

    DrivenRing() = default;
    DrivenRing(const DrivenRing&) = delete;
    DrivenRing& operator=(const DrivenRing&) = delete;

    DrivenRingInputs inputs;
    // Read at every tick.
    std::function<DrivenEnvironment()> environment;
    std::function<void()> drawn;

    // Starts the timeline (its first tick at once); a running one is left alone.
    void start();
    void stop();
    bool running() const { return timer_.active(); }
    bool engaged() const { return engaged_; }
    double period() const { return engaged_ ? engagedPeriod : idlePeriod; }
    const DrivenRingSmoother& smoother() const { return smoother_; }
    // The geometry to draw now; opacity 0 while suppressed.
    DrivenRingGeometry geometry() const;
    void tick();

private:
    void arm(bool fireNow);
    DrivenRingSmoother smoother_;
    bool engaged_ = false;
    foundation::Timer timer_;
};

// Copies the host's last automation write of one parameter into a control, every 0.25 s, whenever
// it differs from the control's value; the write's age plays no part.
class HostParamFollower {
public:
    static constexpr double period = 0.25;

    OrvaneKit::OrvaneParamAddress address{};
    std::function<float()> current;
    std::function<void(float)> apply;
    std::function<DrivenEnvironment()> environment;

    void start();
    void stop() { timer_.cancel(); }
    bool running() const { return timer_.active(); }
    // One tick; true when `apply` was called.
    bool tick();

private:
    foundation::Timer timer_;
};

// The pulsing dot beside a control's label: 5 × 5, `accentSoft` at 0.35 + 0.45 v, sampled every
// 0.125 s and eased linearly over 0.125 s; empty (no space) while movement is inactive.
class MovementDotModel {
public:
    static constexpr double period = 0.125;
    static constexpr double diameter = 5.0;
    static constexpr const char* accessibleName = "Drifting with Movement";

    OrvaneKit::OrvaneModTarget param{};
    std::function<std::shared_ptr<MovementValuesBox>()> box;
    std::function<void()> changed;

    // Movement on: starts the sampling timer (first sample at once); off: stops it.
    void setActive(bool active);
    bool active() const { return active_; }
    // The opacity shown at time `now` (seconds on the main-queue clock).
    double opacity(double now) const;
    double targetOpacity() const { return target_; }
    void sample();

private:
    bool active_ = false;
    bool fresh_ = false;
    double from_ = 0.35;
    double target_ = 0.35;
    double changedAt_ = -1.0;
    foundation::Timer timer_;
};

} // namespace MirelumeApp
