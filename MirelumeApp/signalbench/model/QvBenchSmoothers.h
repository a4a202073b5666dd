#pragma once
// The small smoothers behind the bench's moving numbers, all one-pole with explicit time constants
// in seconds: a pole takes its first valid value at once and then steps toward each target by
// 1 - exp(-dt / tau) of the distance, so a step never overshoots and a zero step changes nothing.
// Values that are not finite never get in. Main thread only.
#include <limits>
#include <optional>

namespace MirelumeApp {

// dt as the smoothers use it: a step that is not finite or negative counts as no time at all.
inline double sanitisedDt(double dt) {
    return dt >= 0.0 && dt <= std::numeric_limits<double>::max() ? dt : 0.0;
}

// The share of the distance a step of `dt` covers with time constant `tau` (1 for a tau that is
// not positive, so such a pole follows at once; 0 when no time passed).
double smoothingShare(double dt, double tau);

struct QvOnePole {
    float value = 0.0f;
    bool seeded = false;

    // An absent or non-finite target changes nothing; the first valid target is taken exactly.
    void update(std::optional<float> target, double dt, double tau);
    void clear() {
        value = 0.0f;
        seeded = false;
    }
};

// A pole that rises and falls with different time constants.
struct QvAsymPole {
    float value = 0.0f;
    bool seeded = false;

    void update(float target, double dt, double riseTau, double fallTau);
    void clear() {
        value = 0.0f;
        seeded = false;
    }
};

// An auto-range: jumps up to a new peak at once, decays toward lower peaks with time constant
// `release`, never below `floor`.
struct QvScaleFollower {
    float floor = 0.05f;
    double release = 1.2;
    float value = 0.05f;

    QvScaleFollower() = default;
    QvScaleFollower(float floorValue, double releaseSeconds)
        : floor(floorValue), release(releaseSeconds), value(floorValue) {}

    void update(float peak, double dt);
};

// The 8 Hz clock of the numeric readouts: the first call latches, then at most one latch per
// 1/8 s; a long step latches once and owes nothing.
struct QvReadoutClock {
    static constexpr double kPeriod = 0.125;

    double elapsed = 0.0;
    bool primed = false;

    bool advance(double dt);
};

} // namespace MirelumeApp
