// The modulation routing rules: the pickable targets and their menu groups, toggling and removing
// routes, what a slot may still be given and which slots drive a target, checked against the
// engine's own view of what is driven.
#include "model/OrvaneModRouting.h"

#include "ModSlotsFixture.h"

#include "OrvaneKit/EnumSupport.h"
#include "OrvaneKit/OrvaneEngine.h"

#include <orvane.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace MirelumeApp;
using MirelumeTest::SlotSpec;
using MirelumeTest::slotsWith;
using OrvaneKit::OrvaneModRoute;
using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvaneModTarget;
using Kind = OrvaneModSlot::Kind;
using T = OrvaneModTarget;

namespace {

// Order and duplicates are kept, so comparing the result with a literal list checks the sequence
// as well as the members.
std::vector<int> raws(const std::vector<OrvaneModTarget>& targets) {
    std::vector<int> out;
    for (auto t : targets) out.push_back(OrvaneKit::rawValue(t));
    return out;
}

// Both ends are included: rawRange(0, 3) gives 0, 1, 2, 3. A first above last gives an empty list.
std::vector<int> rawRange(int first, int last) {
    std::vector<int> out;
    for (int i = first; i <= last; ++i) out.push_back(i);
    return out;
}

} // namespace

TEST(OrvaneModRouting, PickableTargetsAreEveryTargetButDroneDetuneInCaseOrder) {
    const auto& pickable = OrvaneModRouting::pickableTargets();
    // 0 to 51 is 52 raw values, and dropping 14 leaves the 51 counted below. A new target, or one
    // that changes its raw value, has to be carried into these numbers and into the group lists of
    // the next test.
    std::vector<int> expected = rawRange(0, 51);
    std::erase(expected, 14);
    EXPECT_EQ(raws(pickable), expected);
    EXPECT_EQ(pickable.size(), 51u);
    EXPECT_EQ(OrvaneKit::displayName(T::droneDetune), "DETUNE");
}

TEST(OrvaneModRouting, TargetGroupsHoldEachPickableTargetOnceInMenuOrder) {
    struct Group {
        std::string label;
        std::vector<int> raw;
    };
    // Menu order is not case order here: 20 comes fifth, after 24, and 16 to 19 close the list.
    // Sorting this group would break the test.
    std::vector<int> exciter{21, 22, 23, 24, 20, 25, 26, 27, 28, 29, 30, 16, 17, 18, 19};
    const std::vector<Group> expected{
        {"RESONATOR", rawRange(0, 3)}, {"EXCITER", exciter},    {"PARTICLES", {4, 5, 6, 15, 31, 32, 33}},
        {"HEADS", rawRange(34, 51)},   {"FX", rawRange(7, 13)},
    };
    const auto& groups = OrvaneModRouting::targetGroups();
    // The loop indexes both lists with the same i, so a differing group count has to end the test
    // here.
    ASSERT_EQ(groups.size(), expected.size());
    // A multiset keeps duplicates, so a target placed in two groups shows up as an extra entry,
    // which a plain set would hide. The group sizes 4, 15, 7, 18 and 7 add up to the 51 pickable
    // targets.
    std::multiset<int> all;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].label, expected[i].label);
        EXPECT_EQ(raws(groups[i].targets), expected[i].raw) << groups[i].label;
        for (auto t : groups[i].targets) all.insert(OrvaneKit::rawValue(t));
    }
    const auto pickable = raws(OrvaneModRouting::pickableTargets());
    EXPECT_EQ(all, std::multiset<int>(pickable.begin(), pickable.end()));
    // The names the menus show for a few of them.
    EXPECT_EQ(OrvaneKit::displayName(groups[1].targets[4]), "EXCITER MIX");
    // Position 6 of PARTICLES is raw value 33, and position 6 of FX is raw value 13, by the lists
    // above.
    EXPECT_EQ(OrvaneKit::displayName(groups[2].targets[6]), "CLOUD POS");
    EXPECT_EQ(OrvaneKit::displayName(groups[4].targets[6]), "DRONE");
}

TEST(OrvaneModRouting, ToggleRouteAddsRemovesOrRefuses) {
    struct Case {
        const char* name;
        std::vector<SlotSpec> before;
        OrvaneModTarget target;
        int index;
        std::vector<OrvaneModRoute> routesAfter; // of slot `index` (ignored when out of range)
        // Set for the refusals, the fifth route included: the whole result must equal the input,
        // and routesAfter is then not looked at.
        bool unchanged;
    };
    // A route added by the toggle gets depth 0.25, which slotsWith never hands out, so new and old
    // routes can be told apart. Removing the middle of three routes with depths 0.5, 0.625 and
    // 0.75 must leave 0.5 and 0.75; depths reassigned by position would show as 0.5 and 0.625.
    const std::vector<Case> cases{
        {"adds to an empty on slot", {{2, Kind::lfo, {}}}, T::reverbMix, 2, {{T::reverbMix, 0.25f}}, false},
        {"appends after the slot's routes",
         {{2, Kind::lfo, {T::delayMix, T::cloudSize}}},
         T::reverbMix,
         2,
         {{T::delayMix, 0.5f}, {T::cloudSize, 0.625f}, {T::reverbMix, 0.25f}},
         false},
        {"removes a present route, the others keep their order and depths",
         {{2, Kind::lfo, {T::delayMix, T::reverbMix, T::cloudSize}}},
         T::reverbMix,
         2,
         {{T::delayMix, 0.5f}, {T::cloudSize, 0.75f}},
         false},
        {"refuses a fifth route",
         {{2, Kind::euclid, {T::delayMix, T::cloudSize, T::head1Pan, T::droneLevel}}},
         T::reverbMix,
         2,
         {},
         true},
        {"removes one of four routes",
         {{2, Kind::euclid, {T::delayMix, T::cloudSize, T::head1Pan, T::droneLevel}}},
         T::head1Pan,
         2,
         {{T::delayMix, 0.5f}, {T::cloudSize, 0.625f}, {T::droneLevel, 0.875f}},
         false},
        {"adds to an off slot, which stays off", {}, T::reverbMix, 5, {{T::reverbMix, 0.25f}}, false},
        {"negative index", {{0, Kind::lfo, {T::reverbMix}}}, T::reverbMix, -1, {}, true},
        {"index past the list", {{7, Kind::lfo, {T::reverbMix}}}, T::reverbMix, 8, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each list has the default eight slots, so the indexes -1 and 8 lie just outside it on
        // either side.
        const auto before = slotsWith(c.before);
        const auto after = OrvaneModRouting::toggleRoute(c.target, before, c.index);
        if (c.unchanged) {
            EXPECT_EQ(after, before);
            continue;
        }
        // The loop reads before[i] for each i of the result, so the sizes must match first.
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (static_cast<int>(i) != c.index) {
                EXPECT_EQ(after[i], before[i]) << "slot " << i;
                continue;
            }
            EXPECT_EQ(after[i].routes, c.routesAfter);
            // Putting the old routes back into a copy and comparing whole slots catches a change
            // to any other compared field, such as a toggle that also switches an off slot on.
            auto rest = after[i];
            rest.routes = before[i].routes;
            EXPECT_EQ(rest, before[i]) << "only the routes change";
        }
    }
}

TEST(OrvaneModRouting, ToggleTwiceGivesBackTheSlots) {
    // The toggled target must not be in the slot at the start. A new route is appended and then
    // removed, which leaves the other two as they were; a target already routed would come back at
    // the end of the list with depth 0.25 instead of its own.
    const auto before = slotsWith({{1, Kind::lfo, {T::delayMix, T::cloudSize}}});
    const auto once = OrvaneModRouting::toggleRoute(T::head2Div, before, 1);
    // Without this check a toggle that does nothing would pass the comparison below.
    EXPECT_NE(once, before);
    EXPECT_EQ(OrvaneModRouting::toggleRoute(T::head2Div, once, 1), before);
}

TEST(OrvaneModRouting, RemoveAllRoutesClearsTheTargetFromOnAndOffSlots) {
    const auto before = slotsWith({{0, Kind::lfo, {T::delayMix, T::reverbMix}},
                                   {3, Kind::off, {T::reverbMix}},
                                   {6, Kind::euclid, {T::cloudSize, T::head1Pan}}});
    const auto after = OrvaneModRouting::removeAllRoutes(T::reverbMix, before);
    // Slot 0 keeps delayMix with its depth of 0.5, slot 3 loses its only route although it is off,
    // and slot 6 never routed the target and stays equal to the input.
    auto expected = before;
    expected[0].routes = {{T::delayMix, 0.5f}};
    expected[3].routes = {};
    EXPECT_EQ(after, expected);
    // An empty list stays empty, and removing a target that no slot routes gives the input back.
    EXPECT_EQ(OrvaneModRouting::removeAllRoutes(T::reverbMix, {}), std::vector<OrvaneModSlot>{});
    EXPECT_EQ(OrvaneModRouting::removeAllRoutes(T::droneLevel, before), before);
}

TEST(OrvaneModRouting, AvailableTargetsLeaveOutWhatTheSlotRoutes) {
    struct Case {
        const char* name;
        std::vector<SlotSpec> slots;
        int index;
        std::size_t count;
        std::vector<OrvaneModTarget> absent;
    };
    // The counts start from the 51 pickable targets: two routed ones leave 49, one leaves 50.
    // droneDetune is not pickable, so a slot that routes it still has all 51 on offer. An index
    // outside the list is treated as a slot without routes and also gives 51.
    const std::vector<Case> cases{
        {"H1 PAN and DRONE",
         {{4, Kind::lfo, {T::head1Pan, T::droneLevel}}},
         4,
         49,
         {T::head1Pan, T::droneLevel}},
        {"an off slot's routes count too", {{4, Kind::off, {T::head1Pan}}}, 4, 50, {T::head1Pan}},
        {"a kept DETUNE route removes nothing", {{4, Kind::lfo, {T::droneDetune}}}, 4, 51, {}},
        {"index 8 of eight slots", {{4, Kind::lfo, {T::head1Pan}}}, 8, 51, {}},
        {"negative index", {{4, Kind::lfo, {T::head1Pan}}}, -1, 51, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto available = OrvaneModRouting::availableTargets(c.index, slotsWith(c.slots));
        EXPECT_EQ(available.size(), c.count);
        // The target left out of the pickable list must not come back by this way, whatever the
        // slot or index.
        EXPECT_EQ(std::count(available.begin(), available.end(), T::droneDetune), 0);
        for (auto t : c.absent) EXPECT_EQ(std::count(available.begin(), available.end(), t), 0);
        // Always in pickable order.
        const auto& pickable = OrvaneModRouting::pickableTargets();
        // std::includes needs both ranges ascending under the comparator it is given; the pickable
        // list is, as its raw values run upwards. It also counts repeats, so a target offered
        // twice would fail, because the pickable list holds it once.
        EXPECT_TRUE(
            std::includes(pickable.begin(), pickable.end(), available.begin(), available.end(),
                          [](auto a, auto b) { return OrvaneKit::rawValue(a) < OrvaneKit::rawValue(b); }));
    }
}

TEST(OrvaneModRouting, SlotsDrivingAreTheOnSlotsRoutingTheTargetOverTheWholeList) {
    // Ten slots are asked for so that index 9 exists; with the default eight, slotsWith would
    // throw from at(). Slot 9 shows that the search does not stop after eight slots, and slot 2
    // that an off slot is passed over even though it has the route.
    const auto slots = slotsWith({{0, Kind::lfo, {T::delayMix}},
                                  {2, Kind::off, {T::reverbMix}},
                                  {3, Kind::euclid, {T::cloudSize, T::reverbMix}},
                                  {5, Kind::lfo, {T::reverbMix}},
                                  {9, Kind::lfo, {T::reverbMix}}},
                                 10);
    EXPECT_EQ(OrvaneModRouting::slotsDriving(T::reverbMix, slots), (std::vector<int>{3, 5, 9}));
    EXPECT_EQ(OrvaneModRouting::slotsDriving(T::delayMix, slots), (std::vector<int>{0}));
    EXPECT_TRUE(OrvaneModRouting::slotsDriving(T::head3Div, slots).empty());
    EXPECT_TRUE(OrvaneModRouting::slotsDriving(T::reverbMix, {}).empty());
}

// The rules' idea of "driving" is the engine's: after the edited slots are pushed, the engine
// moves exactly the targets that some on slot routes, and never one kept only by an off slot.
TEST(OrvaneModRouting, TheEngineDrivesWhatTheRulesSayIsDriven) {
    OrvaneEngine* handle = orve_create(512, 48000.0);
    ASSERT_NE(handle, nullptr);
    // The test frees the C handle itself. The owner is declared before the wrapper, so the wrapper
    // is destroyed first and never outlives the handle it was given.
    const std::unique_ptr<OrvaneEngine, decltype(&orve_destroy)> owner(handle, orve_destroy);
    OrvaneKit::OrvaneEngine engine(OrvaneKit::OrvaneEngine::adopting, handle, 48000.0, 512);

    // After the edits slot 0 routes reverbMix, slot 1 has its three routes plus delayTone, and
    // slot 3 is off with delayMix.
    auto slots = slotsWith({{0, Kind::lfo, {}}, {1, Kind::lfo, {T::cloudSize, T::head1Pan, T::droneLevel}}});
    slots = OrvaneModRouting::toggleRoute(T::reverbMix, slots, 0);
    slots = OrvaneModRouting::toggleRoute(T::delayMix, slots, 3); // off slot: kept, silent
    slots = OrvaneModRouting::toggleRoute(T::delayTone, slots, 1);
    slots = OrvaneModRouting::toggleRoute(T::textureMix, slots, 1); // fifth: refused
    ASSERT_EQ(slots[1].routes.size(), 4u);

    // The lambda captures by reference, so the second call pushes the slots as edited by then. It
    // sends the whole list, which lets a slot whose routes were emptied replace what the engine
    // held for it, and renders four blocks before the active targets are read.
    const auto push = [&] {
        for (std::size_t i = 0; i < slots.size(); ++i)
            engine.setModSlot(static_cast<std::int64_t>(i), slots[i]);
        for (int block = 0; block < 4; ++block) engine.renderSilentBlock(512);
    };
    // This walks all targets and not just the pickable ones, so a driven droneDetune would appear
    // in the set too.
    const auto drivenByRules = [&] {
        std::set<OrvaneModTarget> driven;
        for (auto t : OrvaneKit::allCases<OrvaneModTarget>())
            if (!OrvaneModRouting::slotsDriving(t, slots).empty()) driven.insert(t);
        return driven;
    };

    push();
    // delayMix is missing because only the off slot 3 routes it, and textureMix because slot 1 was
    // already full.
    const std::set<OrvaneModTarget> expected{T::reverbMix, T::cloudSize, T::head1Pan, T::droneLevel,
                                             T::delayTone};
    EXPECT_EQ(drivenByRules(), expected);
    EXPECT_EQ(engine.modTargetActive(), expected);

    // Slot 0 is still on but now routes nothing, and slot 1 drops from four routes to three, so
    // two targets must leave the engine's set.
    slots = OrvaneModRouting::removeAllRoutes(T::reverbMix, slots);
    slots = OrvaneModRouting::toggleRoute(T::head1Pan, slots, 1);
    push();
    const std::set<OrvaneModTarget> after{T::cloudSize, T::droneLevel, T::delayTone};
    EXPECT_EQ(drivenByRules(), after);
    EXPECT_EQ(engine.modTargetActive(), after);
}
