// The gliss strip's settings in the editor the real plug-in object opens (its studio layout over
// the real facade and engine), chosen through the window: the mode picker, the auto-play panel in
// the key and card popovers, the playing options, the velocity switch and the custom-scale editor,
// each proven by what the object's MIDI output then carries.
#include "KitEvents.h"
#include "KitPictures.h"
#include "KitTestApp.h"
#include "PluginFixture.h"

#include "autoplay/AutoPanelControls.h"
#include "autoplay/AutoPlayPanelMac.h"
#include "autoplay/AutoPlayViews.h"
#include "autoplay/PanelDropdown.h"
#include "gliss/GlissRibbon.h"
#include "gliss/GlissSettingsViews.h"
#include "gliss/model/GlissStripModel.h"
#include "kit/OrvaneChip.h"
#include "kit/OrvaneChipGrid.h"
#include "kit/OrvaneSelector.h"
#include "kit/OrvaneSwitch.h"
#include "kit/QvPopover.h"
#include "model/AutoPlayerDriver.h"
#include "model/TuningModel.h"
#include "panels/tuning/CustomScaleEditor.h"
#include "panels/tuning/TuningSection.h"
#include "gliss/GlissStrip.h"
#include "shell/services/QvEditorShellServices.h"

#include <OrvaneKit/CustomScaleStore.h>
#include <OrvaneKit/OrvaneEngine.h>
#include <foundation/PreferenceSuite.h>

#include <orvane.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::AutoConfig;
using OrvaneKit::GlissScale;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

class GlissSettingsOnPlugin : public host_test::PluginFixture {
protected:
    GlissSettingsOnPlugin() {
        MirelumeTest::kitApp();
        registerEditorShellServices();
    }
    ~GlissSettingsOnPlugin() override {
        if (plug) plug->CloseWindow();
        parent.reset();
        QApplication::processEvents();
        qv::registerEditorServices(nullptr);
    }

    void open(iplug::EEdition edition = iplug::EEdition::kApplication) {
        start(edition);
        reset();
        blocks(4);
        parent = std::make_unique<QWidget>();
        parent->resize(1280, 760);
        parent->show();
        view = static_cast<QWidget*>(plug->OpenWindow(parent.get()));
        turn();
        // No button left down by an earlier test's window (the pointer's state is the process's).
        Ev::release(parent->windowHandle(), QPointF(1, 1));
        turn();
        ASSERT_NE(view, nullptr);
        strip = dynamic_cast<GlissStrip*>(view->findChild<QWidget*>(QStringLiteral("qv-gliss-strip")));
        ASSERT_NE(strip, nullptr);
        ASSERT_NE(strip->inputs().autoDriver, nullptr);
        if (edition != iplug::EEdition::kApplication) return; // the host gives the tempo
        driver().patch().edit([](OrvaneKit::OrvanePresetParams& q) { q.tempoBpm = 120; });
        driver().engine().setTempo(120);
    }
    AutoPlayerDriver& driver() const { return *strip->inputs().autoDriver; }
    void turn() {
        QApplication::processEvents();
        clock.runPending();
        QApplication::processEvents();
    }
    void clickAt(QWidget* w, QPointF local) {
        const QPointF at = Ev::windowPoint(w, local);
        Ev::press(Ev::windowOf(w), at);
        Ev::release(Ev::windowOf(w), at);
        turn();
    }
    void click(QWidget* w) { clickAt(w, QPointF(w->width() / 2.0, w->height() / 2.0)); }
    // The segment of a selector whose label is `label`.
    void choose(OrvaneSelector* selector, const std::string& label) {
        ASSERT_NE(selector, nullptr);
        SelectorStrip* s = selector->strip();
        for (std::size_t i = 0; i < s->choices()->size(); ++i)
            if (s->choices()->label(i) == label)
                return clickAt(s, s->segmentRect(static_cast<int>(i)).center());
        FAIL() << "no segment " << label;
    }
    static std::vector<std::string> labels(OrvaneSelector* selector) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < selector->strip()->choices()->size(); ++i)
            out.push_back(selector->strip()->choices()->label(i));
        return out;
    }
    OrvaneSelector* picker() const {
        return strip->header()->findChild<OrvaneSelector*>(QStringLiteral("qv-ribbon-modes"));
    }
    AutoPlayPanelMac* openKeyPanel() {
        click(strip->keyButton());
        return dynamic_cast<AutoPlayPanelMac*>(strip->keyPopover()->content());
    }
    AutoPlayPanelMac* openCardPanel() {
        click(strip->transport()->settingsChevron());
        return dynamic_cast<AutoPlayPanelMac*>(strip->settingsPopover()->content());
    }
    // Scrolls the panel (its height is bounded by the screen) until `w` is in sight.
    void reveal(AutoPlayPanelMac* panel, QWidget* w) {
        panel->scrollArea()->ensureWidgetVisible(w, 0, 0);
        turn();
    }
    void openPlayingOptions(AutoPlayPanelMac* panel) {
        reveal(panel, panel->disclosure());
        if (!panel->disclosure()->open()) click(panel->disclosure());
        ASSERT_TRUE(panel->playingOptionsColumn()->isVisible());
        reveal(panel, panel->findChild<QWidget*>(QStringLiteral("qv-gliss-playing-options")));
    }
    static OrvaneSelector* option(AutoPlayPanelMac* panel, const char* name) {
        return panel->findChild<OrvaneSelector*>(QString::fromLatin1(name));
    }
    void closePopovers() {
        strip->keyPopover()->dismiss();
        strip->settingsPopover()->dismiss();
        turn();
    }
    QPointF onRibbon(double norm) const {
        GlissRibbon* r = strip->ribbon();
        return Ev::windowPoint(r, QPointF(norm * r->width(), r->height() / 2.0));
    }
    QWindow* window() const { return parent->windowHandle(); }

    struct NoteOn {
        double seconds;
        int note;
        int velocity;
    };
    // Blocks for `seconds`, the main queue's clock moving with them; the note-ons sent out.
    std::vector<NoteOn> play(double seconds) {
        std::vector<NoteOn> ons;
        const int count = static_cast<int>(seconds * kRate / kBlock);
        for (int b = 0; b < count; ++b) {
            block();
            for (const auto& m : midiOut.take())
                if ((m.mStatus & 0xF0) == 0x90 && m.mData2 > 0)
                    ons.push_back(
                        {(static_cast<double>(b) * kBlock + m.mOffset) / kRate, m.mData1, m.mData2});
            clock.advance(kBlock / kRate);
            if (b % 16 == 0) QApplication::processEvents();
        }
        return ons;
    }
    // Note-ons and note-offs of the output since the last call ("on 48 100", "off 48").
    std::vector<std::string> notes() {
        block();
        std::vector<std::string> out;
        for (const auto& m : midiOut.takeBytes()) {
            const int kind = m[0] & 0xF0;
            if (kind == 0x90 && m[2] > 0)
                out.push_back("on " + std::to_string(m[1]) + " " + std::to_string(m[2]));
            else if (kind == 0x80 || kind == 0x90)
                out.push_back("off " + std::to_string(m[1]));
        }
        return out;
    }
    static std::vector<int> pitches(const std::vector<NoteOn>& ons) {
        std::vector<int> out;
        for (const auto& on : ons) out.push_back(on.note);
        return out;
    }

    std::unique_ptr<QWidget> parent;
    QWidget* view = nullptr;
    GlissStrip* strip = nullptr;
};

// From the card's popover: ARP, UP, SYNC at 1/8; started from the card, the notes come a quarter
// second apart at 120 BPM, rising through the Dorian table from 48; "D" in the key popover moves
// the table onto 50.
TEST_F(GlissSettingsOnPlugin, TheCardAndKeyPopoversSetWhatTheArpeggioPlays) {
    open();
    AutoPlayPanelMac* panel = openCardPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(strip->keyPopover()->isOpen());
    clickAt(panel->modeSelector()->strip(), panel->modeSelector()->strip()->segmentRect(1).center());
    ASSERT_TRUE(strip->settingsPopover()->isOpen());
    ASSERT_EQ(strip->settingsPopover()->content(), panel);
    ASSERT_NE(panel->chips(), nullptr);
    ASSERT_NE(panel->chips()->body()->chipAt(0), nullptr);
    click(panel->chips()->body()->chipAt(0)); // "UP"
    choose(panel->clockSelector(), "SYNC");
    click(panel->rateDropdown());
    ASSERT_TRUE(Ev::chooseMenuItem(panel->rateDropdown()->menu(), "1/8"));
    turn();
    closePopovers();
    EXPECT_FALSE(strip->model().showAutoPanel());
    midiOut.take();
    click(strip->transport()->startStop());
    ASSERT_TRUE(driver().isOn());
    const auto dorian = play(2.0);
    ASSERT_GE(dorian.size(), 6u);
    for (std::size_t i = 1; i < dorian.size(); ++i)
        EXPECT_NEAR(dorian[i].seconds - dorian[i - 1].seconds, 0.25, kBlock / kRate) << i;
    // From 48 up through the Dorian table (the arpeggio climbs its chord tones), until it wraps.
    const auto dorianTable = driver().noteTable(driver().config().octaves);
    EXPECT_EQ(dorian[0].note, 48);
    for (std::size_t i = 0; i < dorian.size(); ++i) {
        EXPECT_NE(std::find(dorianTable.begin(), dorianTable.end(), dorian[i].note), dorianTable.end()) << i;
        if (i > 0 && dorian[i].note != 48) {
            EXPECT_GT(dorian[i].note, dorian[i - 1].note) << i;
        }
    }
    click(strip->transport()->startStop());
    ASSERT_FALSE(driver().isOn());

    panel = openKeyPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(strip->settingsPopover()->isOpen()); // one popover at a time
    click(panel->keyDropdown());
    ASSERT_TRUE(Ev::chooseMenuItem(panel->keyDropdown()->menu(), "D"));
    turn();
    EXPECT_EQ(strip->model().rootPC(), 2);
    closePopovers();
    const auto table = driver().noteTable(driver().config().octaves);
    ASSERT_GE(table.size(), 4u);
    EXPECT_EQ(std::vector<int>(table.begin(), table.begin() + 4), (std::vector<int>{50, 52, 53, 55}));
    midiOut.take();
    click(strip->transport()->startStop());
    const auto onD = pitches(play(1.5));
    ASSERT_FALSE(onD.empty());
    for (int n : onD) EXPECT_NE(std::find(table.begin(), table.end(), n), table.end()) << n;
    click(strip->transport()->startStop());
}

// The picker offers the layout's modes and writes the layout's value (the strip's own stays); a
// change silences what sounds. FIXED PITCH plays only the base note, held until release; TEXTURE at
// COARSE has 56 ridges and a drag plucks.
TEST_F(GlissSettingsOnPlugin, ThePickerFixedPitchAndDensityChangeHowTheRibbonPlays) {
    open();
    OrvaneSelector* modes = picker();
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(labels(modes), (std::vector<std::string>{"NOTE", "FREE", "TEXTURE"}));
    Pic::save(Pic::widget(strip, 8, 1), "-mode-picker");
    // A note held on the ribbon in NOTE mode (a second pointer: the mouse itself goes to the picker).
    choose(modes, "NOTE");
    ASSERT_EQ(strip->model().mode(), GlissMode::notes);
    notes();
    strip->model().handleDrag(0.3 * strip->ribbon()->width(), strip->ribbon()->width());
    const auto held = notes();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].rfind("on 55 ", 0), 0u) << held[0];
    // The segment's own choice (what its click runs): with the ribbon's note held by the model,
    // a pointer press would go to the ribbon first.
    modes->strip()->choices()->choose(1);
    turn();
    ASSERT_TRUE(strip->inputs().externalMode.has_value());
    EXPECT_EQ(strip->inputs().externalMode->get(), GlissMode::free);
    EXPECT_EQ(strip->model().localMode(), GlissMode::notes);
    const auto silenced = notes();
    EXPECT_NE(std::find(silenced.begin(), silenced.end(), "off 55"), silenced.end());
    EXPECT_FALSE(strip->model().gateNote().has_value());
    choose(modes, "NOTE");

    AutoPlayPanelMac* panel = openKeyPanel();
    ASSERT_NE(panel, nullptr);
    openPlayingOptions(panel);
    EXPECT_FALSE(strip->model().fixed());
    EXPECT_EQ(strip->model().density(), OrvaneKit::RidgeDensity::fine);
    choose(option(panel, "qv-gliss-fixed"), "FIX");
    EXPECT_TRUE(strip->model().localFixed());
    closePopovers();
    notes();
    Ev::press(window(), onRibbon(0.02));
    for (int i = 1; i <= 20; ++i) {
        clock.advance(1.0 / 120);
        Ev::move(window(), onRibbon(0.02 + i * 0.0485));
    }
    EXPECT_EQ(notes(), std::vector<std::string>{"on 48 100"});
    Ev::release(window(), onRibbon(0.99));
    EXPECT_EQ(notes(), std::vector<std::string>{"off 48"});

    panel = openKeyPanel();
    openPlayingOptions(panel);
    choose(option(panel, "qv-gliss-fixed"), "OFF");
    choose(option(panel, "qv-gliss-density"), "COARSE");
    closePopovers();
    choose(picker(), "TEXTURE");
    EXPECT_EQ(strip->model().grid().ridgeCount(), 56);
    notes();
    Ev::press(window(), onRibbon(0.1));
    for (int i = 1; i <= 10; ++i) {
        clock.advance(1.0 / 120);
        Ev::move(window(), onRibbon(0.1 + i * 0.03));
        turn();
    }
    Ev::release(window(), onRibbon(0.4));
    clock.advance(0.05);
    turn();
    const auto plucks = notes();
    EXPECT_GE(std::count_if(plucks.begin(), plucks.end(),
                            [](const std::string& s) { return s.rfind("on ", 0) == 0; }),
              3);
    Pic::save(Pic::widget(strip, 8, 1), "-texture-coarse");
}

// A custom scale chosen for the strip: its tuning popover shows the editor for the slot over the
// tuning section; an edit saves [0, 3, 7], and the ribbon and the arpeggio take it at once. A
// 19-degree tuning hides the editor, a 12-degree one shows it, a built-in scale never does.
TEST_F(GlissSettingsOnPlugin, ACustomScaleSavedInThePopoverReachesTheRibbonAndTheArpeggio) {
    open();
    OrvaneKit::CustomScaleStore(foundation::PreferenceSuite::standard()).save({0, 3, 7, 10}, 1);
    strip->inputs().scale.set(GlissScale::custom2);
    turn();
    ASSERT_EQ(driver().scale(), GlissScale::custom2); // the layout copies it into the driver
    AutoPlayPanelMac* panel = openKeyPanel();
    ASSERT_NE(panel, nullptr);
    click(panel->tuningButton());
    ASSERT_NE(panel->tuningPopup(), nullptr);
    // (The editor's widgets have no meta-objects of their own: found by their C++ type.)
    GlissTuningContent* content = nullptr;
    for (QWidget* w : panel->tuningPopup()->findChildren<QWidget*>())
        if (!content) content = dynamic_cast<GlissTuningContent*>(w);
    ASSERT_NE(content, nullptr);
    ASSERT_NE(content->editor(), nullptr);
    EXPECT_EQ(content->editor()->inputs().slot, 1);
    ASSERT_NE(content->tuningSection(), nullptr);
    EXPECT_FALSE(content->tuningSection()->importError().has_value());
    // The editor, the rule, then the section, top to bottom.
    EXPECT_LT(content->editor()->mapTo(content, QPoint()).y(),
              content->divider()->mapTo(content, QPoint()).y());
    EXPECT_LT(content->divider()->mapTo(content, QPoint()).y(),
              content->tuningSection()->mapTo(content, QPoint()).y());
    Pic::save(Pic::widget(panel->tuningPopup(), 8, 1), "-tuning-custom2");

    const int revision = strip->model().scaleRevision();
    // The popover may be cut to the screen's room: scrolled to the chip first, as a user would.
    panel->tuningPopup()->scrollArea()->ensureWidgetVisible(content->editor()->chip(10));
    turn();
    click(content->editor()->chip(10)); // 10 off: [0, 3, 7]
    EXPECT_EQ(driver().patch().params.get().customScaleIntervals, (std::vector<std::int64_t>{0, 3, 7}));
    EXPECT_EQ(strip->model().scaleRevision(), revision + 1);
    EXPECT_EQ(strip->model().grid().degreeCount(), 6);

    // A 19-degree tuning replaces the scale: the editor goes, the section stays; 12 degrees bring it back.
    auto& tuning = *strip->tuningModel();
    const auto select = [&](int period) {
        for (std::size_t i = 1; i < tuning.bankEntries.get().size(); ++i) {
            tuning.selectBankScale(static_cast<std::int64_t>(i));
            if (tuning.tuning() && tuning.tuning()->degreesPerPeriod() == period) return true;
        }
        return false;
    };
    ASSERT_TRUE(select(19));
    turn();
    EXPECT_EQ(content->editor(), nullptr);
    EXPECT_NE(content->tuningSection(), nullptr);
    Pic::save(Pic::widget(panel, 8, 1), "-panel-nineteen");
    Pic::save(Pic::widget(panel->tuningPopup(), 8, 1), "-tuning-nineteen");
    ASSERT_TRUE(select(12));
    turn();
    ASSERT_NE(content->editor(), nullptr);
    tuning.selectBankScale(0);
    turn();
    closePopovers();

    // The arpeggio climbs the saved triad.
    AutoConfig c = driver().config();
    c.mode = OrvaneKit::AutoMode::arp(OrvaneKit::ArpPattern::up);
    c.sync = true;
    c.division = OrvaneKit::AutoDivision::eighth;
    driver().setConfig(c);
    midiOut.take();
    click(strip->transport()->startStop());
    const auto saved = driver().noteTable(driver().config().octaves);
    ASSERT_GE(saved.size(), 4u);
    EXPECT_EQ(std::vector<int>(saved.begin(), saved.begin() + 4), (std::vector<int>{48, 51, 55, 60}));
    const auto ons = pitches(play(1.2));
    ASSERT_GE(ons.size(), 4u);
    EXPECT_EQ(ons[0], 48);
    for (int n : ons) EXPECT_NE(std::find(saved.begin(), saved.end(), n), saved.end()) << n;
    click(strip->transport()->startStop());

    // A built-in scale never shows the editor.
    strip->inputs().scale.set(GlissScale::dorian);
    turn();
    EXPECT_FALSE(strip->model().editedCustomSlot().has_value());
}

// BRIGHT stores the preference, then the engine hears it, and the open panel's accent hint goes in
// the same turn; the disclosure stays open across reopenings of the popover.
TEST_F(GlissSettingsOnPlugin, TheVelocitySwitchAndTheDisclosure) {
    open();
    const std::string key(OrvaneKit::OrvaneEngine::velocityToBrightnessKey);
    const auto prefs = foundation::PreferenceSuite::standard();
    AutoPlayPanelMac* panel = openKeyPanel();
    ASSERT_NE(panel, nullptr);
    openPlayingOptions(panel);
    EXPECT_TRUE(panel->accentHint()->isVisibleTo(panel));
    OrvaneSelector* velocity = option(panel, "qv-gliss-velocity");
    ASSERT_NE(velocity, nullptr);
    EXPECT_EQ(labels(velocity), (std::vector<std::string>{"OFF", "BRIGHT"}));
    const QPointF at = Ev::windowPoint(velocity->strip(), velocity->strip()->segmentRect(1).center());
    Ev::press(Ev::windowOf(velocity), at);
    Ev::release(Ev::windowOf(velocity), at);
    // No turn of the event loop yet.
    EXPECT_EQ(prefs->boolean(key), std::optional<bool>(true));
    EXPECT_EQ(orve_get_velocity_brightness(engine()), 1);
    EXPECT_FALSE(panel->accentHint()->isVisibleTo(panel));
    Pic::save(Pic::widget(panel, 8, 1), "-key-popover-app");

    closePopovers();
    panel = openKeyPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->disclosure()->open());
    EXPECT_TRUE(panel->playingOptionsColumn()->isVisible());
    // The follow row is there; its switch only where the driver has a host's tempo.
    // (The row has no meta-object of its own: found by name.)
    auto* follow = dynamic_cast<AutoFollowTransportRow*>(
        panel->findChild<QWidget*>(QStringLiteral("qv-auto-follow-host")));
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->followSwitch() != nullptr, driver().hasLiveHostTempo());
    // The card's chevron takes the one anchor over: never both at once.
    static_cast<QAbstractButton*>(strip->transport()->settingsChevron())->click();
    turn();
    EXPECT_FALSE(strip->keyPopover()->isOpen());
    EXPECT_TRUE(strip->settingsPopover()->isOpen());
}

// After a restart the stored BRIGHT reaches the engine when the strip first shows.
TEST_F(GlissSettingsOnPlugin, AStoredBrightReachesTheEngineWhenTheStripShows) {
    ASSERT_TRUE(
        foundation::PreferenceSuite::standard()->set(OrvaneKit::OrvaneEngine::velocityToBrightnessKey, true));
    start();
    orve_set_velocity_brightness(engine(), 0);
    ASSERT_EQ(orve_get_velocity_brightness(engine()), 0);
    reset();
    parent = std::make_unique<QWidget>();
    parent->resize(1280, 760);
    parent->show();
    view = static_cast<QWidget*>(plug->OpenWindow(parent.get()));
    turn();
    EXPECT_EQ(orve_get_velocity_brightness(engine()), 1);
}

// The hosted edition: the playing options carry the follow switch; switched on with the host's
// transport running, it starts the player.
TEST_F(GlissSettingsOnPlugin, InTheHostTheFollowSwitchStartsThePlayer) {
    open(iplug::EEdition::kHostedEffect);
    ASSERT_TRUE(driver().hasLiveHostTempo());
    AutoPlayPanelMac* panel = openKeyPanel();
    ASSERT_NE(panel, nullptr);
    openPlayingOptions(panel);
    auto* row = dynamic_cast<AutoFollowTransportRow*>(
        panel->findChild<QWidget*>(QStringLiteral("qv-auto-follow-host")));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->followSwitch(), nullptr);
    reveal(panel, row);
    Pic::save(Pic::widget(panel, 8, 1), "-key-popover-hosted");
    if (!driver().followsHostTransport()) click(row->followSwitch());
    ASSERT_TRUE(driver().followsHostTransport());
    closePopovers();
    iplug::ITimeInfo t;
    t.mTempo = 120.0;
    t.mPPQPos = 0.0;
    t.mTransportIsRunning = true;
    plug->SetTimeInfo(t);
    double waited = 0;
    while (!driver().isOn() && waited < 1.0) {
        play(kBlock / kRate);
        waited += kBlock / kRate;
    }
    EXPECT_TRUE(driver().isOn());
}

} // namespace
