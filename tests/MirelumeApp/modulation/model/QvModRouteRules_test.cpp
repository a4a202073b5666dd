// The route editor's rules through a real facade: adding, the footnotes, the target menus,
// retargeting, depths, removal and the live contribution's text.
#include "modulation/model/QvModRouteRules.h"

#include "FacadeFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace MirelumeTest {
namespace {

using namespace MirelumeApp;
namespace Rules = QvModRouteRules;
using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvaneModTarget;
using Kind = OrvaneModSlot::Kind;
using T = OrvaneModTarget;

// Drives the route rules against slots stored in a real facade. A test puts a slot in place with
// write, calls a rule with a slot index and, where one is needed, a route index, and then reads
// the stored slot back. Rules that change something take the facade and are checked through slot
// and the modulation revision, while the menus and canAdd work from the slot list alone. The
// contribution text at the end is a pure function and needs no facade.
class RouteRules : public FacadeTest {
protected:
    RouteRules() { open(); }
    const std::vector<OrvaneModSlot>& slots() const { return facade->patch().params.get().modSlots; }
    // Returns a copy, so a slot kept before a write still shows the old state when the two are
    // compared afterwards.
    OrvaneModSlot slot(int i) const { return slots()[static_cast<std::size_t>(i)]; }
    void write(int i, Kind kind, std::vector<OrvaneKit::OrvaneModRoute> routes) {
        // Starts from a default slot, so a write also resets the fields that are not passed in
        // instead of keeping what the slot held before.
        OrvaneModSlot s;
        s.type = kind;
        s.routes = std::move(routes);
        facade->setModSlot(i, s);
    }
    std::vector<std::string> labels(const std::vector<Rules::MenuSection>& menu) const {
        std::vector<std::string> out;
        // A section without a label becomes "-", so its place in the menu can be checked along
        // with the named ones.
        for (const auto& s : menu) out.push_back(s.label.value_or("-"));
        return out;
    }
};

TEST_F(RouteRules, AddingFillsInPickOrderUpToFourAndNeverSwitchesTheSlotOn) {
    write(1, Kind::off, {});
    EXPECT_EQ(Rules::footnote(slot(1)),
              "Nothing yet. Targets set here start moving when the slot is switched on.");
    ASSERT_TRUE(Rules::canAdd(slots(), 1));
    // Read after the write above, so the difference checked further down counts the calls to add
    // and nothing else.
    const auto before = facade->modRevision.get();
    Rules::add(*facade, 1);
    // The first add takes the first target in pick order at a depth of 0.25. The next one skips
    // what the slot already uses and takes the brightness.
    EXPECT_EQ(slot(1).routes, (std::vector<OrvaneKit::OrvaneModRoute>{{T::resonatorStructure, 0.25f}}));
    EXPECT_EQ(slot(1).type, Kind::off) << "the route editor never switches a slot on";
    EXPECT_EQ(Rules::footnote(slot(1)), "The slot is off, so none of these are moving.");
    EXPECT_EQ(Rules::depthText(slot(1).routes[0].depth), "25%");
    Rules::add(*facade, 1);
    EXPECT_EQ(slot(1).routes[1].target, T::resonatorBrightness);
    Rules::add(*facade, 1);
    Rules::add(*facade, 1);
    EXPECT_EQ(facade->modRevision.get(), before + 4);
    EXPECT_FALSE(Rules::canAdd(slots(), 1));
    EXPECT_EQ(Rules::footnote(slot(1)), "4 targets is the limit. Remove one to add another.");
    // A fifth add on a full slot must leave the four routes alone, even when the caller has not
    // asked canAdd first.
    Rules::add(*facade, 1);
    EXPECT_EQ(slot(1).routes.size(), 4u);

    write(2, Kind::lfo, {});
    EXPECT_EQ(Rules::footnote(slot(2)), "This slot is running but drives nothing yet.");
    write(2, Kind::lfo, {{T::reverbMix, 0.5f}});
    EXPECT_EQ(Rules::footnote(slot(2)), "");
}

TEST_F(RouteRules, TheTargetMenuOffersTheOwnTargetAndWhatTheSlotDoesNotUse) {
    // Route 0 onto H1 PAN; the slot's other routes use three of the four RESONATOR targets.
    write(0, Kind::lfo,
          {{T::head1Pan, 0.5f},
           {T::resonatorStructure, 0.5f},
           {T::resonatorBrightness, 0.5f},
           {T::resonatorDamping, 0.5f}});
    // The arguments are the slot index and then the route index. The menu belongs to one route:
    // targets of the slot's other routes drop out, but the route's own target stays, otherwise the
    // current choice would be missing from its own menu.
    const auto menu = Rules::targetMenu(slots(), 0, 0);
    const auto names = labels(menu);
    EXPECT_EQ(names, (std::vector<std::string>{"RESONATOR", "EXCITER", "PARTICLES", "HEADS", "FX"}));
    EXPECT_EQ(menu[0].targets, (std::vector<OrvaneModTarget>{T::resonatorPosition}))
        << "targets the slot's other routes use are left out";
    const auto heads =
        std::find_if(menu.begin(), menu.end(), [](const auto& s) { return s.label == "HEADS"; });
    ASSERT_NE(heads, menu.end());
    EXPECT_TRUE(std::find(heads->targets.begin(), heads->targets.end(), T::head1Pan) != heads->targets.end());
    // None of the other three routes drives a heads target, so this section is complete and its
    // size shows that nothing was dropped by mistake.
    EXPECT_EQ(heads->targets.size(), 18u) << "H1 PAN and the seventeen other heads targets";
    for (const auto& s : menu) EXPECT_TRUE(s.label.has_value()) << "no section for a pickable target";

    // A stored route onto DETUNE: every section, and DETUNE alone at the end.
    write(3, Kind::lfo, {{T::droneDetune, 0.5f}});
    // DETUNE is in none of the named sections. Because the route already drives it, it is added as
    // a last section without a label, so that the menu can still show the current target.
    auto detune = Rules::targetMenu(slots(), 3, 0);
    EXPECT_EQ(labels(detune),
              (std::vector<std::string>{"RESONATOR", "EXCITER", "PARTICLES", "HEADS", "FX", "-"}));
    EXPECT_EQ(detune.back().targets, (std::vector<OrvaneModTarget>{T::droneDetune}));
    EXPECT_EQ(Rules::targetName(T::droneDetune), "DETUNE");

    Rules::retarget(*facade, 3, 0, T::reverbSize);
    EXPECT_EQ(slot(3).routes[0].target, T::reverbSize);
    EXPECT_EQ(labels(Rules::targetMenu(slots(), 3, 0)).back(), "FX") << "DETUNE is offered no more";

    // Choosing its own target, or a route position the slot no longer has, writes the slot unchanged.
    const auto before = facade->modRevision.get();
    const OrvaneModSlot kept = slot(3);
    Rules::retarget(*facade, 3, 0, T::reverbSize);
    Rules::retarget(*facade, 3, 7, T::reverbMix);
    Rules::setDepth(*facade, 3, 7, 0.9f);
    EXPECT_EQ(slot(3), kept);
    // The three calls changed nothing, yet each still counts as a write. Code that watches the
    // revision therefore cannot take a new number as proof of a changed slot.
    EXPECT_EQ(facade->modRevision.get(), before + 3);
    // A route index past the end gives an empty menu instead of an access outside the routes.
    EXPECT_TRUE(Rules::targetMenu(slots(), 3, 7).empty());
}

TEST_F(RouteRules, DepthsAndRemovalRenumberTheRows) {
    write(5, Kind::lfo, {{T::reverbMix, 0.5f}, {T::cloudSize, 0.5f}, {T::delayMix, 0.5f}});
    // The depth is set before the removal, so the check below can tell that it moves along with
    // its route: the route at index 1 becomes index 0 and keeps 1.0.
    Rules::setDepth(*facade, 5, 1, 1.0f);
    EXPECT_EQ(slot(5).routes[1].depth, 1.0f);
    EXPECT_EQ(Rules::depthText(1.0f), "100%");
    EXPECT_EQ(Rules::depthText(0.0f), "0%");
    Rules::remove(*facade, 5, 0);
    EXPECT_EQ(slot(5).routes,
              (std::vector<OrvaneKit::OrvaneModRoute>{{T::cloudSize, 1.0f}, {T::delayMix, 0.5f}}));
    EXPECT_EQ(slot(5).type, Kind::lfo);
    EXPECT_EQ(Rules::removeHelp(T::cloudSize), "Stop this slot driving SIZE");
    // The identifiers carry the zero-based position of the row and not the target, so after a
    // removal the rows behind it take over lower numbers.
    EXPECT_EQ(Rules::targetIdentifier(1), "qv-mod-route-target-1");
    EXPECT_EQ(Rules::depthIdentifier(0), "qv-mod-route-depth-0");
    EXPECT_EQ(Rules::removeIdentifier(1), "qv-mod-remove-route-1");
}

TEST(QvModRouteContribution, SignedTwoDecimalsAndZeroIsPositive) {
    // The text is value × depth with a sign and two decimals. 0.5 × 0.25 is exactly 0.125, a tie
    // that is expected to go to the even digit, so 0.12 and not 0.13. -0.8 × 0 and 0 × -1 both
    // give a negative zero in floating point, which must still read +0.00.
    const struct {
        float value, depth;
        const char* text;
    } cases[] = {{0.5f, 0.25f, "+0.12"}, {-0.5f, 0.5f, "-0.25"}, {-0.8f, 0.0f, "+0.00"},
                 {0.0f, -1.0f, "+0.00"}, {1.0f, 1.0f, "+1.00"},  {-1.0f, 1.0f, "-1.00"},
                 {0.3f, 0.5f, "+0.15"}};
    for (const auto& c : cases)
        EXPECT_EQ(QvModRouteRules::contributionText(c.value, c.depth), c.text) << c.value;
}

} // namespace
} // namespace MirelumeTest
