/*
 * Builds the menu rows in one pass from the slots and a single target. The routing helper first
 * names the driving slots; that list then ticks the assign rows and decides whether remove and
 * edit rows follow. Nothing is kept between calls.
 */
#include "model/DesktopModContext.h"

#include "model/OrvaneModRouting.h"

#include <algorithm>
#include <cstddef>

namespace MirelumeApp::DesktopModContext {

using OrvaneKit::OrvaneModSlot;

std::vector<Item> items(std::optional<OrvaneKit::OrvaneModTarget> target,
                        const std::vector<OrvaneModSlot>& slots, bool canEdit) {
    std::vector<Item> rows;
    if (!target) return rows;
    // Taken from the whole slot list before the cap below, so the remove and edit rows do not
    // depend on how many assign rows are listed.
    const std::vector<int> driving = OrvaneModRouting::slotsDriving(*target, slots);

    const std::size_t listed = std::min(slots.size(), static_cast<std::size_t>(menuSlotCount));
    for (std::size_t g = 0; g < listed; ++g) {
        const OrvaneModSlot& slot = slots[g];
        const int index = static_cast<int>(g);
        const bool found = OrvaneModRouting::routesTo(slot, *target);
        // An off slot that still keeps routes is marked: its routes are silent until it is on.
        const bool live = slot.type != OrvaneModSlot::Kind::off || slot.routes.empty();
        const bool roomForRoute = slot.routes.size() < static_cast<std::size_t>(OrvaneModSlot::maxRoutes);
        // A slot that already has the route stays enabled even when full or off, so the route can
        // be taken away; otherwise it needs room and must be live. Titles count from one: index 0
        // reads "MOD 1".
        rows.push_back({.kind = Kind::assign,
                        .title = "MOD " + std::to_string(index + 1) + (live ? "" : " (off)"),
                        .slot = index,
                        .isChecked = std::find(driving.begin(), driving.end(), index) != driving.end(),
                        .isEnabled = found || (roomForRoute && live)});
    }

    if (!driving.empty()) {
        rows.push_back({.kind = Kind::remove,
                        .title = "Remove Modulation",
                        .slot = std::nullopt,
                        .isChecked = false,
                        .isEnabled = true});
        // Without canEdit the remove row still stands. Driving slots 0 and 2 give "Edit MOD 1…"
        // and "Edit MOD 3…"; a lone one needs no number.
        if (canEdit) {
            for (int i : driving) {
                rows.push_back({.kind = Kind::edit,
                                .title = driving.size() == 1 ? std::string("Edit Modulation\u2026")
                                                             : "Edit MOD " + std::to_string(i + 1) + "\u2026",
                                .slot = i,
                                .isChecked = false,
                                .isEnabled = true});
            }
        }
    }
    return rows;
}

} // namespace MirelumeApp::DesktopModContext
