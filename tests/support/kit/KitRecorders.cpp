/*
 * Builds the objects that controls talk to, with callbacks that write each call down as text for a
 * test to compare. The relay's callbacks share ownership of their list, while the sink and the
 * modulation bridge point back at their recorder, which must therefore stay alive and in place
 * while they can be called. installEnvironment hands the finished objects to a widget tree.
 */
#include "KitRecorders.h"

#include "kit/ViewEnvironment.h"
#include "kit/model/DesktopControlProbe.h"

#include "OrvaneKit/EnumSupport.h"

#include <algorithm>

namespace MirelumeTest {

using namespace MirelumeApp;
using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvaneModTarget;

// The old sink is copied before the body replaces it. Nested recorders must end in reverse order,
// or a sink that points to a destroyed recorder is put back.
SinkRecorder::SinkRecorder() : previous_(DesktopControlProbe::sink()) {
    DesktopControlProbe::sink() = [this](const std::string& line) { lines.push_back(line); };
}

SinkRecorder::~SinkRecorder() { DesktopControlProbe::sink() = previous_; }

std::vector<std::string> SinkRecorder::starting(const std::string& prefix) const {
    std::vector<std::string> out;
    // rfind with position 0 tests only the start of the line; an empty prefix matches every line.
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

RecordingRelay::RecordingRelay()
    : relay(std::make_shared<DesktopControlGestureRelay>()),
      calls(std::make_shared<std::vector<std::string>>()) {
    // The callbacks hold this shared list and not the struct, so they stay valid when the struct
    // is copied or goes away before the relay.
    auto c = calls;
    relay->began = [c] { c->push_back("began"); };
    relay->ended = [c] { c->push_back("ended"); };
    relay->pulsed = [c](DesktopControlPulse p) {
        c->push_back(p == DesktopControlPulse::scroll ? "pulsed(scroll)" : "pulsed(discrete)");
    };
}

std::shared_ptr<DesktopParamDefaults> makeParamDefaults(OrvaneKit::OrvaneParamAddress address,
                                                        float hostDefault) {
    auto d = std::make_shared<DesktopParamDefaults>();
    d->lookup = [address, hostDefault](OrvaneKit::OrvaneParamAddress a) -> std::optional<float> {
        if (a == address) return hostDefault;
        return std::nullopt;
    };
    return d;
}

namespace {
// A name that matches no target gives resonatorStructure and raises no error, so names must be
// spelt exactly as stableName returns them.
OrvaneModTarget targetNamed(const std::string& name) {
    for (OrvaneModTarget t : OrvaneKit::allCases<OrvaneModTarget>())
        if (OrvaneKit::stableName(t) == name) return t;
    return OrvaneModTarget::resonatorStructure;
}
} // namespace

FakeModBridge::FakeModBridge(int slotCount) : bridge(std::make_shared<DesktopModBridge>()), slots(slotCount) {
    // Reads the slots at call time, so a later setSlot shows up at the next query.
    bridge->slots = [this] { return slots; };
    // Only records the request: the slots keep their routes, and a test that wants a change to
    // show calls setSlot.
    bridge->toggle = [this](OrvaneModTarget t, int slot) {
        calls.push_back("toggle " + std::string(OrvaneKit::stableName(t)) + " " + std::to_string(slot));
    };
    bridge->removeAll = [this](OrvaneModTarget t) {
        calls.push_back("removeAll " + std::string(OrvaneKit::stableName(t)));
    };
    bridge->edit = [this](int slot) { calls.push_back("edit " + std::to_string(slot)); };
}

void FakeModBridge::setSlot(int index, OrvaneModSlot::Kind kind, const std::vector<std::string>& targets) {
    // at() throws for an index outside the slots; a negative one becomes a huge unsigned number
    // and throws too.
    auto& slot = slots.at(static_cast<std::size_t>(index));
    slot.type = kind;
    // The given targets replace the earlier routes, and an empty list leaves the slot without any.
    slot.routes.clear();
    for (const auto& name : targets) slot.routes.push_back({targetNamed(name), 0.25f});
}

void installEnvironment(QWidget* root, const std::shared_ptr<DesktopControlGestureRelay>& relay,
                        const std::shared_ptr<DesktopParamDefaults>& defaults,
                        const std::shared_ptr<DesktopModBridge>& bridge, bool canEdit) {
    ViewEnvironment::set(root, Env::desktopControlGesture, relay);
    ViewEnvironment::set(root, Env::desktopParamDefaults, defaults);
    ViewEnvironment::set(root, Env::desktopModBridge, bridge);
    ViewEnvironment::set(root, Env::desktopModEditAvailable, canEdit);
}

} // namespace MirelumeTest
