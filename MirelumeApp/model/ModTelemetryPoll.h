#pragma once
// Copies the engine's live modulation values into the shared movement box about 15 times a second
// while the editor is shown, so controls can show how far modulation moves them. Only targets the
// engine reports as modulated get an entry: a missing entry means "not modulated", which a reader
// can tell from a modulated value that is currently 0. Main thread only.
#include "model/DesktopControlObjects.h"

#include <OrvaneKit/OrvaneEngine.h>

#include <foundation/MainQueue.h>

#include <memory>

namespace MirelumeApp {

class ModTelemetryPoll {
public:
    // The refresh interval. Fixed: the rate given at construction is kept for readers only.
    static constexpr double kInterval = 1.0 / 15.0;

    ModTelemetryPoll(OrvaneKit::OrvaneEngine& engine, std::shared_ptr<MovementValuesBox> box, double hz);
    ~ModTelemetryPoll() = default; // the timer stops with the poll
    ModTelemetryPoll(const ModTelemetryPoll&) = delete;
    ModTelemetryPoll& operator=(const ModTelemetryPoll&) = delete;

    // Refreshes at once, then every interval; a second call while running does nothing.
    void activate();
    // Stops refreshing and empties the box, so nothing keeps showing movement.
    void deactivate();
    // One refresh now, on the calling thread.
    void refreshNow();

    bool isActive() const { return timer_.active(); }
    double hz() const { return hz_; }
    const std::shared_ptr<MovementValuesBox>& box() const { return box_; }

private:
    OrvaneKit::OrvaneEngine& engine_;
    std::shared_ptr<MovementValuesBox> box_;
    double hz_;
    foundation::Timer timer_;
};

} // namespace MirelumeApp
