#pragma once
// The host's most recent automation writes, so a knob can show that something outside is driving
// it. Indexed by host parameter address, every address of the table (the heads, the voice width
// and the tamers lie above 63); the clock is foundation::uptime.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "OrvaneKit/OrvaneParamSpec.h"

namespace OrvaneKit {

namespace ExternalDrivenFeel {
inline constexpr double holdWindow = 1.5;  // seconds at full strength
inline constexpr double decayWindow = 2.5; // faded out by this age
inline constexpr double notifyHz = 30.0;
inline constexpr double idleNotifyHz = 4.0;
inline constexpr double glowOpacity = 0.75;
} // namespace ExternalDrivenFeel

class ExternalAutomationTracker {
public:
    static constexpr std::uint64_t capacity = kOrvaneParamAddressEnd;

    struct Write {
        float raw = 0.0f;
        double age = 0.0; // seconds
    };

    ExternalAutomationTracker();

    void record(std::uint64_t address, float rawValue);
    // A write echoed from a second path: a recent write of either kind (under 0.3 s) wins.
    void recordSecondary(std::uint64_t address, float rawValue);
    std::optional<Write> lastWrite(std::uint64_t address) const;

private:
    struct Entries {
        std::array<float, capacity> values;
        std::array<std::uint64_t, capacity> ticks{}; // 0 = never written
    };
    std::unique_ptr<Entries> entries_;
};

} // namespace OrvaneKit
