#pragma once
// What scroll steps and the right-click menu do to a value control, without any widget: the scroll
// step, the common edit path (clamp, snap, write, callbacks, relay pulse, diagnostic line), the
// menu's items and its actions, and reading a typed percentage. The Qt layer only shows the menu
// and the dialog and feeds events in.
#include "model/DesktopControlObjects.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MirelumeApp {

// What a control gives its affordances (the value is a two-way binding to a float 0...1).
struct ControlAffordanceInputs {
    std::string label;
    std::function<float()> value;
    std::function<void(float)> setValue;
    float defaultValue = 0.0f;
    std::function<std::string(float)> format;
    float dragGain = 0.004f; // value change per point of precise scrolling
    std::function<float(float)> snap;
    std::function<void(float)> onChange;
    std::optional<OrvaneKit::OrvaneModTarget> modTarget;
    std::shared_ptr<DesktopModBridge> modBridge;
};

// One scroll event as the step needs it: deltas in points (precise) or in lines (wheel notches).
struct ScrollDelta {
    double dx = 0.0;
    double dy = 0.0;
    bool precise = false;
    bool shift = false;
};

// What the menu may offer for modulation; made only when the control has a target and a bridge.
struct ControlModOffer {
    OrvaneKit::OrvaneModTarget target{};
    std::vector<OrvaneKit::OrvaneModSlot> slots;
    std::function<void(int)> toggle;
    std::function<void()> removeAll;
    std::function<void(int)> edit;
    bool canEdit = true;
};

struct ControlMenuItem {
    enum class Action { none, setDefault, enterValue, modPick, modRemoveAll, modEdit };
    bool separator = false;
    std::string title;
    Action action = Action::none;
    bool checked = false;
    int indent = 0;
    int tag = 0;
    static ControlMenuItem separatorItem() {
        ControlMenuItem item;
        item.separator = true;
        return item;
    }
    // Items without an action show disabled, as the platform's automatic enabling does.
    bool enabled() const { return action != Action::none; }
};

struct ControlMenu {
    std::string title;
    std::vector<ControlMenuItem> items;
    int modRows = 0;                      // items of the modulation section
    int modSlotRows = 0;                  // its assign rows
    std::optional<ControlModOffer> offer; // what the modulation rows act on
};

// Builds the menu for a label, the current value, the default, the value text and an optional
// offer (the modulation rows of the editor's routing rules).
ControlMenu buildControlMenu(std::string_view label, float value, float defaultValue,
                             const std::function<std::string(float)>& format,
                             const std::optional<ControlModOffer>& offer);

// Reads the typed-value field: spaces and tabs trimmed, a decimal number in the C locale whatever
// the user's locale, nothing else in the text. Returns the value as a fraction of the range
// (number / 100 clamped to 0...1), or none.
std::optional<float> readTypedPercentage(std::string_view text);

// The field's starting text: the value as a percentage with one decimal ("50.0").
std::string typedValueFieldText(float value);

class ControlAffordanceModel {
public:
    explicit ControlAffordanceModel(ControlAffordanceInputs inputs) : in_(std::move(inputs)) {}

    ControlAffordanceInputs& inputs() { return in_; }
    const ControlAffordanceInputs& inputs() const { return in_; }
    float currentValue() const { return in_.value ? in_.value() : 0.0f; }

    // The environment values read at each event.
    struct Environment {
        std::shared_ptr<DesktopControlGestureRelay> relay;
        bool modEditAvailable = true;
    };

    // One routed scroll event; true when the value changed.
    bool scroll(const ScrollDelta& delta, const Environment& env);
    // The common edit path; true when the value changed.
    bool apply(float proposed, std::string_view how, DesktopControlPulse kind, std::string_view detail,
               const Environment& env);

    std::optional<ControlModOffer> modOffer(const Environment& env) const;
    // The menu for the current value (sends the CTLMENU line when a sink is present).
    ControlMenu openMenu(const Environment& env) const;

    // Menu actions. `current` is the value when the menu opened.
    void chooseDefault(const Environment& env);
    // A typed text accepted with "Set"; true when it was read as a number.
    bool enterTyped(const std::string& typed, const Environment& env);
    void chooseModRow(const ControlMenuItem& item, const ControlModOffer& offer) const;

private:
    ControlAffordanceInputs in_;
};

} // namespace MirelumeApp
