#pragma once
// The modulation rows of a control's right-click menu ("MOD 1" ... "Remove Modulation", "Edit ...").
// The rules that make them belong to the modulation editor's model; the kit only shows them, so it
// takes the builder through one hook that the editor installs at start. Without a builder the menu
// has no modulation section.
#include "OrvaneKit/OrvaneModSlot.h"
#include "OrvaneKit/OrvaneModTarget.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace MirelumeApp {

struct DesktopModRow {
    enum class Kind { assign, remove, edit };
    Kind kind = Kind::assign;
    std::string title;
    std::optional<int> slot;
    bool isChecked = false;
    bool isEnabled = true;
    bool operator==(const DesktopModRow&) const = default;
};

using DesktopModRowsBuilder = std::function<std::vector<DesktopModRow>(
    std::optional<OrvaneKit::OrvaneModTarget> target, const std::vector<OrvaneKit::OrvaneModSlot>& slots,
    bool canEdit)>;

// The installed builder (main thread); empty until the editor installs one.
DesktopModRowsBuilder& desktopModRowsBuilder();

} // namespace MirelumeApp
