#include "KitRecorders.h"

#include "kit/ViewEnvironment.h"
#include "kit/model/DesktopControlProbe.h"

#include "OrvaneKit/EnumSupport.h"

#include <algorithm>

namespace MirelumeTest {

using namespace MirelumeApp;
using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvaneModTarget;

SinkRecorder::SinkRecorder() : previous_(DesktopControlProbe::sink()) {
    DesktopControlProbe::sink() = [this](const std::string& line) { lines.push_back(line); };
}

SinkRecorder::~SinkRecorder() { DesktopControlProbe::sink() = previous_; }

std::vector<std::string> SinkRecorder::starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

RecordingRelay::RecordingRelay()
    : relay(std::make_shared<DesktopControlGestureRelay>()),
      calls(std::make_shared<std::vector<std::string>>()) {
    auto c = calls;
    relay->began = [c] { c->push_back("began"); };
    relay->ended = [c] { c->push_back("ended"); };
    relay->pulsed = [c](DesktopControlPulse p) {
        c->push_back(p == DesktopControlPulse::scroll ? "pulsed(scroll)" : "pulsed(discrete)");
    };
}

std::shared_ptr<DesktopParamDefaults> makeParamDefaults(int address, float hostDefault) {
    auto d = std::make_shared<DesktopParamDefaults>();
    d->lookup = [address, hostDefault](int a) -> std::optional<float> {
        if (a == address) return hostDefault;
        return std::nullopt;
    };
    return d;
}

namespace {
OrvaneModTarget targetNamed(const std::string& name) {
    for (OrvaneModTarget t : OrvaneKit::allCases<OrvaneModTarget>())
        if (OrvaneKit::stableName(t) == name) return t;
    return OrvaneModTarget::resonatorStructure;
}
} // namespace

FakeModBridge::FakeModBridge(int slotCount) : bridge(std::make_shared<DesktopModBridge>()), slots(slotCount) {
    bridge->slots = [this] { return slots; };
    bridge->toggle = [this](OrvaneModTarget t, int slot) {
        calls.push_back("toggle " + std::string(OrvaneKit::stableName(t)) + " " + std::to_string(slot));
    };
    bridge->removeAll = [this](OrvaneModTarget t) {
        calls.push_back("removeAll " + std::string(OrvaneKit::stableName(t)));
    };
    bridge->edit = [this](int slot) { calls.push_back("edit " + std::to_string(slot)); };
}

void FakeModBridge::setSlot(int index, OrvaneModSlot::Kind kind, const std::vector<std::string>& targets) {
    auto& slot = slots.at(static_cast<std::size_t>(index));
    slot.type = kind;
    slot.routes.clear();
    for (const auto& name : targets) slot.routes.push_back({targetNamed(name), 0.25f});
}

std::vector<DesktopModRow> modRowsForTests(std::optional<OrvaneModTarget> target,
                                           const std::vector<OrvaneModSlot>& slots, bool canEdit) {
    std::vector<DesktopModRow> rows;
    if (!target) return rows;
    const auto routes = [&](const OrvaneModSlot& s) {
        return std::any_of(s.routes.begin(), s.routes.end(),
                           [&](const auto& r) { return r.target == *target; });
    };
    std::vector<int> driving;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].type != OrvaneModSlot::Kind::off && routes(slots[i]))
            driving.push_back(static_cast<int>(i));
    for (std::size_t g = 0; g < std::min<std::size_t>(slots.size(), 8); ++g) {
        const auto& s = slots[g];
        const bool found = routes(s);
        const bool live = s.type != OrvaneModSlot::Kind::off || s.routes.empty();
        DesktopModRow row;
        row.kind = DesktopModRow::Kind::assign;
        row.title = "MOD " + std::to_string(g + 1) + (live ? "" : " (off)");
        row.slot = static_cast<int>(g);
        row.isChecked = std::find(driving.begin(), driving.end(), static_cast<int>(g)) != driving.end();
        row.isEnabled = found || (s.routes.size() < 4 && live);
        rows.push_back(row);
    }
    if (!driving.empty()) {
        rows.push_back({DesktopModRow::Kind::remove, "Remove Modulation", std::nullopt, false, true});
        if (canEdit)
            for (int i : driving)
                rows.push_back({DesktopModRow::Kind::edit,
                                driving.size() == 1 ? "Edit Modulation\u2026"
                                                    : "Edit MOD " + std::to_string(i + 1) + "\u2026",
                                i, false, true});
    }
    return rows;
}

void installModRowsForTests() { desktopModRowsBuilder() = &modRowsForTests; }

void installEnvironment(QWidget* root, const std::shared_ptr<DesktopControlGestureRelay>& relay,
                        const std::shared_ptr<DesktopParamDefaults>& defaults,
                        const std::shared_ptr<DesktopModBridge>& bridge, bool canEdit) {
    ViewEnvironment::set(root, Env::desktopControlGesture, relay);
    ViewEnvironment::set(root, Env::desktopParamDefaults, defaults);
    ViewEnvironment::set(root, Env::desktopModBridge, bridge);
    ViewEnvironment::set(root, Env::desktopModEditAvailable, canEdit);
}

} // namespace MirelumeTest
