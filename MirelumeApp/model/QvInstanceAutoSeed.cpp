/*
 * Builds the auto-player's starting configuration from the plug-in instance or, failing that, from
 * the suite. `instanceAutoSeed` makes the choice, and `fromInstance` fills the configuration field
 * by field. Each stored number is checked and bounded on its own, so one unusable value falls back
 * to its default without spoiling the rest.
 */
#include "model/QvInstanceAutoSeed.h"

#include "model/QvAutoInstanceState.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

using OrvaneKit::AutoConfig;
using State = QvAutoInstanceState;

namespace {

// The finite check comes first because `clamp` would let a NaN through.
float unitOr(double v, float fallback) {
    return std::isfinite(v) ? static_cast<float>(std::clamp(v, 0.0, 1.0)) : fallback;
}

QvInstanceAutoSeed fromInstance(QvPluginPort& port, void* plugin, bool hasShadow, int shadowMode,
                                float shadowProbability, float shadowDepth) {
    QvInstanceAutoSeed seed;
    AutoConfig& c = seed.config;

    float gate = 0.0f;
    // A failed read or a non-finite gate gives 0.6; a readable 0 is raised to 0.05, so the gate
    // never closes fully.
    c.gateFraction = (port.getAutoGate(plugin, &gate) && std::isfinite(gate))
                         ? std::clamp(static_cast<double>(gate), 0.05, 1.0)
                         : 0.6;
    int accent = 0;
    c.velocityJitter = port.getAutoAccent(plugin, &accent) ? std::clamp(accent, 0, 64) : 18;

    const auto param = [&](int index) { return port.getParamValue(plugin, static_cast<unsigned>(index)); };
    const double sync = param(State::syncIndex);
    const double division = param(State::divisionIndex);
    const double rate = param(State::rateFreeIndex);
    const double length = param(State::turingLengthIndex);
    const double lock = param(State::turingLockIndex);
    const double gateLock = param(State::turingGateLockIndex);
    const double range = param(State::turingRangeIndex);
    const double density = param(State::turingDensityIndex);

    // Without a shadow the three shadow arguments carry nothing usable, so mode, probability and
    // depth take their defaults: turing, 1.0 and 0.25.
    c.mode = hasShadow ? State::mode(shadowMode) : OrvaneKit::AutoMode::turing();
    c.probability =
        (hasShadow && std::isfinite(shadowProbability)) ? std::clamp(shadowProbability, 0.0f, 1.0f) : 1.0f;
    // Unlike the probability, a depth of zero or less counts as unset and gives 0.25, while 3.0 is
    // held to 1.0.
    seed.movementDepth =
        (hasShadow && std::isfinite(shadowDepth) && shadowDepth > 0.0f) ? std::min(shadowDepth, 1.0f) : 0.25f;
    // A NaN compares false here, so an unreadable sync value means free running.
    c.sync = sync >= 0.5;
    c.division = OrvaneKit::AutoDivision::quarter;
    if (std::isfinite(division)) {
        // Clamped first so that no stored number overflows the conversion.
        const double rounded = std::clamp(std::round(division), -1.0, 16.0);
        // A stored 1e30 arrives as 16 and -7 as -1; a number that names no division becomes a
        // quarter.
        c.division = OrvaneKit::fromRaw<OrvaneKit::AutoDivision>(static_cast<std::int64_t>(rounded))
                         .value_or(OrvaneKit::AutoDivision::quarter);
    }
    c.stepSeconds = std::isfinite(rate) ? std::clamp(rate, 0.25, 4.0) : 0.75;
    c.steps = State::steps(length).value_or(8);
    c.lock = unitOr(lock, 0.85f);
    c.gateLock = unitOr(gateLock, 0.85f);
    c.range = unitOr(range, 1.0f);
    // Density is the opposite of rest: 0.75 gives a rest probability of 0.25. A non-finite density
    // gives 0.12.
    c.restProb = std::isfinite(density) ? static_cast<float>(1.0 - std::clamp(density, 0.0, 1.0)) : 0.12f;
    c.octaves = 2;
    c.baseVelocity = 72;
    seed.fromSuite = false;
    return seed;
}

} // namespace

QvInstanceAutoSeed instanceAutoSeed(QvPluginPort* port, void* plugin, const PrefSuite& suite) {
    if (port != nullptr && plugin != nullptr) {
        int mode = 0;
        float lock = 0.0f;
        float probability = 0.0f;
        float depth = 0.0f;
        // The shadow's `lock` is not passed on; `fromInstance` takes the lock from the host
        // parameter.
        const bool hasShadow = port->getAutoShadow(plugin, &mode, &lock, &probability, &depth);
        // A hosted plug-in without a shadow still goes this way, and `hasShadow` tells
        // `fromInstance` to ignore the zeros above.
        if (hasShadow || port->isHostedFormat(plugin)) {
            return fromInstance(*port, plugin, hasShadow, mode, probability, depth);
        }
    }
    const auto resolved = QvAutoSeed::resolve(QvAutoPrefs::current(suite));
    return {resolved.config, resolved.movementDepth, true};
}

} // namespace MirelumeApp
