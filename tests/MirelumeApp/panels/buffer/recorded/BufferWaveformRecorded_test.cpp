// The tape view's model against the recording fake of the flat interface: what a re-read, a
// tape-format press, the SYNC toggle, a drag and one canvas frame call, in order, and the frame's
// geometry from engine readings a real engine cannot be steered to (a write head at 0.999, a
// velocity of exactly ±0.0001, heads 2 and 3 reported active in the spectral mode, two heads on
// one spot, a tape without capacity).
#include "panels/buffer/model/BufferWaveformModel.h"

#include "FlatRecorder.h"

#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/ParticlesClockSweep.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;

class TapeRecorded : public ::testing::Test {
protected:
    TapeRecorded() {
        flat_recorder::reset();
        model = std::make_unique<BufferWaveformModel>(inputs(true));
        flat_recorder::reset();
    }
    BufferWaveformInputs inputs(bool withPatch) {
        BufferWaveformInputs in;
        in.engine = &engine;
        in.headPos = {[this] { return headPos; }, [this](std::vector<float> v) { headPos = std::move(v); }};
        in.patch = withPatch ? &patch : nullptr;
        in.freezeOn = OvBinding<bool>{[this] { return frozen; }, [this](bool on) { frozen = on; }};
        in.clockStore = &clockStore;
        return in;
    }
    // The calls of one edit; the fake's answers set before it stay in force.
    std::vector<std::string> callsOf(const std::function<void()>& edit, bool withReads = false) {
        flat_recorder::reset();
        for (const auto& [name, value] : answers) flat_recorder::setAnswer(name, value);
        edit();
        return flat_recorder::callTexts(withReads);
    }
    void setAnswer(const std::string& name, double value) {
        answers[name] = value;
        flat_recorder::setAnswer(name, value);
    }
    // The engine's readings for every head alike (the fake answers per function).
    void answer(double writeHead, double position, double velocity, bool active, int mode = 0) {
        setAnswer("orve_get_cloud_write_head", writeHead);
        setAnswer("orve_get_cloud_head_position", position);
        setAnswer("orve_get_cloud_head_velocity", velocity);
        setAnswer("orve_get_cloud_head_active", active ? 1 : 0);
        setAnswer("orve_get_cloud_engine_mode", mode);
    }

    foundation::ManualDriver driver;
    OrvaneKit::OrvaneEngine engine{48000.0, 512};
    OrvaneKit::OrvanePatch patch;
    OrvaneKit::ParticlesClockStore clockStore;
    std::vector<float> headPos{0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
    bool frozen = true;
    std::unique_ptr<BufferWaveformModel> model;
    std::vector<float> scratch;
    std::map<std::string, double> answers;
};

TEST_F(TapeRecorded, TheReseedCallsNothing) {
    patch.edit([](auto& p) {
        p.cloudTapeMode = 7;
        p.bufferSync = true;
        p.bufferSyncBeats = 3.0f;
    });
    EXPECT_TRUE(callsOf([&] { model->reseed(); }, true).empty()) << "not even a read";
    EXPECT_EQ(model->state.tapeMode, 0) << "CLEAN, with no engine call";
    EXPECT_TRUE(model->state.bufSync);
}

TEST_F(TapeRecorded, ATapeFormatPress) {
    const std::vector<std::string> warm = callsOf([&] { model->setTapeMode(1); });
    ASSERT_GE(warm.size(), 2u);
    EXPECT_EQ(warm.front(), "orve_set_cloud_tape_mode(h, 1)");
    // Then the sweep re-pushes the clock-dependent controls, the tape length last.
    EXPECT_EQ(warm.back(), "orve_set_buffer_length_seconds(h, 6)");
    EXPECT_EQ(patch.params.get().cloudTapeMode, 1);
    EXPECT_FALSE(frozen);
    EXPECT_TRUE(callsOf([&] { model->setTapeMode(2); }).empty()) << "during the lock-out";
    driver.advance(0.05);
    EXPECT_TRUE(callsOf([&] { model->setTapeMode(1); }).empty()) << "the selected format";
    // A press twice, with the lock-out between, makes the same calls twice.
    EXPECT_FALSE(callsOf([&] { model->setTapeMode(0); }).empty());
    driver.advance(0.05);
    EXPECT_EQ(callsOf([&] { model->setTapeMode(1); }), warm);
}

TEST_F(TapeRecorded, SyncAndLengthGoThroughTheSweep) {
    const std::vector<std::string> on = callsOf([&] { model->toggleSync(); });
    ASSERT_GE(on.size(), 2u);
    EXPECT_EQ(on[0], "orve_set_buffer_sync(h, 1)");
    EXPECT_EQ(on[1], "orve_set_buffer_sync_beats(h, 4)") << "one bar at the division's 0.6";
    EXPECT_EQ(on.back(), "orve_set_buffer_sync_beats(h, 4)") << "the sweep ends with the length again";
    const std::vector<std::string> off = callsOf([&] { model->toggleSync(); });
    ASSERT_GE(off.size(), 2u);
    EXPECT_EQ(off[0], "orve_set_buffer_sync(h, 0)");
    EXPECT_EQ(off[1], "orve_set_buffer_length_seconds(h, " +
                          flat_recorder::realArg(BufferWaveformModel::seconds(0.807f)) + ")");
    const std::vector<std::string> shortest = callsOf([&] { model->setSeconds(0.0f); });
    ASSERT_GE(shortest.size(), 2u);
    EXPECT_EQ(shortest[1], "orve_set_buffer_length_seconds(h, 0.1)");
}

TEST_F(TapeRecorded, OneFrameReadsAndWritesNothing) {
    answer(0.5, 0.25, 0.2, true);
    setAnswer("orve_copy_cloud_waveform", 192);
    const std::vector<std::string> frame = callsOf([&] { model->frame(300, 78, scratch); });
    ASSERT_EQ(frame.size(), 1u) << "only the copy, which is not a plain reading";
    EXPECT_EQ(flat_recorder::callsTo("orve_copy_cloud_waveform").size(), 1u);
    EXPECT_EQ(flat_recorder::callsTo("orve_copy_cloud_waveform")[0].args[2], "192");
}

TEST_F(TapeRecorded, TheFramesGeometryFromTheEnginesReadings) {
    // Write head at 0.999, heads 0.25 behind it.
    answer(0.999, 0.25, 0.0001, true);
    setAnswer("orve_copy_cloud_waveform", 192);
    TapeFrame f = model->frame(300, 78, scratch);
    ASSERT_EQ(f.heads.size(), 3u);
    for (const auto& head : f.heads) {
        EXPECT_NEAR(head.x, 0.749 * 300, 1e-4);
        EXPECT_EQ(head.direction, 0) << "exactly 0.0001: the rectangle";
    }
    EXPECT_NEAR(f.writeX, 0.999 * 300, 1e-4);
    EXPECT_NEAR(f.labelCentre.x, 0.999 * 300 - 16, 1e-4);
    EXPECT_EQ(f.labelCentre.y, 78 - 7);
    ASSERT_EQ(f.upper.size(), 192u) << "a silent tape";
    for (const auto& p : f.upper) EXPECT_EQ(p.y, 39.0);

    const std::vector<std::pair<double, int>> velocities{
        {-0.0001, 0}, {0.00011, 1}, {-0.00011, -1}, {0.1666667, 1}, {-0.0833333, -1}};
    for (const auto& [v, direction] : velocities) {
        answer(0.5, 0.0, v, true);
        f = model->frame(300, 78, scratch);
        ASSERT_FALSE(f.heads.empty());
        EXPECT_EQ(f.heads[0].direction, direction) << v;
        EXPECT_NEAR(f.heads[0].x, f.writeX, 1e-9) << "position 0 sits on the write head";
    }

    // The label's centre never lies left of 18.
    answer(10.0 / 300.0, 0.0, 0.0, false);
    f = model->frame(300, 78, scratch);
    EXPECT_EQ(f.labelCentre.x, 18.0);
    EXPECT_TRUE(f.heads.empty()) << "no active head, none drawn";

    // Spectral: only head 1, though the engine reports all three active.
    answer(0.5, 0.2, 0.0, true, 3);
    f = model->frame(300, 78, scratch);
    ASSERT_EQ(f.heads.size(), 1u);
    EXPECT_EQ(f.heads[0].index, 0);

    // A tape without capacity, or one point asked for: no waveform.
    setAnswer("orve_copy_cloud_waveform", 0);
    EXPECT_TRUE(model->frame(300, 78, scratch).upper.empty());
    BufferWaveformInputs one = inputs(true);
    one.bins = 1;
    setAnswer("orve_copy_cloud_waveform", 1);
    EXPECT_TRUE(BufferWaveformModel(one).frame(300, 78, scratch).upper.empty());
}

TEST_F(TapeRecorded, ADragOnTwoHeadsAtOneSpotMovesTheLowerNumbered) {
    // Every head at the same place: the first one wins the tie.
    answer(0.999, 0.25, 0.1, true);
    setAnswer("orve_get_cloud_head_position_param", 0.4);
    EXPECT_EQ(model->nearestActiveHead(0.749 * 300, 300), 0);
    const std::vector<std::string> drag = callsOf([&] { model->dragChanged(60, 300); });
    const float rel = static_cast<float>(0.999 - std::floor(0.999) - 60.0 / 300.0);
    ASSERT_EQ(drag.size(), 1u) << "the free clock pins by the absolute position alone";
    EXPECT_EQ(drag[0], "orve_set_cloud_head_position_abs(h, 0, " + flat_recorder::realArg(rel) + ")");
    EXPECT_FLOAT_EQ(headPos[0], 0.6f) << "1 − the engine's position parameter";
    EXPECT_EQ(patch.params.get().headPosition, OrvaneKit::OrvanePresetParams{}.headPosition);
    // Every frame while held pins the head again, to the same target.
    EXPECT_EQ(callsOf([&] { model->holdDrag(); }), drag);
    model->dragEnded();
    EXPECT_TRUE(callsOf([&] { model->holdDrag(); }).empty());

    // No active head: a drag calls nothing.
    answer(0.999, 0.25, 0.1, false);
    EXPECT_TRUE(callsOf([&] { model->dragChanged(60, 300); }).empty());
    EXPECT_FALSE(model->state.dragHead.has_value());
}

} // namespace
