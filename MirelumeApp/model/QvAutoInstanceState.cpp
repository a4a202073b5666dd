/*
 * Translates the auto-player's configuration into numbered host parameters and back, and its mode
 * into a small numeric code. hostWrites compares two configurations and lists the values the host
 * must receive; applying goes the other way and turns one host value into a new configuration.
 * Neither translates the mode, which has its own pair of functions. applying answers none when a
 * write brings no change, so a value echoed back by the host ends there. Nothing is kept between
 * calls.
 */
#include "model/QvAutoInstanceState.h"

#include "OrvaneKit/AutoTuringLength.h"
#include "OrvaneKit/EnumSupport.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

using OrvaneKit::ArpPattern;
using OrvaneKit::AutoConfig;
using OrvaneKit::AutoMode;

namespace {

// Indexed by code; 0 and 5 are not arpeggios.
constexpr std::array<ArpPattern, 10> kPatternByCode{
    ArpPattern::up, ArpPattern::up,       ArpPattern::down,    ArpPattern::upDown, ArpPattern::random,
    ArpPattern::up, ArpPattern::converge, ArpPattern::diverge, ArpPattern::pedal,  ArpPattern::shuffle};

// Absorbs the rounding between the host's doubles and the configuration's floats: 0.85 narrowed to
// a float is off by about 0.00000002, which must not count as a change.
constexpr double kTolerance = 1e-6;

// Floats compare unequal when they differ, NaN always.
bool differs(float a, float b) { return !(a == b); }
bool differs(double a, double b) { return !(a == b); }

} // namespace

bool QvAutoInstanceState::isHostParam(int index) {
    // The indices form two separate runs, 18 to 20 and 57 to 61, so one range test from first to
    // last would accept foreign parameters.
    return std::find(hostParamIndices.begin(), hostParamIndices.end(), index) != hostParamIndices.end();
}

AutoMode QvAutoInstanceState::mode(std::int32_t forCode) {
    if (forCode == 5) return AutoMode::drift();
    // The bounds keep the look-up inside the table. Drift has to be taken out first, since entry 5
    // only fills the gap.
    if (forCode >= 1 && forCode <= 9) return AutoMode::arp(kPatternByCode[static_cast<std::size_t>(forCode)]);
    return AutoMode::turing();
}

std::int32_t QvAutoInstanceState::code(const AutoMode& mode) {
    switch (mode.kind) {
        case AutoMode::Kind::turing:
            return 0;
        case AutoMode::Kind::drift:
            return 5;
        case AutoMode::Kind::arp:
            for (std::int32_t c = 1; c <= 9; ++c) {
                // The first match wins, so up gives 1. A pattern missing from the table ends as 0,
                // which mode() reads back as Turing.
                if (c != 5 && kPatternByCode[static_cast<std::size_t>(c)] == mode.pattern) return c;
            }
            return 0;
    }
    return 0;
}

std::optional<std::int64_t> QvAutoInstanceState::steps(double forLengthIndex) {
    // NaN would pass through the clamp unchanged and make the conversion to an index undefined.
    if (!std::isfinite(forLengthIndex)) return std::nullopt;
    const auto last = static_cast<double>(OrvaneKit::allCases<OrvaneKit::AutoTuringLength>().size() - 1);
    // Rounded, then clamped: 2.6 picks entry 3 and -4 picks entry 0.
    const double index = std::clamp(std::round(forLengthIndex), 0.0, last);
    return OrvaneKit::steps(
        OrvaneKit::allCases<OrvaneKit::AutoTuringLength>()[static_cast<std::size_t>(index)]);
}

std::vector<std::pair<int, double>> QvAutoInstanceState::hostWrites(const AutoConfig& from,
                                                                    const AutoConfig& to) {
    std::vector<std::pair<int, double>> writes;
    if (from.sync != to.sync) writes.emplace_back(syncIndex, to.sync ? 1.0 : 0.0);
    if (from.division != to.division) {
        writes.emplace_back(divisionIndex, static_cast<double>(OrvaneKit::rawValue(to.division)));
    }
    if (differs(from.stepSeconds, to.stepSeconds)) writes.emplace_back(rateFreeIndex, to.stepSeconds);
    // The step counts are compared, but the host receives the raw value of the length that the new
    // count maps to.
    if (from.steps != to.steps) {
        const auto length = OrvaneKit::autoTuringLengthFrom(to.steps);
        writes.emplace_back(turingLengthIndex, static_cast<double>(OrvaneKit::rawValue(length)));
    }
    if (differs(from.lock, to.lock)) writes.emplace_back(turingLockIndex, static_cast<double>(to.lock));
    if (differs(from.gateLock, to.gateLock))
        writes.emplace_back(turingGateLockIndex, static_cast<double>(to.gateLock));
    if (differs(from.range, to.range)) writes.emplace_back(turingRangeIndex, static_cast<double>(to.range));
    // The host keeps the density, the chance that a step plays.
    if (differs(from.restProb, to.restProb)) {
        // A rest chance of 0.25 is written as a density of 0.75; applying() turns it back.
        writes.emplace_back(turingDensityIndex, 1.0 - static_cast<double>(to.restProb));
    }
    return writes;
}

std::optional<AutoConfig> QvAutoInstanceState::applying(int hostIndex, double x, const AutoConfig& c) {
    AutoConfig next = c;
    switch (hostIndex) {
        case syncIndex:
            next.sync = x >= 0.5;
            break;
        case divisionIndex: {
            if (!std::isfinite(x)) return std::nullopt;
            // Clamped before the conversion so that no stored number overflows it; anything
            // outside the table stays outside.
            const double rounded = std::clamp(std::round(x), -1.0, 16.0);
            const auto division =
                OrvaneKit::fromRaw<OrvaneKit::AutoDivision>(static_cast<std::int64_t>(rounded));
            // A number without a division refuses the write and leaves the current division in
            // place.
            if (!division) return std::nullopt;
            next.division = *division;
            break;
        }
        case rateFreeIndex:
            // Compared before the clamp: 5.0 against a current 4.0 passes this test, is clamped to
            // 4.0 and is then dropped by the final comparison.
            if (!std::isfinite(x) || std::abs(x - c.stepSeconds) < kTolerance) return std::nullopt;
            next.stepSeconds = std::clamp(x, 0.25, 4.0);
            break;
        case turingLengthIndex: {
            const auto count = steps(x);
            if (!count) return std::nullopt;
            next.steps = *count;
            break;
        }
        case turingLockIndex:
        case turingGateLockIndex:
        case turingRangeIndex:
        case turingDensityIndex: {
            if (!std::isfinite(x)) return std::nullopt;
            const auto v = static_cast<float>(std::clamp(x, 0.0, 1.0));
            // next is still an unchanged copy of c here, so the chosen field holds the current
            // value for the tolerance test below.
            float* field = hostIndex == turingLockIndex       ? &next.lock
                           : hostIndex == turingGateLockIndex ? &next.gateLock
                           : hostIndex == turingRangeIndex    ? &next.range
                                                              : &next.restProb;
            // Inverted after the clamp, so a density of 1.2 counts as 1.0 and gives a rest chance
            // of 0.
            const float value = hostIndex == turingDensityIndex ? 1.0f - v : v;
            if (std::abs(static_cast<double>(value) - static_cast<double>(*field)) < kTolerance)
                return std::nullopt;
            *field = value;
            break;
        }
        default:
            return std::nullopt;
    }
    // Catches writes that had no comparison of their own, such as a sync flag or a step count that
    // stays the same.
    if (next == c) return std::nullopt;
    return next;
}

} // namespace MirelumeApp
