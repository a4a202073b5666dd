/*
 * Starts the diagnostics that the environment switches ask for and ends them again. `start` reads
 * the switches, then gives each job to a main-queue timer or to a helper object held here. The
 * timer callbacks capture `this`, so they must be cancelled before the hooks go; the destructor
 * does that through `invalidate`.
 */
#include "model/QvEnvHooks.h"

#include "model/QvEngineReadback.h"

#include "orvane.h"

#include <utility>

namespace MirelumeApp {

QvEnvHooks::QvEnvHooks(QvEnvHooksSetup setup) : setup_(std::move(setup)) {}

void QvEnvHooks::start() {
    if (started_) return;
    started_ = true;
    auto& queue = foundation::MainQueue::main();
    switches_ = QvDevSwitches::fromEnvironment(setup_.env);

    if (setup_.trace.enabled() && setup_.installProbeSinks)
        setup_.installProbeSinks(setup_.trace.printingSink());

    if (switches_.ctlGeo) {
        // With an interval the dump repeats until `invalidate`. Without one it runs a single time
        // after the fixed delay, on its own timer, so `ctlGeoRunning` stays false for it.
        if (const auto every = switches_.ctlGeo->repeatEvery) {
            ctlGeoTimer_ = queue.startTimer(*every, [this] { dumpGeometry(); });
        } else {
            ctlGeoOnce_ = queue.startTimer(QvDevSwitches::kCtlGeoOnceDelay, [this] {
                // Cancelling on the first firing is what makes this a single dump.
                ctlGeoOnce_.cancel();
                dumpGeometry();
            });
        }
    }

    if (switches_.autoPlay) {
        orve_auto_set_enabled(setup_.engine, 1);
        setup_.trace.line("AUTO enabled (QV_D4_AUTO=1)");
    }

    if (switches_.drive) {
        driver_ = std::make_unique<QvControlDriver>(setup_.driveTarget, setup_.trace);
        driver_->start();
    }

    perfDiagnostics_ = QvPerfDiagnostics::make(setup_.perfSource, setup_.output);

    if (switches_.scriptedStart && setup_.scriptedStart) {
        scriptedStart_ = queue.startTimer(QvDevSwitches::kScriptedStartDelay, [this] {
            scriptedStart_.cancel();
            setup_.scriptedStart();
        });
    }

    if (switches_.perfProbe)
        perfProbe_ = queue.startTimer(QvDevSwitches::kPerfProbeInterval, [this] { emitPerfSample(); });
}

void QvEnvHooks::pluginDetached() {
    // The timers go on here; they end only in `invalidate`.
    if (perfDiagnostics_) perfDiagnostics_->invalidate();
}

// Null or idle members are fine here, so a second call does no more. `started_` stays true, so a
// later `start` does nothing.
void QvEnvHooks::invalidate() {
    ctlGeoTimer_.cancel();
    ctlGeoOnce_.cancel();
    perfProbe_.cancel();
    scriptedStart_.cancel();
    if (perfDiagnostics_) perfDiagnostics_->invalidate();
    driver_.reset();
}

void QvEnvHooks::emitPerfSample() const {
    // The engine is read whether or not the line prints, so the probe costs the same either way.
    const QvPerfSample sample = QvPerfSample::read(setup_.engine);
    if (setup_.trace.enabled()) setup_.trace.line(sample.line());
}

void QvEnvHooks::dumpGeometry() const {
    if (!setup_.geometryLines || !setup_.sendGeometryLine) return;
    for (const std::string& line : setup_.geometryLines()) setup_.sendGeometryLine(line);
}

} // namespace MirelumeApp
