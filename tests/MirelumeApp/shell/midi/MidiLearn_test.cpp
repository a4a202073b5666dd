// MIDI learn end to end in both editions: knobs dragged through the window under the root view's
// learn environment, controllers sent through the real plug-in object's MIDI input and bound by its
// engine on the audio thread, the 30 ms poll on the fake clock, the banner over the editor, the
// stored controller map read back by a later object.
#include "shell/LearnFixture.h"

#include "kit/KitEvents.h"
#include "kit/KitPictures.h"
#include "model/MidiLearnSession.h"
#include "model/QvEditorPrefs.h"
#include "shell/MidiLearnBanner.h"
#include "shell/SettingsWidgets.h"

#include <OrvaneKit/OrvaneEngine.h>
#include <orvane_midi_cc.h>

#include <QLabel>

#include <gtest/gtest.h>

namespace {

using MirelumeTest::LearnFixture;
using OrvaneKit::OrvaneMidiCcSlot;
using OrvaneKit::OrvaneParamAddress;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

// Both texts are compared whole with the session's status. The first is expected after start(),
// the second after a drag on a knob that can't be learned.
const std::string kListening = "Touch a control, then move a controller.";
const std::string kRefused = "That control can't be learned. Touch another one.";

// Every test runs once per edition. The window holds two learnable knobs, one whose address is
// outside the learnable set and one with no address, so both ways of being refused can be tried
// next to knobs that arm.
class MidiLearn : public LearnFixture, public ::testing::WithParamInterface<iplug::EEdition> {
protected:
    // The preference has to be in the suite before open() brings the edition up, and the knobs and
    // banner need the window that open() provides.
    void SetUp() override {
        // The effect edition answers its host's controllers only with the switch on.
        if (GetParam() == iplug::EEdition::kHostedEffect)
            setPreference(foundation::PreferenceSuite::kEditorSuite, "orvane.desktop.pluginMidiCc", true);
        open(GetParam());
        bloom = addKnob(OrvaneParamAddress::bloom);
        cloudSize = addKnob(OrvaneParamAddress::cloudSize);
        predelay = addKnob(OrvaneParamAddress::reverbPredelayMs); // outside the learnable set
        plain = addKnob(std::nullopt);
        banner = new MirelumeApp::MidiLearnBanner(session(), window());
        banner->setGeometry(0, 90, 520, banner->sizeHint().height());
        showWindow();
    }

    // Asks the engine itself, because session().armed is not the same state: after a refused knob
    // or a second start() the session shows nothing armed while the engine still waits for a
    // controller.
    bool engineArmed() { return orve_midi_cc_learn_armed(engine()); }
    // A controller moved on the keyboard: through the object's MIDI input, a few blocks later.
    void moveController(int cc) {
        // The message only takes effect once audio blocks run. The fake clock does not move here,
        // so a binding made by these blocks stays unreported until a test calls advance() or stops
        // the session.
        sendCc(cc, 100);
        audioBlocks(2);
    }
    // Reads the live controller map through a short-lived adopting wrapper; the engine stays in
    // use after the wrapper is gone. The slot is returned as a copy, so it outlives the wrapper,
    // and nullopt means the map has no slot for that controller.
    std::optional<OrvaneMidiCcSlot> slot(int cc) {
        OrvaneKit::OrvaneEngine kit(OrvaneKit::OrvaneEngine::adopting, engine(), kRate, kBlock);
        for (const auto& s : kit.midiCcSlots())
            if (s.cc == cc) return s;
        return std::nullopt;
    }
    // A preference that was never written reads as an empty string here, the same as a stored
    // empty map.
    std::string storedOverrides() {
        return MirelumeApp::QvEditorPrefs::midiCcOverrides(*editorSuite()).value_or("");
    }

    MirelumeApp::OrvaneKnob* bloom = nullptr;
    MirelumeApp::OrvaneKnob* cloudSize = nullptr;
    MirelumeApp::OrvaneKnob* predelay = nullptr;
    MirelumeApp::OrvaneKnob* plain = nullptr;
    MirelumeApp::MidiLearnBanner* banner = nullptr;
};

TEST_P(MidiLearn, DraggingWhileLearningIsOffChangesNothing) {
    drag(bloom);
    EXPECT_EQ(session().status.get(), "");
    EXPECT_FALSE(session().armed.get());
    EXPECT_FALSE(engineArmed());
    EXPECT_FALSE(banner->isVisible());
    moveController(74);
    // 0.1 s covers three 30 ms poll periods, so a poll started by mistake would have reported by
    // now.
    advance(0.1);
    EXPECT_EQ(session().revision.get(), 0);
}

TEST_P(MidiLearn, ATouchedKnobLearnsTheControllerTheAudioSideBinds) {
    session().start();
    turn();
    EXPECT_TRUE(session().isActive.get());
    EXPECT_EQ(session().status.get(), kListening);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_FALSE(banner->dotArmed());
    EXPECT_EQ(banner->statusLabel()->text().toStdString(), kListening);
    Pic::save(Pic::widget(banner), "_listening");

    drag(bloom);
    EXPECT_EQ(session().armed.get(), OrvaneParamAddress::bloom);
    EXPECT_EQ(session().status.get(), "Bloom: move a controller.");
    EXPECT_TRUE(banner->dotArmed());
    EXPECT_TRUE(engineArmed());
    EXPECT_TRUE(session().polling());
    Pic::save(Pic::widget(banner), "_armed");

    // The controller reaches the engine on the audio thread; the poll finds it at its next tick.
    moveController(74);
    EXPECT_EQ(session().revision.get(), 0) << "nothing reported before the poll runs";
    // Exactly one poll period, so a single tick falls due.
    advance(0.030);
    EXPECT_EQ(session().status.get(), "CC 74 \u2192 Bloom. Touch another control, or Done.");
    EXPECT_FALSE(session().armed.get());
    EXPECT_EQ(session().revision.get(), 1);
    // One report ends the poll but not the learning: the session stays active and waits for the
    // next knob.
    EXPECT_FALSE(session().polling());
    EXPECT_TRUE(session().isActive.get());
    const auto learned = slot(74);
    ASSERT_TRUE(learned);
    EXPECT_EQ(learned->kind, OrvaneMidiCcSlot::Kind::learned);
    EXPECT_EQ(learned->target->address, OrvaneParamAddress::bloom);
    // The stored text must equal the engine's own. The entry for controller 74 begins with
    // "74=L,", where L marks a learned binding.
    const std::string stored = storedOverrides();
    EXPECT_EQ(stored, facade().engine().midiCcOverrides());
    EXPECT_NE(stored.find("74=L,"), std::string::npos) << stored;
    Pic::save(Pic::widget(banner), "_learned");

    // A later object of either edition, over the same suite, starts with the binding.
    for (auto edition : {iplug::EEdition::kApplication, iplug::EEdition::kHostedEffect}) {
        iplug::InstanceInfo info;
        info.edition = edition;
        // The wrapper below is declared after this owner, so on each pass it is destroyed before
        // the object whose engine it uses.
        std::unique_ptr<Mirelume> later(static_cast<Mirelume*>(iplug::MakePlug(info)));
        OrvaneKit::OrvaneEngine kit(OrvaneKit::OrvaneEngine::adopting, later->engine(), kRate, kBlock);
        bool found = false;
        // The kind decides, not the mere presence of a slot: a controller 74 with only a standard
        // binding would leave found false.
        for (const auto& s : kit.midiCcSlots())
            if (s.cc == 74) found = s.kind == OrvaneMidiCcSlot::Kind::learned;
        EXPECT_TRUE(found) << static_cast<int>(edition);
    }
}

TEST_P(MidiLearn, ARefusedKnobLeavesTheEarlierArmInForce) {
    session().start();
    drag(bloom);
    // A refusal empties the session's armed value and changes the text, but the engine stays armed
    // for Bloom and the poll goes on. The next controller is therefore still bound to Bloom, as
    // the checks after the loop show.
    for (auto* refused : {predelay, plain}) {
        drag(refused);
        EXPECT_EQ(session().status.get(), kRefused);
        EXPECT_FALSE(session().armed.get());
        EXPECT_TRUE(session().isActive.get());
        EXPECT_TRUE(engineArmed());
        EXPECT_TRUE(session().polling());
    }
    moveController(74);
    advance(0.030);
    EXPECT_EQ(session().status.get(), "CC 74 \u2192 Bloom. Touch another control, or Done.");
    EXPECT_EQ(slot(74)->target->address, OrvaneParamAddress::bloom);
}

TEST_P(MidiLearn, TheLastTouchedKnobTakesTheController) {
    session().start();
    drag(bloom);
    drag(cloudSize);
    EXPECT_EQ(session().status.get(), "Cloud Size: move a controller.");
    moveController(74);
    advance(0.030);
    EXPECT_EQ(session().status.get(), "CC 74 \u2192 Cloud Size. Touch another control, or Done.");
    EXPECT_EQ(slot(74)->target->address, OrvaneParamAddress::cloudSize);
    EXPECT_EQ(session().revision.get(), 1) << "the first knob's poll is gone";
    // Ten more poll periods. A poll left over from the first knob would raise the revision to 2
    // here.
    advance(0.3);
    EXPECT_EQ(session().revision.get(), 1);
}

TEST_P(MidiLearn, ControllerZeroIsLearnedToo) {
    session().start();
    drag(bloom);
    // Zero is a valid controller number and must not be taken for "nothing learned yet".
    moveController(0);
    advance(0.030);
    EXPECT_EQ(session().status.get(), "CC 0 \u2192 Bloom. Touch another control, or Done.");
    EXPECT_EQ(slot(0)->kind, OrvaneMidiCcSlot::Kind::learned);
}

TEST_P(MidiLearn, DoneEndsLearningAndKeepsTheStatusText) {
    session().start();
    drag(bloom);
    // The button is pressed through the window at its centre, so the click takes the same path as
    // a user's.
    const QPointF done = Ev::centreInWindow(banner->doneButton());
    Ev::press(Ev::windowOf(banner), done);
    Ev::release(Ev::windowOf(banner), done);
    turn();
    EXPECT_FALSE(session().isActive.get());
    EXPECT_FALSE(banner->isVisible());
    EXPECT_FALSE(engineArmed());
    EXPECT_FALSE(session().polling());
    // The text still names Bloom although nothing is armed any more; only the next start()
    // replaces it.
    EXPECT_EQ(session().status.get(), "Bloom: move a controller.");
    moveController(74);
    advance(0.2);
    EXPECT_EQ(session().revision.get(), 0);
    // The map may hold no slot for 74 or a standard one. Only a learned binding would mean that
    // the engine had still been armed.
    EXPECT_FALSE(slot(74) && slot(74)->kind == OrvaneMidiCcSlot::Kind::learned);
    session().start();
    EXPECT_EQ(session().status.get(), kListening);
}

TEST_P(MidiLearn, LearnAgainWhileArmedResetsTheTextsOnly) {
    session().start();
    drag(bloom);
    // A second start() clears the session's armed value and text but leaves the engine armed for
    // Bloom and the poll running, so the controller moved below still completes the first arm.
    session().start();
    EXPECT_EQ(session().status.get(), kListening);
    EXPECT_FALSE(session().armed.get());
    EXPECT_TRUE(engineArmed());
    EXPECT_TRUE(session().polling());
    moveController(74);
    advance(0.030);
    EXPECT_EQ(session().status.get(), "CC 74 \u2192 Bloom. Touch another control, or Done.");
}

// A controller bound between the poll's last tick and its cancelling is still reported.
TEST_P(MidiLearn, ACancelledPollTakesOneLastLook) {
    session().start();
    drag(bloom);
    moveController(74);
    // No advance() runs in this test, so no timed tick can have seen the binding. The report that
    // appears after turn() comes from cancelling the poll.
    session().stop();
    EXPECT_FALSE(session().polling());
    turn();
    EXPECT_EQ(session().status.get(), "CC 74 \u2192 Bloom. Touch another control, or Done.");
    EXPECT_EQ(session().revision.get(), 1);
    EXPECT_EQ(storedOverrides(), facade().engine().midiCcOverrides());
}

// The editor closing while a knob is armed leaves nothing armed in the running object.
TEST_P(MidiLearn, ClosingTheEditorDisarmsTheEngine) {
    session().start();
    drag(bloom);
    ASSERT_TRUE(engineArmed());
    closeEditor();
    EXPECT_FALSE(engineArmed());
    // Gives a poll that outlived the editor time to tick before the controller moves. The checks
    // after closing ask only the engine.
    advance(0.1);
    moveController(74);
    EXPECT_FALSE(slot(74) && slot(74)->kind == OrvaneMidiCcSlot::Kind::learned);
}

INSTANTIATE_TEST_SUITE_P(Editions, MidiLearn,
                         ::testing::Values(iplug::EEdition::kApplication, iplug::EEdition::kHostedEffect),
                         [](const auto& info) {
                             // GoogleTest appends this to the test names, so it must be unique per
                             // edition and hold only letters, digits or underscores.
                             return info.param == iplug::EEdition::kApplication ? "Application" : "Effect";
                         });

} // namespace
