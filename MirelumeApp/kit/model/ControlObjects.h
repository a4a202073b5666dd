#pragma once
// The small objects through which controls reach the editor without knowing it: the gesture relay
// (so host edits are bracketed), the parameter defaults (reset targets) and the modulation bridge
// (the right-click menu's route edits). The editor model makes them and puts them into the view
// environment; a control that finds none skips the call.
//
// These are the kit's view of those objects, reduced to the closures the controls call. When the
// editor model's own classes land they take this header's place under the same names.
#include "OrvaneKit/OrvaneModSlot.h"
#include "OrvaneKit/OrvaneModTarget.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace MirelumeApp {

enum class DesktopControlPulse {
    scroll,   // one applied scroll step; more may follow quickly
    discrete, // a one-off edit: menu choice, typed value, double-click reset
};

class DesktopControlGestureRelay {
public:
    std::function<void()> began;
    std::function<void()> ended;
    std::function<void(DesktopControlPulse)> pulsed;
};

// Looks up a parameter's host default, normalised to 0...1. The address is the kit's parameter
// address number; none when the parameter has no host default.
class DesktopParamDefaults {
public:
    std::function<std::optional<float>(int address)> lookup;
};

class DesktopModBridge {
public:
    std::function<std::vector<OrvaneKit::OrvaneModSlot>()> slots;
    std::function<void(OrvaneKit::OrvaneModTarget, int slot)> toggle;
    std::function<void(OrvaneKit::OrvaneModTarget)> removeAll;
    std::function<void(int slot)> edit;
};

// Live drive of each modulated target; written by the modulation poll, sampled by indicators.
class MovementValuesBox {
public:
    std::map<OrvaneKit::OrvaneModTarget, float> values;
    // Stands in where no editor exists; never written.
    static const std::shared_ptr<MovementValuesBox>& empty() {
        static const auto box = std::make_shared<MovementValuesBox>();
        return box;
    }
};

} // namespace MirelumeApp
