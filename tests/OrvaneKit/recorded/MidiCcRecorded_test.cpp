// The controller map members' calls at the flat interface, against the recording fake.
#include "OrvaneKit/OrvaneEngine.h"

#include "FlatRecorder.h"

#include <gtest/gtest.h>

using namespace OrvaneKit;
using KitEngine = OrvaneKit::OrvaneEngine;
using A = OrvaneParamAddress;

// Checks which MIDI learn and controller calls on the engine object reach the flat interface, and
// with what arguments. Each test builds the engine first and resets the recorder afterwards, so
// calls made during construction stay out of the comparison.
TEST(RecordedMidiCc, LearnArmsOnlyLearnableAddressesWithTheirRows) {
    KitEngine engine(48000, 512);
    flat_recorder::reset();
    EXPECT_TRUE(engine.armMidiLearn(A::cloudTone));
    EXPECT_FALSE(engine.armMidiLearn(A::delayTone));
    EXPECT_TRUE(engine.armMidiLearn(A::resonatorModel));
    EXPECT_EQ(flat_recorder::callTexts(),
              (std::vector<std::string>{"orve_midi_cc_learn_arm(h, 24, 0, 0, 1)",
                                        "orve_midi_cc_learn_arm(h, 0, 1, 0, 11)"}));
}

TEST(RecordedMidiCc, ControllerNumbersOutsideTheIntRangeChangeNothing) {
    KitEngine engine(48000, 512);
    flat_recorder::reset();
    engine.clearMidiCc(std::int64_t{1} << 33);
    engine.restoreMidiCc(-(std::int64_t{1} << 33));
    engine.clearMidiCc(20);
    // The low 32 bits of this value are 0, so a plain cut to int would select channel 0. It goes
    // out as -1 instead, while the oversized controller numbers above send nothing.
    engine.setMidiCcChannel(std::int64_t{1} << 33);
    EXPECT_EQ(flat_recorder::callTexts(),
              (std::vector<std::string>{"orve_midi_cc_clear(h, 20)", "orve_midi_cc_set_channel(h, -1)"}));
}
