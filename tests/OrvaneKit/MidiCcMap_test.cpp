// The controller map, its labels, learn and the stored settings, on the real engine.
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvaneMidiCc.h"

#include <orvane_midi_cc.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace OrvaneKit;
using KitEngine = OrvaneKit::OrvaneEngine;
using A = OrvaneParamAddress;
using Curve = OrvaneMidiCcEntry::Curve;
using Target = OrvaneMidiCcEntry::Target;

namespace {
// The engine takes no controller, learn included, until someone applies its values.
void ignoreApplied(void*, int, float) {}
} // namespace

TEST(MidiCcMap, DefaultRowsInTheEnginesOrder) {
    const auto& rows = OrvaneMidiCcMap::entries();
    ASSERT_EQ(rows.size(), 36u);
    EXPECT_EQ(rows[0].cc, 20);
    EXPECT_EQ(rows[0].name, "Texture Mix");
    EXPECT_EQ(rows[0].target, Target::parameter(A::textureMix));
    EXPECT_EQ(rows[0].curve, Curve::linear);
    EXPECT_EQ(rows[0].rangeLabel(), "0\u20261");
    // Returns a copy of the row for a controller. ASSERT macros return void and cannot be used in
    // a lambda with a result, so a missing row records a failure and hands back a blank entry.
    const auto row = [&](std::int64_t cc) {
        for (const auto& r : rows) {
            if (r.cc == cc) {
                return r;
            }
        }
        ADD_FAILURE() << "no row for " << cc;
        return OrvaneMidiCcEntry{};
    };
    // Cloud feedback and the two freezes are targets of their own and not parameter addresses, so
    // code that switches on the target has to handle them separately.
    EXPECT_EQ(row(31).target, Target::cloudFeedback());
    EXPECT_EQ(row(85).target, Target::cloudFreeze());
    EXPECT_EQ(row(85).curve, Curve::toggle);
    EXPECT_EQ(row(86).target, Target::reverbFreeze());
    EXPECT_EQ(row(86).curve, Curve::toggle);
    EXPECT_EQ(row(107).target, Target::parameter(A::head1Pitch));
    EXPECT_EQ(row(107).curve, Curve::stepped);
    // The index field has to match the position, because a row carries it along when it is copied
    // out of the list.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].index, static_cast<std::int64_t>(i));
    }
}

TEST(MidiCcMap, RangeLabels) {
    const struct {
        Curve curve;
        float min, max;
        const char* label;
    } cases[] = {
        {Curve::linear, 0, 1, "0\u20261"},
        {Curve::stepped, 0, 4, "0\u20264, 5 steps"},
        {Curve::linear, 0, 0.5f, "0\u20260.5"},
        {Curve::stepped, -24, 24, "-24\u202624, 49 steps"},
        {Curve::linear, -200, 200, "-200\u2026200"},
        {Curve::linear, 0.1f, 0.25f, "0.1\u20260.25"},
        {Curve::toggle, 0, 1, "off / on (\u2265 64)"},
        {Curve::toggle, 3, 9, "off / on (\u2265 64)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrvaneMidiCcEntry::rangeLabel(c.curve, c.min, c.max), c.label);
    }
    EXPECT_EQ(Target::parameter(A::resonatorModel).displayName(), "Resonator Model");
}

TEST(MidiCcMap, WritesControllerValuesIntoAPatch) {
    OrvanePresetParams patch;
    EXPECT_TRUE(OrvaneMidiCcMap::write(A::exciterAttack, 0, patch));
    // Attack runs from 0.001 up to about 4 and decay up to about 8. The expected values are
    // written as float products because EXPECT_EQ compares exactly.
    EXPECT_EQ(patch.exciterAttack, 0.001f);
    EXPECT_TRUE(OrvaneMidiCcMap::write(A::exciterAttack, 1, patch));
    EXPECT_EQ(patch.exciterAttack, 0.001f * 3999.99976f);
    // Input above 1 is clamped, so 2 lands on the same attack as 1.
    EXPECT_TRUE(OrvaneMidiCcMap::write(A::exciterAttack, 2, patch));
    EXPECT_EQ(patch.exciterAttack, 0.001f * 3999.99976f);
    EXPECT_TRUE(OrvaneMidiCcMap::write(A::exciterDecay, 1, patch));
    EXPECT_EQ(patch.exciterDecay, 0.001f * 7999.99951f);
    // Model numbers are whole: 2.5 rounds away from zero to 3, where rounding to even would give
    // 2.
    EXPECT_TRUE(OrvaneMidiCcMap::write(A::resonatorModel, 2.5f, patch));
    EXPECT_EQ(patch.resonatorModel, 3);
    // Exactly 0.5 already switches a flag on.
    EXPECT_TRUE(OrvaneMidiCcMap::write(A::tameMultiband, 0.5f, patch));
    EXPECT_TRUE(patch.tameMultiband);
    // Heads count from one in the address and from zero in the patch. The 7 is stored as it is, so
    // this address takes a value in its own unit and not a fraction of 1.
    EXPECT_TRUE(OrvaneMidiCcMap::write(A::head3Pitch, 7, patch));
    EXPECT_EQ(patch.headPitch[2], 7.0f);
    EXPECT_TRUE(OrvaneMidiCcMap::write(A::cloudTone, 0.25f, patch));
    EXPECT_EQ(patch.cloudTone, 0.25f);

    // Refusals leave the patch as it was.
    const OrvanePresetParams before = patch;
    // Model and chord are whole numbers, and converting NaN or infinity to an integer is
    // undefined, so the write has to be refused before the conversion.
    EXPECT_FALSE(OrvaneMidiCcMap::write(A::resonatorModel, std::nanf(""), patch));
    EXPECT_FALSE(OrvaneMidiCcMap::write(A::resonatorChord, std::numeric_limits<float>::infinity(), patch));
    EXPECT_FALSE(OrvaneMidiCcMap::write(A::delayTone, 0.5f, patch));
    // A patch may carry fewer heads than the address names. Head 2 needs index 1, which does not
    // exist here, and the write neither grows the list nor touches anything else.
    OrvanePresetParams shortHeads = patch;
    shortHeads.headSpeedPercent = {1.0f};
    const OrvanePresetParams shortBefore = shortHeads;
    EXPECT_FALSE(OrvaneMidiCcMap::write(A::head2Speed, 5, shortHeads));
    EXPECT_TRUE(shortHeads == shortBefore);
    EXPECT_TRUE(patch == before);
}

TEST(MidiCcMap, LearnableAddressesAndTheirRows) {
    const std::vector<A> learnable{A::resonatorModel,
                                   A::resonatorStructure,
                                   A::resonatorBrightness,
                                   A::resonatorDamping,
                                   A::resonatorPosition,
                                   A::resonatorChord,
                                   A::bloom,
                                   A::cloudTexture,
                                   A::cloudSize,
                                   A::cloudDensity,
                                   A::cloudSpread,
                                   A::cloudTone,
                                   A::reverbMix,
                                   A::reverbSize,
                                   A::reverbDamping,
                                   A::textureMix,
                                   A::delayMix,
                                   A::delayFeedback,
                                   A::delayTime,
                                   A::exciterAttack,
                                   A::exciterDecay,
                                   A::exciterMix,
                                   A::friction,
                                   A::impactHardness,
                                   A::head1Speed,
                                   A::head2Speed,
                                   A::head3Speed,
                                   A::head1Pitch,
                                   A::head2Pitch,
                                   A::head3Pitch,
                                   A::voiceWidth,
                                   A::tameMultiband,
                                   A::tameSpectral};
    ASSERT_EQ(learnable.size(), 33u);
    // Goes through each address, not just the listed ones, so an address that becomes learnable
    // has to be added to the list above.
    for (A a : allCases<A>()) {
        const bool expected = std::find(learnable.begin(), learnable.end(), a) != learnable.end();
        EXPECT_EQ(OrvaneMidiCcMap::isLearnable(a), expected) << caseName(a);
    }
    // The tuple is curve code, minimum and maximum: 1 for the stepped model from 0 to 11, 2 for an
    // on/off flag, 0 for a continuous value.
    EXPECT_EQ(OrvaneMidiCcMap::learnRow(A::resonatorModel), std::make_tuple(1, 0.0f, 11.0f));
    EXPECT_EQ(OrvaneMidiCcMap::learnRow(A::tameSpectral), std::make_tuple(2, 0.0f, 1.0f));
    EXPECT_EQ(OrvaneMidiCcMap::learnRow(A::cloudTone), std::make_tuple(0, 0.0f, 1.0f));
}

TEST(MidiCcMap, SlotsOfAFreshEngineAndClearing) {
    KitEngine engine(48000, 512);
    const std::vector<OrvaneMidiCcSlot> slots = engine.midiCcSlots();
    ASSERT_EQ(slots.size(), 36u);
    std::vector<std::int64_t> ccs;
    for (const auto& s : slots) {
        ccs.push_back(s.cc);
        EXPECT_EQ(s.kind, OrvaneMidiCcSlot::Kind::standard);
    }
    std::vector<std::int64_t> expected;
    // Four runs of controllers, ends included: 12 + 4 + 4 + 16 = 36, in rising order as the slots
    // are.
    for (std::int64_t range[][2] = {{20, 31}, {33, 36}, {85, 88}, {102, 117}}; auto [lo, hi] : range) {
        for (std::int64_t cc = lo; cc <= hi; ++cc) {
            expected.push_back(cc);
        }
    }
    EXPECT_EQ(ccs, expected);
    EXPECT_EQ(slots[0].name(), "Texture Mix");
    EXPECT_EQ(slots[11].name(), "Cloud Feedback");

    engine.clearMidiCc(20);
    engine.clearMidiCc(7); // no default row: nothing to show
    // Has to be refused before any narrowing: cut to 32 bits, 2^40 is 0, and controller 0 would
    // turn up in the overrides below.
    engine.clearMidiCc(std::int64_t{1} << 40);
    const std::vector<OrvaneMidiCcSlot> cleared = engine.midiCcSlots();
    // A cleared default keeps its slot, without target or range, so that the user can still see
    // and restore it.
    ASSERT_EQ(cleared.size(), 36u);
    EXPECT_EQ(cleared[0],
              (OrvaneMidiCcSlot{20, OrvaneMidiCcSlot::Kind::cleared, std::nullopt, Curve::linear, 0, 0}));
    EXPECT_EQ(cleared[0].name(), "Not mapped");
    EXPECT_EQ(cleared[0].rangeLabel(), "");
    // The text is ordered by controller and not by time: 20 was cleared first.
    EXPECT_EQ(engine.midiCcOverrides(), "7=X;20=X;"); // the engine keeps both
    // Drops the override for 20 alone. The one for 7 stays, though it has no slot to show for it.
    engine.restoreMidiCc(20);
    EXPECT_EQ(engine.midiCcSlots(), slots);
    EXPECT_EQ(engine.midiCcOverrides(), "7=X;");
}

TEST(MidiCcMap, LearnCapturesTheNextControllerAndPersists) {
    KitEngine engine(48000, 512);
    orve_midi_cc_set_apply(engine.renderHandle(), ignoreApplied, nullptr);
    EXPECT_FALSE(engine.armMidiLearn(A::delayTone));
    // A refused address must not leave the engine waiting, or the next controller moved would be
    // captured.
    EXPECT_FALSE(orve_midi_cc_learn_armed(engine.renderHandle()));
    EXPECT_FALSE(engine.takeMidiLearned().has_value());
    ASSERT_TRUE(engine.armMidiLearn(A::cloudTone));
    orve_midi_cc_in(engine.renderHandle(), 0, 7, 100);
    // Taking the learned controller also clears it, so a caller that polls sees each capture once.
    EXPECT_EQ(engine.takeMidiLearned(), 7);
    EXPECT_FALSE(engine.takeMidiLearned().has_value());
    const std::string overrides = engine.midiCcOverrides();
    // The last three fields agree with learnRow for cloudTone: curve 0, minimum 0, maximum 1, the
    // limits being written as the hex bits of 32-bit floats.
    EXPECT_EQ(overrides, "7=L,24,0,00000000,3f800000;");
    // Empties the queue, so that whatever the capture left there cannot be counted with the two
    // messages that follow.
    engine.takeMidiCcChanges();

    orve_midi_cc_in(engine.renderHandle(), 0, 7, 100);
    orve_midi_cc_in(engine.renderHandle(), 0, 36, 100);
    const std::vector<OrvaneMidiCcChange> changes = engine.takeMidiCcChanges();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].cc, 7);
    EXPECT_EQ(changes[0].target, Target::parameter(A::cloudTone));
    // 100 of 127 is 0.787402. The learned row and the default row for 36 both report this value,
    // in the order of arrival.
    EXPECT_NEAR(changes[0].value, 0.787402f, 1e-6f);
    EXPECT_EQ(changes[1].cc, 36);
    EXPECT_EQ(changes[1].target, Target::parameter(A::delayFeedback));
    EXPECT_NEAR(changes[1].value, 0.787402f, 1e-6f);
    EXPECT_TRUE(engine.takeMidiCcChanges().empty());

    // The stored text brings the learned controller back on another engine.
    KitEngine other(48000, 512);
    other.setMidiCcOverrides(overrides);
    EXPECT_EQ(other.midiCcOverrides(), overrides);
    const auto learned = other.midiCcSlots();
    ASSERT_FALSE(learned.empty());
    // Slots are sorted by controller, so a learned 7 comes before the first default, 20.
    EXPECT_EQ(learned[0].cc, 7);
    EXPECT_EQ(learned[0].kind, OrvaneMidiCcSlot::Kind::learned);
    other.resetMidiCcMap();
    EXPECT_EQ(other.midiCcOverrides(), "");
}

TEST(MidiCcMap, ChannelAndStoredSettings) {
    KitEngine engine(48000, 512);
    engine.setMidiCcChannel(5);
    EXPECT_EQ(engine.midiCcChannel(), 5);
    engine.setMidiCcChannel(std::int64_t{1} << 40);
    // A number out of range becomes -1 instead of being narrowed, since 2^40 cut to 32 bits would
    // be channel 0.
    EXPECT_EQ(engine.midiCcChannel(), -1);

    auto prefs = foundation::PreferenceSuite::inMemory("kit.midi.cc.test");
    EXPECT_EQ(OrvaneMidiCcChannelSetting::stored(prefs), -1);
    EXPECT_EQ(OrvaneMidiCcOverridesSetting::stored(prefs), "");
    for (auto [stored, read] :
         {std::pair<std::int64_t, std::int64_t>{3, 3}, {15, 15}, {-1, -1}, {16, -1}, {-2, -1}}) {
        OrvaneMidiCcChannelSetting::setStored(stored, prefs);
        EXPECT_EQ(OrvaneMidiCcChannelSetting::stored(prefs), read) << stored;
    }
    prefs->set(OrvaneMidiCcChannelSetting::key, "seven");
    EXPECT_EQ(OrvaneMidiCcChannelSetting::stored(prefs), -1);
    OrvaneMidiCcOverridesSetting::setStored("20=X;", prefs);
    EXPECT_EQ(OrvaneMidiCcOverridesSetting::stored(prefs), "20=X;");
    // The keys are spelled out because settings already saved are found by them; a renamed key
    // would lose the user's choice.
    EXPECT_EQ(OrvaneMidiCcChannelSetting::key, "qv.midi.ccChannel");
    EXPECT_EQ(OrvaneMidiCcOverridesSetting::key, "qv.midi.ccOverrides");
}
