#pragma once
// The auto-player's settings as the standalone application keeps them in the editor suite
// ("orvane.desktop.auto.*"): what is written, what is read back, and how a stored record becomes a
// configuration with its defaults and bounds. Pure functions; the suite is whoever the caller reads.
#include "OrvaneKit/AutoConfig.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace MirelumeApp {

struct QvAutoSeed {
    QvAutoSeed() = delete;

    static constexpr std::string_view modeKey = "orvane.desktop.auto.mode";
    static constexpr std::string_view rateKey = "orvane.desktop.auto.rate";
    static constexpr std::string_view lockKey = "orvane.desktop.auto.lock";
    static constexpr std::string_view probKey = "orvane.desktop.auto.prob";
    static constexpr std::string_view syncKey = "orvane.desktop.auto.sync";
    static constexpr std::string_view divisionKey = "orvane.desktop.auto.division";
    static constexpr std::string_view moveDepthKey = "orvane.desktop.auto.movedepth";
    static constexpr std::string_view gateLockKey = "orvane.desktop.auto.gatelock";
    static constexpr std::string_view stepsKey = "orvane.desktop.auto.steps";
    static constexpr std::string_view rangeKey = "orvane.desktop.auto.range";
    static constexpr std::string_view densityKey = "orvane.desktop.auto.density";
    static constexpr std::string_view gateKey = "orvane.desktop.auto.gate";
    static constexpr std::string_view accentKey = "orvane.desktop.auto.accent";

    // What the suite held; every field is absent unless it was there in a usable shape.
    struct Stored {
        std::optional<std::string> mode;
        std::optional<double> rate;
        std::optional<double> lock;
        std::optional<double> prob;
        std::optional<bool> sync;
        std::optional<std::int64_t> divisionIndex;
        std::optional<double> moveDepth;
        std::optional<double> gateLock;
        std::optional<std::int64_t> steps;
        std::optional<double> range;
        std::optional<double> density;
        std::optional<double> gate;
        std::optional<std::int64_t> accent;

        bool operator==(const Stored&) const = default;
    };

    struct Resolved {
        OrvaneKit::AutoConfig config;
        float movementDepth = 0.25f;

        bool operator==(const Resolved&) const = default;
    };

    using Entries = std::vector<std::pair<std::string, nlohmann::json>>;
    using Lookup = std::function<std::optional<nlohmann::json>(std::string_view key)>;

    // "turing", "drift" or "arp." and the pattern's raw value.
    static std::string modeText(const OrvaneKit::AutoMode& mode);
    // The twelve stored entries in a fixed order (the movement depth is stored on its own).
    static Entries encode(const OrvaneKit::AutoConfig& config);
    // Looks the thirteen keys up in the stored order: mode, rate, lock, prob, sync, division,
    // movedepth, gatelock, steps, range, density, gate, accent.
    static Stored decode(const Lookup& lookup);
    static Resolved resolve(const Stored& stored);

    // A stored number (a Boolean counts as 0 or 1) as a whole number: truncated toward zero, and
    // absent when it is not finite or lies outside the 32-bit range, so no stored value reaches an
    // undefined conversion.
    static std::optional<std::int64_t> integerValue(const nlohmann::json& value);
};

} // namespace MirelumeApp
