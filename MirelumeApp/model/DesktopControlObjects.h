#pragma once
// The small objects through which controls reach the engine facade without knowing it: the gesture
// relay (so host edits are bracketed once per gesture), the parameter defaults (a knob's reset
// target), the modulation bridge (the right-click menu's route edits) and the box of live
// modulation values the movement indicators sample. The facade makes each of them once and the
// editor's views put them into the view environment; a control that finds none skips the call.
// They keep no state of their own: the facade's closures hold it weakly and do nothing once it is
// gone, so a control outliving the facade during teardown calls into nothing.
#include "OrvaneKit/EnumSupport.h"
#include "OrvaneKit/OrvaneModSlot.h"
#include "OrvaneKit/OrvaneModTarget.h"
#include "OrvaneKit/OrvaneParamSpec.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace MirelumeApp {

// What kind of edit a control made outside a drag.
enum class DesktopControlPulse : int {
    scroll = 0,   // one applied scroll step; more may follow in quick succession
    discrete = 1, // a one-off edit: a menu choice, a typed value, a double-click reset
};

class DesktopControlGestureRelay {
public:
    // A pointer drag on the control starts (its first update).
    std::function<void()> began;
    // That drag ends or is cancelled: exactly once for each `began`.
    std::function<void()> ended;
    // The control has just changed its value outside a drag.
    std::function<void(DesktopControlPulse)> pulsed;
};

class DesktopParamDefaults {
public:
    // The host's default of the parameter bound to the address, normalised to 0...1; none when
    // the address has no host parameter or its range is empty.
    std::function<std::optional<float>(OrvaneKit::OrvaneParamAddress)> lookup;
};

class DesktopModBridge {
public:
    // The patch's modulation slots in slot order; empty once the facade is gone.
    std::function<std::vector<OrvaneKit::OrvaneModSlot>()> slots;
    // Adds the slot's route to the target, or removes it when present.
    std::function<void(OrvaneKit::OrvaneModTarget, int slot)> toggle;
    // Removes every route onto the target, in every slot.
    std::function<void(OrvaneKit::OrvaneModTarget)> removeAll;
    // Asks the modulation editor to open on that slot.
    std::function<void(int slot)> edit;
};

// The current drive of each target a modulation slot is driving, normalised. Not observable:
// readers sample it on their own timers, and only the modulation poll writes it (replacing the
// whole dictionary, or emptying it when the poll stops).
class MovementValuesBox {
public:
    std::map<OrvaneKit::OrvaneModTarget, float> values;

    // One box, created once, that stands in wherever no facade exists; nothing writes it.
    static const std::shared_ptr<MovementValuesBox>& empty();
};

} // namespace MirelumeApp

template <> struct OrvaneKit::EnumCases<MirelumeApp::DesktopControlPulse> {
    using P = MirelumeApp::DesktopControlPulse;
    static constexpr std::array<P, 2> values{P::scroll, P::discrete};
};
