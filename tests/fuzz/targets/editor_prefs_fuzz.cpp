// Any JSON stored in the editor suite: every reader gives its default or a value within its
// bounds, and the stored auto-player seed resolves to a configuration the engine can take. An
// object is the suite itself; an array fills the thirteen auto-player keys in their stored order,
// so the fuzzer reaches the seed without guessing key names.
#include "model/QvAutoInstanceState.h"
#include "model/QvAutoSeed.h"
#include "model/QvEditorPrefs.h"

#include "OrvaneKit/AutoTuringLength.h"

#include <foundation/PreferenceSuite.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

using MirelumeApp::QvAutoSeed;
using nlohmann::json;

// Names the failed condition: a crash report from CI shows only the abort otherwise.
void checkAt(bool condition, const char* what, int line) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %d: %s\n", line, what);
    std::abort();
}
#define check(condition) checkAt((condition), #condition, __LINE__)

bool within(double v, double lo, double hi) { return v >= lo && v <= hi; }

constexpr std::array<std::string_view, 13> kAutoKeys{
    QvAutoSeed::modeKey,  QvAutoSeed::rateKey,     QvAutoSeed::lockKey,      QvAutoSeed::probKey,
    QvAutoSeed::syncKey,  QvAutoSeed::divisionKey, QvAutoSeed::moveDepthKey, QvAutoSeed::gateLockKey,
    QvAutoSeed::stepsKey, QvAutoSeed::rangeKey,    QvAutoSeed::densityKey,   QvAutoSeed::gateKey,
    QvAutoSeed::accentKey};

void checkResolved(const QvAutoSeed::Resolved& r) {
    const auto& c = r.config;
    check(within(c.stepSeconds, 0.25, 4.0));
    for (float v : {c.lock, c.gateLock, c.range, c.restProb, c.probability}) check(within(v, 0.0, 1.0));
    check(within(c.gateFraction, 0.05, 1.0));
    check(within(static_cast<double>(c.velocityJitter), 0.0, 64.0));
    check(c.octaves == 2 && c.baseVelocity == 72);
    bool knownLength = false;
    for (auto l : OrvaneKit::allCases<OrvaneKit::AutoTuringLength>())
        knownLength |= OrvaneKit::steps(l) == c.steps;
    check(knownLength);
    check(r.movementDepth > 0.0f && r.movementDepth <= 1.0f);
    // What resolves must store and resolve to itself.
    const auto entries = QvAutoSeed::encode(c);
    json stored = json::object();
    for (const auto& [key, value] : entries) stored[key] = value;
    const auto again =
        QvAutoSeed::resolve(QvAutoSeed::decode([&](std::string_view key) -> std::optional<json> {
            const auto it = stored.find(std::string(key));
            return it == stored.end() ? std::nullopt : std::optional<json>(*it);
        }));
    // The density is stored as 1 − rest probability, which may lose the last bits of a tiny one.
    check(std::abs(static_cast<double>(again.config.restProb) - static_cast<double>(c.restProb)) <= 1e-6);
    auto same = again.config;
    same.restProb = c.restProb;
    check(same == c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bool tooDeep = false;
    const json::parser_callback_t depthGuard = [&tooDeep](int depth, json::parse_event_t, json&) {
        if (depth > 64) tooDeep = true;
        return !tooDeep;
    };
    const json value = json::parse(data, data + size, depthGuard, false);
    if (tooDeep || value.is_discarded()) return 0;

    const auto suite = foundation::PreferenceSuite::inMemory("fuzz-editor-prefs");
    if (value.is_object()) {
        for (const auto& [key, v] : value.items()) suite->set(key, v);
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size() && i < kAutoKeys.size(); ++i)
            suite->set(kAutoKeys[i], value[i]);
    } else {
        for (auto key : kAutoKeys) suite->set(key, value);
    }

    using namespace MirelumeApp;
    (void)QvEditorPrefs::skin(*suite);
    (void)QvEditorPrefs::controlTab(*suite);
    (void)QvEditorPrefs::delayTimeChangeMode(*suite);
    (void)QvEditorPrefs::vizMaximized(*suite);
    (void)QvEditorPrefs::midiCcOverrides(*suite);
    (void)QvEditorPrefs::pluginMidiCc(*suite);
    (void)QvTuningPrefs::bank(*suite);
    (void)QvTuningPrefs::customName(*suite);
    (void)QvTuningPrefs::customText(*suite);
    const double refA4 = QvTuningPrefs::refA4(*suite);
    check(refA4 == 440.0 || within(refA4, QvTuningPrefs::minRefA4, QvTuningPrefs::maxRefA4));

    const auto resolved = QvAutoSeed::resolve(QvAutoPrefs::current(*suite));
    checkResolved(resolved);

    // Every stored number as a host write onto the resolved configuration.
    for (auto key : kAutoKeys) {
        const auto v = suite->real(key);
        if (!v) continue;
        for (int index : QvAutoInstanceState::hostParamIndices) {
            if (const auto next = QvAutoInstanceState::applying(index, *v, resolved.config)) {
                check(!(*next == resolved.config));
                check(within(next->stepSeconds, 0.25, 4.0));
            }
        }
    }
    return 0;
}
