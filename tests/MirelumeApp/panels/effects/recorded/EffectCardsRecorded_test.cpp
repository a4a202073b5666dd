// The bloom, delay and voice models over the recording engine, where what the card sends to the
// engine is the fact: each edit is one setter call with the value before its one patch write, the
// SYNC switch pressed twice is two calls and two patch writes, and re-reading after a preset load
// through a real facade, or a change made elsewhere, sends nothing at all.
#include "model/FakePluginPort.h"

#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"
#include "panels/effects/model/BloomBusModel.h"
#include "panels/effects/model/DelayPanelModel.h"
#include "panels/voice/model/VoiceBlockModel.h"

#include <FlatRecorder.h>

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using MirelumeApp::BloomBusModel;
using MirelumeApp::DelayPanelModel;
using MirelumeApp::QvEngineFacade;
using MirelumeApp::VoiceBlockModel;
using Strings = std::vector<std::string>;

// Logs engine calls through a recorder and compares them with the patch writes the cards make.
// Tests of edits bind a card to ownEngine and ownPatch, so its calls stand alone in the log; tests
// of reseeding bind it to the facade's engine and patch, where a preset or an outside edit
// arrives. Both engines share one dummy handle and one log, so setup work has to be run to its end
// and the log reset before the step under test.
class RecordedCards : public ::testing::Test {
protected:
    RecordedCards() {
        flat_recorder::reset();
        QvEngineFacade::Services services;
        services.port = &port;
        services.editorPrefs = foundation::PreferenceSuite::inMemory("editor");
        services.standardPrefs = foundation::PreferenceSuite::inMemory("standard");
        facade = QvEngineFacade::make(
            flat_recorder::dummyHandle(), port.plugin(), store, 48000.0, 512,
            [this](int i) {
                return std::pair<double, double>(port.paramMin(static_cast<unsigned>(i)),
                                                 port.paramMax(static_cast<unsigned>(i)));
            },
            [this](int i) { return port.paramDefault(static_cast<unsigned>(i)); }, services);
        // Work queued while the facade was built runs first and its calls are then wiped; the
        // other order would leave them in the test's log.
        clock.runPending();
        flat_recorder::reset();
    }
    // Releases the facade before any member is destroyed, because its range and default lookups
    // reach port through this.
    ~RecordedCards() override { facade.reset(); }

    // A patch of the card's own: the facade, which echoes changed editor-state fields into the
    // engine, does not see it, so every call logged is the card's.
    OrvaneKit::OrvanePatch ownPatch;
    // Built before the constructor body runs, so the resets there also wipe anything its creation
    // logged.
    OrvaneKit::OrvaneEngine ownEngine{OrvaneKit::OrvaneEngine::adopting, flat_recorder::dummyHandle(),
                                      48000.0, 512};

    foundation::ManualDriver clock;
    MirelumeTest::FakePluginPort port;
    std::shared_ptr<MirelumeApp::QvParamStore> store = std::make_shared<MirelumeApp::QvParamStore>();
    std::shared_ptr<QvEngineFacade> facade;
};

TEST_F(RecordedCards, BloomEditsAreOneSetterCallEach) {
    BloomBusModel bloom(&ownEngine, &ownPatch);
    // The log's length at each patch change shows the order: 1, 2, 3 means each call was already
    // logged, while writing the patch first would give 0, 1, 2.
    std::vector<std::size_t> callsAtPatchChange;
    auto watch = ownPatch.params.subscribe([&](const OrvaneKit::OrvanePresetParams&) {
        callsAtPatchChange.push_back(flat_recorder::calls().size());
    });
    callsAtPatchChange.clear();
    bloom.setBloom(0.3f);
    bloom.setDrone(0.8f);
    bloom.setLayerMode(3);
    EXPECT_EQ(
        flat_recorder::callTexts(true),
        (Strings{"orve_set_bloom(h, 0.3)", "orve_set_drone_level(h, 0.8)", "orve_set_parallel_mode(h, 3)"}));
    EXPECT_EQ(callsAtPatchChange, (std::vector<std::size_t>{1, 2, 3}))
        << "each call came before its patch write";
    EXPECT_EQ(ownPatch.params.get().parallelMode, 3);
}

TEST_F(RecordedCards, BloomReseedAfterAChangeElsewhereSendsNothing) {
    BloomBusModel bloom(&facade->engine(), &facade->patch());
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& p) {
        p.bloom = 0.2f;
        p.droneLevel = 0.7f;
        p.parallelMode = 7;
    });
    // Lets the facade echo the edited fields into the engine now, so the reset removes those calls
    // and only what reseed causes could remain.
    clock.runPending();
    flat_recorder::reset();
    bloom.reseed();
    clock.runPending();
    // The message is evaluated only on failure, when the list has an entry, so front() is not
    // called on an empty one.
    EXPECT_TRUE(flat_recorder::callTexts(true).empty()) << flat_recorder::callTexts(true).front();
    EXPECT_EQ(bloom.bloom, 0.2f);
    EXPECT_EQ(bloom.drone, 0.7f);
    EXPECT_EQ(bloom.layerMode, 7);
}

TEST_F(RecordedCards, SyncTwiceIsTwoCallsAndTwoPatchWrites) {
    DelayPanelModel delay(&ownEngine, &ownPatch);
    delay.reseed();
    int patchWrites = 0;
    auto watch = ownPatch.params.subscribe([&](const OrvaneKit::OrvanePresetParams&) { ++patchWrites; });
    patchWrites = 0;
    // Sync starts off, so switching it on and off again must bring back the whole patch, not just
    // that field.
    const OrvaneKit::OrvanePresetParams start = ownPatch.params.get();
    delay.toggle(DelayPanelModel::Pill::sync);
    delay.toggle(DelayPanelModel::Pill::sync);
    EXPECT_EQ(patchWrites, 2);
    EXPECT_EQ(flat_recorder::callTexts(true),
              (Strings{"orve_set_delay_sync(h, 1)", "orve_set_delay_sync(h, 0)"}));
    EXPECT_EQ(ownPatch.params.get(), start);
}

TEST_F(RecordedCards, DelayEditsCarryTheKitConversions) {
    DelayPanelModel delay(&ownEngine, &ownPatch);
    delay.set(DelayPanelModel::Knob::mix, 0.3f);
    delay.set(DelayPanelModel::Knob::feedback, 0.5f);
    delay.set(DelayPanelModel::Knob::time, 0.7f);
    // 0.75 and its result 2 × 0.75 - 1 = 0.5 are exact in binary, so the logged text can be
    // compared as it is. Feedback likewise gives 0.5 × 1.25 = 0.625.
    delay.set(DelayPanelModel::Knob::tone, 0.75f);
    delay.toggle(DelayPanelModel::Pill::pingPong);
    EXPECT_EQ(flat_recorder::callTexts(true),
              (Strings{"orve_set_delay_mix(h, 0.3)", "orve_set_delay_feedback(h, 0.625)",
                       "orve_set_delay_time(h, 0.7)", "orve_set_delay_tone(h, 0.5)",
                       "orve_set_delay_pingpong(h, 1)"}));
}

TEST_F(RecordedCards, APresetLoadThenReseedSendsNothingFromTheCards) {
    DelayPanelModel delay(&facade->engine(), &facade->patch());
    BloomBusModel bloom(&facade->engine(), &facade->patch());
    OrvaneKit::OrvanePresetParams preset;
    preset.delayMix = 0.6f;
    preset.delayFeedback = 0.3f;
    preset.delayTime = 0.9f;
    preset.delayTone = 0.2f;
    preset.delaySync = true;
    preset.delayPingPong = true;
    preset.bloom = 0.9f;
    facade->loadPreset(preset);
    // The load may itself call the engine; running its pending work and then resetting leaves a
    // log in which only the two reseeds can show.
    clock.runPending();
    flat_recorder::reset();
    delay.reseed();
    bloom.reseed();
    clock.runPending();
    EXPECT_TRUE(flat_recorder::callTexts(true).empty()) << flat_recorder::callTexts(true).front();
    EXPECT_EQ(delay.mix, 0.6f);
    EXPECT_EQ(delay.feedback, 0.3f);
    EXPECT_EQ(delay.time, 0.9f);
    EXPECT_EQ(delay.tone, 0.2f);
    EXPECT_TRUE(delay.sync);
    EXPECT_TRUE(delay.pingPong);
    EXPECT_EQ(bloom.bloom, 0.9f);
}

// The voice block writes the patch first and then sends both sends together.
TEST_F(RecordedCards, EitherSendSendsThePair) {
    VoiceBlockModel voice(&ownEngine, &ownPatch, {[] { return std::int64_t{0}; }, {}}, nullptr);
    // Sets the partner send first and clears its call from the log, so the 0.3 in the next call
    // can only be the remembered value.
    voice.setToResonator(0.3f);
    flat_recorder::reset();
    voice.setDirect(0.6f);
    EXPECT_EQ(flat_recorder::callTexts(true), (Strings{"orve_set_voice_sim_sends(h, 0.3, 0.6)"}));
    flat_recorder::reset();
    voice.setToResonator(0.0f);
    voice.setDirect(1.0f);
    // The first call still carries direct at 0.6 from above, since each setter changes one send
    // and repeats the other. The end values 0 and 1 pass unchanged.
    EXPECT_EQ(flat_recorder::callTexts(true),
              (Strings{"orve_set_voice_sim_sends(h, 0, 0.6)", "orve_set_voice_sim_sends(h, 0, 1)"}));
}

} // namespace
