#pragma once
// The developer switches the engine facade starts as its last construction step, with everything
// they keep: the routing self-test, the control-geometry dump, the performance probe, the
// audio-cost log and the scripted start. The facade owns one and drops it on teardown (or calls
// `invalidate`), which ends every timer; what needs the facade comes in through the setup.
// Main thread only.
#include "model/QvControlDriver.h"
#include "model/QvDevSwitches.h"
#include "model/QvDiagLines.h"
#include "model/QvEnvironment.h"
#include "model/QvPerfDiagnostics.h"

#include <foundation/MainQueue.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct OrvaneEngine;

namespace MirelumeApp {

struct QvEnvHooksSetup {
    QvEnvironment env = processEnvironment();
    QvRouteTrace trace;
    QvDiagOutput output;
    // The engine handle the probe reads and the auto switch turns on; may be null.
    OrvaneEngine* engine = nullptr;
    // Installs a sink for the control kit's and the gliss strip's diagnostic lines.
    std::function<void(std::function<void(const std::string&)> sink)> installProbeSinks;
    // The control-geometry dump's lines, and where each goes (the control kit's sink, if set).
    std::function<std::vector<std::string>()> geometryLines;
    std::function<void(const std::string& line)> sendGeometryLine;
    // The self-test's target (the facade).
    std::weak_ptr<QvDriveTarget> driveTarget;
    // The plug-in's block timing; empty once the plug-in detached.
    QvPerfSource perfSource;
    // The scripted start (`QvScriptedStart::run` with the facade's closures).
    std::function<void()> scriptedStart;
};

class QvEnvHooks {
public:
    explicit QvEnvHooks(QvEnvHooksSetup setup);
    ~QvEnvHooks() { invalidate(); }
    QvEnvHooks(const QvEnvHooks&) = delete;
    QvEnvHooks& operator=(const QvEnvHooks&) = delete;

    // Reads the switches and starts what they ask for; once.
    void start();
    // The plug-in detached: the audio-cost log stops reading it.
    void pluginDetached();
    // Ends every timer and the audio-cost log (the facade goes).
    void invalidate();

    const QvDevSwitches& switches() const { return switches_; }
    QvControlDriver* driver() const { return driver_.get(); }
    QvPerfDiagnostics* perfDiagnostics() const { return perfDiagnostics_.get(); }
    bool perfProbeRunning() const { return perfProbe_.active(); }
    bool ctlGeoRunning() const { return ctlGeoTimer_.active(); }

    // One performance sample from the engine, printed on the trace.
    void emitPerfSample() const;

private:
    void dumpGeometry() const;

    QvEnvHooksSetup setup_;
    QvDevSwitches switches_;
    bool started_ = false;
    std::unique_ptr<QvControlDriver> driver_;
    std::unique_ptr<QvPerfDiagnostics> perfDiagnostics_;
    foundation::Timer ctlGeoTimer_;
    foundation::Timer perfProbe_;
    // One-shots kept as timers so that they die with the hooks.
    foundation::Timer ctlGeoOnce_;
    foundation::Timer scriptedStart_;
};

} // namespace MirelumeApp
