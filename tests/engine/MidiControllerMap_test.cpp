// The MIDI controller map on its own: default table, scaling, input, learn, the tick's
// glide and the override text.
#include "AllocationCounter.h"
#include "EngineTestRate.h"
#include "MidiCcMapTable.h"
#include "MidiControllerMap.h"
#include "orvane_midi_cc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

using Orvane::MidiControllerMap;

namespace {

// 480 frames last ten milliseconds only at 48 kHz, so the glide expectations further down, which
// are worked out for 0.01 s per tick, hold only while kRate is 48000.
constexpr int32_t kTenMs = 480;

// Records what the shell's callback receives, in a fixed array so recording never allocates.
struct ApplyLog {
    struct Entry {
        int target;
        float value;
    };
    Entry entries[1024];
    int count = 0;

    static void Record(void* context, int target, float value) {
        auto* log = static_cast<ApplyLog*>(context);
        // Once 1024 entries are stored, later ones are dropped and count stays at 1024. From then
        // on LastFor gives the last recorded value, not the last applied one, so a test that
        // compares values has to stay below that number.
        if (log->count < 1024) log->entries[log->count++] = {target, value};
    }
    int CountFor(int target) const {
        int n = 0;
        for (int i = 0; i < count; ++i) n += entries[i].target == target;
        return n;
    }
    float LastFor(int target) const {
        for (int i = count - 1; i >= 0; --i)
            if (entries[i].target == target) return entries[i].value;
        // NAN compares unequal to everything, itself included, so a test that expects a value for
        // a target that was never applied fails instead of matching by chance.
        return NAN;
    }
};

// Stands in for the engine's own controls.
struct FakeEngineControls {
    // Counts calls over all three setters, so a test can show that a tick reached none of them, or
    // reached them no further after the first time.
    int calls = 0;
    // The -1 starting values lie outside what the setters store in these tests, so a control that
    // was switched off (0) can be told from one that was never called.
    float cloudFeedback = -1.0f;
    int cloudFreeze = -1;
    int reverbFreeze = -1;
    void SetCloudFeedback(float x) {
        ++calls;
        cloudFeedback = x;
    }
    void SetCloudFreeze(bool on) {
        ++calls;
        cloudFreeze = on;
    }
    void SetReverbFreeze(bool on) {
        ++calls;
        reverbFreeze = on;
    }
};

// Gives each test a new map, log and set of controls. The callback is installed before the test
// body runs because the map accepts no controller input without one.
class MidiControllerMapTest : public ::testing::Test {
protected:
    void SetUp() override { map.SetApplyCallback(&ApplyLog::Record, &log); }
    void Tick(int32_t frames = kTenMs) { map.Tick(frames, kRate, controls); }
    // Returns the override text and checks that the reported length leaves out the terminating
    // zero. The two lengths agree only if the text fits, so this also guards the 8192 bytes.
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
    std::string Encode() const {
        char text[8192];
        const int length = map.EncodeOverrides(text, sizeof text);
        EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
        return text;
    }

    MidiControllerMap map;
    ApplyLog log;
    FakeEngineControls controls;
};

// ---- the default table ----

TEST(MidiControllerMapTable, HoldsTheThirtySixDefaultAssignmentsExactly) {
    // Kind 0 is continuous, 1 is stepped and 2 is a toggle. Targets below 1000 are host addresses
    // that go to the callback, while 1000 to 1002 reach the engine controls directly.
    struct Row {
        int cc, kind, target;
        float min, max;
        const char* label;
    };
    // The order counts as well as the content: the scaling cases name rows by index, for instance
    // row 21 for controller 107, row 30 for 116 and row 32 for 85. Inserting a row in the middle
    // shifts those numbers.
    const Row expected[] = {
        {20, 0, 34, 0, 1, "Texture Mix"},
        {21, 0, 1, 0, 1, "Structure"},
        {22, 0, 2, 0, 1, "Brightness"},
        {23, 0, 3, 0, 1, "Damping"},
        {24, 0, 4, 0, 1, "Position"},
        {25, 0, 10, 0, 1, "Bloom"},
        {26, 0, 21, 0, 1, "Cloud Size"},
        {27, 0, 22, 0, 1, "Cloud Density"},
        {28, 0, 20, 0, 1, "Cloud Texture"},
        {29, 0, 23, 0, 1, "Cloud Spread"},
        {30, 0, 24, 0, 1, "Cloud Tone"},
        {31, 0, 1000, 0, 1, "Cloud Feedback"},
        {33, 0, 30, 0, 1, "Reverb Mix"},
        {34, 0, 31, 0, 1, "Reverb Size"},
        {35, 0, 38, 0, 1, "Delay Mix"},
        {36, 0, 39, 0, 1, "Delay Feedback"},
        {102, 0, 56, 0, 1, "Exciter Mix"},
        {103, 0, 51, 0, 1, "Exciter Attack"},
        {104, 0, 52, 0, 1, "Exciter Decay"},
        {105, 0, 57, 0, 1, "Friction"},
        {106, 0, 58, 0, 1, "Impact Hardness"},
        {107, 1, 62, -24, 24, "Head 1 Pitch"},
        {108, 1, 68, -24, 24, "Head 2 Pitch"},
        {109, 1, 74, -24, 24, "Head 3 Pitch"},
        {110, 0, 61, -200, 200, "Head 1 Speed"},
        {111, 0, 67, -200, 200, "Head 2 Speed"},
        {112, 0, 73, -200, 200, "Head 3 Speed"},
        {113, 0, 40, 0, 1, "Delay Time"},
        {114, 0, 32, 0, 1, "Reverb Damping"},
        {115, 0, 79, 0, 1, "Voice Width"},
        {116, 1, 6, 0, 10, "Resonator Chord"},
        {117, 1, 0, 0, 11, "Resonator Model"},
        {85, 2, 1001, 0, 1, "Cloud Freeze"},
        {86, 2, 1002, 0, 1, "Reverb Freeze"},
        {87, 2, 85, 0, 1, "Tame Multiband"},
        {88, 2, 86, 0, 1, "Tame Spectral"},
    };
    // This has to be fatal, since the loop below relies on there being exactly 36 rows to compare
    // with the expected ones.
    ASSERT_EQ(orve_midi_cc_map_count(), 36);
    for (int row = 0; row < 36; ++row) {
        SCOPED_TRACE(row);
        CMidiCcMapEntry e{};
        ASSERT_TRUE(orve_midi_cc_map_entry(row, &e));
        EXPECT_EQ(e.cc, expected[row].cc);
        EXPECT_EQ(e.kind, expected[row].kind);
        EXPECT_EQ(e.target, expected[row].target);
        EXPECT_EQ(e.min, expected[row].min);
        EXPECT_EQ(e.max, expected[row].max);
        EXPECT_STREQ(e.label, expected[row].label);
        // The reverse lookup must lead back to the same row, which also means that no controller
        // number may appear in two rows.
        EXPECT_EQ(orve_midi_cc_map_index_for_cc(expected[row].cc), row);
    }
}

TEST(MidiControllerMapTable, RowLookupsRejectWhatIsNotThere) {
    CMidiCcMapEntry e{};
    // A marker that a row lookup would overwrite if it wrote to the record before checking the
    // index.
    e.cc = 99;
    EXPECT_FALSE(orve_midi_cc_map_entry(-1, &e));
    EXPECT_FALSE(orve_midi_cc_map_entry(36, &e));
    EXPECT_FALSE(orve_midi_cc_map_entry(0, nullptr));
    EXPECT_EQ(e.cc, 99) << "a rejected row leaves the record alone";
    // 32 is the gap between the runs 20 to 31 and 33 to 36, 19 and 37 are their outer neighbours,
    // and -1 and 128 lie just outside the controller range.
    for (int cc : {32, 0, 19, 37, 127, -1, 128, 1000}) EXPECT_EQ(orve_midi_cc_map_index_for_cc(cc), -1) << cc;
    // A bad row yields 0 and not an error, so a caller cannot tell it from a real value of 0 and
    // has to check the row itself.
    EXPECT_EQ(orve_midi_cc_map_value(-1, 127), 0.0f);
    EXPECT_EQ(orve_midi_cc_map_value(36, 127), 0.0f);
}

// ---- scaling ----

TEST(MidiControllerMapScaling, EachKindScalesAsItsRowSays) {
    struct Case {
        int row, value;
        float expected;
    };
    // Stepped values fall into equal zones, the zone being value * zones / 128 rounded down. For
    // 0..10, 11 * 11 / 128 is 0.95 and gives 0, 12 gives 1.03 and so 1, 116 gives 9.97 and so 9,
    // and 117 gives 10.05 and so 10. For -24..24 there are 49 zones, so 64 lands in zone 24, which
    // is 0. Continuous rows divide by 127 instead, so that 127 reaches the maximum exactly.
    const Case cases[] = {// stepped 0..10: eleven equal zones
                          {30, 0, 0.0f},
                          {30, 11, 0.0f},
                          {30, 12, 1.0f},
                          {30, 116, 9.0f},
                          {30, 117, 10.0f},
                          {30, 127, 10.0f},
                          // stepped -24..24
                          {21, 0, -24.0f},
                          {21, 64, 0.0f},
                          {21, 127, 24.0f},
                          // toggles switch at 64
                          {32, 63, 0.0f},
                          {32, 64, 1.0f},
                          {35, 63, 0.0f},
                          {35, 64, 1.0f},
                          {33, -5, 0.0f},
                          {33, 500, 1.0f},
                          // continuous
                          {24, 0, -200.0f},
                          {24, 127, 200.0f},
                          {0, 0, 0.0f},
                          {0, 127, 1.0f},
                          {0, 64, 64.0f / 127.0f},
                          // values outside 0..127 are clamped
                          {24, -40, -200.0f},
                          {24, 9999, 200.0f},
                          {30, -1, 0.0f},
                          {30, 128, 10.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(orve_midi_cc_map_value(c.row, c.value), c.expected)
            << "row " << c.row << " value " << c.value;
}

TEST(MidiControllerMapScaling, SteppedRangesWithoutAWholeStepOrBeyondReasonGiveFiniteResults) {
    using Orvane::ScaleMidiCcValue;
    EXPECT_EQ(ScaleMidiCcValue(1, 2.0f, 2.5f, 127), 2.0f) << "no whole step: always the minimum";
    EXPECT_EQ(ScaleMidiCcValue(1, 5.0f, 1.0f, 127), 5.0f) << "inverted: the minimum";
    // A stepped range of 0..1 has two zones and so changes at 64, the same place as a toggle: 63 *
    // 2 / 128 is 0.98 and 64 * 2 / 128 is 1.
    EXPECT_EQ(ScaleMidiCcValue(1, 0.0f, 1.0f, 63), 0.0f);
    EXPECT_EQ(ScaleMidiCcValue(1, 0.0f, 1.0f, 64), 1.0f);
    // Enormous spans must not overflow the zone arithmetic.
    EXPECT_TRUE(std::isfinite(ScaleMidiCcValue(1, -3.0e38f, 3.0e38f, 127)));
    // 992187500 is 127/128 of a thousand million, so an infinite span is cut down to about that
    // many steps before the zone is worked out.
    EXPECT_EQ(ScaleMidiCcValue(1, 0.0f, INFINITY, 127), 992187500.0f);
    // A maximum that is not a number falls back to the minimum, so NaN never reaches a target
    // through this path.
    EXPECT_EQ(ScaleMidiCcValue(1, 0.0f, NAN, 127), 0.0f);
    // With a range of 0..127 the continuous formula returns the input itself, which makes the
    // expected 5 easy to see.
    EXPECT_EQ(ScaleMidiCcValue(7, 0.0f, 127.0f, 5), 5.0f) << "unknown kinds scale continuously";
}

// ---- input ----

TEST_F(MidiControllerMapTest, WithoutACallbackNothingIsAcceptedNotEvenForLearn) {
    // The fixture's own map already has a callback, so this case needs a second one that was never
    // given any.
    MidiControllerMap bare;
    bare.ArmLearn(79, 0, 0.0f, 1.0f);
    // Controller 7 has no default and could be accepted only through learn, while 21 has a default
    // row. Trying both shows that the missing callback is decisive on either path.
    EXPECT_FALSE(bare.OnControlChange(0, 7, 100));
    EXPECT_FALSE(bare.OnControlChange(0, 21, 100));
    // The refusal comes before the capture, so the learn request is still waiting for a controller
    // once a callback is there.
    EXPECT_TRUE(bare.LearnArmed());
    EXPECT_EQ(bare.TakeLearned(), -1);
    CMidiCcChange changes[4];
    EXPECT_EQ(bare.TakeChanges(changes, 4), 0);
}

TEST_F(MidiControllerMapTest, AcceptsAssignedControllersOnTheChosenChannelOnly) {
    EXPECT_EQ(map.Channel(), -1);
    EXPECT_TRUE(map.OnControlChange(9, 21, 10)) << "all channels by default";
    EXPECT_FALSE(map.OnControlChange(0, 32, 10)) << "controller 32 has no assignment";
    for (int cc : {-1, 128, 100000}) EXPECT_FALSE(map.OnControlChange(0, cc, 10)) << cc;

    map.SetChannel(3);
    EXPECT_EQ(map.Channel(), 3);
    EXPECT_FALSE(map.OnControlChange(4, 21, 10));
    EXPECT_TRUE(map.OnControlChange(3, 21, 10));
    // Channel 3 is set again before each attempt, so the -1 that is read back must come from the
    // out-of-range value itself and not from the previous round. 16 is the first number past the
    // valid 0 to 15.
    for (int channel : {16, -1, -7, 1000}) {
        map.SetChannel(3);
        map.SetChannel(channel);
        EXPECT_EQ(map.Channel(), -1) << channel;
    }
    map.SetChannel(15);
    EXPECT_EQ(map.Channel(), 15);
}

TEST_F(MidiControllerMapTest, ChangesAreReportedOnceInControllerOrderWithTheirScaledValues) {
    // The messages arrive as 110, 21, 116 and 21 again, yet the changes come out as 21, 110, 116.
    // There is one entry per controller however many messages it got, and no tick is needed before
    // they can be taken.
    map.OnControlChange(0, 110, 127); // head 1 speed, target 61
    map.OnControlChange(0, 21, 0);    // structure, target 1
    map.OnControlChange(0, 116, 12);  // chord, target 6
    map.OnControlChange(0, 21, 127);  // the last value wins
    map.OnControlChange(0, 32, 5);    // unassigned: not reported
    CMidiCcChange changes[8];
    ASSERT_EQ(map.TakeChanges(changes, 8), 3);
    EXPECT_EQ(changes[0].cc, 21);
    EXPECT_EQ(changes[0].target, 1);
    EXPECT_EQ(changes[0].value, 1.0f);
    EXPECT_EQ(changes[1].cc, 110);
    EXPECT_EQ(changes[1].target, 61);
    EXPECT_EQ(changes[1].value, 200.0f);
    EXPECT_EQ(changes[2].cc, 116);
    EXPECT_EQ(changes[2].target, 6);
    // Chord is stepped 0..10, so 12 falls in the second zone and is reported as 1, not as 12/127
    // of the range.
    EXPECT_EQ(changes[2].value, 1.0f);
    EXPECT_EQ(map.TakeChanges(changes, 8), 0) << "taken once";
}

TEST_F(MidiControllerMapTest, ChangesBeyondTheCapacityOrNoLongerAssignedAreDropped) {
    for (int cc : {20, 21, 22, 23}) map.OnControlChange(0, cc, 64);
    // The assignment is looked up when the changes are taken, not when the message arrives, so
    // clearing 22 in between removes its waiting change.
    map.Clear(22);
    CMidiCcChange changes[2];
    // A null array or a capacity of zero returns before the set of changes is emptied, which is
    // why the next call still finds them.
    EXPECT_EQ(map.TakeChanges(nullptr, 2), 0);
    EXPECT_EQ(map.TakeChanges(changes, 0), 0);
    ASSERT_EQ(map.TakeChanges(changes, 2), 2) << "a refused call leaves the set in place";
    EXPECT_EQ(changes[0].cc, 20);
    EXPECT_EQ(changes[1].cc, 21);
    // A call that succeeds empties the whole set, including what did not fit. With one entry per
    // controller, an array of 128 loses nothing.
    EXPECT_EQ(map.TakeChanges(changes, 2), 0) << "controller 23 was lost beyond the capacity";
}

// ---- learn, clear, restore ----

TEST_F(MidiControllerMapTest, LearnAssignsTheNextControllerAndReportsItOnce) {
    // The arguments are target, kind, minimum and maximum. The controller is left out because the
    // next accepted message supplies it.
    map.ArmLearn(79, 0, 0.0f, 1.0f);
    EXPECT_TRUE(map.LearnArmed());
    EXPECT_EQ(map.TakeLearned(), -1);
    EXPECT_TRUE(map.OnControlChange(0, 7, 127)) << "the captured message is also applied";
    EXPECT_FALSE(map.LearnArmed());
    // Capturing 7 disarmed the learn, so 8, which has no default row, is refused like any other
    // unassigned controller.
    EXPECT_FALSE(map.OnControlChange(0, 8, 127)) << "only the first controller is captured";

    bool assigned = false;
    CMidiCcMapEntry e{};
    EXPECT_EQ(map.Slot(7, &assigned, &e), ORVE_MIDI_CC_LEARNED);
    EXPECT_TRUE(assigned);
    EXPECT_EQ(e.cc, 7);
    EXPECT_EQ(e.kind, 0);
    EXPECT_EQ(e.target, 79);
    EXPECT_EQ(e.min, 0.0f);
    EXPECT_EQ(e.max, 1.0f);
    // Learn was given no label. The name is that of the default row with the same target, here 79
    // on controller 115, and a target without such a row gets a null label.
    EXPECT_STREQ(e.label, "Voice Width");
    // Taking the number also clears it, so a caller that polls sees each capture once.
    EXPECT_EQ(map.TakeLearned(), 7);
    EXPECT_EQ(map.TakeLearned(), -1);

    CMidiCcChange changes[4];
    ASSERT_EQ(map.TakeChanges(changes, 4), 1);
    EXPECT_EQ(changes[0].target, 79);
    EXPECT_EQ(changes[0].value, 1.0f);
}

TEST_F(MidiControllerMapTest, LearnOverAnAssignedControllerTakesTheArmedRangeAndKind) {
    // The default for 21 is continuous 0..1 on target 1, where 12 would give about 0.09. A result
    // of 1 on target 6 shows that the message that triggered the capture was already scaled by the
    // new assignment.
    map.ArmLearn(6, 1, 0.0f, 10.0f);
    map.OnControlChange(0, 21, 12);
    CMidiCcChange change{};
    ASSERT_EQ(map.TakeChanges(&change, 1), 1);
    EXPECT_EQ(change.target, 6);
    EXPECT_EQ(change.value, 1.0f) << "scaled as stepped 0..10";
    EXPECT_EQ(map.TakeLearned(), 21);
}

TEST_F(MidiControllerMapTest, CancelledOrUnfiniteLearnCapturesNothing) {
    map.ArmLearn(79, 0, 0.0f, 1.0f);
    map.CancelLearn();
    EXPECT_FALSE(map.LearnArmed());
    map.OnControlChange(0, 7, 10);
    EXPECT_EQ(map.TakeLearned(), -1);
    // The status alone does not say whether a controller does anything: 7 is unassigned and still
    // reports the default status, because nothing overrides it.
    EXPECT_EQ(map.Slot(7, nullptr, nullptr), ORVE_MIDI_CC_DEFAULT);

    map.ArmLearn(79, 0, NAN, 1.0f);
    map.ArmLearn(79, 0, 0.0f, INFINITY);
    EXPECT_FALSE(map.LearnArmed()) << "a range that is not finite is refused";
}

TEST_F(MidiControllerMapTest, SlotReportsStatusAndAssignmentOfEveryKindOfController) {
    // Here the order is controller, target, kind, minimum, maximum. Target comes before kind,
    // unlike in the rows of the default table, and the two are easy to swap since both are
    // integers.
    map.Learn(40, 1234, 2, -1.0f, 3.0f);
    map.Clear(21);
    struct Case {
        int cc;
        uint8_t status;
        bool assigned;
        int target;
        const char* label;
    };
    const Case cases[] = {
        {20, ORVE_MIDI_CC_DEFAULT, true, 34, "Texture Mix"}, {32, ORVE_MIDI_CC_DEFAULT, false, 0, nullptr},
        {21, ORVE_MIDI_CC_CLEARED, false, 0, nullptr},       {40, ORVE_MIDI_CC_LEARNED, true, 1234, nullptr},
        {-1, ORVE_MIDI_CC_DEFAULT, false, 0, nullptr},       {128, ORVE_MIDI_CC_DEFAULT, false, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cc);
        // Starting from the opposite of the expected answer makes the check fail if Slot returns
        // without writing the flag.
        bool assigned = !c.assigned;
        CMidiCcMapEntry e{};
        e.target = 0xBEEF;
        EXPECT_EQ(map.Slot(c.cc, &assigned, &e), c.status);
        EXPECT_EQ(assigned, c.assigned);
        if (c.assigned) {
            EXPECT_EQ(e.target, c.target);
            EXPECT_EQ(e.label == nullptr, c.label == nullptr);
            if (c.label) {
                EXPECT_STREQ(e.label, c.label);
            }
        } else {
            EXPECT_EQ(e.target, 0xBEEF) << "unassigned controllers leave the record alone";
        }
        // Either output pointer may be null, and the status must not depend on whether they are
        // passed.
        EXPECT_EQ(map.Slot(c.cc, nullptr, nullptr), c.status);
    }
    CMidiCcMapEntry e{};
    map.Slot(40, nullptr, &e);
    EXPECT_EQ(e.kind, 2);
    EXPECT_EQ(e.min, -1.0f);
    EXPECT_EQ(e.max, 3.0f);
}

TEST_F(MidiControllerMapTest, LearnPacksKindAndTargetIntoTheirFields) {
    // 70000 keeps 4464 and 258 keeps 2. Values that are too large wrap without being refused, so a
    // caller has to stay within 65535 and 255 to get back what it passed.
    map.Learn(9, 70000, 258, 0.0f, 1.0f); // the word keeps the low 16 and 8 bits
    CMidiCcMapEntry e{};
    map.Slot(9, nullptr, &e);
    EXPECT_EQ(e.target, 70000 & 65535);
    EXPECT_EQ(e.kind, 258 & 255);
    // A refused call must leave the earlier assignment whole, so the target read next is still the
    // first one.
    map.Learn(9, 5, 0, NAN, 1.0f);
    map.Slot(9, nullptr, &e);
    EXPECT_EQ(e.target, 70000 & 65535) << "a range that is not finite is refused";
    map.Learn(128, 5, 0, 0.0f, 1.0f);
    map.Learn(-1, 5, 0, 0.0f, 1.0f);
    // Controllers outside 0..127 have no slot to write to. Asking for one gives 0, the status of a
    // controller without an override.
    EXPECT_EQ(map.Slot(128, nullptr, nullptr), 0);
}

TEST_F(MidiControllerMapTest, ClearRestoreAndResetReturnControllersToTheirDefaults) {
    map.Clear(21);
    EXPECT_FALSE(map.OnControlChange(0, 21, 5)) << "a cleared controller is ignored";
    // 32 has no default row and 22 has one, so overrides of both sorts are in place. 32 is
    // restored by itself below, and 22 is left for Reset to undo.
    map.Learn(32, 79, 0, 0.0f, 1.0f);
    map.Learn(22, 79, 0, 0.0f, 1.0f);

    map.Restore(21);
    bool assigned = false;
    CMidiCcMapEntry e{};
    EXPECT_EQ(map.Slot(21, &assigned, &e), ORVE_MIDI_CC_DEFAULT);
    EXPECT_TRUE(assigned);
    EXPECT_EQ(e.target, 1);
    map.Restore(32);
    EXPECT_EQ(map.Slot(32, &assigned, nullptr), ORVE_MIDI_CC_DEFAULT);
    EXPECT_FALSE(assigned) << "no default row: unassigned";

    // Clearing a controller that had no default still counts as an override, so Reset has to
    // remove this one too for the text at the end to be empty.
    map.Clear(0);
    map.Reset();
    for (int cc = 0; cc < 128; ++cc) {
        const int row = Orvane::midiCcIndexForCc(cc);
        EXPECT_EQ(map.Slot(cc, &assigned, &e), ORVE_MIDI_CC_DEFAULT) << cc;
        // Fatal because e is filled in only for assigned controllers. Going on after a mismatch
        // would compare a record left over from an earlier controller.
        ASSERT_EQ(assigned, row >= 0) << cc;
        if (row >= 0) {
            EXPECT_EQ(e.target, Orvane::kMidiCcMap[row].target) << cc;
        }
    }
    EXPECT_EQ(Encode(), "");
}

// ---- the tick ----

TEST_F(MidiControllerMapTest, TickAppliesReceivedValuesToHostAndEngineTargets) {
    map.OnControlChange(0, 21, 127); // host address 1
    map.OnControlChange(0, 31, 127); // cloud feedback
    map.OnControlChange(0, 85, 64);  // cloud freeze on
    map.OnControlChange(0, 86, 63);  // reverb freeze off
    Tick();
    // Only structure goes through the callback. The other three messages have targets from 1000 to
    // 1002 and arrive at the engine controls instead.
    EXPECT_EQ(log.count, 1);
    EXPECT_EQ(log.LastFor(1), 1.0f);
    EXPECT_EQ(controls.calls, 3);
    EXPECT_EQ(controls.cloudFeedback, 1.0f);
    EXPECT_EQ(controls.cloudFreeze, 1);
    EXPECT_EQ(controls.reverbFreeze, 0);

    Tick();
    EXPECT_EQ(log.count, 1) << "nothing new, nothing applied";
    EXPECT_EQ(controls.calls, 3);
}

TEST_F(MidiControllerMapTest, TargetsBeyondTheEngineControlsAreNotApplied) {
    // 1003 is the first number past the three engine controls and 999 the last one before them.
    // The former must be ignored and not passed to the host, and the latter must still reach the
    // callback.
    map.Learn(40, 1003, 0, 0.0f, 1.0f);
    map.Learn(41, 65535, 0, 0.0f, 1.0f);
    map.Learn(42, 999, 0, 0.0f, 1.0f);
    for (int cc : {40, 41, 42}) map.OnControlChange(0, cc, 127);
    Tick();
    EXPECT_EQ(controls.calls, 0);
    EXPECT_EQ(log.count, 1);
    EXPECT_EQ(log.LastFor(999), 1.0f);
}

TEST_F(MidiControllerMapTest, TickDoesNothingWithoutRateFramesOrCallback) {
    map.OnControlChange(0, 21, 127);
    // A tick that cannot do its work must return without using up the waiting value. The last
    // check depends on this, as no further message is sent.
    map.Tick(0, kRate, controls);
    map.Tick(-5, kRate, controls);
    map.Tick(kTenMs, 0.0, controls);
    map.Tick(kTenMs, NAN, controls);
    EXPECT_EQ(log.count, 0);
    // Taking the callback away stops ticks from applying anything but keeps what was received, so
    // installing it again is enough for the value to go out.
    map.SetApplyCallback(nullptr, nullptr);
    map.Tick(kTenMs, kRate, controls);
    EXPECT_EQ(log.count, 0);
    map.SetApplyCallback(&ApplyLog::Record, &log);
    Tick();
    EXPECT_EQ(log.LastFor(1), 1.0f) << "the value waited for a tick that could apply it";
}

TEST_F(MidiControllerMapTest, AContinuousControllerMovedEveryTenMillisecondsGlides) {
    // The share of the remaining distance covered by one 10 ms tick with a 20 ms time constant, 1
    // - e^-0.5 or about 0.393. Going 0 to 1 gives 0.393, and turning back toward 0 then leaves
    // 0.393 * 0.607, about 0.239.
    const float alpha = 1.0f - std::exp(-0.01f / 0.02f);
    map.OnControlChange(0, 21, 0);
    Tick();
    EXPECT_EQ(log.LastFor(1), 0.0f) << "the first value jumps";
    map.OnControlChange(0, 21, 127);
    Tick();
    EXPECT_NEAR(log.LastFor(1), alpha, 1e-6f);
    map.OnControlChange(0, 21, 0);
    Tick();
    EXPECT_NEAR(log.LastFor(1), alpha * (1.0f - alpha), 1e-6f) << "glides toward the newer value";

    // Without further messages the glide keeps going and lands exactly on the value.
    map.OnControlChange(0, 21, 127);
    Tick();
    float previous = log.LastFor(1);
    int ticks = 0;
    // An exponential approach by itself need not arrive at exactly 1, so the glide has to snap to
    // its end value when close. The limit of 100 ticks keeps a glide that never lands from hanging
    // the test.
    while (log.LastFor(1) != 1.0f && ticks < 100) {
        Tick();
        EXPECT_GT(log.LastFor(1), previous);
        previous = log.LastFor(1);
        ++ticks;
    }
    EXPECT_EQ(log.LastFor(1), 1.0f);
    EXPECT_LT(ticks, 100);
    const int applied = log.count;
    Tick();
    EXPECT_EQ(log.count, applied) << "a finished glide applies nothing more";
}

TEST_F(MidiControllerMapTest, AMoveAfterAPauseJumpsAndAQuickOneGlides) {
    struct Case {
        // The distance between the two messages is one tick more than this number: 0, 3, 6 and 10
        // quiet ticks make 10, 40, 70 and 110 ms. The change from gliding to jumping therefore
        // lies between 40 and 70 ms, counted in ticked frames.
        int quietTicks; // 10 ms each between the two messages' ticks
        bool glides;
    };
    for (const Case c : {Case{0, true}, Case{3, true}, Case{6, false}, Case{10, false}}) {
        SCOPED_TRACE(c.quietTicks);
        // A new map for each case, since the first value of a controller jumps only while the map
        // has no earlier value for it.
        MidiControllerMap fresh;
        ApplyLog freshLog;
        fresh.SetApplyCallback(&ApplyLog::Record, &freshLog);
        fresh.OnControlChange(0, 21, 0);
        fresh.Tick(kTenMs, kRate, controls);
        for (int i = 0; i < c.quietTicks; ++i) fresh.Tick(kTenMs, kRate, controls);
        fresh.OnControlChange(0, 21, 127);
        fresh.Tick(kTenMs, kRate, controls);
        // The first glide tick covers about 0.39 of the way and a jump covers all of it, so 0.5
        // separates the two clearly.
        if (c.glides)
            EXPECT_LT(freshLog.LastFor(1), 0.5f);
        else
            EXPECT_EQ(freshLog.LastFor(1), 1.0f);
    }
}

TEST_F(MidiControllerMapTest, SteppedTogglesAndRetargetedControllersAlwaysJump) {
    map.OnControlChange(0, 116, 0); // chord, stepped, target 6
    map.OnControlChange(0, 87, 0);  // tame multiband, toggle, target 85
    Tick();
    // These messages come only one tick after the previous ones, close enough for a continuous
    // controller to glide. Stepped and toggle targets must not pass through values in between.
    map.OnControlChange(0, 116, 127);
    map.OnControlChange(0, 87, 127);
    Tick();
    EXPECT_EQ(log.LastFor(6), 10.0f);
    EXPECT_EQ(log.LastFor(85), 1.0f);

    map.OnControlChange(0, 21, 0);
    Tick();
    // The glide position belongs to the old target. Keeping it would start target 79 from a value
    // that was never sent there, so a change of target makes the next value jump although only one
    // tick has passed.
    map.Learn(21, 79, 0, 0.0f, 1.0f);
    map.OnControlChange(0, 21, 127);
    Tick();
    EXPECT_EQ(log.LastFor(79), 1.0f) << "a new target starts where the controller is";
}

TEST_F(MidiControllerMapTest, AGlideStopsWhenItsControllerIsCleared) {
    map.OnControlChange(0, 21, 0);
    Tick();
    map.OnControlChange(0, 21, 127);
    Tick();
    // At this point the glide is about 0.39 of the way to 1, so further ticks would keep adding
    // entries if the clear did not end it.
    const int applied = log.count;
    map.Clear(21);
    Tick();
    Tick();
    EXPECT_EQ(log.count, applied);
    map.Restore(21);
    Tick();
    EXPECT_EQ(log.count, applied) << "restoring does not resume an abandoned glide";
}

TEST_F(MidiControllerMapTest, InputAndTickAllocateNothing) {
    for (int cc = 0; cc < 128; ++cc) map.OnControlChange(0, cc, 0);
    Tick();
    // Counting begins after one full pass, and the log stores into a fixed array, so an allocation
    // seen here would come from handling input or from the tick.
    testing_support::AllocationScope scope;
    for (int round = 0; round < 20; ++round) {
        // The values move by 37 from one round to the next, so controllers keep changing and the
        // tick has both jumps and glides to work on. The channel varies too, which is accepted
        // because the map listens to all of them.
        for (int cc = 0; cc < 128; ++cc) map.OnControlChange(round % 16, cc, (round * 37 + cc) % 128);
        map.Tick(kTenMs, kRate, controls);
        map.Tick(64, kRate, controls);
    }
    EXPECT_EQ(scope.Count(), 0);
    // The first tick can log at most 33 entries, since 3 of the 36 default rows go to the engine
    // controls. More than 36 proves that ticks inside the counted part did real work.
    EXPECT_GT(log.count, 36);
}

// ---- override text ----

TEST_F(MidiControllerMapTest, OverrideTextRecordsLearnedAndClearedControllersInOrder) {
    map.Clear(21);
    map.Learn(7, 79, 0, 0.0f, 1.0f);
    // Entries are sorted by controller, not by the order of the calls. L is followed by target,
    // kind, minimum and maximum, the last two as the bits of a 32-bit float in hex, so 3f800000 is
    // 1 and c1c00000 is -24. Bits survive a round trip exactly, which decimal text might not.
    EXPECT_EQ(Encode(), "7=L,79,0,00000000,3f800000;21=X;");
    map.Learn(127, 65535, 2, -24.0f, 0.5f);
    map.Learn(20, 34, 0, 0.0f, 1.0f); // a learned default is still an override
    EXPECT_EQ(Encode(), "7=L,79,0,00000000,3f800000;20=L,34,0,00000000,3f800000;21=X;"
                        "127=L,65535,2,c1c00000,3f000000;");
    EXPECT_EQ(map.EncodeOverrides(nullptr, 0), static_cast<int>(Encode().size())) << "a null buffer measures";
}

TEST_F(MidiControllerMapTest, OverrideTextRoundTrips) {
    const char* text = "7=L,79,0,00000000,3f800000;21=X;";
    map.DecodeOverrides(text);
    EXPECT_EQ(Encode(), text);
    EXPECT_EQ(map.Slot(7, nullptr, nullptr), ORVE_MIDI_CC_LEARNED);
    EXPECT_EQ(map.Slot(21, nullptr, nullptr), ORVE_MIDI_CC_CLEARED);

    map.Learn(3, 1002, 2, 0.25f, 1.0f);
    map.Learn(110, 61, 0, -200.0f, 200.0f);
    map.Clear(88);
    const std::string several = Encode();
    // This map has no callback, which shows that decoding, unlike controller input, does not
    // depend on one.
    MidiControllerMap copy;
    copy.DecodeOverrides(several.c_str());
    char again[512];
    copy.EncodeOverrides(again, sizeof again);
    EXPECT_EQ(several, again);
}

TEST_F(MidiControllerMapTest, EncodingCutsAtTheFirstPieceThatDoesNotFit) {
    map.Clear(0);                    // "0=X;" 4
    map.Learn(7, 79, 0, 0.0f, 1.0f); // 27
    map.Clear(21);                   // "21=X;" 5
    // 4 + 27 + 5 characters without the terminating zero. The return value is this full length
    // even when the text was cut, so a result at or above the capacity tells the caller that it is
    // incomplete.
    const int full = 36;
    struct Case {
        int capacity;
        const char* text;
    };
    // Each piece is written whole or not at all, with one byte kept for the terminating zero:
    // "0=X;" needs 5 bytes, the first two pieces 32, and all three 37. At capacity 10 the short
    // "21=X;" would fit after the first piece, but it is left out because encoding ends at the
    // piece before it.
    for (const Case c :
         {Case{1, ""}, Case{4, ""}, Case{5, "0=X;"}, Case{10, "0=X;"}, Case{31, "0=X;"},
          Case{32, "0=X;7=L,79,0,00000000,3f800000;"}, Case{36, "0=X;7=L,79,0,00000000,3f800000;"},
          Case{37, "0=X;7=L,79,0,00000000,3f800000;21=X;"}}) {
        char buffer[64];
        // Filling the buffer with a visible character makes a missing terminator show up as extra
        // text in the comparison.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(map.EncodeOverrides(buffer, c.capacity), full) << c.capacity;
        EXPECT_STREQ(buffer, c.text) << c.capacity;
    }
    char untouched[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(map.EncodeOverrides(untouched, 0), full);
    EXPECT_EQ(map.EncodeOverrides(untouched, -3), full);
    EXPECT_EQ(untouched[0], '#') << "no room, nothing written";
}

TEST_F(MidiControllerMapTest, MalformedOrHostileOverrideTextIsStoppedOrSkipped) {
    struct Case {
        const char* text;
        const char* decodesTo;
    };
    // Two rules are at work. Text with the wrong shape ends decoding there, and entries already
    // read stay applied. An entry of the right shape with a number out of range or a limit that is
    // not finite is skipped alone, so the "21=X;" behind it still counts.
    const Case cases[] = {
        {"", ""},
        {"7=Q,1;21=X;", ""},         // unknown letter first: nothing
        {"21=X;7=Q;22=X;", "21=X;"}, // stops at the unknown letter
        {"21=X", "21=X;"},           // applied, then the end
        {"21=X;;22=X;", "21=X;"},    // no controller number
        {"21X;22=X;", ""},           // no "="
        {"=X;", ""},
        {"7", ""},
        {"7=", ""},
        {"7=L", ""},
        {"200=X;21=X;", "21=X;"}, // controller out of range
        {"128=L,79,0,00000000,3f800000;21=X;", "21=X;"},
        {"-1=X;21=X;", "21=X;"},
        {"99999999999999999999999999=X;21=X;", "21=X;"},  // overlong number
        {"7=L,79,3,00000000,3f800000;21=X;", "21=X;"},    // kind out of range
        {"7=L,65536,0,00000000,3f800000;21=X;", "21=X;"}, // target out of range
        {"7=L,-1,0,00000000,3f800000;21=X;", "21=X;"},
        {"7=L,79,99999999999999999999,00000000,3f800000;21=X;", "21=X;"},
        {"7=L,79,0,7fc00000,3f800000;21=X;", "21=X;"}, // NaN minimum
        {"7=L,79,0,00000000,7f800000;21=X;", "21=X;"}, // infinite maximum
        {"7=L,79,0,ff800000,3f800000;21=X;", "21=X;"}, // negative infinity
        {"7=L,79,0,00000000;21=X;", ""},               // a field missing
        {"7=L,79,00000000,3f800000;21=X;", ""},
        {"7=L,79,0,00000000,3f800000,1;21=X;", "7=L,79,0,00000000,3f800000;"}, // a field too many
        {"7=L,79,0,000000000,3f800000;21=X;", ""},                             // nine hex digits
        {"7=L,79,0,,3f800000;21=X;", ""},                                      // empty pattern
        {"7=L,x,0,00000000,3f800000;21=X;", ""},
        {"7=L;21=X;", ""},
        {"7=L,79,0,0,3F800000;", "7=L,79,0,00000000,3f800000;"}, // short and upper-case hex
        {"21=X;garbage", "21=X;"},
        {"21=X; 22=X;", "21=X;"},
        {"21=X;21=L,1,0,00000000,3f800000;", "21=L,1,0,00000000,3f800000;"}, // the last entry wins
    };
    for (const Case& c : cases) {
        map.Learn(50, 1, 0, 0.0f, 1.0f); // decoding starts from the default map
        map.DecodeOverrides(c.text);
        EXPECT_EQ(Encode(), c.decodesTo) << '"' << c.text << '"';
    }
    map.Clear(21);
    map.DecodeOverrides(nullptr);
    EXPECT_EQ(Encode(), "") << "a null text restores the defaults";
}

TEST_F(MidiControllerMapTest, VeryLongOverrideTextDecodesWithoutHarm) {
    std::string repeated;
    // Every controller is cleared 500 times over, and the numbers 128 to 199 in between have to be
    // skipped without ending the decoding.
    for (int i = 0; i < 100000; ++i) repeated += std::to_string(i % 200) + "=X;";
    map.DecodeOverrides(repeated.c_str());
    bool assigned = true;
    for (int cc = 0; cc < 128; ++cc) {
        EXPECT_EQ(map.Slot(cc, &assigned, nullptr), ORVE_MIDI_CC_CLEARED);
        EXPECT_FALSE(assigned);
    }
    // About a million digits with no "=" after them: reading the number must neither overflow nor
    // leave an entry behind.
    const std::string digits(1 << 20, '7');
    map.DecodeOverrides(digits.c_str());
    EXPECT_EQ(Encode(), "");
    // Only up to eight hex digits are accepted for a limit, so this run of 65536 is refused and
    // the map stays at its defaults.
    const std::string hex = "7=L,79,0," + std::string(1 << 16, 'f') + ",3f800000;";
    map.DecodeOverrides(hex.c_str());
    EXPECT_EQ(Encode(), "");
}

// ---- threads ----

TEST(MidiControllerMapThreads, TheAudioAndMainThreadsShareTheMapWithoutLocks) {
    MidiControllerMap map;
    ApplyLog log;
    FakeEngineControls controls;
    map.SetApplyCallback(&ApplyLog::Record, &log);
    std::atomic<bool> done{false};
    // The audio thread sends input and ticks, and the main thread edits, arms and polls. The log
    // and the controls are plain data, which works because only the audio thread touches them
    // until the join below.
    std::thread audio([&] {
        for (int i = 0; i < 20000; ++i) {
            map.OnControlChange(0, 21, i % 128);
            map.OnControlChange(0, 22, i % 128);
            if (i % 8 == 0) map.Tick(64, kRate, controls);
        }
        done = true;
    });
    int captures = 0;
    while (!done) {
        map.Learn(21, 79, 1, 0.0f, 10.0f);
        map.Clear(21);
        map.Restore(21);
        map.ArmLearn(80, 0, 0.0f, 1.0f);
        const int captured = map.TakeLearned();
        if (captured >= 0) {
            ++captures;
            EXPECT_TRUE(captured == 21 || captured == 22) << captured;
            // A capture leaves the controller on target 80. Restoring it returns 21 or 22 to its
            // default, so the following rounds do not start from a learned state.
            map.Restore(captured);
        }
        CMidiCcChange changes[4];
        const int n = map.TakeChanges(changes, 4);
        for (int i = 0; i < n; ++i) {
            // These are the four targets that 21 and 22 can have at any moment: their defaults 1
            // and 2, 79 from Learn and 80 from the armed learn. Another number would mean that an
            // assignment was read half written.
            EXPECT_TRUE(changes[i].target == 1 || changes[i].target == 2 || changes[i].target == 79 ||
                        changes[i].target == 80)
                << changes[i].target;
            EXPECT_GE(changes[i].value, 0.0f);
            EXPECT_LE(changes[i].value, 10.0f);
        }
    }
    audio.join();
    EXPECT_GT(log.count, 0);
}

} // namespace
