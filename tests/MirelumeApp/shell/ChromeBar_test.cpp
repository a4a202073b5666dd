// The chrome bar and the hero chips in the application's editor: the root view over a real facade
// and engine, on Qt's offscreen platform, clicked through its window. The bar's order and size,
// stepping through the factory bank and the edited dot on the fake clock, the modulation toggle,
// the sound browser, settings, skin picker and stop-export popovers on the kit's presenter, the
// record chip's states and the export chip over a running export. Pictures go to the build tree's
// pictures/ folder.
#include "ShellFixture.h"

#include "KitEvents.h"
#include "KitPictures.h"

#include "kit/OrvaneKnob.h"
#include "kit/OvColor.h"
#include "kit/QvPopover.h"
#include "model/OvTheme.h"
#include "model/QvPresetBrowserModel.h"
#include "model/VisualizerSelectionStore.h"
#include "panels/voice/QvVoiceBlock.h"
#include "shell/MidiSettingsView.h"
#include "shell/QvAboutLicense.h"
#include "shell/QvChromeBar.h"
#include "shell/QvChromeEdition.h"
#include "shell/QvEditorRootView.h"
#include "panels/particles/CloudControls.h"
#include "export/QvExportChip.h"
#include "export/QvExportFlow.h"
#include "export/QvExportRows.h"
#include "export/QvExportFlowView.h"
#include "shell/QvFullArrangement.h"
#include "shell/QvGlobalSettings.h"
#include "shell/QvHeroChips.h"
#include "export/QvRecordRow.h"
#include "shell/QvStudioLayoutV2.h"
#include "shell/SettingsWidgets.h"
#include "soundbrowser/PresetBrowser.h"
#include "soundbrowser/SoundStepper.h"
#include "vizhost/VisualizerPickerSheet.h"

#include <FactoryPreset.h>
#include <qv_factory_presets.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QWindow>

#include <OrvaneKit/recording/PerformanceClockAnchor.h>

#include <QHBoxLayout>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace MirelumeTest {
namespace {

using namespace MirelumeApp;
namespace Ev = KitEvents;
namespace Pic = KitPictures;

// Fixture for driving the real editor through its window. A test calls open() first, because root
// is null until then and the accessors below follow pointers without checking them. Whatever must
// be in place when the editor is built (the factory bank, the hosted format, the edition hooks) is
// set up before open(). The accessors look the widgets up again on each call, so they stay right
// after the layout has rebuilt its chrome bar.
class Chrome : public ShellTest {
protected:
    // Builds the controller, gives it the recording buffer, opens it without a parent and shows
    // the root at 1280 x 760. The pixel positions the tests expect hold for that size. Events are
    // processed before returning, so layout and visibility have settled by the time a test
    // measures anything.
    QvStudioLayoutV2& open() {
        make();
        controller->attachRecordingBuffer(&ring_);
        controller->open(nullptr);
        root = controller->rootView();
        root->resize(1280, 760);
        root->show();
        QApplication::processEvents();
        return *root->studioLayout();
    }
    QvStudioLayoutV2& layout() const { return *root->studioLayout(); }
    QvStudioLayoutModel& model() const { return layout().model(); }
    QvChromeBar& bar() const { return *layout().chromeBar(); }
    QvHeroChips& chips() const { return *layout().heroChips(); }
    QvPresetBrowserModel& names() const { return *model().presetBrowser; }
    QvEngineFacade& facade() const { return *controller->facade(); }
    QWindow* window() const { return root->windowHandle(); }
    // Gives a widget's rectangle in the layout's coordinates, so that widgets with different
    // parents can be compared. QRect::right() is left + width - 1: a bar at 8 with width 1264 ends
    // at 1271.
    QRect inLayout(const QWidget* w) const { return {w->mapTo(&layout(), QPoint(0, 0)), w->size()}; }

    // A click through the window the widget is in (a popover's own).
    void click(QWidget* w) {
        // The point and the window come from the widget itself, since a popover is a window of its
        // own and coordinates in the editor's window would miss it.
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(Ev::windowOf(w), at);
        Ev::release(Ev::windowOf(w), at);
        QApplication::processEvents();
        // The extra turn runs work that a click has put off to the next turn. A test that wants to
        // look at the state between the click and that work has to send press and release itself.
        turn();
    }
    // A mouse press in the editor's window away from every popover.
    void clickOutside(QPoint inRoot) {
        // The press goes to the editor's window even while a popup is open, and the point is in
        // the root's own coordinates. The caller picks one that no popover covers. Unlike click(),
        // this adds no turn.
        Ev::press(window(), inRoot);
        Ev::release(window(), inRoot);
        QApplication::processEvents();
    }
    void escapeIn(QWidget* popup) {
        // windowHandle() is null for a widget that has no native window yet, so the popover must
        // have been shown before the key is sent.
        Ev::key(popup->windowHandle(), Qt::Key_Escape);
        QApplication::processEvents();
    }
    // Copies the names of the bank that is active at the moment of the call into the port. A test
    // that switches banks has to do so first. Without this call the stepper buttons have nothing
    // to step through.
    void useTheInstrumentBank() {
        std::vector<std::string> bank;
        for (int i = 0; i < qv_factory_preset_count(); ++i) bank.emplace_back(qv_factory_preset_name(i));
        port.setFactoryBank(bank);
    }
    // Saves the widget at double scale with a margin around it, 8 by default. The popovers are
    // saved directly instead, without a margin and at single scale.
    void picture(QWidget* w, const QString& suffix, qreal bleed = 8) {
        Pic::save(Pic::widget(w, bleed, 2), suffix);
    }

    // Set by open() and null before it.
    QvEditorRootView* root = nullptr;

private:
    // open() hands out the address of this member, so it lives in the fixture: a local variable
    // there would be gone as soon as open() returned.
    int ring_ = 0;
};

TEST_F(Chrome, TheRowHoldsItsItemsInOrderAndTheVoiceBlockOnlyForTheSungVoice) {
    QvStudioLayoutV2& l = open();
    ASSERT_NE(l.chromeBar(), nullptr);
    EXPECT_EQ(inLayout(l.chromeRow()), QRect(0, 0, 1280, 38));
    // The bar sits inside the 1280 x 38 row with 8 pixels free at each side and 6 above and below:
    // 1280 - 16 = 1264 and 38 - 12 = 26.
    EXPECT_EQ(inLayout(&bar()), QRect(8, 6, 1264, 26));
    EXPECT_EQ(bar().stepper()->objectName(), "qv-preset-menu");
    // "Init" is the label shown while no preset name is set.
    EXPECT_EQ(bar().stepper()->inputs().soundLabel, "Init");
    EXPECT_FALSE(bar().stepper()->inputs().badge);
    EXPECT_EQ(bar().inputBlock(), nullptr) << "the application registers no input block";
    // The voice block object exists from the start, but its element is null until the patch turns
    // to the sung voice. Its presence in the row is therefore judged by element().
    EXPECT_EQ(bar().voiceBlock()->element(), nullptr);
    EXPECT_EQ(bar().modButton()->objectName(), "qv-mod-button");
    EXPECT_EQ(bar().modButton()->toolTip(), "Modulation");
    EXPECT_EQ(bar().settingsButton()->objectName(), "qv-global-settings");
    EXPECT_TRUE(bar().settingsButton()->toolTip().isEmpty());
    // The stepper at the left, the spacer, then the buttons at the right end.
    const QRect stepper = inLayout(bar().stepper());
    const QRect mod = inLayout(bar().modButton());
    const QRect gear = inLayout(bar().settingsButton());
    EXPECT_EQ(stepper.left(), 8);
    EXPECT_LT(stepper.right() + 4, mod.left());
    EXPECT_LT(mod.right(), gear.left());
    // 1271 is the bar's last pixel column, 8 + 1264 - 1, so the gear touches the right end of the
    // bar.
    EXPECT_EQ(gear.right(), 1271);
    picture(l.chromeRow(), "-clean");

    // Both fields change in one edit, so the bar reacts to the finished combination. The element
    // is then made on the event loop, which is why events are processed and a turn is run before
    // it is looked up.
    facade().patch().edit([](OrvaneKit::OrvanePresetParams& p) {
        p.vocalSynth = true;
        p.exciterMode = 6;
    });
    QApplication::processEvents();
    turn();
    ASSERT_NE(bar().voiceBlock()->element(), nullptr);
    const QRect voice = inLayout(bar().voiceBlock()->element());
    EXPECT_EQ(bar().voiceBlock()->element()->objectName(), "qv-voice-block");
    // The stepper's rectangle is the one measured before the edit, while the buttons are measured
    // again because the new block takes its room out of the space between.
    EXPECT_LT(stepper.right(), voice.left());
    EXPECT_LT(voice.right(), inLayout(bar().modButton()).left());
    EXPECT_EQ(inLayout(bar().settingsButton()).right(), 1271) << "the gear stays at the right end";
    picture(l.chromeRow(), "-voice");
}

TEST_F(Chrome, StepsWrapThroughTheBankAndTheDotFollowsEdits) {
    useTheInstrumentBank();
    open();
    const int last = qv_factory_preset_count() - 1;
    // Twenty presets, so the last index is 19. The wrap checks below depend on the count, and a
    // changed bank should stop here with a clear message.
    ASSERT_EQ(last, 19);
    SoundStepper& stepper = *bar().stepper();

    // No name: back lands on the last preset, forward on the first; then it wraps both ways.
    click(stepper.previousButton());
    EXPECT_EQ(names().currentName(), qv_factory_preset_name(last));
    click(stepper.nextButton());
    EXPECT_EQ(names().currentName(), qv_factory_preset_name(0));
    click(stepper.previousButton());
    EXPECT_EQ(names().currentName(), qv_factory_preset_name(last));
    EXPECT_EQ(port.presetName(), qv_factory_preset_name(last)) << "the name travels with the host's state";
    EXPECT_EQ(stepper.inputs().soundLabel, QString::fromUtf8(qv_factory_preset_name(last)));
    EXPECT_EQ(stepper.nameButton()->accessibleName(),
              QStringLiteral("Sound: %1. Opens the sound browser.").arg(qv_factory_preset_name(last)));
    EXPECT_FALSE(names().isDirty.get());

    // One edit: the dot shows 250 ms after the last change, not before.
    const int cleanName = stepper.nameButton()->width();
    const QRect prevClean = stepper.previousButton()->geometry();
    const int nextWidth = stepper.nextButton()->width();
    const float structure = facade().patch().params.get().resonatorStructure;
    // The loaded value is kept in a variable so that the same float can be put back later.
    // Subtracting 0.1 again could leave a rounding difference, and the sound would still count as
    // edited.
    facade().patch().edit([&](OrvaneKit::OrvanePresetParams& p) { p.resonatorStructure = structure + 0.1f; });
    // The clock stands at 0.20 s after the edit here and at 0.26 s after the next advance, one
    // reading on each side of the 0.25 s quiet period.
    advance(0.2);
    QApplication::processEvents();
    EXPECT_FALSE(stepper.inputs().badge);
    advance(0.06);
    QApplication::processEvents();
    ASSERT_TRUE(stepper.inputs().badge);
    EXPECT_EQ(stepper.nameButton()->width(),
              cleanName + SoundStepper::kNameRowSpacing + QvChromeBar::kDotSize);
    EXPECT_EQ(stepper.previousButton()->geometry(), prevClean);
    EXPECT_EQ(stepper.nextButton()->width(), nextWidth);
    picture(layout().chromeRow(), "-dirty");

    // Back to the loaded value: clean again at the next quiet period.
    facade().patch().edit([&](OrvaneKit::OrvanePresetParams& p) { p.resonatorStructure = structure; });
    advance(0.26);
    QApplication::processEvents();
    EXPECT_FALSE(stepper.inputs().badge);
    EXPECT_EQ(stepper.nameButton()->width(), cleanName);

    // A step clears the dot at once.
    facade().patch().edit([&](OrvaneKit::OrvanePresetParams& p) { p.resonatorStructure = structure + 0.2f; });
    advance(0.3);
    QApplication::processEvents();
    ASSERT_TRUE(stepper.inputs().badge);
    // From preset 19 the step wraps to 0. The clock is not advanced after the click, so the dot
    // has to go with the load itself and not with a later comparison.
    click(stepper.nextButton());
    EXPECT_EQ(names().currentName(), qv_factory_preset_name(0));
    EXPECT_FALSE(stepper.inputs().badge);
}

TEST_F(Chrome, AKnobDragThroughTheWindowShowsTheDotOnlyAfterTheQuietPeriod) {
    useTheInstrumentBank();
    open();
    // Loads a preset, which gives the later edit a known sound to differ from.
    click(bar().stepper()->nextButton());
    const auto loaded = facade().patch().params.get();
    // The particles panel's first knob (the kit's widgets carry no meta-object: found by type).
    OrvaneKnob* knob = nullptr;
    for (QWidget* w : layout().arrangement()->particlesMain()->findChildren<QWidget*>())
        if (auto* k = dynamic_cast<OrvaneKnob*>(w); k && k->isVisible() && !knob) knob = k;
    ASSERT_NE(knob, nullptr);
    QWindow* w = Ev::windowOf(knob);
    const float before = knob->model().value();
    const QPointF centre = Ev::windowPoint(knob, knob->dialCentre());
    Ev::press(w, centre);
    turn();
    // Five moves of 6 pixels upwards, 30 in all, with 0.02 s before each, so the whole drag takes
    // 0.1 s on the fake clock.
    for (int step = 1; step <= 5; ++step) {
        advance(0.02);
        Ev::move(w, centre - QPointF(0, 6.0 * step));
        turn();
    }
    Ev::release(w, centre - QPointF(0, 30));
    turn();
    QApplication::processEvents();
    ASSERT_NE(facade().patch().params.get(), loaded) << "the drag edited the sound";
    EXPECT_NE(knob->model().value(), before);
    // 0.1 s of the drag have passed; the last change was at its end.
    advance(0.2);
    QApplication::processEvents();
    EXPECT_FALSE(bar().stepper()->inputs().badge) << "not before 250 ms of quiet";
    advance(0.06);
    QApplication::processEvents();
    EXPECT_TRUE(bar().stepper()->inputs().badge);
}

TEST_F(Chrome, AnEmptyBankStepsNowhere) {
    // The bank is left unset on purpose. Stepping in either direction must then neither set a name
    // nor touch the patch, where wrapping over a count of zero would have no valid index.
    open();
    const auto before = facade().patch().params.get();
    click(bar().stepper()->nextButton());
    click(bar().stepper()->previousButton());
    EXPECT_FALSE(names().currentName());
    EXPECT_EQ(facade().patch().params.get(), before);
}

TEST_F(Chrome, TheSoundBrowserPopoverOpensUnderTheStepperAndClosesByEscapeOrAnOutsideClick) {
    useTheInstrumentBank();
    open();
    click(bar().stepper()->nextButton());
    // The popover object stays the same over several openings, so this pointer can be kept. Its
    // content is replaced, which is why content() and browser() are asked for again each time.
    QvPopover* popover = bar().browserPopover();
    click(bar().stepper()->nameButton());
    ASSERT_TRUE(model().showingPresetBrowser.get());
    ASSERT_TRUE(popover->isOpen());
    // It has to be a real popup window: its size may exceed the chrome row's, and Escape and
    // outside clicks reach it through its own window. Its parent still ties it to the editor.
    EXPECT_TRUE(popover->isWindow());
    EXPECT_EQ(popover->windowType(), Qt::Popup);
    EXPECT_EQ(popover->window(), popover);
    EXPECT_EQ(popover->parentWidget()->window(), root) << "a window of the editor's own";
    ASSERT_NE(bar().browser(), nullptr);
    EXPECT_EQ(popover->content()->size(), QSize(380, 560));
    EXPECT_EQ(bar().browser()->model().inputs().currentLabel, qv_factory_preset_name(0));
    // The effect rows stay empty because no edition hooks are registered in this test.
    EXPECT_TRUE(bar().browser()->model().inputs().fxFactoryPresets.empty());
    // Hanging below the stepper, its arrow at the stepper's centre.
    const QPoint stepperBottom = bar().stepper()->mapToGlobal(QPoint(0, bar().stepper()->height()));
    // Both sides are global positions, since the popover and the stepper are in different windows
    // and have no common local coordinates.
    EXPECT_EQ(popover->y(), stepperBottom.y());
    EXPECT_EQ(popover->x() + popover->arrowTip().x(),
              bar().stepper()->mapToGlobal(QPoint(bar().stepper()->width() / 2, 0)).x());
    Pic::save(Pic::widget(popover, 0, 1), "-browser-popover");

    // A QPointer turns null when its object is destroyed, so it can show that the content was
    // really deleted and not just hidden.
    QPointer<QWidget> first = popover->content();
    escapeIn(popover);
    EXPECT_FALSE(popover->isOpen());
    EXPECT_FALSE(model().showingPresetBrowser.get());
    QApplication::processEvents();
    // processEvents() does not deliver deferred deletions when it is called outside a running
    // event loop, as in a test. They are sent explicitly here, otherwise the old content would
    // still be alive at the check below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Built anew on the next opening; an outside click closes it too.
    EXPECT_TRUE(first.isNull()) << "the content goes after the closing";
    click(bar().stepper()->nameButton());
    ASSERT_TRUE(popover->isOpen());
    EXPECT_NE(popover->content(), nullptr);
    clickOutside(QPoint(640, 600));
    EXPECT_FALSE(popover->isOpen());
    EXPECT_FALSE(model().showingPresetBrowser.get());

    // The browser's own dismissal goes through the flag.
    model().showingPresetBrowser.set(true);
    ASSERT_TRUE(popover->isOpen());
    bar().browser()->model().inputs().setPresented(false);
    EXPECT_FALSE(popover->isOpen());
}

TEST_F(Chrome, TheBrowsersLabelChangeAdoptsTheNameCleanAndItsScaleSyncWritesTwice) {
    open();
    // Makes the unnamed sound dirty first, so that the label change has a dot to clear. 0.3 s is
    // past the quiet period.
    facade().patch().edit([](OrvaneKit::OrvanePresetParams& p) { p.resonatorDamping = 0.9f; });
    advance(0.3);
    ASSERT_TRUE(names().isDirty.get());
    model().showingPresetBrowser.set(true);
    ASSERT_NE(bar().browser(), nullptr);
    // Taken just before the call, so that the check below catches a missing bump as well as a
    // double one.
    const auto revision = facade().modRevision.get();
    bar().browser()->model().inputs().onLabelChanged("Night Bells");
    EXPECT_EQ(names().currentName(), "Night Bells");
    EXPECT_FALSE(names().isDirty.get());
    EXPECT_FALSE(bar().stepper()->inputs().badge);
    EXPECT_EQ(facade().modRevision.get(), revision + 1);

    // A host restore replaces the name and clears the dot; none for an empty name.
    facade().patch().edit([](OrvaneKit::OrvanePresetParams& p) { p.resonatorDamping = 0.2f; });
    advance(0.3);
    QApplication::processEvents();
    ASSERT_TRUE(bar().stepper()->inputs().badge);
    facade().hostRestoredPresetName.set(std::string("Tide Organ"));
    QApplication::processEvents();
    EXPECT_EQ(bar().stepper()->inputs().soundLabel, "Tide Organ");
    EXPECT_FALSE(bar().stepper()->inputs().badge);
    // Without a name the label falls back to "Init" and does not keep the previous one.
    facade().hostRestoredPresetName.set(std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(bar().stepper()->inputs().soundLabel, "Init");

    // Records root note and scale at each publication of the patch, so the order and the number of
    // writes can be checked and not just the end state. dropFirst leaves out the value that is
    // already there on subscribing.
    std::vector<std::pair<std::int64_t, std::int64_t>> writes;
    auto watch = facade().patch().params.subscribe(
        [&](const OrvaneKit::OrvanePresetParams& p) { writes.emplace_back(p.rootNote, p.scaleID); },
        {.dropFirst = 1});
    // Picks a scale that differs from the current one: 4 if the patch holds 3, otherwise 3. If
    // they were equal, the first write would already carry the target scale and the order of the
    // two writes could not be seen.
    const auto scale =
        facade().patch().params.get().scaleID == 3 ? OrvaneKit::GlissScale(4) : OrvaneKit::GlissScale(3);
    bar().browser()->model().inputs().onScaleSync(scale, 50);
    // An assertion, as the lines below index both entries.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].first, 50);
    EXPECT_NE(writes[0].second, static_cast<std::int64_t>(scale)) << "the root goes first";
    EXPECT_EQ(writes[1], std::make_pair(std::int64_t{50}, static_cast<std::int64_t>(scale)));
}

TEST_F(Chrome, TheSettingsPopoverLearnClosesItAndAboutOpensTheAboutWindow) {
    open();
    click(bar().settingsButton());
    QvPopover* popover = bar().settingsPopover();
    ASSERT_TRUE(popover->isOpen());
    ASSERT_NE(bar().settings(), nullptr);
    EXPECT_EQ(popover->content()->size(), QSize(360, 560));
    Pic::save(Pic::widget(popover, 0, 1), "-settings-popover");

    ASSERT_NE(bar().settings()->midiSettings(), nullptr);
    // Learning needs the controls beneath the popover, so the click must close it and clear its
    // flag while the learning mode itself goes on.
    click(bar().settings()->midiSettings()->learnButton());
    EXPECT_FALSE(popover->isOpen());
    EXPECT_FALSE(model().showingGlobalSettings.get());
    EXPECT_TRUE(facade().midiLearn().isActive.get()) << "learning stays on";
    // Closing the popover did not end the learning, so the test ends it before it opens the
    // settings a second time.
    facade().midiLearn().stop();

    click(bar().settingsButton());
    ASSERT_TRUE(popover->isOpen());
    // One click changes two flags: the settings' falls and the about window's rises. settings() is
    // fetched again here because the popover was closed and reopened in between.
    click(bar().settings()->aboutButton());
    EXPECT_FALSE(popover->isOpen());
    EXPECT_FALSE(model().showingGlobalSettings.get());
    EXPECT_TRUE(model().showingAboutLicense.get());
    EXPECT_NE(layout().about(), nullptr);
}

TEST_F(Chrome, TheModulationDotShowsForAnActiveSlotWithTheOverlayClosed) {
    open();
    EXPECT_FALSE(bar().modDotShown());
    // The width without the dot, the base for the check after a route has been added.
    const int plain = bar().modButton()->width();
    // A kind alone must not light the dot; the slot counts once it also has a route, which the
    // next edit adds.
    facade().patch().edit(
        [](OrvaneKit::OrvanePresetParams& p) { p.modSlots[2].type = OrvaneKit::OrvaneModSlot::Kind::lfo; });
    QApplication::processEvents();
    EXPECT_FALSE(bar().modDotShown()) << "a slot without a route is not active";
    facade().patch().edit([](OrvaneKit::OrvanePresetParams& p) { p.modSlots[2].routes.push_back({}); });
    QApplication::processEvents();
    EXPECT_TRUE(bar().modDotShown());
    EXPECT_FALSE(model().covers.get().showingMod);
    EXPECT_EQ(bar().modButton()->width(), plain + 4 + QvChromeBar::kDotSize);

    // The icon in dim ink while the overlay is closed, in the accent while it shows.
    const auto inks = [&] {
        const QImage image = Pic::widget(bar().modButton(), 0, 2);
        int accent = 0, dim = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 2 * QvChromeBar::kIconSize; ++x) {
                const QColor c = image.pixelColor(x, y);
                accent += Pic::near(c, ovColor(OvTheme::accent), 24);
                dim += Pic::near(c, ovColor(OvTheme::inkDim), 24);
            }
        return std::make_pair(accent, dim);
    };
    // The unwanted ink must be absent entirely, while the wanted one needs just more than 10
    // pixels, which leaves the exact shape of the icon free to change.
    EXPECT_EQ(inks().first, 0);
    EXPECT_GT(inks().second, 10);
    click(bar().modButton());
    EXPECT_TRUE(model().covers.get().showingMod);
    EXPECT_NE(layout().modOverlay(), nullptr);
    EXPECT_GT(inks().first, 10);
    EXPECT_EQ(inks().second, 0);
    // The same button closes the overlay again, so it is a toggle on the covers' flag.
    click(bar().modButton());
    EXPECT_FALSE(model().covers.get().showingMod);
}

TEST_F(Chrome, TheRecordChipFollowsTheSession) {
    open();
    QvRecordingSession& recording = root->recording();
    VisualizerSelectionStore& skins = root->vizSelectionStore();
    QvHeroChips& c = chips();
    EXPECT_EQ(c.skinPickerButton()->objectName(), "qv-skin-flower");
    EXPECT_EQ(c.skinPickerButton()->accessibleName(), "Choose visualizer");
    const QWidget* row = layout().arrangement()->chipRow();
    EXPECT_EQ(c.skinPickerButton()->parentWidget(), row);

    // Idle: the dimmed chip for the two skins that cannot be recorded, nothing for the others.
    for (auto skin : {OrvaneKit::VisualizerSkinID::vocalTract, OrvaneKit::VisualizerSkinID::signalBench}) {
        skins.selected.set(skin);
        QApplication::processEvents();
        EXPECT_EQ(c.recordKind(), QvRecordChipKind::bench);
        EXPECT_TRUE(c.benchChip()->isVisible());
        EXPECT_FALSE(c.recordChip()->isVisible());
        EXPECT_EQ(c.benchChip()->accessibleName(), "Recording not available for Signal Bench");
        EXPECT_EQ(c.benchChip()->toolTip(), QString::fromUtf8(kSignalBenchUnavailable));
    }
    picture(const_cast<QWidget*>(row), "-bench");
    skins.selected.set(OrvaneKit::VisualizerSkinID::cloud);
    QApplication::processEvents();
    EXPECT_EQ(c.recordKind(), QvRecordChipKind::none);
    EXPECT_FALSE(c.recordSlot()->isVisible());
    picture(const_cast<QWidget*>(row), "-idle");

    // Armed at 1:05 (as the recorder publishes it): red filled icon and the time.
    recording.isArmed.set(true);
    recording.elapsedClock.elapsed.set(65.3);
    QApplication::processEvents();
    ASSERT_TRUE(c.recordChip()->isVisible());
    EXPECT_EQ(c.recordChip()->objectName(), "qv-record-button");
    EXPECT_TRUE(c.elapsedLabel()->isVisible());
    EXPECT_EQ(c.elapsedLabel()->text(), "1:05");
    EXPECT_EQ(c.recordChip()->toolTip(), "Stop recording");
    EXPECT_EQ(c.recordChip()->accessibleName(), "Stop recording");
    EXPECT_TRUE(c.recordChip()->isEnabled());
    picture(const_cast<QWidget*>(row), "-armed");

    // A stop that yields no take opens nothing.
    click(c.recordChip());
    EXPECT_FALSE(recording.isArmed.get());
    EXPECT_FALSE(model().showingStopExport.get());
    EXPECT_FALSE(c.recordSlot()->isVisible());

    // A take that dropped frames: the triangle and its text, then a press dismisses it.
    recording.lastTakeDroppedFrames.set(12);
    recording.lastError.set("Disk full");
    QApplication::processEvents();
    ASSERT_TRUE(c.recordChip()->isVisible());
    EXPECT_TRUE(c.droppedIcon()->isVisible());
    EXPECT_EQ(c.droppedIcon()->accessibleName(), "12 frames dropped during the last take");
    EXPECT_TRUE(c.errorIcon()->isVisible());
    EXPECT_EQ(c.errorIcon()->accessibleName(), "Disk full");
    EXPECT_EQ(c.recordChip()->toolTip(), "Disk full");
    EXPECT_EQ(c.recordChip()->accessibleName(), "Dismiss recording warning");
    EXPECT_FALSE(c.elapsedLabel()->isVisible());
    picture(const_cast<QWidget*>(row), "-warning");
    // With the session not armed, the same chip dismisses where it would otherwise stop. One press
    // clears both the dropped frames and the error, and with nothing left to say the slot hides.
    click(c.recordChip());
    EXPECT_FALSE(recording.lastTakeDroppedFrames.get());
    EXPECT_FALSE(recording.lastError.get());
    EXPECT_FALSE(c.recordSlot()->isVisible());
}

// The export sheet's Export… button (its settings view's).
QAbstractButton* exportRun(QWidget* flow) { return flow->findChild<QAbstractButton*>("qv-export-run"); }

TEST_F(Chrome, AStopWithATakeOpensTheExportPopoverAtTheChipsBottomEdge) {
    open();
    QvRecordingSession& recording = root->recording();
    QvHeroChips& c = chips();
    // The runner captures these by reference. openDuringPanel starts as true so that a panel that
    // never ran cannot pass for one that ran with the popover closed.
    int panels = 0;
    bool confirm = true;
    bool openDuringPanel = true;
    // Replaces the save panel, which would wait for a user. Its result says whether the user
    // confirmed: true leads to the popover opening again on the export, false leaves it closed.
    c.setSavePanelRunner([&](const std::filesystem::path& take, const QvExportSettings&, QvExportSession&) {
        ++panels;
        openDuringPanel = c.stopExportPopover()->isOpen();
        EXPECT_EQ(take, "/tmp/take-7.wav");
        return confirm;
    });
    // The recorder publishes the take as the stop ends it.
    auto writer = recording.isArmed.subscribe(
        [&](const bool& armed) {
            if (!armed) recording.lastTakeURL.set(std::filesystem::path("/tmp/take-7.wav"));
        },
        {.dropFirst = 1});
    // Arming makes the chip visible, and it has to be on screen before it can be clicked.
    recording.isArmed.set(true);
    QApplication::processEvents();
    click(c.recordChip());
    ASSERT_TRUE(model().showingStopExport.get());
    QvPopover* popover = c.stopExportPopover();
    ASSERT_TRUE(popover->isOpen());
    EXPECT_TRUE(c.recordChip()->isVisible()) << "the chip stays while its popover is open";
    // The popover's top is compared with the chip's lower edge in global coordinates, as the two
    // are in different windows.
    EXPECT_EQ(popover->y(), c.recordChip()->mapToGlobal(QPoint(0, c.recordChip()->height())).y());
    auto* flow = dynamic_cast<QvExportFlowView*>(popover->content());
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->inputs().take, "/tmp/take-7.wav");
    Pic::save(Pic::widget(popover, 0, 1), "-export-popover");

    // Export: closed before the panel runs on the next turn, open again on the running export.
    QPointer<QWidget> firstFlow = flow;
    // Press and release are sent by hand because click() would also run the turn, and with it the
    // panel. The two checks below need the moment in between.
    Ev::press(Ev::windowOf(exportRun(flow)), Ev::centreInWindow(exportRun(flow)));
    Ev::release(Ev::windowOf(exportRun(flow)), Ev::centreInWindow(exportRun(flow)));
    EXPECT_FALSE(popover->isOpen());
    EXPECT_EQ(panels, 0);
    turn();
    QApplication::processEvents();
    EXPECT_EQ(panels, 1);
    EXPECT_FALSE(openDuringPanel);
    EXPECT_TRUE(model().showingStopExport.get());
    ASSERT_TRUE(popover->isOpen());
    EXPECT_TRUE(firstFlow.isNull()) << "built anew";

    // A cancelled panel leaves it closed; the chip goes with it.
    confirm = false;
    // The button is taken from the current content; the flow from the first opening has been
    // destroyed. The runner reads confirm by reference and now reports a cancel.
    click(exportRun(popover->content()));
    EXPECT_EQ(panels, 2);
    EXPECT_FALSE(popover->isOpen());
    EXPECT_FALSE(model().showingStopExport.get());
    EXPECT_FALSE(c.recordSlot()->isVisible());
}

TEST_F(Chrome, ExportingFromThePickersRowClosesBothPopoversBeforeTheDialog) {
    open();
    // A published take is what gives the picker's record row something to export, so it is set
    // before the picker opens.
    root->recording().lastTakeURL.set(std::filesystem::path("/tmp/take-row.caf"));
    QvHeroChips& c = chips();
    int dialogs = 0;
    bool pickerOpenDuringDialog = true;
    // Stands in for running the file dialog and notes whether the picker was still open at that
    // moment. Returning nullopt means cancelled, so no export starts.
    QvExportFlow::setDialogRunner([&](QFileDialog& dialog) -> std::optional<std::filesystem::path> {
        ++dialogs;
        pickerOpenDuringDialog = c.skinPickerPopover()->isOpen();
        EXPECT_EQ(dialog.windowTitle(), "Export Video");
        return std::nullopt;
    });
    click(c.skinPickerButton());
    ASSERT_TRUE(c.skinPickerPopover()->isOpen());
    auto* row = dynamic_cast<QvRecordRow*>(
        c.skinPickerPopover()->content()->findChild<QWidget*>("qv-record-row-view"));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->exportButton());
    click(row->exportButton());
    // The row opens a popover of its own on top of the picker's, so two are open before the export
    // button is pressed.
    ASSERT_TRUE(row->exportPopover()->isOpen());
    auto* run = row->exportPopover()->content()->findChild<QAbstractButton*>("qv-export-run");
    ASSERT_NE(run, nullptr);
    click(run); // the picker and its row go while the settings' click ends
    QApplication::processEvents();
    turn();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(pickerOpenDuringDialog);
    EXPECT_FALSE(model().showingSkinPicker.get());
    // The runner is shared by the whole process and refers to locals of this test, so it is
    // removed before they go out of scope.
    QvExportFlow::setDialogRunner({});
}

// An exporter that reports half way, then waits for its cancel (or the test's release).
class HeldExport {
public:
    // Atomic because the exporter sets it on the session's thread while the test reads it on its
    // own.
    std::atomic<bool> sawCancel{false};

    // The returned function keeps a pointer to this object, so the object must outlive any export
    // that runs it. The test declares it before the session and waits for the session at the end.
    QvExportSession::Exporter exporter() {
        return [this](const OrvaneKit::RecordingHandle&, OrvaneKit::ExportResolution,
                      OrvaneKit::ExportContainerFormat, std::function<bool()> isCancelled,
                      std::function<void(double)> report) -> OrvaneKit::ExportResult {
            report(0.5);
            // The lock is held through the loop and given up only while waiting, so released_ is
            // read under the mutex.
            std::unique_lock lock(mutex_);
            while (!released_) {
                if (isCancelled()) {
                    sawCancel = true;
                    return {{}, OrvaneKit::ExportCancelled{}};
                }
                // Cancelling does not signal the condition variable, so the wait ends after 2 ms
                // to ask isCancelled() again. release() can wake it sooner.
                wake_.wait_for(lock, std::chrono::milliseconds(2));
            }
            // Being released is reported as an error, which keeps it apart from a cancel: if the
            // cancel never arrived, the test would find a message in lastError.
            return {{}, OrvaneKit::ExportSystemError{"released"}};
        };
    }
    // Sets the flag under the mutex before waking the exporter, so the wake cannot fall between
    // its check of the flag and its wait.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
};

// An export started from the skin picker's record row runs on after the picker closed: the hero's
// export chip shows its progress without opening anything, and its Cancel cancels the export.
TEST_F(Chrome, AnExportFromThePickersRowShowsItsProgressAndCancelOnTheHeroChip) {
    open();
    QTemporaryDir folder;
    const std::filesystem::path take = std::filesystem::path(folder.path().toStdString()) / "take-chip.caf";
    // The contents need not be audio, since the held exporter never opens the file. The temporary
    // stream closes at the end of the statement, so the take is on disk before it is published.
    std::ofstream(take) << "caf";
    const OrvaneKit::PerformanceClockAnchor anchor{0, 0};
    // write() gives back something that tests true on failure, so false means the sidecar was
    // written beside the take.
    ASSERT_FALSE(anchor.write(OrvaneKit::PerformanceClockAnchor::sidecarURL(take)));
    // The layout's chips over an export session whose exporter the test holds.
    HeldExport held;
    auto session = QvExportSession::make({held.exporter(), {}});
    // A second layout model that shares the editor's facade, skins and recording but has the
    // test's export session. The chips built on it therefore show the held export.
    QvStudioLayoutModel heroModel(controller->facade(), root->vizSelectionStore(), root->recording(),
                                  *session, layoutSetup());
    QWidget row;
    auto* rowLayout = new QHBoxLayout(&row);
    rowLayout->addStretch(1);
    // The chips are a local with a parent that is also a local. They are declared after the row,
    // so they are destroyed first and leave its list of children; in the other order the row would
    // try to delete an object on the stack.
    QvHeroChips c(heroModel, &row);
    row.resize(900, 40);
    row.show();
    root->recording().lastTakeURL.set(take);
    QApplication::processEvents();
    EXPECT_FALSE(c.exportChip()->isVisible()) << "no export, no chip";
    QvExportFlow::setDialogRunner(
        [&](QFileDialog&) -> std::optional<std::filesystem::path> { return take.parent_path() / "clip"; });
    // Clears the runner on leaving the test, also when an assertion returns early. It is declared
    // after the locals the runner refers to and so acts before they are destroyed.
    struct RunnerReset {
        ~RunnerReset() { QvExportFlow::setDialogRunner({}); }
    } runnerReset;

    click(c.skinPickerButton());
    ASSERT_TRUE(c.skinPickerPopover()->isOpen());
    auto* recordRow = dynamic_cast<QvRecordRow*>(
        c.skinPickerPopover()->content()->findChild<QWidget*>("qv-record-row-view"));
    ASSERT_NE(recordRow, nullptr);
    ASSERT_TRUE(recordRow->exportButton());
    click(recordRow->exportButton());
    auto* run = recordRow->exportPopover()->content()->findChild<QAbstractButton*>("qv-export-run");
    ASSERT_NE(run, nullptr);
    click(run);
    // The exporter runs on another thread and its progress reaches the widgets through this
    // thread's event loop, so waiting has to keep that loop going. The wait gives up after 30 s
    // and returns the condition's last result, so a hang becomes a failed assertion.
    const auto pumpUntil = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            turn();
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    // The exporter reports 0.5 and then holds, so the chip stays at 50% for as long as the checks
    // below need.
    ASSERT_TRUE(pumpUntil([&] { return c.exportChip()->percent()->text() == "50%"; }))
        << session->lastError.get().value_or("no error");
    EXPECT_TRUE(session->isExporting.get());
    EXPECT_FALSE(c.skinPickerPopover()->isOpen()) << "the picker closed with the dialog";
    EXPECT_FALSE(c.stopExportPopover()->isOpen());
    ASSERT_TRUE(c.exportChip()->isVisible());
    EXPECT_EQ(c.exportChip()->accessibleName(), "Export in progress, 50%");
    EXPECT_DOUBLE_EQ(c.exportChip()->bar()->value(), 0.5);
    EXPECT_EQ(c.exportChip()->cancelButton()->objectName(), "qv-export-chip-cancel");
    const QRect chip(c.exportChip()->mapTo(&row, QPoint(0, 0)), c.exportChip()->size());
    EXPECT_TRUE(QRect(QPoint(0, 0), row.size()).contains(chip)) << "in the chips' row";
    picture(&row, "-export-chip");

    // The button is disabled by the click itself; the export ends later, when the exporter next
    // asks whether it was cancelled. Hence the second wait.
    click(c.exportChip()->cancelButton());
    EXPECT_FALSE(c.exportChip()->cancelButton()->isEnabled()) << "one cancel is enough";
    ASSERT_TRUE(pumpUntil([&] { return !session->isExporting.get(); }));
    // Shows that the cancel reached the exporter and that the chip did not merely hide. No error
    // and no exported file may be left behind.
    EXPECT_TRUE(held.sawCancel);
    EXPECT_FALSE(session->lastError.get()) << "a cancelled export is no failure";
    EXPECT_FALSE(session->lastExportURL.get());
    EXPECT_FALSE(c.exportChip()->isVisible());
    held.release();
    // Waits for the export's thread to finish before the exporter it uses goes out of scope.
    session->closeAndWait();
}

TEST_F(Chrome, TheSkinPickerPopoverAndTheMaximiseChip) {
    open();
    QvHeroChips& c = chips();
    // Chosen because it cannot be recorded, so the picker's record row has to give a reason. The
    // cloud skin below is the counterpart without one.
    root->vizSelectionStore().selected.set(OrvaneKit::VisualizerSkinID::signalBench);
    click(c.skinPickerButton());
    QvPopover* popover = c.skinPickerPopover();
    ASSERT_TRUE(popover->isOpen());
    EXPECT_EQ(popover->content()->size(), QSize(380, 560));
    auto* row = dynamic_cast<QvRecordRow*>(popover->content()->findChild<QWidget*>("qv-record-row-view"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->inputs().unavailableReason, kSignalBenchUnavailable)
        << OrvaneKit::rawValue(root->vizSelectionStore().selected.get());
    Pic::save(Pic::widget(popover, 0, 1), "-picker-popover");
    row->inputs().dismiss();
    EXPECT_FALSE(popover->isOpen());
    EXPECT_FALSE(model().showingSkinPicker.get());

    root->vizSelectionStore().selected.set(OrvaneKit::VisualizerSkinID::cloud);
    click(c.skinPickerButton());
    // The row is looked up again, since the earlier pointer belonged to the content of the closed
    // popover.
    row = dynamic_cast<QvRecordRow*>(popover->content()->findChild<QWidget*>("qv-record-row-view"));
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->inputs().unavailableReason);
    escapeIn(popover);
    EXPECT_FALSE(model().showingSkinPicker.get());

    QAbstractButton* maximize = c.maximizeButton();
    EXPECT_EQ(maximize->objectName(), "qv-viz-maximize");
    EXPECT_EQ(maximize->toolTip(), "Maximize visualizer");
    EXPECT_EQ(maximize->accessibleName(), "Maximize visualizer");
    // The button is a toggle, and its tooltip and accessible name describe what the next press
    // will do.
    click(maximize);
    EXPECT_TRUE(model().maximized.get());
    EXPECT_EQ(maximize->toolTip(), "Restore");
    EXPECT_EQ(maximize->accessibleName(), "Restore visualizer");
    EXPECT_TRUE(maximize->isVisible()) << "the chips stay over the maximised hero";
    click(maximize);
    EXPECT_FALSE(model().maximized.get());
}

TEST_F(Chrome, ThePluginEditionStepsItsEffectBankUnderTheSameChrome) {
    // The effect edition: its bank active in the process, the plug-in hosted.
    qvbrain::setActiveFactoryBank(true);
    // Switches the bank back even if an assertion ends the test early. Left on, it would give
    // later tests 27 presets where they expect 20.
    struct Restore {
        ~Restore() { qvbrain::setActiveFactoryBank(false); }
    } restore;
    port.setHostedFormat(true);
    useTheInstrumentBank(); // the port names whatever bank is active: the effect bank here
    ASSERT_EQ(qv_factory_preset_count(), 27);
    open();
    ASSERT_TRUE(facade().isHostedFormat());
    EXPECT_EQ(bar().inputBlock(), nullptr) << "no edition hooks registered in this process";
    picture(layout().chromeRow(), "-clean");
    // With no name set, stepping back lands on the last of the 27, index 26, and stepping forward
    // wraps to 0, just as with the instrument bank.
    click(bar().stepper()->previousButton());
    EXPECT_EQ(names().currentName(), qv_factory_preset_name(26));
    click(bar().stepper()->nextButton());
    EXPECT_EQ(names().currentName(), qv_factory_preset_name(0));
    EXPECT_EQ(port.presetName(), qv_factory_preset_name(0));
    facade().patch().edit([](OrvaneKit::OrvanePresetParams& p) { p.resonatorBrightness = 0.123f; });
    advance(0.3);
    QApplication::processEvents();
    ASSERT_TRUE(bar().stepper()->inputs().badge);
    picture(layout().chromeRow(), "-dirty");
    click(bar().settingsButton());
    ASSERT_NE(bar().settings(), nullptr);
    EXPECT_EQ(bar().settingsPopover()->content()->width(), 360);
    Pic::save(grab(root), "-plugin-editor");
}

TEST_F(Chrome, PopoversOpenAgainAfterTheCompactArrangementCameAndWent) {
    open();
    // The popover is open when the window narrows, so the bar is destroyed with a popover showing,
    // the harder case for the flag.
    click(bar().settingsButton());
    ASSERT_TRUE(bar().settingsPopover()->isOpen());
    root->resize(999, 760); // the compact arrangement has no chrome bar
    QApplication::processEvents();
    // While this is null, bar() must not be called. The bar that comes back later is a new one, so
    // its popover is asked for again and no pointer is kept over the resize.
    EXPECT_EQ(layout().chromeBar(), nullptr);
    root->resize(1280, 760);
    QApplication::processEvents();
    ASSERT_NE(layout().chromeBar(), nullptr);
    // The flag must have fallen together with the old bar; otherwise it would claim an open
    // popover that the new bar does not show.
    EXPECT_FALSE(model().showingGlobalSettings.get());
    click(bar().settingsButton());
    EXPECT_TRUE(bar().settingsPopover()->isOpen());
    // While the chrome is collapsed over the maximised hero, the flag cannot open it.
    bar().settingsPopover()->dismiss();
    model().maximized.set(true);
    QApplication::processEvents();
    // With nowhere to show the popover, the request is turned down and the flag drops back at
    // once, so it cannot open a popover later when the chrome returns.
    model().showingGlobalSettings.set(true);
    EXPECT_FALSE(bar().settingsPopover()->isOpen());
    EXPECT_FALSE(model().showingGlobalSettings.get());
}

TEST_F(Chrome, AnEditionsHooksPlaceItsInputBlockAfterTheSpacerAndFillTheBrowsersEffectRows) {
    QvChromeEditionHooks hooks;
    // The block is returned without a parent, for the bar to place.
    hooks.makeInputBlock = [](const std::shared_ptr<QvEngineFacade>& f) -> QWidget* {
        auto* block = new QLabel(QStringLiteral("INPUT"));
        block->setObjectName(QStringLiteral("qv-fx-input-block"));
        // Keeps the facade's address on the widget, so the test can check that the hook was given
        // the editor's own facade.
        block->setProperty("facade", QVariant::fromValue(static_cast<void*>(f.get())));
        return block;
    };
    hooks.addBrowserEffectInputs = [](QvEngineFacade&, PresetBrowserInputs& in) {
        in.fxFactoryPresets = {FXFactoryPresetRow{3, "Eighth Note Echo", 0.5f, "", ""}};
        in.fxInputForSave = [] { return OrvaneKit::OrvaneFXInputState{}; };
    };
    // Registered before open(), because the bar asks for the input block when it is built. Only
    // the address is passed, so the hooks must live until they are unregistered.
    registerChromeEditionHooks(&hooks);
    // Declared after the hooks and so destroyed before them, which leaves no registered pointer to
    // a dead object, even after a failed assertion.
    struct Unregister {
        ~Unregister() { registerChromeEditionHooks(nullptr); }
    } unregister;
    open();
    QWidget* block = bar().inputBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->property("facade").value<void*>(), static_cast<void*>(&facade()));
    // After the spacer, before the voice block's place and the buttons.
    EXPECT_LT(inLayout(bar().stepper()).right() + 4, inLayout(block).left());
    EXPECT_LT(inLayout(block).right(), inLayout(bar().modButton()).left());
    model().showingPresetBrowser.set(true);
    ASSERT_NE(bar().browser(), nullptr);
    // The single row comes from the hook; without hooks the same list is empty. With the effect
    // inputs filled in, the browser's model also counts its host as an effect.
    EXPECT_EQ(bar().browser()->model().inputs().fxFactoryPresets.size(), 1u);
    EXPECT_TRUE(bar().browser()->model().hostIsFX());
}

TEST_F(Chrome, TheWholeEditor) {
    useTheInstrumentBank();
    open();
    // Loads the first preset, so the picture shows a name and a clean sound instead of "Init".
    click(bar().stepper()->nextButton());
    Pic::save(grab(root), "-application");
    // The user preset folder was made with the layout's preset model.
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(std::getenv("XDG_DATA_HOME")) /
                                              "Mirelume" / "Presets"));
}

} // namespace
} // namespace MirelumeTest
