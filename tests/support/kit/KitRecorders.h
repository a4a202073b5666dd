#pragma once
// Recording stand-ins for the editor objects controls reach through the view environment: a gesture
// relay, the diagnostics sink, parameter defaults with one host default, and a modulation bridge over
// up to eight slots. `install` puts them into a widget's environment.
#include "model/DesktopControlObjects.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace MirelumeTest {

// Keeps every diagnostic line while it lives (then restores the previous sink).
class SinkRecorder {
public:
    SinkRecorder();
    ~SinkRecorder();
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;
    std::vector<std::string> lines;
    // Lines that start with `prefix`.
    std::vector<std::string> starting(const std::string& prefix) const;
    void clear() { lines.clear(); }

private:
    std::function<void(const std::string&)> previous_;
};

// Records "began", "ended", "pulsed(scroll)", "pulsed(discrete)".
struct RecordingRelay {
    RecordingRelay();
    std::shared_ptr<MirelumeApp::DesktopControlGestureRelay> relay;
    std::shared_ptr<std::vector<std::string>> calls;
};

// One host default for one parameter address.
std::shared_ptr<MirelumeApp::DesktopParamDefaults> makeParamDefaults(OrvaneKit::OrvaneParamAddress address,
                                                                     float hostDefault);

// A modulation bridge over its own slots (eight unless given), each off, LFO or Euclid, with routes
// named by the targets' stable names. Records what the menu asks of it.
class FakeModBridge {
public:
    explicit FakeModBridge(int slotCount = 8);
    // Sets a slot's kind and its routes (stable names, depth 0.25).
    void setSlot(int index, OrvaneKit::OrvaneModSlot::Kind kind, const std::vector<std::string>& targets);
    std::shared_ptr<MirelumeApp::DesktopModBridge> bridge;
    std::vector<OrvaneKit::OrvaneModSlot> slots;
    std::vector<std::string> calls; // "toggle <target> <slot>", "removeAll <target>", "edit <slot>"
};

// Puts the objects into a widget's environment (any may be null).
void installEnvironment(QWidget* root, const std::shared_ptr<MirelumeApp::DesktopControlGestureRelay>& relay,
                        const std::shared_ptr<MirelumeApp::DesktopParamDefaults>& defaults,
                        const std::shared_ptr<MirelumeApp::DesktopModBridge>& bridge, bool canEdit = true);

} // namespace MirelumeTest
