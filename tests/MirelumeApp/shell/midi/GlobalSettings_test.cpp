// The settings panel over the real object of each edition: its two forms and sizes, the plug-in's
// controller switch with its announcement, flag and preference, the delay picker through the
// facade into the engine and the editor suite, the Learn and About actions; and, in the effect
// edition, what the switch does to controllers in real blocks.
#include "shell/LearnFixture.h"

#include "kit/KitEvents.h"
#include "kit/KitPictures.h"
#include "kit/OrvaneSelector.h"
#include "kit/OrvaneSwitch.h"
#include "model/QvEditorPrefs.h"
#include "shell/MidiSettingsView.h"
#include "shell/QvGlobalSettings.h"
#include "shell/SettingsWidgets.h"

#include <OrvaneKit/OrvaneMidiCc.h>
#include <orvane.h>
#include <qv_bridge.h>

#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using MirelumeApp::QvGlobalSettings;
using Mode = OrvaneKit::OrvaneEngine::DelayTimeChangeMode;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

// The whole caption is compared, so a change to the panel's wording, even to a comma, has to be
// made here too.
const char* kOff =
    "Off: the host's own automation and MIDI learn control the parameters. Turn on to use the CC "
    "map below, for example with Korvalt.";
const char* kOn =
    "CCs from the host (a controller, or a MIDI FX such as Korvalt) move the controls below. If the "
    "host also automates a control, the last one to move it wins.";

// Drives the panel with pointer events sent to its window and reads the outcome from the plug-in's
// flag, the engine, the editor suite and the panel's own widgets. makePanel has to run first in
// each test, since the other helpers use the panel pointer it sets.
class GlobalSettings : public MirelumeTest::LearnFixture {
protected:
    QvGlobalSettings* makePanel(iplug::EEdition edition) {
        open(edition);
        panel = new QvGlobalSettings(
            facadePtr(), [this] { ++abouts; }, [this] { ++learns; }, window());
        window()->resize(400, 600);
        showWindow();
        // Subscribed last, so whatever is announced while the object opens and the panel is built
        // stays out of the count, and a test can expect exactly 1 after its first click.
        announcements = facade().onObjectWillChange([this] { ++announced; });
        return panel;
    }
    // A failed assertion here leaves only this helper, not the calling test. The turn at the end
    // lets the panel's deferred refresh run, so callers can check its size and caption straight
    // away.
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(Ev::windowOf(w), at);
        Ev::release(Ev::windowOf(w), at);
        turn();
    }
    // Aims at the middle of one segment, because the whole strip is one widget and its centre
    // would not tell the segments apart. Segment 0 is fade, 1 is tape.
    void chooseDelay(int segment) {
        auto* strip = panel->delayPicker()->strip();
        const QPointF at = Ev::windowPoint(strip, strip->segmentRect(segment).center());
        Ev::press(Ev::windowOf(strip), at);
        Ev::release(Ev::windowOf(strip), at);
        turn();
    }
    // Empty when the key is absent, which keeps "nothing was written" apart from a stored false.
    std::optional<bool> storedFlag() {
        return editorSuite()->boolean(MirelumeApp::QvEditorPrefs::pluginMidiCcKey);
    }
    // isVisible is true only when the ancestors are shown as well, so this relies on makePanel
    // having shown the window.
    bool midiShown() { return panel->midiScroll() && panel->midiScroll()->isVisible(); }
    QString note() {
        auto* label = panel->findChild<QLabel*>("qv-midi-channel-note");
        return label ? label->text() : QString();
    }

    QvGlobalSettings* panel = nullptr;
    int abouts = 0;
    int learns = 0;
    int announced = 0;
    // Declared after the counters, so it is destroyed before them and its callback has no chance
    // to touch a counter that is gone.
    foundation::Subscription announcements;
};

TEST_F(GlobalSettings, TheApplicationShowsTheMidiSettingsWithoutASwitch) {
    makePanel(iplug::EEdition::kApplication);
    EXPECT_EQ(panel->size(), QSize(360, 560));
    EXPECT_EQ(panel->midiCcSwitch(), nullptr);
    EXPECT_EQ(panel->caption(), nullptr);
    EXPECT_EQ(panel->findChild<QWidget*>("qv-midi-cc-enabled"), nullptr);
    EXPECT_TRUE(midiShown());
    EXPECT_EQ(note(), "MIDI input device and channel: Preferences (Ctrl+,).");
    Pic::save(Pic::widget(panel), "_application");
}

TEST_F(GlobalSettings, ThePluginsSwitchFollowsAndSetsTheLiveFlag) {
    makePanel(iplug::EEdition::kHostedEffect);
    ASSERT_NE(panel->midiCcSwitch(), nullptr);
    EXPECT_EQ(panel->midiCcSwitch()->objectName(), "qv-midi-cc-enabled");
    EXPECT_FALSE(panel->midiCcSwitch()->isChecked());
    EXPECT_EQ(panel->caption()->text(), kOff);
    EXPECT_FALSE(midiShown());
    EXPECT_EQ(panel->size(), QSize(360, 300));
    Pic::save(Pic::widget(panel), "_plugin_off");

    click(panel->midiCcSwitch());
    EXPECT_EQ(qv_get_midi_cc_enabled(p()), 1);
    EXPECT_EQ(storedFlag(), true);
    // One click changes both the flag and the preference, yet it is announced once.
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(panel->midiCcSwitch()->isChecked());
    EXPECT_EQ(panel->caption()->text(), kOn);
    EXPECT_EQ(panel->size(), QSize(360, 560));
    EXPECT_TRUE(midiShown());
    EXPECT_EQ(note(), "Every MIDI channel the host sends.");
    Pic::save(Pic::widget(panel), "_plugin_on");

    // A set equal to the live flag announces nothing and writes nothing.
    editorSuite()->remove(MirelumeApp::QvEditorPrefs::pluginMidiCcKey);
    facade().setPluginMidiCcEnabled(true);
    EXPECT_EQ(announced, 1);
    // With the key removed beforehand, a rewrite of true would show up here; had the earlier true
    // been left in place, it would look the same as no write.
    EXPECT_EQ(storedFlag(), std::nullopt);

    click(panel->midiCcSwitch());
    EXPECT_EQ(qv_get_midi_cc_enabled(p()), 0);
    // Turning the switch off stores false; it does not clear the key.
    EXPECT_EQ(storedFlag(), false);
    EXPECT_FALSE(midiShown());
    EXPECT_EQ(panel->size(), QSize(360, 300));
    EXPECT_EQ(panel->caption()->text(), kOff);
}

// The announcement goes out before the flag changes; the panel follows once the whole set has run.
TEST_F(GlobalSettings, ThePanelRefreshesAfterTheWholeSet) {
    makePanel(iplug::EEdition::kHostedEffect);
    // Neither flag value, so a probe that never runs fails the check for 0.
    int flagAtAnnouncement = -1;
    auto probe = facade().onObjectWillChange([&] { flagAtAnnouncement = qv_get_midi_cc_enabled(p()); });
    // Called directly instead of through click(), which would run a turn and hide the moment when
    // the flag is set but the panel still has its old size.
    facade().setPluginMidiCcEnabled(true);
    EXPECT_EQ(flagAtAnnouncement, 0);
    EXPECT_EQ(panel->size(), QSize(360, 300)) << "not before the next turn";
    turn();
    EXPECT_EQ(panel->size(), QSize(360, 560));
}

TEST_F(GlobalSettings, TheDelayPickerGoesThroughTheFacade) {
    makePanel(iplug::EEdition::kApplication);
    const auto key = MirelumeApp::QvEditorPrefs::delayTimeChangeKey;
    ASSERT_EQ(facade().delayTimeChangeMode(), Mode::fade);
    chooseDelay(0); // the chosen segment: nothing is written
    EXPECT_EQ(editorSuite()->integer(key), std::nullopt);
    chooseDelay(1);
    EXPECT_EQ(facade().delayTimeChangeMode(), Mode::tape);
    // The engine and the suite number the modes the other way round from the segments: segment 1,
    // tape, is 0 and segment 0, fade, is 1.
    EXPECT_EQ(orve_get_delay_time_change_mode(engine()), 0);
    EXPECT_EQ(editorSuite()->integer(key), 0);
    chooseDelay(0);
    EXPECT_EQ(facade().delayTimeChangeMode(), Mode::fade);
    EXPECT_EQ(orve_get_delay_time_change_mode(engine()), 1);
    // Going back to the initial mode writes its value, so the key does not return to being absent.
    EXPECT_EQ(editorSuite()->integer(key), 1);
}

TEST_F(GlobalSettings, LearnAndAboutRunTheirActionsOnce) {
    makePanel(iplug::EEdition::kApplication);
    click(panel->midiSettings()->learnButton());
    EXPECT_EQ(learns, 1);
    EXPECT_TRUE(session().isActive.get());
    turn();
    // click() has already run one turn; a second one shows that the session stays active and is
    // not ended by deferred work.
    EXPECT_TRUE(session().isActive.get());
    click(panel->aboutButton());
    EXPECT_EQ(abouts, 1);
    EXPECT_EQ(panel->aboutButton()->objectName(), "qv-about-license");
    EXPECT_EQ(panel->aboutButton()->text(), "About & License...");
}

// In the effect edition the switch decides whether a controller of the default map moves its
// parameter in real blocks; all notes off is honoured either way.
TEST_F(GlobalSettings, TheSwitchGatesControllersInTheEffectsBlocks) {
    makePanel(iplug::EEdition::kHostedEffect);
    const auto& entries = OrvaneKit::OrvaneMidiCcMap::entries();
    // The controller number and its maximum come from the map itself, so the test still holds if
    // bloom moves to another controller.
    const auto bloomEntry = std::find_if(entries.begin(), entries.end(), [](const auto& e) {
        return e.target ==
               OrvaneKit::OrvaneMidiCcEntry::Target::parameter(OrvaneKit::OrvaneParamAddress::bloom);
    });
    ASSERT_NE(bloomEntry, entries.end());
    const int cc = static_cast<int>(bloomEntry->cc);
    audioBlocks(4);
    const float before = orve_get_bloom(engine());

    sendMidi(0x90, 60, 100);
    audioBlocks(8);
    // Without a sounding voice here, the later count of 0 would prove nothing about all notes off.
    ASSERT_GT(orve_get_active_voices(engine()), 0);
    sendCc(cc, 127);
    // Controller 123 is all notes off. It goes out right behind the bloom controller, so the same
    // blocks must ignore one and obey the other.
    sendCc(123, 0);
    audioBlocks(8);
    EXPECT_EQ(orve_get_bloom(engine()), before) << "controllers are off";
    EXPECT_EQ(orve_get_active_voices(engine()), 0) << "all notes off still silences the held note";

    click(panel->midiCcSwitch());
    ASSERT_EQ(qv_get_midi_cc_enabled(p()), 1);
    sendCc(cc, 127);
    audioBlocks(4);
    EXPECT_NE(orve_get_bloom(engine()), before);
    // 127 is the top of the controller's range and lands on the entry's maximum. The check before
    // it rules out a bloom that was there from the start.
    EXPECT_NEAR(orve_get_bloom(engine()), bloomEntry->max, 1e-4);

    // A new effect object starts with the flag the switch stored.
    iplug::InstanceInfo info;
    info.edition = iplug::EEdition::kHostedEffect;
    // Created while the first object is still open, after the click above stored true; the
    // unique_ptr deletes it at the end of the test.
    std::unique_ptr<Mirelume> later(static_cast<Mirelume*>(iplug::MakePlug(info)));
    EXPECT_EQ(qv_get_midi_cc_enabled(later.get()), 1);
}

} // namespace
