/*
 * Decides whether a slot can take another route, builds the target menu, edits routes and words
 * their texts. Changing a target or depth copies the slot from the patch, alters the copy and
 * hands the whole slot to the facade. Adding and removing instead share
 * OrvaneModRouting::toggleRoute, which takes the full slot list; just the edited slot of its
 * result is written back.
 */
#include "modulation/model/QvModRouteRules.h"

#include "model/OrvaneModRouting.h"
#include "model/QvEngineFacade.h"
#include "modulation/model/QvModRailRules.h"
#include "modulation/model/QvModText.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp::QvModRouteRules {

using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvaneModTarget;

namespace {

const std::vector<OrvaneModSlot>& slotsOf(const QvEngineFacade& facade) {
    // This is a reference into the patch and not a copy, so use it before the next write rather
    // than keeping it.
    return facade.patch().params.get().modSlots;
}

bool contains(const std::vector<OrvaneModTarget>& list, OrvaneModTarget t) {
    return std::find(list.begin(), list.end(), t) != list.end();
}

// Writes the slot of a toggled list, when the list holds it.
void writeToggled(QvEngineFacade& facade, int slotIndex, OrvaneModTarget target) {
    const auto changed = OrvaneModRouting::toggleRoute(target, slotsOf(facade), slotIndex);
    if (slotIndex >= 0 && static_cast<std::size_t>(slotIndex) < changed.size())
        facade.setModSlot(slotIndex, changed[static_cast<std::size_t>(slotIndex)]);
}

} // namespace

bool canAdd(const std::vector<OrvaneModSlot>& slots, int slotIndex) {
    // The range check must come first, as the next statement indexes the list.
    if (slotIndex < 0 || static_cast<std::size_t>(slotIndex) >= slots.size()) return false;
    return slots[static_cast<std::size_t>(slotIndex)].routes.size() <
               static_cast<std::size_t>(OrvaneModSlot::maxRoutes) &&
           !OrvaneModRouting::availableTargets(slotIndex, slots).empty();
}

void add(QvEngineFacade& facade, int slotIndex) {
    const auto available = OrvaneModRouting::availableTargets(slotIndex, slotsOf(facade));
    // Takes the first available target as a starting choice that retarget() can change; when none
    // is left, nothing is written.
    if (available.empty()) return;
    writeToggled(facade, slotIndex, available.front());
}

std::string footnote(const OrvaneModSlot& slot) {
    const std::size_t n = slot.routes.size();
    const bool on = slot.type != OrvaneModSlot::Kind::off;
    // The limit is tested before the on/off state, so a full slot that is off shows the limit
    // text. An empty string means there is nothing to say: the slot is on and has routes to spare.
    if (n >= static_cast<std::size_t>(OrvaneModSlot::maxRoutes))
        return "4 targets is the limit. Remove one to add another.";
    if (n > 0) return on ? std::string() : "The slot is off, so none of these are moving.";
    return on ? "This slot is running but drives nothing yet."
              : "Nothing yet. Targets set here start moving when the slot is switched on.";
}

std::vector<MenuSection> targetMenu(const std::vector<OrvaneModSlot>& slots, int slotIndex,
                                    std::size_t routeIndex) {
    std::vector<MenuSection> out;
    if (slotIndex < 0 || static_cast<std::size_t>(slotIndex) >= slots.size()) return out;
    const auto& routes = slots[static_cast<std::size_t>(slotIndex)].routes;
    if (routeIndex >= routes.size()) return out;
    // The route's own target is let in beside the available ones, so the menu can show the current
    // choice even when that target no longer counts as available.
    const OrvaneModTarget own = routes[routeIndex].target;
    const auto available = OrvaneModRouting::availableTargets(slotIndex, slots);
    for (const auto& group : OrvaneModRouting::targetGroups()) {
        MenuSection section{group.label, {}};
        for (const auto t : group.targets)
            if (t == own || contains(available, t)) section.targets.push_back(t);
        // Groups with nothing to offer are dropped, so no heading stands over an empty section.
        if (!section.targets.empty()) out.push_back(std::move(section));
    }
    // A current target that is not pickable gets a section without a label at the end, so the
    // route's present choice is still listed.
    if (!contains(OrvaneModRouting::pickableTargets(), own)) out.push_back({std::nullopt, {own}});
    return out;
}

void retarget(QvEngineFacade& facade, int slotIndex, std::size_t routeIndex, OrvaneModTarget target) {
    OrvaneModSlot slot = QvModRailRules::slot(facade, slotIndex);
    // A route index past the end changes nothing, and the slot is then written back as it was
    // read.
    if (routeIndex < slot.routes.size()) slot.routes[routeIndex].target = target;
    facade.setModSlot(slotIndex, std::move(slot));
}

void setDepth(QvEngineFacade& facade, int slotIndex, std::size_t routeIndex, float depth) {
    OrvaneModSlot slot = QvModRailRules::slot(facade, slotIndex);
    // The depth is stored as given; no range is applied here.
    if (routeIndex < slot.routes.size()) slot.routes[routeIndex].depth = depth;
    facade.setModSlot(slotIndex, std::move(slot));
}

void remove(QvEngineFacade& facade, int slotIndex, std::size_t routeIndex) {
    const OrvaneModSlot slot = QvModRailRules::slot(facade, slotIndex);
    // The index must be checked before the route is read. Removal then works by target and not by
    // position, since toggling a target the slot already has takes it out.
    if (routeIndex >= slot.routes.size()) return;
    writeToggled(facade, slotIndex, slot.routes[routeIndex].target);
}

std::string targetName(OrvaneModTarget target) { return std::string(OrvaneKit::displayName(target)); }

std::string removeHelp(OrvaneModTarget target) { return "Stop this slot driving " + targetName(target); }

std::string depthText(float depth) { return QvModText::percent(depth); }

std::string contributionText(float value, float depth) {
    const float product = value * depth;
    // Zero is handled first because a negative zero equals 0 yet has its sign bit set, and would
    // miss the plus sign below. A value of 0.5 at depth -0.5 gives "-0.25", and at depth 0.5
    // "+0.25".
    if (product == 0.0f) return "+0.00";
    const std::string digits = QvModText::fixed(static_cast<double>(product), 2);
    return std::signbit(product) ? digits : "+" + digits;
}

// These identifiers follow the route's position from 0, so after a removal the later routes answer
// to lower numbers.
std::string targetIdentifier(std::size_t routeIndex) {
    return "qv-mod-route-target-" + std::to_string(routeIndex);
}
std::string depthIdentifier(std::size_t routeIndex) {
    return "qv-mod-route-depth-" + std::to_string(routeIndex);
}
std::string removeIdentifier(std::size_t routeIndex) {
    return "qv-mod-remove-route-" + std::to_string(routeIndex);
}

} // namespace MirelumeApp::QvModRouteRules
