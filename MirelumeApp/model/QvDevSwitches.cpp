/*
 * Turns environment variables into start-up switches, and the self-test's measurements into
 * verdict lines.
 */
#include "model/QvDevSwitches.h"

#include "model/QvScriptedStart.h"

#include <cmath>
#include <cstdio>

namespace MirelumeApp {

QvDevSwitches QvDevSwitches::fromEnvironment(const QvEnvironment& env) {
    QvDevSwitches s;
    if (const auto text = envValue(env, "QV_D4_CTL_GEO")) {
        // Unreadable and non-finite values count as 0: one dump. A positive interval is held
        // within the bounds of every outside interval.
        const auto x = parseDecimalNumber(*text);
        // "0.5" repeats, while "0", "-2" and "abc" give a schedule without an interval, which
        // differs from no schedule at all. Infinity would pass the test against zero, hence the
        // finite check.
        const bool repeats = x && std::isfinite(*x) && *x > 0.0;
        s.ctlGeo = QvCtlGeoSchedule{repeats ? std::optional(boundedOutsideInterval(x, 1.0)) : std::nullopt};
    }
    s.autoPlay = envSwitchOn(env, "QV_D4_AUTO");
    s.drive = envSwitchOn(env, "QV_D4_DRIVE");
    s.scriptedStart = QvScriptedStart::requested(env);
    s.perfProbe = envSwitchOn(env, "QV_D4_PERF_PROBE");
    return s;
}

// The engine's value alone decides; the patch value is only printed. 0.3304 passes, 0.81 fails,
// and NaN fails because its comparison is false.
std::string QvDriveLines::raceResult(double patchBloom, double engineBloom) {
    const bool pass = std::fabs(engineBloom - 0.33) <= 0.001;
    char text[96];
    std::snprintf(text, sizeof text, "DRIVE RACE-RESULT patch.bloom=%.3f engine.bloom=%.3f ", patchBloom,
                  engineBloom);
    return std::string(text) + (pass ? "-> RACE-PASS: the pending UI edit reached the host"
                                     : "-> RACE-FAIL: the pending UI edit was SWALLOWED");
}

std::string QvDriveLines::held(long long before, long long whileOpen) {
    return "DRIVE reseed-pending: token while gesture still open=" + std::to_string(whileOpen) + " " +
           (whileOpen == before ? "-> HELD-PASS: no reseed landed on the panel under the finger"
                                : "-> HELD-FAIL: reseed fired WHILE the gesture was still open");
}

// Exactly one reseed passes: from 4, only 5 will do. The while-open token is printed but not
// judged, as a reseed that came too early also ends at 5; `held` tells those cases apart.
std::string QvDriveLines::reseedResult(long long before, long long whileOpen, long long after) {
    return "DRIVE RESEED-PENDING-RESULT before=" + std::to_string(before) +
           " while-open=" + std::to_string(whileOpen) + " after-close=" + std::to_string(after) + " " +
           (after == before + 1
                ? "-> RESEED-PENDING-PASS: the deferred reseed fired the instant the gesture closed"
                : "-> RESEED-PENDING-FAIL: the reseed was dropped, not deferred");
}

std::string QvDriveLines::headEnable(const std::vector<bool>& headEnabled) {
    // The escaped bytes are a UTF-8 dash. An empty list prints as "[]".
    std::string text = "DRIVE head-enable UNTOUCHED \xE2\x80\x94 patch says [";
    for (std::size_t i = 0; i < headEnabled.size(); ++i) {
        if (i > 0) text += ", ";
        text += headEnabled[i] ? "true" : "false";
    }
    return text + "]";
}

} // namespace MirelumeApp
