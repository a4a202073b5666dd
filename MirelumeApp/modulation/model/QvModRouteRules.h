#pragma once
// The route editor's rules without its widgets: whether a route can be added, the footnote, the
// contents of each route's target menu, the readouts, and the writes of add, retarget, depth and
// remove. Every write is the whole slot through the facade; the route editor never switches a slot
// on, so targets added to an off slot wait for it.
#include <OrvaneKit/OrvaneModSlot.h>
#include <OrvaneKit/OrvaneModTarget.h>

#include <optional>
#include <string>
#include <vector>

namespace MirelumeApp {

class QvEngineFacade;

namespace QvModRouteRules {

inline constexpr float kDefaultDepth = 0.5f;

// Fewer than four routes and a target still available to the slot.
bool canAdd(const std::vector<OrvaneKit::OrvaneModSlot>& slots, int slotIndex);
// Appends the first available target (STRUCTURE on an empty slot) at 0.25; the kind stays.
void add(QvEngineFacade& facade, int slotIndex);
std::string footnote(const OrvaneKit::OrvaneModSlot& slot);

// One section of a target menu: a titled group, or (no label) the route's own target alone when it
// is one no menu offers.
struct MenuSection {
    std::optional<std::string> label;
    std::vector<OrvaneKit::OrvaneModTarget> targets;
    bool operator==(const MenuSection&) const = default;
};
// The menu of route n: per group, the route's own target and the targets still available to the
// slot; groups left empty are left out; a target no menu offers comes last on its own.
std::vector<MenuSection> targetMenu(const std::vector<OrvaneKit::OrvaneModSlot>& slots, int slotIndex,
                                    std::size_t routeIndex);

// Writes of one route; a position the slot no longer has writes the slot unchanged.
void retarget(QvEngineFacade& facade, int slotIndex, std::size_t routeIndex,
              OrvaneKit::OrvaneModTarget target);
void setDepth(QvEngineFacade& facade, int slotIndex, std::size_t routeIndex, float depth);
// Removes the slot's first route onto the target of route n.
void remove(QvEngineFacade& facade, int slotIndex, std::size_t routeIndex);

std::string targetName(OrvaneKit::OrvaneModTarget target);
// "Stop this slot driving " and the target's name.
std::string removeHelp(OrvaneKit::OrvaneModTarget target);
// "%.0f%%" of depth × 100.
std::string depthText(float depth);
// The live value × depth with "%+.2f"; a product of zero (either sign) reads "+0.00".
std::string contributionText(float value, float depth);

std::string targetIdentifier(std::size_t routeIndex);
std::string depthIdentifier(std::size_t routeIndex);
std::string removeIdentifier(std::size_t routeIndex);

} // namespace QvModRouteRules

} // namespace MirelumeApp
