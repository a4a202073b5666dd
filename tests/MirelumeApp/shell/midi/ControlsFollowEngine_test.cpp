// The editor's controls show the value the engine plays, whoever changed it: a standard
// controller and a learned one through the real plug-in object's MIDI input, the host's
// automation, a preset loaded by the host or from the editor. The editor is the one the object
// opens itself; the object's idle timer mirrors controllers into its parameters on the fake clock.
// A changed value marks the sound edited as a drag does; a load leaves it clean.
#include "shell/LearnFixture.h"

#include "kit/DesktopPointerRegistry.h"
#include "kit/KitEvents.h"
#include "kit/KitPictures.h"
#include "model/MidiLearnSession.h"
#include "model/QvPresetBrowserModel.h"
#include "model/QvStudioLayoutModel.h"
#include "panels/resonator/ResonatorPanel.h"
#include "gliss/model/GlissStripModel.h"
#include "gliss/GlissStrip.h"
#include "shell/QvChromeBar.h"
#include "shell/QvEditorRootView.h"
#include "shell/QvFullArrangement.h"
#include "shell/QvStudioLayoutV2.h"
#include "soundbrowser/SoundStepper.h"

#include <FactoryPreset.h>
#include <OrvaneKit/MidiNoteNames.h>
#include <qv_factory_presets.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

using MirelumeApp::ResonatorCoreKnob;
using MirelumeTest::LearnFixture;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

class ControlsFollowEngine : public LearnFixture {
protected:
    ~ControlsFollowEngine() override { qvbrain::setActiveFactoryBank(false); }

    void openStudio(iplug::EEdition edition) {
        if (edition == iplug::EEdition::kHostedEffect) {
            // The effect edition answers controllers only with its switch on, and plays its own bank.
            setPreference(foundation::PreferenceSuite::kEditorSuite, "orvane.desktop.pluginMidiCc", true);
            qvbrain::setActiveFactoryBank(true);
        }
        MirelumeApp::QvEditorRootView* root = openEditor(edition);
        ASSERT_NE(root, nullptr);
        layout = root->studioLayout();
        ASSERT_NE(layout, nullptr);
        layout->model().maximized.set(false); // whatever the process's editor suite kept
        settle();
        ASSERT_NE(layout->arrangement(), nullptr);
    }

    // The object's idle ticks (controllers into parameters, parameters into the editor), the
    // panels' re-read on the turns after, then the quiet time after which the edited dot is decided.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            advance(0.021);
            turn();
        }
        advance(0.3);
        turn();
    }
    // A controller moved on the keyboard: through the object's MIDI input, a block later.
    void moveController(int cc, int value) {
        sendCc(cc, value);
        audioBlocks(2);
        settle();
    }

    MirelumeApp::OrvaneKnob* core(ResonatorCoreKnob which) const {
        return layout->arrangement()->resonator()->knob(which);
    }
    bool editedDot() const { return layout->chromeBar()->stepper()->inputs().badge.has_value(); }
    MirelumeApp::QvPresetBrowserModel& names() const { return *layout->model().presetBrowser; }

    // A short upward drag on a knob through the window, wherever the layout scaled it to.
    void drag(MirelumeApp::OrvaneKnob* knob) {
        QWindow* w = MirelumeApp::DesktopPointerRegistry::windowOf(knob);
        const QRectF r = MirelumeApp::DesktopPointerRegistry::clippedWindowRect(knob);
        ASSERT_FALSE(r.isEmpty());
        const double scale = r.width() / knob->width();
        const QPointF c = r.topLeft() + knob->dialCentre() * scale;
        Ev::press(w, c);
        Ev::move(w, c - QPointF(0, 6));
        Ev::move(w, c - QPointF(0, 12));
        Ev::release(w, c - QPointF(0, 12));
        turn();
    }

    MirelumeApp::QvStudioLayoutV2* layout = nullptr;
};

TEST_F(ControlsFollowEngine, TheEditorOpensClean) {
    openStudio(iplug::EEdition::kApplication);
    // Every value the object sends as the editor opens is one the editor already holds.
    EXPECT_FALSE(editedDot());
    EXPECT_FALSE(names().isDirty.get());
}

TEST_F(ControlsFollowEngine, AStandardControllerTurnsItsKnobAndMarksTheSoundEdited) {
    openStudio(iplug::EEdition::kApplication);
    MirelumeApp::OrvaneKnob* bright = core(ResonatorCoreKnob::bright);
    ASSERT_FALSE(editedDot());
    const float before = bright->model().value();
    ASSERT_LT(before, 0.9f);

    moveController(22, 127); // Brightness in the standard map
    EXPECT_FLOAT_EQ(bright->model().value(), 1.0f);
    EXPECT_EQ(bright->model().readoutText(), "100%");
    EXPECT_FLOAT_EQ(static_cast<float>(plug->GetParam(2)->Value()), 1.0f);
    EXPECT_TRUE(names().isDirty.get());
    EXPECT_TRUE(editedDot());

    moveController(22, 0);
    EXPECT_FLOAT_EQ(bright->model().value(), 0.0f);
    EXPECT_EQ(bright->model().readoutText(), "0%");
    Pic::save(Pic::widget(layout), "_after_cc22");
}

TEST_F(ControlsFollowEngine, ALearnedControllerTurnsTheKnobItWasLearnedOn) {
    openStudio(iplug::EEdition::kApplication);
    MirelumeApp::OrvaneKnob* sustain = core(ResonatorCoreKnob::sustain);
    auto& session = layout->model().facade().midiLearn();

    // Learn, touch SUSTAIN, move controller 30, Done.
    session.start();
    turn();
    drag(sustain);
    ASSERT_EQ(session.armed.get(), OrvaneKit::OrvaneParamAddress::resonatorDamping);
    sendCc(30, 64);
    audioBlocks(2);
    advance(0.03);
    ASSERT_EQ(session.revision.get(), 1) << session.status.get();
    session.stop();
    settle();

    for (const auto& [value, shown, readout] :
         {std::tuple{0, 0.0f, "0%"}, {127, 1.0f, "100%"}, {64, 64.0f / 127.0f, "50%"}}) {
        moveController(30, value);
        EXPECT_FLOAT_EQ(sustain->model().value(), shown) << "CC 30 = " << value;
        EXPECT_EQ(sustain->model().readoutText(), readout) << "CC 30 = " << value;
    }
}

TEST_F(ControlsFollowEngine, HostAutomationTurnsTheKnobAndMarksTheSoundEdited) {
    openStudio(iplug::EEdition::kHostedEffect);
    MirelumeApp::OrvaneKnob* sustain = core(ResonatorCoreKnob::sustain);
    ASSERT_FALSE(editedDot());

    // The host writes the parameter and reports it to the editor from its own thread.
    hostEdit(3, 0.1);
    std::thread([this] { plug->OnParamChangeUI(3, iplug::EParamSource::kHost); }).join();
    settle();
    EXPECT_NEAR(sustain->model().value(), 0.1f, 1e-6f);
    EXPECT_EQ(sustain->model().readoutText(), "10%");
    EXPECT_TRUE(editedDot());
}

// What the screen shows of a widget equals what it draws now: a widget that missed a repaint still
// shows its old picture.
bool showsWhatItDraws(QWidget* w) {
    QWidget* top = w->window();
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    const QImage screen = top->windowHandle()
                              ->screen()
                              ->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    const QImage fresh = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return !screen.isNull() && screen.size() == fresh.size() && screen == fresh;
}

struct PresetLoad {
    const char* name;
    bool fromHost;
};

class PresetLoadsInTheEffect : public ControlsFollowEngine,
                               public ::testing::WithParamInterface<PresetLoad> {};

// The browser loads a preset keyed on another C than the one shown (60 or 36 against 48); the host
// restores a state saved with such a preset after another sound was loaded.
TEST_P(PresetLoadsInTheEffect, TheKeyAndTheKnobsShowTheLoadedSoundAndItStaysClean) {
    openStudio(iplug::EEdition::kHostedEffect);
    MirelumeApp::GlissStrip* strip = layout->arrangement()->ribbon();
    const std::int64_t shownBefore = layout->model().glissBaseNote.get();
    int index = -1;
    int other = -1;
    for (int i = 0; i < qv_factory_preset_count(); ++i) {
        const int base = qv_factory_preset_base_note(i);
        if (index < 0 && (base == 60 || base == 36) && base != shownBefore) index = i;
        if (other < 0 && base == shownBefore) other = i;
    }
    ASSERT_GE(index, 0) << "no preset keyed on C4 or C2 in the effect's bank";
    ASSERT_GE(other, 0);
    const int base = qv_factory_preset_base_note(index);

    names().loadFactoryPreset(index, qv_factory_preset_name(index));
    settle();
    if (GetParam().fromHost) {
        iplug::IByteChunk saved;
        ASSERT_TRUE(plug->SerializeState(saved));
        names().loadFactoryPreset(other, qv_factory_preset_name(other));
        settle();
        ASSERT_EQ(layout->model().glissBaseNote.get(), shownBefore);
        ASSERT_GE(plug->UnserializeState(saved, 0), 0);
        settle();
    }

    EXPECT_EQ(layout->model().glissBaseNote.get(), base);
    EXPECT_EQ(strip->model().keyNoteText(), OrvaneKit::midiNoteNameGlyph(base));
    EXPECT_TRUE(showsWhatItDraws(strip->keyButton())) << "the KEY box still shows the key before the load";
    // The knob shows the brightness the object's parameter now holds.
    EXPECT_NEAR(core(ResonatorCoreKnob::bright)->model().value(), plug->GetParam(2)->Value(), 1e-5);
    EXPECT_FALSE(names().isDirty.get());
    EXPECT_FALSE(editedDot());
}

INSTANTIATE_TEST_SUITE_P(, PresetLoadsInTheEffect,
                         ::testing::Values(PresetLoad{"Browser", false}, PresetLoad{"HostState", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
