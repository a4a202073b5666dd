// The compact auto configuration, the follow row and the panel dropdown under a real facade and
// engine (the fake plug-in behind the port), events through the window: what shows for each mode
// and clock, what each control assigns, the tempo row in both editions; pictures of each form.
#include "KitEvents.h"
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "autoplay/AutoConfigContent.h"
#include "autoplay/AutoPlayViews.h"
#include "autoplay/PanelDropdown.h"
#include "kit/OrvaneChip.h"
#include "kit/OrvaneChipGrid.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneSelector.h"
#include "kit/OrvaneStepper.h"
#include "kit/OrvaneSwitch.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

using namespace MirelumeApp;
using OrvaneKit::ArpPattern;
using OrvaneKit::AutoConfig;
using OrvaneKit::AutoDivision;
using OrvaneKit::AutoMode;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

// The fixture drives AutoConfigContent, AutoFollowTransportRow and PanelDropdown against a real
// facade and its auto-play driver. Data runs in both directions: assign() changes the driver's
// configuration and the tests read the widgets, or a click goes in through the window and the
// tests read the driver, the patch or the engine. Widgets are parented to the shared window and
// built on the driver of the current facade. A test that wants the plug-in form therefore has to
// call hosted() before it makes a widget, since that call replaces both.
class AutoConfigViews : public MirelumeTest::PanelFixture {
protected:
    AutoPlayerDriver& autoDriver() { return facade->autoDriver(); }
    // The click is posted to the window at the mapped point rather than to the widget, so hit
    // testing counts: a widget that is covered or misplaced would not get it. turn() runs before
    // returning so that callers can check results straight away.
    void click(QWidget* w, QPointF local) {
        const QPointF at = Ev::windowPoint(w, local);
        Ev::press(qwindow(), at);
        Ev::release(qwindow(), at);
        turn();
    }
    void clickCentre(QWidget* w) { click(w, QPointF(w->width() / 2.0, w->height() / 2.0)); }
    // The facade again, as the hosted plug-in makes it.
    void hosted() {
        // The window goes first because its child widgets refer to the driver owned by the facade.
        // The hosted format is set on the port before the new facade is made from it.
        window.reset();
        facade.reset();
        port.setHostedFormat(true);
        MirelumeApp::QvEngineFacade::Services services;
        services.port = &port;
        services.editorPrefs = foundation::PreferenceSuite::inMemory("editor");
        services.standardPrefs = foundation::PreferenceSuite::inMemory("standard");
        facade = MirelumeApp::QvEngineFacade::make(
            real.h(), port.plugin(), store, MirelumeTest::RealEngine::kRate, MirelumeTest::RealEngine::kBlock,
            [this](int i) {
                // The range and default callbacks read from the same port, with the signed index
                // cast to the unsigned one the port takes.
                return std::pair<double, double>(port.paramMin(static_cast<unsigned>(i)),
                                                 port.paramMax(static_cast<unsigned>(i)));
            },
            [this](int i) { return port.paramDefault(static_cast<unsigned>(i)); }, services);
        window = std::make_unique<QWidget>();
        window->resize(520, 300);
    }
    // Edits a copy of the current configuration and assigns it whole, so fields the lambda leaves
    // alone keep their values.
    void assign(const std::function<void(AutoConfig&)>& edit) {
        AutoConfig c = autoDriver().config();
        edit(c);
        autoDriver().setConfig(c);
        turn();
    }
    // The window is the parent and owns the content; tests never delete it. The window is enlarged
    // first so that the whole 404 by 740 rectangle lies inside it and clicks can reach every part.
    AutoConfigContent* content() {
        auto* c =
            new AutoConfigContent(autoDriver(), true, AutoConfigContent::Layout::stacked, true, window.get());
        window->resize(420, 760);
        return host(c, QRect(8, 6, 404, 740));
    }
};

TEST_F(AutoConfigViews, BlocksFollowTheModeAndClockAndEveryPictureIsTaken) {
    AutoConfigContent* c = content();
    // The last three flags are the expected result for each row: sync picks the division and tempo
    // controls or the free rate, chips belong to ARP, and loop belongs to Turing. The probability
    // fader is expected exactly where loop is false.
    struct Case {
        const char* name;
        AutoMode mode;
        bool sync;
        bool chips;
        bool loop;
    } cases[] = {{"turing_synced", AutoMode::turing(), true, false, true},
                 {"arp_synced", AutoMode::arp(ArpPattern::pedal), true, true, false},
                 {"drift_free", AutoMode::drift(), false, false, false},
                 {"turing_free", AutoMode::turing(), false, false, true}};
    // One content object goes through all the cases, so the changes between modes are tested too.
    // The last case returns to Turing after ARP and drift, and the loop controls have to come
    // back.
    for (const auto& k : cases) {
        assign([&](AutoConfig& x) {
            x.mode = k.mode;
            x.sync = k.sync;
        });
        // The pointer is tested first because chips() may be null. isVisibleTo(c) asks about
        // visibility relative to the content, whether or not the window itself is on screen.
        EXPECT_EQ(c->chips() && c->chips()->isVisibleTo(c), k.chips) << k.name;
        EXPECT_EQ(c->loopFader()->isVisibleTo(c), k.loop) << k.name;
        EXPECT_EQ(c->newLoopButton()->isVisibleTo(c), k.loop) << k.name;
        EXPECT_EQ(c->probabilityFader()->isVisibleTo(c), !k.loop) << k.name;
        EXPECT_EQ(c->divisionFader()->isVisibleTo(c), k.sync) << k.name;
        EXPECT_EQ(c->bpmRow()->isVisibleTo(c), k.sync) << k.name;
        EXPECT_EQ(c->freeRateFader()->isVisibleTo(c), !k.sync) << k.name;
        EXPECT_EQ(c->syncSwitch()->isChecked(), k.sync) << k.name;
        // The size hint is read after the mode change because the visible blocks decide it. The
        // extra 12 leaves 6 above the content, where it is placed, and 6 below.
        window->resize(420, c->sizeHint().height() + 12);
        c->resize(404, c->sizeHint().height());
        advance(0.5); // chips made while hidden fade in on the clock
        Pic::save(Pic::widget(c), QString("_") + k.name);
    }
}

TEST_F(AutoConfigViews, ControlsAssignTheirFieldThroughTheDriver) {
    AutoConfigContent* c = content();
    // Starts from pedal so that clicking the first chip makes a visible change to up.
    assign([](AutoConfig& x) { x.mode = AutoMode::arp(ArpPattern::pedal); });
    // ARP keeps pedal; the "UP" chip makes it up.
    ChipGridBody* body = c->chips()->body();
    ASSERT_NE(body->chipAt(0), nullptr);
    clickCentre(body->chipAt(0));
    EXPECT_EQ(autoDriver().config().mode, AutoMode::arp(ArpPattern::up));
    // The sync switch through the window.
    clickCentre(c->syncSwitch());
    // The click toggles, so this relies on a starting configuration with sync on.
    EXPECT_FALSE(autoDriver().config().sync);
    EXPECT_TRUE(c->freeRateFader()->isVisibleTo(c));
    // The free fader's readout and its ends.
    assign([](AutoConfig& x) { x.stepSeconds = 0.75; });
    EXPECT_EQ(c->freeRateFader()->model().format(c->freeRateFader()->model().value()), "0.75 s");
    // The fader works on a 0 to 1 position, not on seconds; its upper end must arrive in the
    // configuration as 4 seconds.
    c->freeRateFader()->model().inputs().setValue(1.0f);
    EXPECT_DOUBLE_EQ(autoDriver().config().stepSeconds, 4.0);
    // A configuration assigned elsewhere shows at once.
    assign([](AutoConfig& x) {
        x.mode = AutoMode::turing();
        // 0.9989 is 99.89 percent, which would round to 100, yet the caption must say 99%: the
        // figure is cut, not rounded. At 0.999 the caption changes to LOCKED.
        x.lock = 0.9989f;
    });
    EXPECT_EQ(c->shapeCaption()->text().toStdString(), "LOOP \u00b7 99% held");
    assign([](AutoConfig& x) { x.lock = 0.999f; });
    EXPECT_EQ(c->shapeCaption()->text().toStdString(), "LOOP \u00b7 LOCKED");
}

TEST_F(AutoConfigViews, TheApplicationsTempoStepperEditsPatchAndEngine) {
    // The tempo is put in the patch before the content is made, because the content takes its
    // value from there when shown.
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& p) { p.tempoBpm = 120; });
    AutoConfigContent* c = content();
    assign([](AutoConfig& x) {
        x.sync = true;
        x.division = AutoDivision::quarter;
    });
    ASSERT_NE(c->tempoStepper(), nullptr);
    EXPECT_EQ(c->bpm(), 120.0) << "taken from the patch when shown";
    // A quarter note at 120 BPM lasts 60 / 120 = 0.5 s, which is the interval the caption must
    // give.
    EXPECT_EQ(c->rateCaption()->text().toStdString(), "RATE \u00b7 1/4 \u00b7 every 0.5 s");
    clickCentre(c->tempoStepper()->incrementButton());
    EXPECT_EQ(facade->patch().params.get().tempoBpm, 121.0f);
    EXPECT_EQ(facade->engine().autoTempoBpm(), 121.0f);
    EXPECT_EQ(c->bpmText()->text(), "121");
    // The ends hold.
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& p) { p.tempoBpm = 300; });
    // Hiding and showing makes the content take the tempo from the patch again, now 300.
    c->hide();
    c->show();
    turn();
    EXPECT_EQ(c->bpm(), 300.0);
    // At the upper end the click must change nothing: the patch stays at 300 and the button is
    // disabled.
    clickCentre(c->tempoStepper()->incrementButton());
    EXPECT_EQ(facade->patch().params.get().tempoBpm, 300.0f);
    EXPECT_FALSE(c->tempoStepper()->incrementButton()->isEnabled());
}

TEST_F(AutoConfigViews, InTheHostTheTempoIsTheEnginesAndTheFollowRowShows) {
    // Has to come before content(), which would otherwise be built on the facade and window that
    // this call destroys.
    hosted();
    ASSERT_TRUE(autoDriver().hasLiveHostTempo());
    AutoConfigContent* c = content();
    EXPECT_EQ(c->tempoStepper(), nullptr) << "no stepper in the plug-in";
    facade->engine().setTempo(97.0f);
    // The host tempo is set on the engine, not on the view, so time has to pass on the test clock
    // before the text is checked. The hosted readout keeps one decimal, 97.0, where the
    // application's shows a whole number.
    advance(0.5);
    EXPECT_EQ(c->bpmText()->text().toStdString(), "HOST \u00b7 97.0");
    // The row is created after the content and placed over its top left corner. As the later
    // sibling it lies on top, so the clicks below land on the row.
    auto* row = host(new AutoFollowTransportRow(autoDriver(), true, window.get()), QRect(8, 6, 300, 40));
    ASSERT_NE(row->followSwitch(), nullptr);
    EXPECT_EQ(row->followSwitch()->isChecked(), autoDriver().followsHostTransport());
    clickCentre(row->followSwitch());
    // One click has to reach three places: the driver's state, its follow timer and the stored
    // preference.
    EXPECT_TRUE(autoDriver().followsHostTransport());
    EXPECT_TRUE(autoDriver().followTimerArmed());
    EXPECT_EQ(autoDriver().preferences()->boolean("auto.followHost"), true);
    // The text is the switch's label: a click on it switches back.
    click(row, QPointF(row->width() - 20, row->height() / 2.0));
    EXPECT_FALSE(autoDriver().followsHostTransport());
    row->resize(row->sizeHint());
    Pic::save(Pic::widget(row));
}

TEST_F(AutoConfigViews, TheFollowRowTakesNoSpaceInTheApplication) {
    auto* row = new AutoFollowTransportRow(autoDriver(), true, window.get());
    EXPECT_EQ(row->followSwitch(), nullptr);
    // Either an empty hint or an empty maximum size is accepted, since both keep the row from
    // taking room in a layout.
    EXPECT_TRUE(row->sizeHint().isEmpty() || row->maximumSize().isEmpty());
    EXPECT_FALSE(row->isVisibleTo(window.get()));
}

TEST_F(AutoConfigViews, TheDropdownOpensItsMenuAndSizesToItsTitle) {
    auto* d =
        new PanelDropdown(QStringLiteral("C\u266f"), 62, std::nullopt, QStringLiteral("Key"), window.get());
    QString picked;
    // Each action records its own name. The pointer is captured by value, which is fine because
    // string literals live as long as the program.
    for (const char* name : {"C", "D", "E"})
        QObject::connect(d->menu()->addAction(name), &QAction::triggered, [&picked, name] { picked = name; });
    host(d, QRect(QPoint(10, 10), d->sizeHint()));
    EXPECT_EQ(d->width(), 62) << "a short title keeps the minimum";
    EXPECT_EQ(d->height(), 26);
    EXPECT_EQ(d->accessibleName(), "Key");
    // The accessible name carries the fixed label and the description the current title, so
    // assistive tools can tell the control from its value.
    EXPECT_EQ(d->accessibleDescription(), QString::fromUtf8("C\u266f"));
    clickCentre(d);
    ASSERT_TRUE(d->menu()->isVisible());
    EXPECT_TRUE(Ev::chooseMenuItem(d->menu(), "E"));
    turn();
    EXPECT_EQ(picked, "E");
    Pic::save(Pic::widget(d));
    // A long title stops at the maximum width.
    PanelDropdown wide(QStringLiteral("Blues & Symmetric long title"), 112, 170, QStringLiteral("Scale"));
    // Here 112 is the minimum and 170 the maximum; only the hint is read, so the widget needs
    // neither a parent nor showing.
    EXPECT_EQ(wide.sizeHint().width(), 170);
}

} // namespace
