#pragma once
// One modulation slot as the patch holds it: off, an LFO or a Euclidean rhythm, with its routes.
#include "OrvaneKit/EnumSupport.h"
#include "OrvaneKit/OrvaneModTarget.h"

#include "OrvaneKit/KitError.h"

#include <nlohmann/json.hpp>
#include <orvane.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace OrvaneKit {

struct OrvaneModRoute {
    OrvaneModTarget target = OrvaneModTarget::resonatorStructure;
    float depth = 0.5f;

    // The route's own strict form {"target", "depth"}; a slot writes its routes differently.
    nlohmann::json toJson() const;
    static Expected<OrvaneModRoute> fromJson(const nlohmann::json& value);

    bool operator==(const OrvaneModRoute&) const = default;
};

struct OrvaneModSlot {
    enum class Kind : int { off = 0, lfo = 1, euclid = 2 };

    static constexpr int slotCount = 8; // slots per patch and per engine
    static constexpr int maxRoutes = 4; // routes that reach the engine

    Kind type = Kind::off;
    std::int64_t shape = 0;
    bool sync = true;
    float rateHz = 1.0f;
    float divisionBeats = 1.0f;
    bool bipolar = true;
    std::int64_t euHits = 4;
    std::int64_t euSteps = 8;
    std::int64_t euRotation = 0;
    float euMorph = 0.0f;
    std::vector<OrvaneModRoute> routes;

    bool isActive() const { return type != Kind::off && !routes.empty(); }
    // The engine's record: the first four routes, integers clamped to the 32-bit range.
    OrvaneModSlotC cStruct() const;

    // The slot's object in a patch document.
    nlohmann::json toJson() const;
    // Tolerant: fails only when the value is not an object; unreadable fields keep their defaults
    // and unreadable routes are dropped.
    static Expected<OrvaneModSlot> fromJson(const nlohmann::json& value);

    bool operator==(const OrvaneModSlot&) const = default;
};

// Shapes of a slot drawn by the engine's own evaluators, so the preview matches the sound.
namespace OrvaneModPreview {
struct Point {
    double x = 0.0;
    double y = 0.0;
};
float sample(std::int64_t shape, double phase, float depth);
std::vector<Point> cycle(std::int64_t shape, float depth, std::int64_t points, double cycles);
std::vector<bool> euclidSteps(std::int64_t hits, std::int64_t steps, std::int64_t rotation);
} // namespace OrvaneModPreview

template <> struct EnumCases<OrvaneModSlot::Kind> {
    using K = OrvaneModSlot::Kind;
    static constexpr std::array<K, 3> values{K::off, K::lfo, K::euclid};
};

} // namespace OrvaneKit
