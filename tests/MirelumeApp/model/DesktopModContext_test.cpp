// The modulation rows of a control's right-click menu: one row per slot (checked when the slot
// drives the control's target, choosable unless the slot is full or switched off with routes),
// then "Remove Modulation" and the edit rows while some slot drives the target.
#include "model/DesktopModContext.h"

#include "ModSlotsFixture.h"

#include "OrvaneKit/EnumSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace MirelumeApp;
using DesktopModContext::Item;
using MirelumeTest::SlotSpec;
using MirelumeTest::slotsWith;
using OrvaneKit::OrvaneModTarget;
using SlotKind = OrvaneKit::OrvaneModSlot::Kind;
using RowKind = DesktopModContext::Kind;
using T = OrvaneModTarget;

namespace {

// Kept apart from the titles so that they can be joined with it. The last test in this file spells
// out its bytes.
const std::string ellipsis = "\u2026";

// The title counts from one while the slot field counts from zero: assign(6, false, true, true) is
// titled "MOD 7 (off)" and carries slot 6. The off flag changes the title alone; checked and
// enabled are given separately.
Item assign(int slot, bool checked = false, bool enabled = true, bool off = false) {
    return {RowKind::assign, "MOD " + std::to_string(slot + 1) + (off ? " (off)" : ""), slot, checked,
            enabled};
}

// Removal concerns the target and not one slot, so this row carries no slot.
Item removeRow() { return {RowKind::remove, "Remove Modulation", std::nullopt, false, true}; }

Item editRow(const std::string& title, int slot) { return {RowKind::edit, title, slot, false, true}; }

// The eight slot rows, all plain and choosable, with the given ones replaced.
std::vector<Item> slotRows(const std::vector<Item>& changed = {}) {
    // Starts from assign(0) to assign(7), which are unchecked, enabled and without the off mark.
    std::vector<Item> rows;
    for (int g = 0; g < 8; ++g) rows.push_back(assign(g));
    // The slot of the replacement row is used as the index without a check, so rows given here
    // need a slot from 0 to 7. A remove row, which has none, must be added through plus instead.
    for (const auto& row : changed) rows[static_cast<std::size_t>(*row.slot)] = row;
    return rows;
}

// Takes the first list by value, so the caller's rows stay as they were and the extra ones follow
// in the given order.
std::vector<Item> plus(std::vector<Item> rows, const std::vector<Item>& more) {
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

} // namespace

TEST(DesktopModContext, RowsForTheSlotsAndTheTarget) {
    struct Case {
        const char* name;
        std::vector<SlotSpec> slots;
        bool canEdit;
        std::vector<Item> expected;
    };
    const T target = T::reverbMix;
    // Four routes fill a slot. None of these four is the target, so a slot holding them can
    // neither drop the target nor take it. Three of them plus the target also make four, but that
    // slot stays choosable because choosing it removes the route.
    const std::vector<T> four{T::delayMix, T::cloudSize, T::head1Pan, T::droneLevel};
    // The cases also fix the edit titles: a single driving slot gives "Edit Modulation" with no
    // number, while two give one numbered row apiece, in slot order. An off slot that still holds
    // the target adds neither a remove row nor an edit row.
    const std::vector<Case> cases{
        {"all eight slots off without routes", {}, true, slotRows()},
        {"one driving slot",
         {{2, SlotKind::lfo, {T::delayMix, target}}},
         true,
         plus(slotRows({assign(2, true)}), {removeRow(), editRow("Edit Modulation" + ellipsis, 2)})},
        {"two driving slots",
         {{1, SlotKind::lfo, {target}}, {4, SlotKind::euclid, {target}}},
         true,
         plus(slotRows({assign(1, true), assign(4, true)}),
              {removeRow(), editRow("Edit MOD 2" + ellipsis, 1), editRow("Edit MOD 5" + ellipsis, 4)})},
        {"no edit rows without the editor",
         {{1, SlotKind::lfo, {target}}},
         false,
         plus(slotRows({assign(1, true)}), {removeRow()})},
        {"on slot full of other routes cannot take one more",
         {{0, SlotKind::lfo, four}},
         true,
         slotRows({assign(0, false, false)})},
        {"on slot full with the target can drop it",
         {{0, SlotKind::lfo, {T::delayMix, T::cloudSize, T::head1Pan, target}}},
         true,
         plus(slotRows({assign(0, true, true)}), {removeRow(), editRow("Edit Modulation" + ellipsis, 0)})},
        {"off slot keeping the route: marked, unchecked, choosable, drives nothing",
         {{6, SlotKind::off, {target}}},
         true,
         slotRows({assign(6, false, true, true)})},
        {"off slot keeping other routes cannot take one",
         {{6, SlotKind::off, {T::delayMix}}},
         true,
         slotRows({assign(6, false, false, true)})},
        {"on slot routing other targets takes one more",
         {{3, SlotKind::lfo, {T::delayMix, T::cloudSize}}},
         true,
         slotRows()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole rows are compared, so the kind, title, slot, check mark and enabled state must
        // match, as well as the order.
        EXPECT_EQ(DesktopModContext::items(target, slotsWith(c.slots), c.canEdit), c.expected);
    }
}

TEST(DesktopModContext, NoTargetNoRows) {
    const auto slots = slotsWith({{1, SlotKind::lfo, {T::reverbMix}}});
    // Slot 1 does drive something here, so the empty result comes from the absent target and not
    // from idle slots.
    EXPECT_TRUE(DesktopModContext::items(std::nullopt, slots, true).empty());
    // With a target but an empty slot list, not even the remove row appears.
    EXPECT_TRUE(DesktopModContext::items(T::reverbMix, {}, true).empty());
}

TEST(DesktopModContext, ALongerListShowsEightSlotRowsButEverySlotDrives) {
    // Slot 9 is the last of ten and lies beyond the eight assign rows. It has no row to check, but
    // it still brings the remove row and an edit row that carries slot 9.
    const auto slots = slotsWith({{9, SlotKind::lfo, {T::head2Pitch}}}, 10);
    const auto rows = DesktopModContext::items(T::head2Pitch, slots, true);
    EXPECT_EQ(rows, plus(slotRows(), {removeRow(), editRow("Edit Modulation" + ellipsis, 9)}));

    // A list shorter than eight is not padded: three slots give three rows.
    const auto fewer = slotsWith({}, 3);
    EXPECT_EQ(DesktopModContext::items(T::head2Pitch, fewer, true),
              (std::vector<Item>{assign(0), assign(1), assign(2)}));
}

TEST(DesktopModContext, KindsAndTheEllipsisCharacter) {
    EXPECT_EQ(OrvaneKit::allCases<RowKind>().size(), 3u);
    EXPECT_EQ(OrvaneKit::fromRaw<RowKind>(2), RowKind::edit);
    EXPECT_EQ(OrvaneKit::fromRaw<RowKind>(3), std::nullopt);
    // One character (three bytes of UTF-8), not three dots.
    const auto rows = DesktopModContext::items(
        T::reverbMix, slotsWith({{1, SlotKind::lfo, {T::reverbMix}}, {4, SlotKind::lfo, {T::reverbMix}}}),
        true);
    // Eight slot rows, one remove row and two edit rows make eleven, which puts the edit rows at 9
    // and 10. The assertion stops the test before those indexes could run past the end.
    ASSERT_EQ(rows.size(), 11u);
    // The bytes are written out here instead of using the ellipsis constant, so a change to that
    // constant cannot hide a change in the title.
    EXPECT_EQ(rows[9].title, "Edit MOD 2\xE2\x80\xA6");
    EXPECT_EQ(rows[10].title, "Edit MOD 5\xE2\x80\xA6");
}
