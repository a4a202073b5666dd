/*
 * Answers which modulation targets a slot may take and which slots drive a target, and makes
 * edited copies of the slot list. The two editing functions take the list by value, so the
 * caller's own list is untouched until it stores the result. The target tables are built once, on
 * first use, and handed out by reference. The pickable list follows the enum by itself, but the
 * menu groups are written by hand, so a new target has to be entered in a group here as well.
 */
#include "model/OrvaneModRouting.h"

#include "OrvaneKit/EnumSupport.h"

#include <algorithm>
#include <cstddef>
#include <set>

namespace MirelumeApp::OrvaneModRouting {

using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvaneModTarget;

namespace {

// The sign is tested first, so a negative index never reaches the cast, where -1 would become a
// huge unsigned number.
bool inRange(int index, std::size_t count) { return index >= 0 && static_cast<std::size_t>(index) < count; }

} // namespace

const std::vector<OrvaneModTarget>& pickableTargets() {
    static const std::vector<OrvaneModTarget> targets = [] {
        std::vector<OrvaneModTarget> out;
        for (OrvaneModTarget t : OrvaneKit::allCases<OrvaneModTarget>())
            if (t != OrvaneModTarget::droneDetune) out.push_back(t);
        return out;
    }();
    return targets;
}

const std::vector<TargetGroup>& targetGroups() {
    using T = OrvaneModTarget;
    // The exciter's own targets come before the excitation filter's, although the filter's
    // numbers are lower: the menu follows the panel, not the engine's numbering.
    static const std::vector<TargetGroup> groups{
        {"RESONATOR",
         {T::resonatorStructure, T::resonatorBrightness, T::resonatorDamping, T::resonatorPosition}},
        {"EXCITER",
         {T::exciterFriction, T::exciterHardness, T::exciterSlotBFriction, T::exciterSlotBHardness,
          T::exciterMix, T::exciterDelay, T::exciterAttack, T::exciterDecay, T::exciterSustain,
          T::exciterRelease, T::exciterSpread, T::excitationCutoff, T::excitationResonance, T::excitationMode,
          T::excitationKeyTrack}},
        {"PARTICLES",
         {T::cloudTexture, T::cloudSpread, T::cloudTone, T::cloudPositionJitter, T::cloudSize,
          T::cloudDensity, T::cloudPosition}},
        {"HEADS",
         {T::head1Speed, T::head1Pitch, T::head1Position, T::head1Pan, T::head1LoopLength, T::head1Div,
          T::head2Speed, T::head2Pitch, T::head2Position, T::head2Pan, T::head2LoopLength, T::head2Div,
          T::head3Speed, T::head3Pitch, T::head3Position, T::head3Pan, T::head3LoopLength, T::head3Div}},
        {"FX",
         {T::reverbMix, T::reverbSize, T::reverbDamping, T::textureMix, T::delayMix, T::delayTone,
          T::droneLevel}},
    };
    return groups;
}

bool routesTo(const OrvaneModSlot& slot, OrvaneModTarget target) {
    return std::any_of(slot.routes.begin(), slot.routes.end(),
                       [&](const auto& r) { return r.target == target; });
}

std::vector<OrvaneModSlot> toggleRoute(OrvaneModTarget target, std::vector<OrvaneModSlot> slots,
                                       int slotIndex) {
    if (!inRange(slotIndex, slots.size())) return slots;
    auto& routes = slots[static_cast<std::size_t>(slotIndex)].routes;
    const auto found =
        std::find_if(routes.begin(), routes.end(), [&](const auto& r) { return r.target == target; });
    // Removal comes before the limit check, so a full slot can still drop a route. Only the first
    // match goes: a slot holding two routes onto the target keeps the second.
    if (found != routes.end()) {
        routes.erase(found);
        return slots;
    }
    // A full slot comes back unchanged, and the caller can tell a refusal only by comparing the
    // lists.
    if (routes.size() >= static_cast<std::size_t>(OrvaneModSlot::maxRoutes)) return slots;
    routes.push_back({target, addedRouteDepth});
    return slots;
}

std::vector<OrvaneModSlot> removeAllRoutes(OrvaneModTarget onto, std::vector<OrvaneModSlot> slots) {
    // Unlike toggleRoute, this takes out duplicate routes onto the target too.
    for (auto& slot : slots) std::erase_if(slot.routes, [&](const auto& r) { return r.target == onto; });
    return slots;
}

std::vector<OrvaneModTarget> availableTargets(int slotIndex, const std::vector<OrvaneModSlot>& slots) {
    const auto& pickable = pickableTargets();
    if (!inRange(slotIndex, slots.size())) return pickable;
    std::set<OrvaneModTarget> taken;
    // Routes of an off slot count as taken as well. The route limit plays no part here, so a full
    // slot is still given targets that toggleRoute will decline to add.
    for (const auto& r : slots[static_cast<std::size_t>(slotIndex)].routes) taken.insert(r.target);
    std::vector<OrvaneModTarget> out;
    for (OrvaneModTarget t : pickable)
        if (!taken.contains(t)) out.push_back(t);
    return out;
}

std::vector<int> slotsDriving(OrvaneModTarget target, const std::vector<OrvaneModSlot>& slots) {
    std::vector<int> out;
    // Off slots keep their routes but drive nothing: with slots 0 and 2 on, slot 1 off and all
    // three routed to the target, the result is 0, 2.
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].type != OrvaneModSlot::Kind::off && routesTo(slots[i], target))
            out.push_back(static_cast<int>(i));
    return out;
}

} // namespace MirelumeApp::OrvaneModRouting
