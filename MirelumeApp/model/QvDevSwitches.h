#pragma once
// What the developer switches ask for when the editor's facade starts, read from the environment,
// and the texts of the routing self-test's verdicts. The facade acts on them; nothing here needs it.
#include "model/QvEnvironment.h"

#include <optional>
#include <string>
#include <vector>

namespace MirelumeApp {

// QV_D4_CTL_GEO: the control-geometry dump repeats every `repeatEvery` seconds, or runs once
// 1.5 s after start when the value is not a positive number.
struct QvCtlGeoSchedule {
    std::optional<double> repeatEvery;
    bool operator==(const QvCtlGeoSchedule&) const = default;
};

struct QvDevSwitches {
    static constexpr double kCtlGeoOnceDelay = 1.5;
    static constexpr double kScriptedStartDelay = 1.5;
    static constexpr double kPerfProbeInterval = 0.25;
    static constexpr double kDriveInterval = 1.0;

    std::optional<QvCtlGeoSchedule> ctlGeo; // none: QV_D4_CTL_GEO absent
    bool autoPlay = false;                  // QV_D4_AUTO
    bool drive = false;                     // QV_D4_DRIVE: the routing self-test
    bool scriptedStart = false;             // QV_PRESET_FILE, QV_AUTOPLAY or QV_UI_SCRIPT
    bool perfProbe = false;                 // QV_D4_PERF_PROBE

    static QvDevSwitches fromEnvironment(const QvEnvironment& env);
};

// The self-test's result lines (the route trace adds its prefix).
struct QvDriveLines {
    // "DRIVE RACE-RESULT patch.bloom=p engine.bloom=e -> RACE-PASS…" (pass: the engine within
    // 0.001 of 0.33).
    static std::string raceResult(double patchBloom, double engineBloom);
    // "DRIVE reseed-pending: token while gesture still open=w -> HELD-PASS…" (pass: w == before).
    static std::string held(long long before, long long whileOpen);
    // "DRIVE RESEED-PENDING-RESULT before=b while-open=w after-close=a -> …" (pass: a == b + 1).
    static std::string reseedResult(long long before, long long whileOpen, long long after);
    // "DRIVE head-enable UNTOUCHED — patch says [true, true, true]".
    static std::string headEnable(const std::vector<bool>& headEnabled);
};

} // namespace MirelumeApp
