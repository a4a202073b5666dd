// The objects controls reach the editor through: built from their closures in field order, and
// one shared empty movement box standing in where no editor exists.
#include "model/DesktopControlObjects.h"

#include "OrvaneKit/EnumSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace MirelumeApp;
using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvaneModTarget;
using OrvaneKit::OrvaneParamAddress;

// The closures are passed by position, and began and ended have the same type, so swapping those
// two fields would still compile. The recorded order of calls is what catches it. The lambdas hold
// calls by reference, so calls must outlive the relay.
TEST(DesktopControlObjects, BuiltFromTheirClosuresInFieldOrder) {
    std::vector<std::string> calls;
    // Braces: clang (up to 15) has no parenthesised aggregate initialisation.
    const auto relay = std::make_shared<DesktopControlGestureRelay>(DesktopControlGestureRelay{
        [&] { calls.push_back("began"); }, [&] { calls.push_back("ended"); },
        [&](DesktopControlPulse p) {
            calls.push_back(p == DesktopControlPulse::scroll ? "scroll" : "discrete");
        }});
    relay->began();
    relay->pulsed(DesktopControlPulse::discrete);
    relay->ended();
    relay->pulsed(DesktopControlPulse::scroll);
    EXPECT_EQ(calls, (std::vector<std::string>{"began", "discrete", "ended", "scroll"}));

    calls.clear();
    // The same positional rule holds here: slots, toggle, removeAll, edit. Each recorded string
    // carries the name of its action and its arguments, so a closure that landed in the wrong
    // field shows up in the list.
    const DesktopModBridge bridge{
        [] { return std::vector<OrvaneModSlot>(OrvaneModSlot::slotCount); },
        [&](OrvaneModTarget t, int slot) {
            calls.push_back("toggle " + std::string(OrvaneKit::stableName(t)) + " " + std::to_string(slot));
        },
        [&](OrvaneModTarget t) { calls.push_back("removeAll " + std::string(OrvaneKit::stableName(t))); },
        [&](int slot) { calls.push_back("edit " + std::to_string(slot)); }};
    // The closure builds its list from slotCount, so this line also pins that constant to eight.
    EXPECT_EQ(bridge.slots().size(), 8u);
    bridge.toggle(OrvaneModTarget::head1Pan, 3);
    bridge.removeAll(OrvaneModTarget::reverbMix);
    bridge.edit(5);
    EXPECT_EQ(calls, (std::vector<std::string>{"toggle head1Pan 3", "removeAll reverbMix", "edit 5"}));

    // A lookup may have no answer, which is why the result is optional: bloom gives 0.46, while an
    // address without a default gives nullopt and not zero.
    const DesktopParamDefaults defaults{[](OrvaneParamAddress a) -> std::optional<float> {
        return a == OrvaneParamAddress::bloom ? std::optional<float>(0.46f) : std::nullopt;
    }};
    EXPECT_EQ(defaults.lookup(OrvaneParamAddress::bloom), 0.46f);
    EXPECT_EQ(defaults.lookup(OrvaneParamAddress::tameSpectral), std::nullopt);
}

TEST(DesktopControlObjects, PulseCases) {
    EXPECT_EQ(OrvaneKit::allCases<DesktopControlPulse>().size(), 2u);
    EXPECT_EQ(OrvaneKit::fromRaw<DesktopControlPulse>(0), DesktopControlPulse::scroll);
    EXPECT_EQ(OrvaneKit::fromRaw<DesktopControlPulse>(1), DesktopControlPulse::discrete);
    // One past the last case must give nullopt, so an unknown raw number never becomes a pulse.
    EXPECT_EQ(OrvaneKit::fromRaw<DesktopControlPulse>(2), std::nullopt);
}

TEST(MovementValuesBox, OneSharedEmptyBox) {
    const auto& empty = MovementValuesBox::empty();
    ASSERT_NE(empty, nullptr);
    // The pointers are compared, not the contents: two calls must hand out the same object.
    EXPECT_EQ(MovementValuesBox::empty().get(), empty.get());
    EXPECT_TRUE(empty->values.empty());
    // A newly made box is just as empty, yet it is a different object, so identity can tell the
    // shared box from an editor's own.
    EXPECT_NE(std::make_shared<MovementValuesBox>(), empty);
}
