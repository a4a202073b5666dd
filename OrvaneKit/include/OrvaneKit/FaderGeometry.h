#pragma once
// The horizontal fader with detents: where the cap sits for a value and back, in points.
#include <optional>

namespace OrvaneKit {

struct FaderGeometry {
    static constexpr double minimumTickSpacing = 9.0;

    double trackWidth = 0.0;
    double capWidth = 0.0;

    bool operator==(const FaderGeometry&) const = default;

    double travel() const;
    double centreX(float value) const;
    float value(double atCentreX) const;
    float dragGain(bool fine) const;
    double tickSpacing(int detents) const;
    bool shouldDrawTicks(std::optional<int> detents) const;
    static int detentIndex(float value, int detents);
};

} // namespace OrvaneKit
