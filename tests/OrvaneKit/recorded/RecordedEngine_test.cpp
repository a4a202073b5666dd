// The engine object's calls at the flat interface, against the recording fake.
#include "OrvaneKit/OrvaneKit.h"

#include "FlatRecorder.h"

#include <foundation/PreferenceSuite.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace OrvaneKit;
using KitEngine = OrvaneKit::OrvaneEngine;
using Texts = std::vector<std::string>;

namespace {
// The recorder is reached through free functions and keeps its calls between engines, so a test
// clears it before it starts counting. Tests script the fake with setAnswer, act on a KitEngine
// and compare the recorded call texts.
class RecordedEngine : public ::testing::Test {
protected:
    void SetUp() override { flat_recorder::reset(); }

    // The calls one action makes on a fresh owning object, reads left out.
    static Texts callsOf(const std::function<void(KitEngine&)>& action) {
        // Construction itself makes calls, so the reset after it leaves just the calls of the
        // action.
        KitEngine engine(48000, 512);
        flat_recorder::reset();
        action(engine);
        // The result is built while the engine is still alive, so the orve_destroy of its
        // destructor never shows up in it.
        return flat_recorder::callTexts();
    }
};

// Each row pairs an action with the full list of texts it must leave, so an extra, missing or
// reordered call fails as well. The numbers fix the conversions: a cloud position of 0.25 goes out
// as 1 - 0.25 = 0.75, a delay feedback of 0.8 as 1, and a tone of 0 or 1 as -1 or 1. A body of
// 0.25 gives 0.5 and 0, and 0.75 gives 1 and 0.5, so the second value starts to rise once the
// first is full.
TEST_F(RecordedEngine, ConversionsAndArgumentOrder) {
    const struct {
        const char* what;
        std::function<void(KitEngine&)> action;
        // Texts in call order, with h standing for the engine handle. An empty list, as in the
        // negative count rows, means that the action may make no call other than reads.
        Texts calls;
    } cases[] = {
        {"cloud position", [](auto& e) { e.setCloudPosition(0.25f); }, {"orve_set_cloud_position(h, 0.75)"}},
        {"head position",
         [](auto& e) { e.setCloudHeadPosition(0, 0.25f); },
         {"orve_set_cloud_head_position(h, 0, 0.75)"}},
        {"delay feedback", [](auto& e) { e.setDelayFeedback(0.8f); }, {"orve_set_delay_feedback(h, 1)"}},
        {"delay tone", [](auto& e) { e.setDelayTone(0); }, {"orve_set_delay_tone(h, -1)"}},
        {"delay tone top", [](auto& e) { e.setDelayTone(1); }, {"orve_set_delay_tone(h, 1)"}},
        {"cloud tone", [](auto& e) { e.setCloudTone(0); }, {"orve_set_cloud_tone(h, -1)"}},
        {"body low", [](auto& e) { e.setVocalBody(0.25f); }, {"orve_set_voice_sim_body(h, 0.5, 0)"}},
        {"body high", [](auto& e) { e.setVocalBody(0.75f); }, {"orve_set_voice_sim_body(h, 1, 0.5)"}},
        {"body below", [](auto& e) { e.setVocalBody(-1); }, {"orve_set_voice_sim_body(h, 0, 0)"}},
        {"tone", [](auto& e) { e.setVocalTone(0.4f, 0.7f); }, {"orve_set_voice_sim_tone(h, 0.2, 0.4, 0.7)"}},
        {"synth",
         [](auto& e) { e.setVocalSynth(true); },
         {"orve_set_voice_sim_follow_knobs(h, 1)", "orve_set_voice_sim(h, 1)"}},
        {"prepare", [](auto& e) { e.prepare(44100, 256); }, {"orve_prepare(h, 44100, 256)"}},
        {"strum", [](auto& e) { e.strumExcite(0.9f, 0.25f); }, {"orve_strum_excite(h, 0.25, 0.9)"}},
        {"parallel set", [](auto& e) { e.setParallelMode(2); }, {"orve_set_parallel_mode(h, 2)"}},
        {"parallel property", [](auto& e) { e.parallelMode(2); }, {"orve_set_parallel_mode(h, 2)"}},
        {"turing clamps",
         [](auto& e) { e.autoSetTuringLength(std::int64_t{1} << 40); },
         {"orve_auto_set_turing_length(h, 2147483647)"}},
        {"slot kind",
         [](auto& e) { e.setExciterSlotAKind(ExciterSlotKind::mallet); },
         {"orve_set_exciter_slot_a_kind(h, 5)"}},
        {"snap table",
         [](auto& e) {
             // The pairs are split into two parallel arrays followed by their length: the first
             // members {0.1, 0.5}, the second members {0.2, 0.75}, then 2.
             const std::pair<float, float> pairs[] = {{0.1f, 0.2f}, {0.5f, 0.75f}};
             e.setSyncSnapTable(3, pairs);
         },
         {"orve_set_sync_snap_table(h, 3, {0.1, 0.5}, {0.2, 0.75}, 2)"}},
        {"words", [](auto& e) { e.setVocalWords(std::nullopt); }, {"orve_set_voice_sim_words(h, \"\")"}},
        {"note table",
         [](auto& e) {
             const std::uint8_t notes[] = {60, 64};
             e.layerSetNoteTable(notes);
         },
         {"orve_layer_set_note_table(h, {60, 64}, 2)"}},
        {"mod slot",
         [](auto& e) {
             // Only the type and the routes are set here; the other values in the expected text
             // come from a slot left as constructed.
             OrvaneModSlot slot;
             slot.type = OrvaneModSlot::Kind::euclid;
             // The flat slot has room for four routes. This one fills the first as 7:0.5, and the
             // unused three must read -1:0.
             slot.routes = {{OrvaneModTarget::reverbMix, 0.5f}};
             e.setModSlot(3, slot);
         },
         {"orve_mod_set_slot(h, 3, {type 2, shape 0, sync 1, rate 1, div 1, bipolar 1, eu 4/8/0/0, routes 1 "
          "[7:0.5, -1:0, -1:0, -1:0]})"}},
        {"negative drain", [](auto& e) { e.drainMidiOut(-1); }, {}},
        {"negative silent block", [](auto& e) { e.renderSilentBlock(-1); }, {}},
        {"negative fresh list", [](auto& e) { e.grainSnapshots(-5); }, {}},
    };
    for (const auto& c : cases) {
        // Every row gets its own engine through callsOf, so rows cannot affect each other, and the
        // row's name is printed on a mismatch.
        EXPECT_EQ(callsOf(c.action), c.calls) << c.what;
    }
}

TEST_F(RecordedEngine, StaticLayerDegreeTakesTheCountFirst) {
    // Being static, the call needs no engine, so the expected text has no handle. The kit takes
    // position then count, the flat function count then position.
    KitEngine::layerNoteDegree(0.25f, 7);
    EXPECT_EQ(flat_recorder::callTexts(true), Texts{"orve_layer_note_degree(7, 0.25)"});
}

TEST_F(RecordedEngine, ReadsConvertBack) {
    KitEngine engine(48000, 512);
    // setAnswer fixes what the fake returns for the named function, so each read below is checked
    // against a known raw value.
    flat_recorder::setAnswer("orve_get_cloud_head_position_param", 0.25);
    // The read undoes the setter's flip: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(engine.cloudHeadPositionParam(0), 0.75f);
    flat_recorder::setAnswer("orve_get_delay_feedback", 1.0);
    // This is the inverse of the setter, where 0.8 went out as 1.
    EXPECT_FLOAT_EQ(engine.delayFeedback(), 0.8f);
    flat_recorder::setAnswer("orve_get_delay_tone", 0.0);
    // The raw range -1 to 1 maps back to 0 to 1, so a raw 0 is the middle, 0.5.
    EXPECT_FLOAT_EQ(engine.delayTone(), 0.5f);
    flat_recorder::setAnswer("orve_get_cloud_tape_mode", 9);
    // Raw mode numbers must come back as named enumerators: 9 reads as stereo16 here, and -1 reads
    // as granular below.
    EXPECT_EQ(engine.getCloudTapeMode(), KitEngine::CloudTapeMode::stereo16);
    flat_recorder::setAnswer("orve_get_cloud_engine_mode", -1);
    EXPECT_EQ(engine.getCloudEngineMode(), KitEngine::CloudEngineMode::granular);
    flat_recorder::setAnswer("orve_get_texture_mode", 4);
    EXPECT_EQ(engine.textureMode(), TextureMode::cloud);
    flat_recorder::setAnswer("orve_get_delay_time_change_mode", 7);
    EXPECT_EQ(engine.delayTimeChangeMode(), KitEngine::DelayTimeChangeMode::fade);
    // This test scripts no answer for the tempo or for the tape length below.
    EXPECT_EQ(engine.autoTempoBpm(), 120.0f);
    EXPECT_EQ(engine.cloudTapeMaxSeconds(KitEngine::CloudTapeMode::muLawMono), 16.0f);
}

TEST_F(RecordedEngine, OwnershipDecidesTeardownAndThePreference) {
    auto prefs = foundation::PreferenceSuite::standard();
    // The preference must be stored before the engine is built, because the constructor is what
    // pushes it.
    ASSERT_TRUE(prefs->set(std::string(KitEngine::velocityToBrightnessKey), true));
    { KitEngine owning(48000, 512); }
    // The inner scope has ended, so the destroy is already recorded. The constructor's rate and
    // block size arrive swapped, and the preference follows the creation.
    EXPECT_EQ(flat_recorder::callTexts(true),
              (Texts{"orve_create(512, 48000)", "orve_set_velocity_brightness(h, 1)", "orve_destroy(h)"}));
    flat_recorder::reset();
    { KitEngine adopting(KitEngine::adopting, flat_recorder::dummyHandle(), 48000, 512); }
    // The preference is still stored, yet an adopting engine neither pushes it nor destroys the
    // handle, which stays with whoever made it.
    EXPECT_TRUE(flat_recorder::calls().empty());
    // Removing the key shows that no push happens without it, and keeps the setting from reaching
    // later tests.
    prefs->remove(std::string(KitEngine::velocityToBrightnessKey));
    flat_recorder::reset();
    { KitEngine owning(48000, 512); }
    EXPECT_EQ(flat_recorder::callTexts(true), (Texts{"orve_create(512, 48000)", "orve_destroy(h)"}));
}

TEST_F(RecordedEngine, ScratchListsGrowAndOfferTheirWholeSize) {
    KitEngine engine(48000, 512);
    flat_recorder::reset();
    // An answer above every capacity used here makes the returned size show the capacity itself.
    flat_recorder::setAnswer("orve_copy_grain_snapshot", 1000);
    // The callback hands back the length alone, so nothing refers to the scratch memory after the
    // call.
    auto size = [](std::span<const OrvaneGrainSnapshotC> r) { return r.size(); };
    // A request for 10 is still given 256 places. Asking for 300 grows the list, and the next
    // request for 10 keeps the 300.
    EXPECT_EQ(engine.withGrainSnapshots(10, size), 256u);
    EXPECT_EQ(engine.withGrainSnapshots(300, size), 300u);
    EXPECT_EQ(engine.withGrainSnapshots(10, size), 300u);
    // A negative count from the engine must give an empty span, not a huge size.
    flat_recorder::setAnswer("orve_copy_grain_snapshot", -3);
    EXPECT_EQ(engine.withGrainSnapshots(10, size), 0u);
    const auto capacities = flat_recorder::callsTo("orve_copy_grain_snapshot");
    ASSERT_EQ(capacities.size(), 4u);
    EXPECT_EQ(capacities[0].args[2], "256");
    // The third call asked for 10 but offered the whole grown list.
    EXPECT_EQ(capacities[2].args[2], "300");
}

TEST_F(RecordedEngine, ModulationReadoutsWhenTheEngineReportsNothing) {
    KitEngine engine(48000, 512);
    const auto values = engine.modTargetValues();
    // The size is checked first, since the loop below would pass on an empty list.
    ASSERT_EQ(values.size(), 52u);
    for (const auto& [target, value] : values) {
        EXPECT_EQ(value, 0.0f) << stableName(target);
    }
    EXPECT_TRUE(engine.modTargetActive().empty());
}

TEST_F(RecordedEngine, WordOfAnIndexPastTheListIsAbsent) {
    KitEngine engine(48000, 512);
    // The list has the indices 0 and 1. The argument of vocalWord stays 0 throughout, and the
    // scripted index alone decides: 1 gives "two", while 2 and -1 give no word.
    engine.setVocalWords("one two");
    flat_recorder::setAnswer("orve_voice_sim_words_word_of", 1);
    EXPECT_EQ(engine.vocalWord(0), "two");
    flat_recorder::setAnswer("orve_voice_sim_words_word_of", 2);
    EXPECT_FALSE(engine.vocalWord(0));
    flat_recorder::setAnswer("orve_voice_sim_words_word_of", -1);
    EXPECT_FALSE(engine.vocalWord(0));
}

TEST_F(RecordedEngine, FreshListsKeepOnlyWhatTheEngineWrote) {
    KitEngine engine(48000, 512);
    // The engine claims 40 events where 8 were asked for, so the result must stop at 8. A smaller
    // count, 2 of 8 below, shortens the list instead.
    flat_recorder::setAnswer("orve_drain_midi_out", 40);
    EXPECT_EQ(engine.drainMidiOut(8).size(), 8u);
    flat_recorder::setAnswer("orve_copy_splice_events", 2);
    EXPECT_EQ(engine.spliceEvents(8).size(), 2u);
}

TEST(RecordedEngineDeathTest, NullEngineEndsTheProgram) {
    // In this style the child process runs the test program anew instead of continuing from a bare
    // fork, which is more dependable when threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child, so the forced creation failure does not carry over to other
    // tests. The text is matched against what the child writes to stderr.
    EXPECT_DEATH(
        {
            flat_recorder::setCreateFails(true);
            KitEngine engine(48000, 512);
        },
        "OrvaneEngine: orve_create returned null");
}

} // namespace
