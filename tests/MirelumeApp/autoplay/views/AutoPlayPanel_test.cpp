// The desktop auto-play panel under a real facade and engine (the fake plug-in behind the port),
// with placeholder tuning content and playing options, events through the window: the rows each
// mode shows, what each control writes, the height rule over a given screen, and pictures.
#include "KitEvents.h"
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "autoplay/AutoPanelControls.h"
#include "autoplay/AutoPlayPanelMac.h"
#include "autoplay/AutoPlayViews.h"
#include "autoplay/PanelDropdown.h"
#include "kit/OrvaneChip.h"
#include "kit/OrvaneChipGrid.h"
#include "kit/OrvaneFader.h"
#include "kit/QvPopover.h"
#include "kit/OrvaneSelector.h"
#include "kit/OrvaneStepper.h"
#include "model/TuningModel.h"

#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using namespace MirelumeApp;
using OrvaneKit::ArpPattern;
using OrvaneKit::AutoConfig;
using OrvaneKit::AutoDivision;
using OrvaneKit::AutoMode;
using OrvaneKit::GlissScale;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

// The fixture builds an AutoPlayPanelMac whose outside state lives in plain members, and the tests
// work it from both ends. Configuration changes go through the driver, tempo and vocal values
// through the patch, and root, scale and the disclosure state through callbacks into the fixture.
// Clicks enter through the window and end in one of those three places, where the tests look for
// them. The callbacks announce nothing when a test writes a member directly, so the panel has to
// be refreshed afterwards.
class AutoPlayPanelViews : public MirelumeTest::PanelFixture {
protected:
    AutoPlayerDriver& autoDriver() { return facade->autoDriver(); }
    // Sends press and release to the window at the mapped position, so the target has to be on top
    // and inside the window. The closing turn() lets the effects settle before the caller checks
    // them.
    void click(QWidget* w, QPointF local) {
        const QPointF at = Ev::windowPoint(w, local);
        Ev::press(qwindow(), at);
        Ev::release(qwindow(), at);
        turn();
    }
    void clickCentre(QWidget* w) { click(w, QPointF(w->width() / 2.0, w->height() / 2.0)); }
    // Reads, edits and assigns the whole configuration; a lambda that touches one field leaves the
    // rest as the driver had them.
    void assign(const std::function<void(AutoConfig&)>& edit) {
        AutoConfig c = autoDriver().config();
        edit(c);
        autoDriver().setConfig(c);
        turn();
    }
    // Makes and shows a panel for a pretended screen height; nullopt stands for no known screen.
    // The panel belongs to the window, so a test that makes several has to delete each before the
    // next.
    AutoPlayPanelMac* panel(std::optional<double> screen = 900.0) {
        AutoPlayPanelMac::Inputs in;
        in.driver = &autoDriver();
        in.tuningModel = &facade->tuningModel();
        // The callbacks capture the fixture and read its members on every call, so the panel sees
        // the current value when it asks, not a copy from construction.
        in.bindings.rootPitchClass = [this] { return root; };
        in.bindings.setRootPitchClass = [this](std::int64_t v) { root = v; };
        in.bindings.scale = [this] { return scale; };
        in.bindings.setScale = [this](GlissScale s) { scale = s; };
        in.bindings.showsPlayingOptions = [this] { return open; };
        in.bindings.setShowsPlayingOptions = [this](bool v) { open = v; };
        // The panel supplies the parent when it calls a factory, which gives ownership of the
        // label to that parent. The object names let a test find the placeholders inside the
        // panel.
        in.tuningContent = [](QWidget* parent) {
            auto* l = new QLabel(QStringLiteral("tuning content"), parent);
            l->setObjectName("tuning-placeholder");
            l->setMinimumHeight(120);
            return l;
        };
        in.playingOptions = [](QWidget* parent) {
            auto* l = new QLabel(QStringLiteral("playing options"), parent);
            l->setObjectName("options-placeholder");
            return l;
        };
        // The setting is shared: the panel gets it here and the fixture keeps its own pointer, so
        // a test can change it while the panel is showing.
        in.velocityToBrightness = velocity;
        in.screenHeight = [screen](const QWidget*) { return screen; };
        auto* p = new AutoPlayPanelMac(std::move(in), window.get());
        // 480 leaves 10 on each side of the panel, which is 460 wide and placed at x = 10.
        window->resize(480, 800);
        // The panel is moved but not given a size, because its height is its own and one of the
        // tests checks it.
        p->move(10, 0);
        p->show();
        window->show();
        turn();
        return p;
    }
    void picture(AutoPlayPanelMac* p, const char* name) {
        advance(0.5); // chips made while hidden fade in on the clock
        Pic::save(Pic::widget(p), QString("_") + name);
    }

    std::int64_t root = 0;
    GlissScale scale = GlissScale::dorian;
    // False at the start, so the panel opens with its playing options collapsed.
    bool open = false;
    std::shared_ptr<VelocityBrightnessSetting> velocity =
        std::make_shared<VelocityBrightnessSetting>(foundation::PreferenceSuite::inMemory("velocity"));
};

TEST_F(AutoPlayPanelViews, EachModeShowsItsRowsAndSwitchingAddsAndRemovesThem) {
    AutoPlayPanelMac* p = panel();
    struct Case {
        const char* name;
        AutoMode mode;
    } cases[] = {
        {"turing", AutoMode::turing()}, {"arp", AutoMode::arp(ArpPattern::up)}, {"drift", AutoMode::drift()}};
    // The same panel is switched through the three modes, so rows must be removed as well as
    // added: Turing rows have to go when ARP follows.
    for (const auto& c : cases) {
        assign([&](AutoConfig& x) { x.mode = c.mode; });
        const bool turing = c.mode.kind == AutoMode::Kind::turing;
        QWidget* content = p->content();
        EXPECT_EQ(p->newLoopButton()->isVisibleTo(content), turing) << c.name;
        EXPECT_EQ(p->turingCells()->isVisibleTo(content), turing) << c.name;
        EXPECT_EQ(p->driftLane()->isVisibleTo(content), c.mode.kind == AutoMode::Kind::drift) << c.name;
        // chips() is tested for null before it is used. Chips are expected in ARP alone.
        EXPECT_EQ(p->chips() && p->chips()->isVisibleTo(content), c.mode.kind == AutoMode::Kind::arp)
            << c.name;
        EXPECT_EQ(p->lengthGroup()->isVisibleTo(content), turing) << c.name;
        EXPECT_EQ(p->repetition()->isVisibleTo(content), turing) << c.name;
        EXPECT_EQ(p->repetitionDivider()->isVisibleTo(content), turing) << c.name;
        EXPECT_EQ(p->row("Range")->isVisibleTo(content), turing) << c.name;
        EXPECT_EQ(p->row("Density")->isVisibleTo(content), turing) << c.name;
        // Probability is the counterpart of Range and Density: it shows in ARP and drift, where
        // those two are hidden.
        EXPECT_EQ(p->row("Probability")->isVisibleTo(content), !turing) << c.name;
        EXPECT_TRUE(p->row("Accent")->isVisibleTo(content)) << c.name;
        // Vocalize depends on the patch rather than on the mode, so with the starting patch it
        // stays hidden in all three.
        EXPECT_FALSE(p->row("Vocalize")->isVisibleTo(content)) << c.name;
        // The length stepper comes first in the clock row, "Rate" otherwise.
        if (turing) {
            EXPECT_LT(p->lengthGroup()->x(), p->rateLabel()->x()) << c.name;
        }
        picture(p, c.name);
    }
    EXPECT_EQ(p->objectName(), "qv-auto-panel");
    // The section titles are headings for assistive tools.
    int headings = 0;
    // findChildren also returns hidden labels. The loop above ends in drift, where the repetition
    // block is hidden, yet its title still counts towards the three headings.
    for (QLabel* label : p->content()->findChildren<QLabel*>()) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
        if (a && a->role() == QAccessible::Heading) ++headings;
    }
    EXPECT_EQ(headings, 3) << "PATTERN, REPETITION, NOTE SHAPE";
    EXPECT_EQ(p->width(), 460);
}

TEST_F(AutoPlayPanelViews, ChipsKeyAndLengthWriteThroughTheirBindings) {
    AutoPlayPanelMac* p = panel();
    assign([](AutoConfig& x) { x.mode = AutoMode::arp(ArpPattern::up); });
    // Asserted because the next line uses the chip; a null pointer would otherwise end the whole
    // test run.
    ASSERT_NE(p->chips()->body()->chipAt(2), nullptr);
    clickCentre(p->chips()->body()->chipAt(2)); // "UP·DN"
    EXPECT_EQ(autoDriver().config().mode, AutoMode::arp(ArpPattern::upDown));

    root = 1;
    // Setting root directly notifies nobody, so the panel has to be told to read its bindings
    // again.
    p->refresh();
    EXPECT_EQ(p->keyDropdown()->title(), QString::fromUtf8("C\u266f"));
    clickCentre(p->keyDropdown());
    ASSERT_TRUE(p->keyDropdown()->menu()->isVisible());
    Pic::save(Pic::widget(p->keyDropdown()->menu()), "_key_menu");
    EXPECT_TRUE(Ev::chooseMenuItem(p->keyDropdown()->menu(), "A"));
    turn();
    // Pitch classes count semitones up from C = 0, which makes C sharp 1 and A 9. The menu choice
    // must arrive through setRootPitchClass.
    EXPECT_EQ(root, 9);

    assign([](AutoConfig& x) {
        x.mode = AutoMode::turing();
        x.steps = 7;
    });
    AutoLengthStepper* length = p->lengthStepper();
    // Seven is not a length the stepper offers, so it shows the one below, 6. The longer button
    // then goes to 8, the next length above the stored 7.
    EXPECT_EQ(length->count(), "6");
    clickCentre(length->longer());
    EXPECT_EQ(autoDriver().config().steps, 8);
    EXPECT_EQ(length->accessibleDescription(), "8 steps");
    // 2 and 16 are the ends of the range; at each, the button leading further out is disabled.
    assign([](AutoConfig& x) { x.steps = 2; });
    EXPECT_FALSE(length->shorter()->isEnabled());
    assign([](AutoConfig& x) { x.steps = 16; });
    EXPECT_FALSE(length->longer()->isEnabled());
}

TEST_F(AutoPlayPanelViews, RateMenusClockAndReadout) {
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& q) { q.tempoBpm = 120; });
    AutoPlayPanelMac* p = panel();
    assign([](AutoConfig& x) {
        x.sync = false;
        x.stepSeconds = 0.75;
    });
    EXPECT_EQ(p->rateDropdown()->title(), "0.75 s");
    clickCentre(p->rateDropdown());
    // The pointer is kept and used again after the clock changes, so the dropdown has to refill
    // this same menu and not replace it.
    QMenu* menu = p->rateDropdown()->menu();
    ASSERT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 9);
    // Nine free times are offered, and the fourth, 0.75 s, is ticked because it matches the
    // configuration.
    EXPECT_TRUE(menu->actions().at(3)->isChecked());
    Pic::save(Pic::widget(menu), "_free_rate_menu");
    EXPECT_TRUE(Ev::chooseMenuItem(menu, "0.5 s"));
    turn();
    EXPECT_EQ(autoDriver().config().stepSeconds, 0.5);
    EXPECT_EQ(p->readout()->text().toStdString(), "120 BPM  \u00b7  every 0.5 s");

    // SYNC through the selector; the division menu replaces the times.
    click(p->clockSelector()->strip(), p->clockSelector()->strip()->segmentRect(1).center());
    EXPECT_TRUE(autoDriver().config().sync);
    EXPECT_EQ(autoDriver().config().stepSeconds, 0.5) << "the free time stays";
    clickCentre(p->rateDropdown());
    // Opening the dropdown under sync must show the 16 divisions in place of the nine times.
    ASSERT_EQ(menu->actions().size(), 16);
    Pic::save(Pic::widget(menu), "_synced_rate_menu");
    EXPECT_TRUE(Ev::chooseMenuItem(menu, "1/8"));
    turn();
    EXPECT_EQ(autoDriver().config().division, AutoDivision::eighth);
    // At 120 BPM a quarter note is 0.5 s, so an eighth is 0.25 s.
    EXPECT_EQ(p->readout()->text().toStdString(), "120 BPM  \u00b7  every 0.25 s");

    // One step has to reach the patch and the engine alike, which would otherwise disagree about
    // the tempo.
    clickCentre(p->tempoStepper()->incrementButton());
    EXPECT_EQ(facade->patch().params.get().tempoBpm, 121.0f);
    EXPECT_EQ(facade->engine().autoTempoBpm(), 121.0f);
}

TEST_F(AutoPlayPanelViews, TuningStatesHintAndDisclosure) {
    AutoPlayPanelMac* p = panel();
    EXPECT_FALSE(p->tuningButton()->active());
    EXPECT_EQ(p->tuningButton()->labelColour(), QColor(232, 220, 196));
    EXPECT_TRUE(p->scaleDropdown()->isEnabled());
    EXPECT_EQ(p->scaleDropdown()->title(), "Dorian");
    clickCentre(p->scaleDropdown());
    Pic::save(Pic::widget(p->scaleDropdown()->menu()), "_scale_menu");
    // Closed without a choice, so the scale stays as it was and no open popup is in the way of
    // later clicks.
    p->scaleDropdown()->menu()->hide();
    turn();

    // Builds a Scala file in memory: a comment line, a description, the number of notes, then one
    // pitch per line. The loop writes 18 equal steps in cents, the first 63.157895, and the ratio
    // 2/1 closes the octave as the nineteenth. The count line and the number of pitches have to
    // agree.
    std::string scl = "! nineteen.scl\nNineteen\n19\n";
    for (int i = 1; i <= 18; ++i) scl += std::to_string(i * 1200.0 / 19.0) + "\n";
    scl += "2/1\n";
    facade->tuningModel().loadCustomScl(scl, "Nineteen");
    turn();
    EXPECT_TRUE(p->tuningButton()->active());
    EXPECT_EQ(p->tuningButton()->labelColour(), QColor(243, 147, 95));
    // With the custom tuning loaded the scale can't be chosen, and the disabled dropdown shows the
    // tuning's label instead of Dorian.
    EXPECT_FALSE(p->scaleDropdown()->isEnabled());
    EXPECT_EQ(p->scaleDropdown()->title().toStdString(), facade->tuningModel().currentLabel());
    picture(p, "nineteen_degrees");
    clickCentre(p->tuningButton());
    ASSERT_NE(p->tuningPopup(), nullptr);
    EXPECT_TRUE(p->tuningPopup()->isVisible());
    EXPECT_EQ(p->tuningPopup()->width(), 320);
    Pic::save(Pic::widget(p->tuningPopup()), "_tuning_popover");
    p->tuningPopup()->hide();

    EXPECT_TRUE(p->accentHint()->isVisibleTo(p->content()));
    // No turn() follows, on purpose: the hint has to disappear within the call that changes the
    // setting.
    velocity->set(true);
    EXPECT_FALSE(p->accentHint()->isVisibleTo(p->content())) << "gone in the same turn";

    EXPECT_EQ(p->disclosure()->accessibleDescription(), "Collapsed");
    EXPECT_FALSE(p->playingOptionsColumn()->isVisibleTo(p->content()));
    clickCentre(p->disclosure());
    // The click must write the fixture's member through the binding, and the panel must also show
    // the new state itself.
    EXPECT_TRUE(open);
    EXPECT_EQ(p->disclosure()->accessibleDescription(), "Expanded");
    EXPECT_TRUE(p->playingOptionsColumn()->isVisibleTo(p->content()));
    EXPECT_NE(p->playingOptionsColumn()->findChild<QLabel*>("options-placeholder"), nullptr);
    ASSERT_NE(p->fader("Gate"), nullptr);
    EXPECT_EQ(p->rowReadout("Gate")->text(), "60%");
    picture(p, "turing_open");
}

TEST_F(AutoPlayPanelViews, VocalizeRowOnlyWithTheSungVoiceOnTheExternalExciter) {
    AutoPlayPanelMac* p = panel();
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& q) {
        q.vocalSynth = true;
        q.exciterMode = 6;
    });
    // The empty edit changes no field; it assigns the configuration again and runs a turn, so the
    // row is checked after the patch edit has had a chance to take effect.
    assign([](AutoConfig&) {});
    EXPECT_TRUE(p->row("Vocalize")->isVisibleTo(p->content()));
    // This fader's position is the patch value itself: 0.4 is stored as 0.4 and read out as 40%.
    p->fader("Vocalize")->model().inputs().setValue(0.4f);
    turn();
    EXPECT_EQ(facade->patch().params.get().vocalVocalize, 0.4f);
    EXPECT_EQ(p->rowReadout("Vocalize")->text(), "40%");
}

TEST_F(AutoPlayPanelViews, TheHeightFollowsTheContentUpToTheScreensCeiling) {
    // A 400 high screen gives a ceiling of 320, which is 80 less. The same margin at 900 would
    // leave 820, but 760 is expected there, and 660 when no screen is known.
    struct Case {
        std::optional<double> screen;
        double ceiling;
    } cases[] = {{900.0, 760}, {400.0, 320}, {std::nullopt, 660}};
    for (const auto& c : cases) {
        AutoPlayPanelMac* p = panel(c.screen);
        EXPECT_EQ(p->ceiling(), c.ceiling);
        const double content = p->model().contentHeight();
        // The smaller of ceiling and content, rounded up: content of 500.4 under a ceiling of 760
        // gives 501, while under 320 it gives 320.
        EXPECT_EQ(p->height(), static_cast<int>(std::ceil(std::min(c.ceiling, content))));
        // Scrolling is expected only when content passes the ceiling by more than one unit. That
        // slack absorbs the rounding, so content of 320.5 under 320 needs no scroll range.
        EXPECT_EQ(p->scrollArea()->verticalScrollBar()->maximum() > 0, content > c.ceiling + 1);
        // Deleting the panel takes it out of the window before the next one is placed at the same
        // spot.
        delete p;
    }
}

} // namespace
