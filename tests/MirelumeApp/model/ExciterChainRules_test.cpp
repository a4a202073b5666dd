// The exciter chain's shared rules: the summary line, the flat slot-A picker's entries, names and
// selection, the slot-A kind in effect and the blocked slot-B rows.
#include "model/ExciterChainSummary.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::ExciterSlotKind;
using OrvaneKit::ResonatorModel;
using E = FlatSlotAEntry;

// Checks the exciter chain's display rules, mostly as tables of inputs and expected results with
// no state carried between rows. A summary value becomes one line of text and must compare and
// hash by its contents. The flat picker folds the stored mode and slot-A numbers into one entry,
// which then gets a display name. The same two numbers, together with a resonator model, give the
// slot-A kind in effect, and such a kind decides which slot-B rows are blocked.
TEST(ExciterChainSummary, HoverText) {
    struct Case {
        ExciterChainSummary summary;
        const char* text;
    };
    // The percentage belongs to slot B: 40 disappears when slot B has no name, while a named slot
    // shows even 0%. A filter label replaces the word "Filter" but needs showsFilter, so the last
    // row has "HP" and prints nothing for it.
    const std::vector<Case> cases{
        {{"Mallet", "Noise", 35, true, true, std::nullopt},
         "Mallet \u21C4 Noise 35% \u00B7 Env \u00B7 Filter"},
        {{"Mallet", std::nullopt, 40, false, false, std::nullopt}, "Mallet"},
        {{"Mallet", "Noise", 0, false, false, std::nullopt}, "Mallet \u21C4 Noise 0%"},
        {{"Mallet", std::nullopt, 0, false, true, "LP\u2192BP 50%"}, "Mallet \u00B7 LP\u2192BP 50%"},
        {{"Mallet", "Bow", 40, true, false, std::nullopt}, "Mallet \u21C4 Bow 40% \u00B7 Env"},
        {{"Pluck", "Noise", 100, true, true, "HP"}, "Pluck \u21C4 Noise 100% \u00B7 Env \u00B7 HP"},
        {{"Pluck", "Noise", 0, false, false, "HP"}, "Pluck \u21C4 Noise 0%"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.summary.hoverText(), c.text);
}

TEST(ExciterChainSummary, EqualityAndHashingCoverEveryField) {
    const ExciterChainSummary base{"Mallet", "Noise", 35, true, true, "LP"};
    // Six copies, each changed below in one field, so the index printed on failure tells which
    // field was left out of the comparison or the hash.
    std::vector<ExciterChainSummary> changed(6, base);
    changed[0].slotAName = "Pluck";
    changed[1].slotBName.reset();
    changed[2].mixPercent = 36;
    changed[3].showsEnvelope = false;
    changed[4].showsFilter = false;
    changed[5].filterLabel = "HP";
    const std::hash<ExciterChainSummary> hash;
    // Comparing with a copy rather than with itself makes the contents decide, not the address.
    EXPECT_EQ(base, ExciterChainSummary(base));
    EXPECT_EQ(hash(base), hash(ExciterChainSummary(base)));
    for (std::size_t i = 0; i < changed.size(); ++i) {
        EXPECT_NE(base, changed[i]) << i;
        // Unequal values are allowed to share a hash, so this asks more than a hash container
        // needs; it shows that each field feeds the hash.
        EXPECT_NE(hash(base), hash(changed[i])) << i;
    }
}

TEST(FlatSlotAEntry, EqualByCaseAndPayload) {
    // The number 5 appears both as a kind and as a ghostLegacy, so comparing payloads alone would
    // merge two entries.
    const std::vector<E> distinct{E::classic(), E::ext(),          E::vocalSynth(),  E::kind(5),
                                  E::kind(6),   E::ghostLegacy(5), E::ghostLegacy(3)};
    std::unordered_set<E> set(distinct.begin(), distinct.end());
    EXPECT_EQ(set.size(), distinct.size());
    // Runs over all 49 ordered pairs, so equality is tested in both directions and for each entry
    // against itself.
    for (std::size_t i = 0; i < distinct.size(); ++i)
        for (std::size_t j = 0; j < distinct.size(); ++j) EXPECT_EQ(distinct[i] == distinct[j], i == j);
    EXPECT_EQ(set.count(E::kind(5)), 1u);
    // A mode and an override with the same number must remain two selections, or the set would
    // shrink to one.
    const std::unordered_set<SlotAPickerSelection> tags{SlotAPickerSelection::mode(5),
                                                        SlotAPickerSelection::overrideKind(5)};
    EXPECT_EQ(tags.size(), 2u);
    EXPECT_NE(SlotAPickerSelection::mode(5), SlotAPickerSelection::overrideKind(5));
    EXPECT_EQ(SlotAPickerSelection::mode(5), SlotAPickerSelection::mode(5));
}

TEST(FlatSlotAEntry, EntriesAndNames) {
    // The order matters as well as the contents: kinds 5 to 9 come first, then 3, 4 and 10, then
    // classic and ext. The vocalSynth and ghostLegacy entries are not offered, yet they need names
    // because a stored setting can lead to a ghostLegacy entry.
    const std::vector<E> expected{E::kind(5), E::kind(6), E::kind(7),  E::kind(8),   E::kind(9),
                                  E::kind(3), E::kind(4), E::kind(10), E::classic(), E::ext()};
    const std::vector<std::string> names{"Mallet", "Plectrum", "Particles", "Flow",    "Noise",
                                         "Morph",  "S&H",      "Ext/Voice", "Classic", "Ext \u00B7 open"};
    const std::vector<E> entries = flatSlotAEntries();
    // Stops the test when the lists differ, since the loop below indexes `names` by the length of
    // `entries`.
    ASSERT_EQ(entries, expected);
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(flatSlotADisplayName(entries[i]), names[i]) << i;

    struct Case {
        E entry;
        const char* name;
    };
    // Kinds 0, 1 and 2 and the unknown 42 all read "Off". Among the ghostLegacy payloads, 2 and 3
    // have names of their own, while 0 and 6 fall back to plain "Classic".
    for (const Case& c : std::vector<Case>{{E::kind(1), "Off"},
                                           {E::kind(2), "Off"},
                                           {E::kind(0), "Off"},
                                           {E::kind(42), "Off"},
                                           {E::ghostLegacy(2), "Pluck (classic)"},
                                           {E::ghostLegacy(3), "Particles (classic)"},
                                           {E::ghostLegacy(6), "Classic"},
                                           {E::ghostLegacy(0), "Classic"},
                                           {E::vocalSynth(), "Vocal Synth"}}) {
        EXPECT_EQ(flatSlotADisplayName(c.entry), c.name) << c.name;
    }
}

TEST(FlatSlotAEntry, SelectionFollowsTheStoredSetting) {
    struct Case {
        std::int64_t mode, slotA;
        bool frontEnd, perVoiceExternal;
        E expected;
    };
    // With the front end, slot A can override the mode: mode 6 with slot A 7 gives kind 7, but
    // without the front end it gives ext. Mode 7 holds against slot A 5 and gives kind 3. Slot A
    // 10 needs perVoiceExternal; without it the mode decides, so mode 0 gives classic and mode 5
    // gives ghostLegacy 5. Modes outside the known range, -1 and 12, end at classic when slot A is
    // 0.
    const std::vector<Case> cases{
        {8, 0, false, true, E::classic()},       {8, 0, true, true, E::kind(4)},
        {9, 0, true, false, E::classic()},       {9, 5, true, false, E::kind(5)},
        {6, 7, true, true, E::kind(7)},          {6, 7, false, true, E::ext()},
        {3, 0, true, true, E::ghostLegacy(3)},   {12, 0, true, true, E::classic()},
        {0, 10, true, false, E::classic()},      {7, 5, true, true, E::kind(3)},
        {9, 0, true, true, E::kind(10)},         {6, 0, true, true, E::ext()},
        {5, 10, true, false, E::ghostLegacy(5)}, {-1, 0, true, true, E::classic()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flatSlotASelection(c.mode, c.slotA, c.frontEnd, c.perVoiceExternal), c.expected)
            << c.mode << "," << c.slotA << "," << c.frontEnd << "," << c.perVoiceExternal;
    }
}

TEST(ExciterSlotAKind, ResolvedKindInEffect) {
    struct Case {
        std::int64_t mode, slotA;
        ResonatorModel model;
        bool perVoiceExternal;
        ExciterSlotKind expected;
    };
    using M = ResonatorModel;
    using K = ExciterSlotKind;
    // The model is a gate: ssChorus and ssFormant give off even with slot A at 5. Past it, modes 7
    // and 8 beat slot A, so 7 with 5 is morph and 8 with 6 is sampleHold. An unknown mode does not
    // hide slot A: 12 with 5 is still mallet. Slot A 10 is externalVoice with perVoiceExternal and
    // off without it.
    const std::vector<Case> cases{
        {7, 5, M::ssChorus, true, K::off},
        {7, 5, M::modal, true, K::morph},
        {0, 10, M::modal, false, K::off},
        {1, 5, M::ssFormant, true, K::off},
        {0, 9, M::modal, true, K::noise},
        {0, 1, M::modal, true, K::off},
        {12, 5, M::modal, true, K::mallet},
        {9, 0, M::string, true, K::externalVoice},
        {8, 6, M::stringReverb, true, K::sampleHold},
        {0, 10, M::modal, true, K::externalVoice},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolvedExciterSlotAKind(c.mode, c.slotA, c.model, c.perVoiceExternal), c.expected)
            << c.mode << "," << c.slotA << "," << OrvaneKit::rawValue(c.model);
    }
}

TEST(ExciterSlotAKind, BlockedSlotBRows) {
    struct Case {
        ExciterSlotKind row, slotA;
        bool frontEnd, perVoiceExternal, blocked;
    };
    using K = ExciterSlotKind;
    // A row is blocked when slot A already has the same kind. The externalVoice row is also
    // blocked while slot A is off or perVoiceExternal is false; with noise in slot A it is blocked
    // or free by that last flag alone.
    const std::vector<Case> cases{
        {K::externalVoice, K::off, false, true, true},
        {K::externalVoice, K::morph, true, true, false},
        {K::flow, K::mallet, false, true, false},
        {K::mallet, K::mallet, true, true, true},
        {K::externalVoice, K::externalVoice, true, true, true},
        {K::externalVoice, K::noise, false, false, true},
        {K::externalVoice, K::noise, false, true, false},
        {K::morph, K::morph, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flatSlotBRowBlocked(c.row, c.slotA, c.frontEnd, c.perVoiceExternal), c.blocked)
            << OrvaneKit::rawValue(c.row) << "," << OrvaneKit::rawValue(c.slotA) << "," << c.frontEnd;
    }
}

} // namespace
