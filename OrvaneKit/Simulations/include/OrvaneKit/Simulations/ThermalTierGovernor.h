#pragma once
// Turns the machine's thermal pressure into a quality offset for the most expensive skin. It drops
// at once under pressure but gives quality back one step at a time after a quiet stretch, so the
// picture does not flicker between tiers while the machine hovers around a threshold.
#include <cstdint>
#include <optional>

namespace OrvaneKit {

class ThermalTierGovernor {
public:
    enum class Pressure { nominal, fair, serious, critical };

    explicit ThermalTierGovernor(double recoveryDelay) : recoveryDelay_(recoveryDelay) {}

    // Feeds one report (once per frame) and returns the offset to apply: 0, -1 or -2.
    std::int64_t update(Pressure pressure, double now);

    std::int64_t offset() const { return offset_; }
    double recoveryDelay() const { return recoveryDelay_; }
    std::optional<double> nominalSince() const { return nominalSince_; }

    bool operator==(const ThermalTierGovernor&) const = default;

private:
    std::int64_t offset_ = 0;
    double recoveryDelay_ = 0.0;
    std::optional<double> nominalSince_;
};

} // namespace OrvaneKit
