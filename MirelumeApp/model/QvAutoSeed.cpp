/*
 * Turns the auto-player's configuration into keyed JSON entries and rebuilds it from them. encode
 * produces the entries; decode fetches each key through the caller's look-up and keeps only values
 * of a usable type; resolve then fills gaps with defaults and forces numbers into their bounds.
 * Type checks belong to decode and range checks mostly to resolve, so a Stored record may still
 * hold NaN or values far out of range. One bad entry costs only its own field, not the whole
 * record.
 */
#include "model/QvAutoSeed.h"

#include "OrvaneKit/ArpPattern.h"
#include "OrvaneKit/AutoTuringLength.h"
#include "OrvaneKit/EnumSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace MirelumeApp {

using nlohmann::json;
using OrvaneKit::AutoConfig;
using OrvaneKit::AutoMode;

namespace {

// Shared by modeText and resolveMode, so that the written and the recognised form cannot drift
// apart.
constexpr std::string_view kArpPrefix = "arp.";

// Any number, Booleans as 0 and 1: stored settings come from other versions and hand edits.
std::optional<double> numberValue(const json& value) {
    // The JSON library does not count a Boolean as a number, so it needs its own case.
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number()) return value.get<double>();
    return std::nullopt;
}

std::optional<bool> booleanValue(const json& value) {
    if (value.is_boolean()) return value.get<bool>();
    const auto number = numberValue(value);
    // NaN and infinity count as absent, not as true; any other number except zero is true, 0.5
    // included.
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return *number != 0.0;
}

// NaN comes out as NaN, so callers test for it first. Infinity becomes 1.
double clampUnit(double v) { return std::clamp(v, 0.0, 1.0); }

// An absent text, an unknown word and "arp." with an unknown pattern all end as Turing, as does
// "turing" itself.
AutoMode resolveMode(const std::optional<std::string>& stored) {
    if (!stored) return AutoMode::turing();
    if (*stored == "drift") return AutoMode::drift();
    const std::string_view text = *stored;
    if (text.starts_with(kArpPrefix)) {
        if (const auto pattern = OrvaneKit::fromRaw<OrvaneKit::ArpPattern>(text.substr(kArpPrefix.size()))) {
            return AutoMode::arp(*pattern);
        }
    }
    return AutoMode::turing();
}

} // namespace

std::optional<std::int64_t> QvAutoSeed::integerValue(const json& value) {
    constexpr auto lo = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    constexpr auto hi = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // Must come before the signed case, because the library also reports unsigned numbers as
    // integers. Read as signed, 18446744073709551615 would become -1 and pass the range test.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) {
        const auto i = value.get<std::int64_t>();
        if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        return i;
    }
    if (value.is_number_float()) {
        // Truncated before the range test, so 2147483647.9 is kept as 2147483647 and -0.5 becomes
        // 0.
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d) || d < lo || d > hi) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::string QvAutoSeed::modeText(const AutoMode& mode) {
    switch (mode.kind) {
        case AutoMode::Kind::turing:
            return "turing";
        case AutoMode::Kind::drift:
            return "drift";
        case AutoMode::Kind::arp:
            return std::string(kArpPrefix) + std::string(OrvaneKit::rawValue(mode.pattern));
    }
    return "turing";
}

QvAutoSeed::Entries QvAutoSeed::encode(const AutoConfig& c) {
    // Widening is exact: 0.85f is stored as about 0.85000002 and narrows back to the same float.
    const auto wide = [](float v) { return static_cast<double>(v); };
    return {
        {std::string(modeKey), modeText(c.mode)},
        {std::string(rateKey), c.stepSeconds},
        {std::string(lockKey), wide(c.lock)},
        {std::string(probKey), wide(c.probability)},
        {std::string(syncKey), c.sync},
        {std::string(divisionKey), OrvaneKit::rawValue(c.division)},
        {std::string(gateLockKey), wide(c.gateLock)},
        {std::string(stepsKey), c.steps},
        {std::string(rangeKey), wide(c.range)},
        {std::string(densityKey), 1.0 - wide(c.restProb)},
        {std::string(gateKey), c.gateFraction},
        {std::string(accentKey), c.velocityJitter},
    };
}

QvAutoSeed::Stored QvAutoSeed::decode(const Lookup& lookup) {
    Stored s;
    // An empty function cannot be called; the record then stays wholly absent and resolve supplies
    // the defaults.
    if (!lookup) return s;
    // These four helpers treat a missing key and a value of the wrong type alike: both leave the
    // field absent.
    const auto text = [&](std::string_view key) -> std::optional<std::string> {
        const auto v = lookup(key);
        if (v && v->is_string()) return v->get<std::string>();
        return std::nullopt;
    };
    const auto number = [&](std::string_view key) -> std::optional<double> {
        const auto v = lookup(key);
        return v ? numberValue(*v) : std::nullopt;
    };
    const auto flag = [&](std::string_view key) -> std::optional<bool> {
        const auto v = lookup(key);
        return v ? booleanValue(*v) : std::nullopt;
    };
    const auto integer = [&](std::string_view key) -> std::optional<std::int64_t> {
        const auto v = lookup(key);
        return v ? integerValue(*v) : std::nullopt;
    };
    // One look-up per key, in the stored order.
    s.mode = text(modeKey);
    s.rate = number(rateKey);
    s.lock = number(lockKey);
    s.prob = number(probKey);
    s.sync = flag(syncKey);
    s.divisionIndex = integer(divisionKey);
    // encode does not write this key, so its value comes from whoever stores the movement depth.
    s.moveDepth = number(moveDepthKey);
    s.gateLock = number(gateLockKey);
    s.steps = integer(stepsKey);
    s.range = number(rangeKey);
    s.density = number(densityKey);
    s.gate = number(gateKey);
    // A fractional accent is truncated here, 18.7 to 18, and bounded only in resolve.
    s.accent = integer(accentKey);
    return s;
}

QvAutoSeed::Resolved QvAutoSeed::resolve(const Stored& s) {
    Resolved r;
    AutoConfig& c = r.config;
    c.mode = resolveMode(s.mode);

    // Comparisons are written so that NaN takes the fallback.
    c.stepSeconds = (s.rate && *s.rate > 0.0) ? std::clamp(*s.rate, 0.25, 4.0) : 0.75;
    // Absent and NaN differ here and for the probability: absent takes the default, NaN gives 0,
    // and infinity is clamped to 1.
    c.lock = s.lock ? (std::isnan(*s.lock) ? 0.0f : static_cast<float>(clampUnit(*s.lock))) : 0.85f;
    c.probability = s.prob ? (std::isnan(*s.prob) ? 0.0f : static_cast<float>(clampUnit(*s.prob))) : 1.0f;
    // Without a usable gate lock the gates follow the lock resolved just above, so the lock has to
    // be set first: a lock of 0.4 alone gives 0.4 for both.
    c.gateLock =
        (s.gateLock && std::isfinite(*s.gateLock)) ? static_cast<float>(clampUnit(*s.gateLock)) : c.lock;
    // The stored count passes through the table of lengths, so the configuration receives the step
    // count of a known length.
    c.steps = s.steps ? OrvaneKit::steps(OrvaneKit::autoTuringLengthFrom(*s.steps)) : 8;
    c.range = (s.range && std::isfinite(*s.range)) ? static_cast<float>(clampUnit(*s.range)) : 1.0f;
    // Density is the chance to play and restProb the chance to rest: 0.75 becomes 0.25.
    c.restProb =
        (s.density && std::isfinite(*s.density)) ? static_cast<float>(1.0 - clampUnit(*s.density)) : 0.12f;
    c.gateFraction = (s.gate && std::isfinite(*s.gate)) ? std::clamp(*s.gate, 0.05, 1.0) : 0.6;
    c.velocityJitter = s.accent ? std::clamp<std::int64_t>(*s.accent, 0, 64) : 18;

    // Without a stored sync the settings predate it: a stored free rate means unsynced steps.
    const auto [sync, division] = AutoConfig::migratedSyncFields(
        s.sync.has_value(), s.sync.value_or(false), s.divisionIndex.value_or(5), s.rate.has_value());
    c.sync = sync;
    c.division = division;
    // Octaves and base velocity have no stored key, so other values do not survive encoding and
    // resolving.
    c.octaves = 2;
    c.baseVelocity = 72;

    // Judged after narrowing: a stored depth too small for a float would otherwise become a zero depth.
    const float depth = s.moveDepth ? static_cast<float>(std::min(*s.moveDepth, 1.0)) : 0.0f;
    // Zero, negative and NaN depths fail this comparison and take 0.25; a depth of 3 was already
    // cut to 1.
    r.movementDepth = depth > 0.0f ? depth : 0.25f;
    return r;
}

} // namespace MirelumeApp
