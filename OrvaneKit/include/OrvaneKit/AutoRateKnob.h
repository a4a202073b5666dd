#pragma once
// The auto-player's rate knob (0..1): synced, sixteen divisions from four bars to 1/32; free, a
// step length from 4 s down to 0.25 s on a logarithmic scale.
#include "OrvaneKit/AutoDivision.h"

#include <optional>

namespace OrvaneKit {

struct AutoRateKnob {
    AutoRateKnob() = delete;

    static constexpr int divisionCount = 16;
    static constexpr double slowestSeconds = 4.0;
    static constexpr double fastestSeconds = 0.25;
    static constexpr float defaultSyncedKnob = 0.33333334f;
    static constexpr float defaultFreeKnob = 0.60375935f; // 0.75 s

    static float knob(AutoDivision forDivision);
    static AutoDivision division(float forKnob);
    static double stepSeconds(float forKnob);
    static float knob(double forStepSeconds);
};

// Whether a hosted auto-player starts or stops with the host's transport.
struct AutoTransportFollow {
    AutoTransportFollow() = delete;

    enum class Action { start, stop, none };

    static Action action(bool following, bool hosted, std::optional<bool> wasRunning, bool isRunning,
                         bool isOn);
};

} // namespace OrvaneKit
