/*
 * Carries one field change to the host or to the engine, depending on whether the field has a host
 * index. On the host side the value is checked, normalised and sent through the store, which also
 * records the index as active so that the host's echo is dropped. Inside a gesture scope the first
 * change of an index opens its bracket, and closing the scope ends it. On the engine side the
 * patch value is pushed first; the shadow copy or the clock sweep follows for the fields that need
 * one.
 */
#include "model/QvParamRouter.h"

#include "model/QvRouteLog.h"

#include "OrvaneKit/ParticlesClockSweep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace MirelumeApp {

namespace {

// The prefix brings its own trailing spaces: "ROUTE Send  " with 12 and reverbMix gives "ROUTE
// Send  idx=12 (reverbMix)".
std::string indexed(std::string_view what, int index, std::string_view name) {
    std::string out(what);
    out.append("idx=").append(std::to_string(index)).append(" (").append(name).append(")");
    return out;
}

// The name in the trace for a host index: the first automatable field with it, else "?".
std::string_view nameOfIndex(int index) {
    for (QvParamField f : automatableFields())
        if (paramIndex(f) == index) return rawValue(f);
    return "?";
}

// What is sent: 0..1, and 0 for a normaliser result that is not a number.
double clampedNorm(double norm) { return std::isnan(norm) ? 0.0 : std::clamp(norm, 0.0, 1.0); }

// The patch holds 64-bit integers and the shadows take an int. Clamping keeps 5000000000 at
// 2147483647, where a bare cast would turn it into an unrelated number.
int shadowNumber(std::int64_t raw) {
    return static_cast<int>(std::clamp<std::int64_t>(raw, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
}

} // namespace

double normalizeOnRange(float value, double minimum, double maximum) {
    // Written as a negation so that a NaN limit is caught along with an empty range, before the
    // division. On a range of 20 to 70, a value of 30 gives 10 / 50 = 0.2.
    if (!(maximum > minimum)) return 0.0;
    return clampedNorm((static_cast<double>(value) - minimum) / (maximum - minimum));
}

QvParamRouter::QvParamRouter(QvParamStore& store, OrvaneKit::OrvaneEngine& engine, Normalize normalize,
                             QvPluginPort& port, void* plugin, OrvaneKit::OrvanePatch& patch)
    : store_(store), engine_(engine), normalize_(std::move(normalize)), port_(port), plugin_(plugin),
      patch_(patch) {}

// A host field is sent from value and an engine field from params, so params must already contain
// the change.
void QvParamRouter::route(QvParamField field, const QvRoutedValue& value,
                          const OrvaneKit::OrvanePresetParams& params) {
    if (const auto index = paramIndex(field))
        routeToHost(field, *index, value);
    else
        routeToEngine(field, params);
}

void QvParamRouter::routeToHost(QvParamField field, int index, const QvRoutedValue& value) {
    const bool log = QvRouteLog::enabled();
    const std::string_view name = rawValue(field);
    float real = 0.0f;
    // Both skips below return before a bracket is opened, so a rejected value leaves no begin
    // without an end.
    if (const auto f = value.asFloat())
        real = *f;
    else if (const auto i = value.asInt())
        real = static_cast<float>(*i);
    else {
        if (log) QvRouteLog::line(indexed("ROUTE SKIP ", index, name) + " \xE2\x80\x94 non-scalar value");
        return;
    }
    // A NaN or infinity would go out as the host's normalised value and into its automation.
    if (!std::isfinite(real)) {
        if (log) QvRouteLog::line(indexed("ROUTE SKIP ", index, name) + " \xE2\x80\x94 non-finite value");
        return;
    }
    // Calling an empty std::function would throw, so a missing normaliser sends 0 instead.
    const double norm = clampedNorm(normalize_ ? normalize_(index, real) : 0.0);
    const auto sendLine = [&] {
        if (log)
            QvRouteLog::line(indexed("ROUTE Send  ", index, name) + " real=" + QvRouteLog::realText(real) +
                             " norm=" + QvRouteLog::normText(norm));
    };

    if (!gestureScopeOpen_) {
        if (log) QvRouteLog::line(indexed("ROUTE Begin ", index, name));
        // Marked active before begin, so an echo that arrives during begin or send is already
        // ignored by the store.
        store_.insertActive(index);
        store_.begin(index);
        sendLine();
        store_.send(index, norm);
        if (log) QvRouteLog::line(indexed("ROUTE End   ", index, name));
        // Unmarked before end, so a change the host reports from within end reaches the hook
        // again.
        store_.removeActive(index);
        store_.end(index);
        return;
    }
    // True only for the first change of this index in the gesture: three changes of one index give
    // one begin, three sends and a single end when the scope closes.
    if (openBrackets_.insert(index).second) {
        if (log) QvRouteLog::line(indexed("ROUTE Begin ", index, name) + " [gesture]");
        store_.insertActive(index);
        store_.begin(index);
    }
    sendLine();
    store_.send(index, norm);
}

void QvParamRouter::routeToEngine(QvParamField field, const OrvaneKit::OrvanePresetParams& params) {
    const bool log = QvRouteLog::enabled();
    const std::string name(rawValue(field));
    // Must come before the sweep at the end, which then works on an engine that has the new value.
    applyToEngine(field, params, engine_);
    if (log) QvRouteLog::line("ROUTE UI-only (" + name + ") -> orve_set_* (no host param)");

    int shadow = 0;
    bool shadowed = true;
    switch (field) {
        case QvParamField::exciterSlotAKind:
            shadow = shadowNumber(params.exciterSlotAKind);
            port_.setExciterSlotAKindShadow(plugin_, shadow);
            break;
        case QvParamField::exciterSlotBKind:
            shadow = shadowNumber(params.exciterSlotBKind);
            port_.setExciterSlotBKindShadow(plugin_, shadow);
            break;
        case QvParamField::exciterMode:
            shadow = shadowNumber(params.exciterMode);
            port_.setExciterModeShadow(plugin_, shadow);
            break;
        default:
            shadowed = false;
    }
    if (shadowed && log) QvRouteLog::line("ROUTE UI-only (" + name + ") -> shadow=" + std::to_string(shadow));

    if (std::find(tapeOrTempoFields.begin(), tapeOrTempoFields.end(), field) != tapeOrTempoFields.end()) {
        OrvaneKit::ParticlesClockSweep::run(patch_, engine_);
        if (log) QvRouteLog::line("ROUTE UI-only (" + name + ") -> CLOCK re-sweep");
    }
}

void QvParamRouter::closeGestureScope() {
    // Makes a repeated call do nothing, not even write a trace line.
    if (!gestureScopeOpen_ && openBrackets_.empty()) return;
    const bool log = QvRouteLog::enabled();
    // Cleared before the end calls run, so a change routed from inside one of them gets a complete
    // bracket of its own instead of one that nobody would close.
    gestureScopeOpen_ = false;
    // A std::set iterates in ascending order; taken first so that a closure cannot disturb the walk.
    const std::set<int> brackets = std::exchange(openBrackets_, {});
    for (int index : brackets) {
        if (log) QvRouteLog::line(indexed("ROUTE End   ", index, nameOfIndex(index)) + " [gesture]");
        store_.removeActive(index);
        store_.end(index);
    }
    if (log) QvRouteLog::line("ROUTE gesture-scope CLOSE");
}

} // namespace MirelumeApp
