#pragma once
// The routing self-test (QV_D4_DRIVE=1): thirteen steps a second apart that change the patch the
// way panels do, race a pending edit against a host frame, and hold a reseed behind an open
// gesture, printing the engine's read-back and three verdicts on the route trace. The steps run
// whether or not the trace prints. It drives the editor through `QvDriveTarget`, which the engine
// facade implements; it holds the target weakly and stops at the first tick after it is gone.
// Main thread only.
#include "model/QvDiagLines.h"

#include "OrvaneKit/OrvanePatch.h"

#include <foundation/MainQueue.h>

#include <cstdint>
#include <memory>
#include <string>

namespace MirelumeApp {

// What the self-test needs of the engine facade.
class QvDriveTarget {
public:
    virtual ~QvDriveTarget() = default;
    virtual OrvaneKit::OrvanePatch& patch() = 0;
    // The engine read-back (`QvEngineReadback::read(handle).line()`).
    virtual std::string readbackLine() = 0;
    virtual void setFreeze(bool on) = 0;
    // A host parameter change as the plug-in reports it (the store's host entry).
    virtual void hostDidChange(int index, double value) = 0;
    virtual float engineBloom() = 0;
    virtual std::int64_t loadToken() = 0;
    // A pointer gesture's scope opened and closed without a control.
    virtual void simulateGestureOpen() = 0;
    virtual void simulateGestureClose() = 0;
};

class QvControlDriver {
public:
    static constexpr double kStepInterval = 1.0;

    explicit QvControlDriver(std::weak_ptr<QvDriveTarget> target, QvRouteTrace trace = {});
    ~QvControlDriver() { timer_.cancel(); }
    QvControlDriver(const QvControlDriver&) = delete;
    QvControlDriver& operator=(const QvControlDriver&) = delete;

    // Prints "DRIVE start" and runs a step every second.
    void start();

    int step() const { return step_; }
    bool running() const { return timer_.active(); }

private:
    void advance();

    std::weak_ptr<QvDriveTarget> target_;
    QvRouteTrace trace_;
    foundation::Timer timer_;
    int step_ = 0;
    std::int64_t reseedProbeTokenBefore_ = 0;
    std::int64_t reseedProbeTokenWhileOpen_ = 0;
};

} // namespace MirelumeApp
