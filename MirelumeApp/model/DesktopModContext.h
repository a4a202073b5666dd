#pragma once
// The modulation rows of a control's right-click menu ("Modulate with"): one row per slot to route
// or unroute the control's target, then, while some slot drives it, "Remove Modulation" and the
// rows that open the modulation editor on a driving slot. Built afresh each time a menu opens.
#include "OrvaneKit/EnumSupport.h"
#include "OrvaneKit/OrvaneModSlot.h"
#include "OrvaneKit/OrvaneModTarget.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace MirelumeApp::DesktopModContext {

enum class Kind : int {
    assign = 0, // route or unroute the control's target on one slot
    remove = 1, // remove every route onto the target
    edit = 2,   // open the modulation editor at one slot
};

struct Item {
    Kind kind = Kind::assign;
    std::string title;
    std::optional<int> slot; // absent for the remove row
    bool isChecked = false;
    bool isEnabled = false;
    bool operator==(const Item&) const = default;
};

// Most slots the menu lists (a longer list still counts for the remove and edit rows).
inline constexpr int menuSlotCount = 8;

// No rows without a target. Otherwise the assign rows for the first eight slots, then the remove
// row and (with `canEdit`) one edit row per driving slot.
std::vector<Item> items(std::optional<OrvaneKit::OrvaneModTarget> target,
                        const std::vector<OrvaneKit::OrvaneModSlot>& slots, bool canEdit);

} // namespace MirelumeApp::DesktopModContext

template <> struct OrvaneKit::EnumCases<MirelumeApp::DesktopModContext::Kind> {
    using K = MirelumeApp::DesktopModContext::Kind;
    static constexpr std::array<K, 3> values{K::assign, K::remove, K::edit};
};
