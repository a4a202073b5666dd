/*
 * Moves a modulation slot between its in-memory form, the fixed-size struct handed to the engine
 * and JSON, and computes points for drawing LFO shapes and euclidean patterns. Counts and shapes
 * stay 64-bit in memory and in JSON, and are narrowed by clamping at the engine boundary. Reading
 * a slot is forgiving: anything but a non-object succeeds, with fallbacks for bad fields and bad
 * routes dropped. Reading a single route on its own is strict and reports the first problem. The
 * preview functions keep no state and take their values from engine functions.
 */
#include "OrvaneKit/OrvaneModSlot.h"

#include "OrvaneKit/JsonValues.h"

#include <algorithm>
#include <limits>

namespace OrvaneKit {

namespace {
// Values set in code or read from a document may exceed 32 bits; clamping keeps their sign and
// order where wrapping would turn a huge count into a negative one.
std::int32_t clampTo32(std::int64_t v) {
    // 3,000,000,000 becomes 2,147,483,647 here, where wrapping would give -1,294,967,296.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
} // namespace

OrvaneModSlotC OrvaneModSlot::cStruct() const {
    OrvaneModSlotC c{};
    c.type = rawValue(type);
    c.shape = clampTo32(shape);
    c.sync = sync ? 1 : 0;
    c.rateHz = rateHz;
    c.divisionBeats = divisionBeats;
    c.bipolar = bipolar ? 1 : 0;
    c.euHits = clampTo32(euHits);
    c.euSteps = clampTo32(euSteps);
    c.euRotation = clampTo32(euRotation);
    c.euMorph = euMorph;
    // The struct has room for maxRoutes routes, while the vector may have been filled beyond that
    // in code. Extra routes are left out, and routeCount reports the capped number.
    const std::size_t count = std::min<std::size_t>(routes.size(), maxRoutes);
    c.routeCount = static_cast<std::int32_t>(count);
    // Runs over the whole fixed array, not just the used part, so every unused place holds target
    // -1 and depth 0. The zero left by c{} would not do for a target, as 0 is a valid raw value.
    for (std::size_t i = 0; i < maxRoutes; ++i) {
        c.targets[i] = i < count ? rawValue(routes[i].target) : -1;
        c.depths[i] = i < count ? routes[i].depth : 0.0f;
    }
    return c;
}

} // namespace OrvaneKit

namespace OrvaneKit {

namespace jv = json_values;
using nlohmann::json;

json OrvaneModRoute::toJson() const {
    return json{{"target", rawValue(target)}, {"depth", jv::floatForJson(depth)}};
}

Expected<OrvaneModRoute> OrvaneModRoute::fromJson(const json& value) {
    if (!value.is_object()) {
        return kitFailure(KitError::Layer::jsonReader, "a route is not an object");
    }
    // The contains test must come first, because indexing a const JSON object with a missing key
    // is undefined behaviour in this library.
    const auto t = value.contains("target") ? jv::readInteger(value["target"]) : std::nullopt;
    const auto target = t ? fromRaw<OrvaneModTarget>(*t) : std::nullopt;
    if (!target) {
        return kitFailure(KitError::Layer::jsonReader, "a route's \"target\" names no modulation target");
    }
    // Depth is mandatory in this form, whereas a route inside a slot may omit it and gets 0.5.
    const auto depth = value.contains("depth") ? jv::readFloat(value["depth"]) : std::nullopt;
    if (!depth) {
        return kitFailure(KitError::Layer::jsonReader, "a route's \"depth\" is not a number");
    }
    return OrvaneModRoute{*target, *depth};
}

json OrvaneModSlot::toJson() const {
    // Starting from an explicit array makes a slot without routes write [] rather than null.
    json routesJson = json::array();
    for (const OrvaneModRoute& r : routes) {
        // Routes inside a slot use the key "targetRaw", not the "target" of
        // OrvaneModRoute::toJson. readSlotRoute looks for this key, so the two formats are not
        // interchangeable.
        routesJson.push_back(json{{"targetRaw", rawValue(r.target)}, {"depth", jv::floatForJson(r.depth)}});
    }
    return json{{"type", rawValue(type)},
                {"shape", shape},
                {"sync", sync},
                {"rateHz", jv::floatForJson(rateHz)},
                {"divisionBeats", jv::floatForJson(divisionBeats)},
                {"bipolar", bipolar},
                {"euHits", euHits},
                {"euSteps", euSteps},
                {"euRotation", euRotation},
                {"euMorph", jv::floatForJson(euMorph)},
                {"routes", std::move(routesJson)}};
}

namespace {
// The returned pointer refers into the object and is valid only while that object lives unchanged.
const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A missing key and an unreadable value give the same fallback, so one bad field does not cost the
// caller the rest of the slot.
template <class T, class Read> T readOr(const json& object, const char* key, Read read, T fallback) {
    const json* v = member(object, key);
    if (!v) {
        return fallback;
    }
    const auto got = read(*v);
    return got ? static_cast<T>(*got) : fallback;
}

// A route is kept when it names one of the targets and its depth, if given, is a readable number.
std::optional<OrvaneModRoute> readSlotRoute(const json& element) {
    if (!element.is_object()) {
        return std::nullopt;
    }
    const json* t = member(element, "targetRaw");
    const auto raw = t ? jv::readInteger(*t) : std::nullopt;
    const auto target = raw ? fromRaw<OrvaneModTarget>(*raw) : std::nullopt;
    if (!target) {
        return std::nullopt;
    }
    const json* d = member(element, "depth");
    if (!d) {
        return OrvaneModRoute{*target, 0.5f};
    }
    const auto depth = jv::readFloat(*d);
    if (!depth) {
        return std::nullopt; // malformed, or beyond the float range
    }
    return OrvaneModRoute{*target, *depth};
}
} // namespace

Expected<OrvaneModSlot> OrvaneModSlot::fromJson(const json& value) {
    if (!value.is_object()) {
        return kitFailure(KitError::Layer::jsonReader, "a modulation slot is not an object");
    }
    OrvaneModSlot slot;
    if (const json* t = member(value, "type")) {
        const auto raw = jv::readInteger(*t);
        // A type that is present but unreadable or unknown turns the slot off. When the key is
        // absent, the slot keeps the type it was constructed with.
        slot.type = raw ? fromRaw<Kind>(*raw).value_or(Kind::off) : Kind::off;
    }
    // The fallbacks are stated here and do not follow the defaults of a new slot, so a change to
    // one needs a look at the other. An empty object gives 4 hits over 8 steps.
    slot.shape = readOr<std::int64_t>(value, "shape", jv::readInteger, 0);
    slot.euRotation = readOr<std::int64_t>(value, "euRotation", jv::readInteger, 0);
    slot.euHits = readOr<std::int64_t>(value, "euHits", jv::readInteger, 4);
    slot.euSteps = readOr<std::int64_t>(value, "euSteps", jv::readInteger, 8);
    slot.sync = readOr<bool>(value, "sync", jv::readBool, true);
    slot.bipolar = readOr<bool>(value, "bipolar", jv::readBool, true);
    slot.rateHz = readOr<float>(value, "rateHz", jv::readFloat, 1.0f);
    slot.divisionBeats = readOr<float>(value, "divisionBeats", jv::readFloat, 1.0f);
    slot.euMorph = readOr<float>(value, "euMorph", jv::readFloat, 0.0f);
    if (const json* routes = member(value, "routes"); routes && routes->is_array()) {
        for (const json& element : *routes) {
            // The limit counts kept routes, so a rejected element uses up no place. Elements after
            // the limit are ignored without an error.
            if (slot.routes.size() == static_cast<std::size_t>(maxRoutes)) {
                break;
            }
            if (auto route = readSlotRoute(element)) {
                slot.routes.push_back(*route);
            }
        }
    }
    return slot;
}

namespace OrvaneModPreview {

float sample(std::int64_t shape, double phase, float depth) {
    return orve_lfo_eval(clampTo32(shape), phase, depth);
}

std::vector<Point> cycle(std::int64_t shape, float depth, std::int64_t points, double cycles) {
    // A preview never needs more points than a screen is wide; the bound keeps a bad count cheap.
    constexpr std::int64_t maxPoints = 1 << 20;
    // Besides keeping the work small, the bound ensures that the later cast of points to int loses
    // nothing.
    if (points <= 0 || points > maxPoints) {
        return {};
    }
    std::vector<float> values(static_cast<std::size_t>(points), 0.0f);
    orve_lfo_eval_series(clampTo32(shape), values.data(), static_cast<int>(points), depth, 0.0, cycles);
    std::vector<Point> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // x is the fraction of the whole preview, not of one cycle: five points lie at 0, 0.25,
        // 0.5, 0.75 and 1. A single point is placed at 0, as the division would be zero by zero.
        out[i].x = points == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(points - 1);
        out[i].y = values[i];
    }
    return out;
}

std::vector<bool> euclidSteps(std::int64_t hits, std::int64_t steps, std::int64_t rotation) {
    if (steps <= 0) {
        return {};
    }
    // At most 64 flags are returned, and the engine is given the capped count too: asking for 100
    // steps shows a 64-step pattern, not the first part of a 100-step one.
    const int n = static_cast<int>(std::min<std::int64_t>(steps, 64));
    std::vector<bool> flags(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        flags[static_cast<std::size_t>(i)] =
            orve_euclid_gate(clampTo32(hits), n, clampTo32(rotation), i) > 0.5f;
    }
    return flags;
}

} // namespace OrvaneModPreview

} // namespace OrvaneKit
