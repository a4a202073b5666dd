#pragma once
// The rules every modulation route edit obeys: which targets a slot may be given, how a route is
// added or removed, which slots drive a target, and how menus group the targets. Pure functions
// over the patch's slot list; callers write changed slots back through the facade.
#include "OrvaneKit/OrvaneModSlot.h"
#include "OrvaneKit/OrvaneModTarget.h"

#include <string>
#include <vector>

namespace MirelumeApp::OrvaneModRouting {

// Depth of every route these rules add.
inline constexpr float addedRouteDepth = 0.25f;

// Every target a user may choose, in the targets' own order: all but the drone detune, which a
// stored patch may still carry (and keep) but which is never offered.
const std::vector<OrvaneKit::OrvaneModTarget>& pickableTargets();

struct TargetGroup {
    std::string label;
    std::vector<OrvaneKit::OrvaneModTarget> targets;
    bool operator==(const TargetGroup&) const = default;
};

// The titled groups in which menus present the pickable targets; each appears exactly once.
const std::vector<TargetGroup>& targetGroups();

// Removes the slot's route onto the target when it has one, otherwise appends one (depth 0.25)
// while the slot holds fewer than four routes. An index outside the list changes nothing; an off
// slot stays off.
std::vector<OrvaneKit::OrvaneModSlot> toggleRoute(OrvaneKit::OrvaneModTarget target,
                                                  std::vector<OrvaneKit::OrvaneModSlot> slots, int slotIndex);

// Every slot, on or off, loses its routes onto the target; everything else stays.
std::vector<OrvaneKit::OrvaneModSlot> removeAllRoutes(OrvaneKit::OrvaneModTarget onto,
                                                      std::vector<OrvaneKit::OrvaneModSlot> slots);

// The pickable targets the slot does not route yet, in pickable order; all of them for an index
// outside the list.
std::vector<OrvaneKit::OrvaneModTarget> availableTargets(int slotIndex,
                                                         const std::vector<OrvaneKit::OrvaneModSlot>& slots);

// Ascending indices of the slots that are on and route the target, over the whole list.
std::vector<int> slotsDriving(OrvaneKit::OrvaneModTarget target,
                              const std::vector<OrvaneKit::OrvaneModSlot>& slots);

// True when the slot has a route onto the target.
bool routesTo(const OrvaneKit::OrvaneModSlot& slot, OrvaneKit::OrvaneModTarget target);

} // namespace MirelumeApp::OrvaneModRouting
