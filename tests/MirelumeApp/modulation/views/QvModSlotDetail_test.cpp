// The slot detail and its route editor on Qt's offscreen platform under a real facade and engine:
// what each kind shows, the preview strip at each tick, every control's write through the window,
// and the TARGETS block.
#include "ModViewFixture.h"

#include "kit/OrvaneFader.h"
#include "kit/OrvaneStepper.h"
#include "kit/OrvaneSwitch.h"
#include "modulation/QvModRouteEditor.h"
#include "modulation/QvModSlotDetail.h"
#include "modulation/QvModWidgets.h"
#include "modulation/model/QvModRouteRules.h"
#include "modulation/model/QvModSlotSummary.h"

#include <OrvaneKit/OrvaneModTarget.h>

#include <QMenu>

#include <vector>

namespace MirelumeTest {
namespace {

using namespace MirelumeApp;
using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvaneModTarget;
using Kind = OrvaneModSlot::Kind;
using T = OrvaneModTarget;
namespace Ev = KitEvents;
namespace Pic = KitPictures;

// Operates one slot's detail view through window events and compares three things after each step:
// the slot stored in the facade, the texts and visibility of the controls, and the picture in the
// preview strip. Data goes in either by a click or by a direct facade write, and both must reach
// the view. The strip also follows the engine, so live checks render blocks first and then tick
// the view. Changes in revision() count the writes, which shows that one gesture stores once. The
// route editor tests reuse the same fixture, since that editor sits inside the detail view.
class SlotDetail : public ModViewFixture {
protected:
    // The base window is 300 wide. The detail is laid out at 1000, so the window grows to contain
    // the controls that events are aimed at.
    SlotDetail() { window->resize(1000, 760); }
    QvModSlotDetail* makeDetail(int slotIndex) {
        // The window is the view's parent and deletes it when the base fixture resets the window,
        // so tests hold a plain pointer.
        return host(new QvModSlotDetail(facade, slotIndex, window.get()), {0, 0, 1000, 760});
    }
    // Replaces the whole slot: fields not set here return to their defaults. Sync is off and the
    // rate is 2 Hz, which the rate readout and the live sine tests below rely on.
    void write(int index, Kind kind, std::int64_t shape = 0,
               std::vector<OrvaneKit::OrvaneModRoute> routes = {}) {
        OrvaneModSlot s;
        s.type = kind;
        s.shape = shape;
        s.sync = false;
        s.rateHz = 2.0f;
        s.routes = std::move(routes);
        facade->setModSlot(index, s);
        turn();
    }
    const QvModLivePicture& strip(QvModSlotDetail* d) const { return d->previewStrip()->picture(); }
    void doubleClick(QWidget* w) {
        Ev::doubleClick(qwindow(), Ev::centreInWindow(w));
        turn();
    }
    void dragToRightEnd(OrvaneFader* fader) {
        const QPointF start = Ev::centreInWindow(fader);
        Ev::press(qwindow(), start);
        // 3000 points lies beyond the window's right edge, so the fader ends at its maximum
        // whatever its width or starting value.
        Ev::move(qwindow(), start + QPointF(3000, 0));
        Ev::release(qwindow(), start + QPointF(3000, 0));
        turn();
    }
};

TEST_F(SlotDetail, OffShowsOnlyTheKindsAndTheTargets) {
    QvModSlotDetail* d = makeDetail(3);
    EXPECT_EQ(d->objectName(), "qv-mod-detail");
    EXPECT_EQ(d->header()->text(), "MOD 4");
    EXPECT_TRUE(d->kindChip(0)->isSelected());
    EXPECT_FALSE(d->kindChip(1)->isSelected());
    EXPECT_EQ(d->kindChip(2)->objectName(), "qv-mod-kind-2");
    EXPECT_FALSE(d->onGroup()->isVisible()) << "no strip, rate, shape, Euclid or polarity rows";
    EXPECT_TRUE(d->routeEditor()->isVisible());
    Pic::save(Pic::widget(d, 0), "off");

    // Taken after the view is built, so the counts below cover the clicks alone.
    const auto before = revision();
    click(d->kindChip(1));
    EXPECT_EQ(slot(3).type, Kind::lfo);
    EXPECT_EQ(revision(), before + 1);
    EXPECT_TRUE(d->onGroup()->isVisible());
    EXPECT_TRUE(d->shapeRow()->isVisible());
    EXPECT_FALSE(d->euclidRow()->isVisible());
    EXPECT_EQ(d->polarityHint()->text(), "Unipolar folds the same shape into 0 to 1. It does not shrink it.");
    click(d->kindChip(1));
    EXPECT_EQ(revision(), before + 2) << "the selected chip writes again";
}

TEST_F(SlotDetail, ThePreviewStripPerShapeAndPolarity) {
    write(2, Kind::lfo, 0, {{T::reverbMix, 0.5f}});
    QvModSlotDetail* d = makeDetail(2);
    // Rendering moves the engine's phase and the tick makes the strip read it, so the order
    // matters.
    real.render(4);
    tick();
    EXPECT_EQ(strip(d).line.size(), 240u) << "two cycles of 240 points";
    ASSERT_TRUE(strip(d).marker);
    // The first telemetry value is the phase, from which the marker's left edge is derived: phase
    // 0.25 on a strip 800 wide gives x = 200.
    EXPECT_NEAR(strip(d).marker->rect.x,
                d->previewStrip()->width() * static_cast<double>(facade->engine().modTelemetry(2).first),
                1e-9);
    EXPECT_FALSE(strip(d).liveLabel);
    const auto bipolarLine = strip(d).line;

    click(d->unipolarChip());
    EXPECT_FALSE(slot(2).bipolar);
    // y grows downward and the strip is 64 high, so the midline is 32. A folded value of 0 lies at
    // 32 and a value of 1 at 0.
    for (const auto& p : strip(d).line) EXPECT_LE(p.y, 32.0 + 1e-9) << "folded into the upper half";
    click(d->bipolarChip());
    // Exact equality: switching back must rebuild the same points, with nothing of the folded form
    // left in the slot.
    EXPECT_EQ(strip(d).line, bipolarLine);

    click(d->shapeChip(4));
    EXPECT_EQ(slot(2).shape, 4);
    real.render(4);
    tick();
    EXPECT_TRUE(strip(d).liveLabel);
    EXPECT_FALSE(strip(d).marker) << "no marker over the trace";
    // The trace holds 60 samples, drawn here as one point each.
    EXPECT_EQ(strip(d).line.size(), 60u) << "random: unstepped";
    EXPECT_EQ(strip(d).head->diameter, 5.0);
    EXPECT_EQ(strip(d).lineWidth, 1.5);
    Pic::save(Pic::widget(d->previewStrip()), "random");

    click(d->shapeChip(5));
    // Each round renders about one tick's worth of sound, so the saved trace has different levels
    // in it.
    for (int i = 0; i < 20; ++i) {
        real.render(6);
        tick();
    }
    // A stepped line needs a corner between neighbours: 60 samples plus 59 corners make 119
    // points.
    EXPECT_EQ(strip(d).line.size(), 119u) << "sample and hold: stepped";
    Pic::save(Pic::widget(d->previewStrip()), "sample-and-hold");

    // The other polarity restarts the trace flat at the current value.
    click(d->unipolarChip());
    const auto& trace = d->traceStore().trace;
    EXPECT_EQ(trace.key, 4);
    // The whole storage is compared, in no particular order, because one sample left from the old
    // polarity would break the flat line. Nothing is rendered after the click, so the current
    // value stands still.
    for (float s : trace.ring.storage) EXPECT_EQ(s, strip(d).value);
}

TEST_F(SlotDetail, EuclidSteppersWriteAtEveryClickAndTheGateBarsFollow) {
    OrvaneModSlot eu;
    eu.type = Kind::euclid;
    // Hits start equal to steps, so the first increment is already at its limit and removing a
    // step has to take a hit with it.
    eu.euHits = 8;
    eu.euSteps = 8;
    eu.bipolar = false;
    facade->setModSlot(1, eu);
    QvModSlotDetail* d = makeDetail(1);
    EXPECT_TRUE(d->euclidRow()->isVisible());
    EXPECT_FALSE(d->shapeRow()->isVisible());
    EXPECT_EQ(d->polarityHint()->text(),
              "Bipolar swings a rest below the knob. Unipolar only pushes up from it.");
    EXPECT_EQ(d->hitsLabel()->text(), "HITS 8");

    auto before = revision();
    click(d->hitsStepper()->incrementButton());
    EXPECT_EQ(slot(1).euHits, 8);
    EXPECT_EQ(revision(), before + 1) << "a click at the limit writes too";
    // 8 of 8 becomes 7 of 7: hits may not exceed steps, and both fields change in a single write
    // so the engine is not handed 8 hits in 7 steps.
    click(d->stepsStepper()->decrementButton());
    EXPECT_EQ(slot(1).euSteps, 7);
    EXPECT_EQ(slot(1).euHits, 7);
    EXPECT_EQ(revision(), before + 2) << "steps and hits in one write";
    EXPECT_EQ(d->stepsLabel()->text(), "STEPS 7");
    EXPECT_EQ(d->hitsLabel()->text(), "HITS 7");

    // Twelve clicks up from 7 would reach 19, but steps stop at 16. Twenty down would reach -4,
    // but they stop at 1 and pull the hits down from 7 to 1.
    for (int i = 0; i < 12; ++i) click(d->stepsStepper()->incrementButton());
    EXPECT_EQ(slot(1).euSteps, 16);
    for (int i = 0; i < 20; ++i) click(d->stepsStepper()->decrementButton());
    EXPECT_EQ(slot(1).euSteps, 1);
    EXPECT_EQ(slot(1).euHits, 1);
    // Hits may go to 0, although steps may not. The two extra clicks leave them there.
    for (int i = 0; i < 3; ++i) click(d->hitsStepper()->decrementButton());
    EXPECT_EQ(slot(1).euHits, 0);
    // Read again because the loops above wrote many times.
    before = revision();
    click(d->rotationStepper()->decrementButton());
    EXPECT_EQ(slot(1).euRotation, -1);
    EXPECT_EQ(d->rotationLabel()->text(), "ROTATION -1");
    EXPECT_EQ(revision(), before + 1);

    // 5 of 8, unipolar: hits rise from the midline to the top, rests are 1-point marks on it.
    OrvaneModSlot five = slot(1);
    five.euHits = 5;
    five.euSteps = 8;
    five.euRotation = 0;
    // Written straight to the facade, so a turn is needed before the strip is read; click() does
    // that by itself.
    facade->setModSlot(1, five);
    turn();
    const auto steps = OrvaneKit::OrvaneModPreview::euclidSteps(5, 8, 0);
    const double width = d->previewStrip()->width();
    auto fills = strip(d).fills;
    // The fills come in drawing order: 8 cells at 0 to 7, the midline at 8, then 8 bars from 9 on.
    // That is why the loops index with 9 + i.
    ASSERT_EQ(fills.size(), 8u + 1u + 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        const auto& bar = fills[9 + i].rect;
        // Each bar starts at its step's share of the width: on a strip 800 wide, bar 3 starts at
        // 300.
        EXPECT_NEAR(bar.x, static_cast<double>(i) * width / 8.0, 1e-9);
        EXPECT_EQ(bar.y, steps[i] ? 0.0 : 32.0) << i;
        EXPECT_EQ(bar.height, steps[i] ? 32.0 : 1.0) << i;
    }
    Pic::save(Pic::widget(d, 0), "euclid-unipolar");
    click(d->bipolarChip());
    // fills is a copy of the earlier picture, so it has to be fetched again after the click.
    fills = strip(d).fills;
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(fills[9 + i].rect.y, steps[i] ? 0.0 : 32.0) << i;
        EXPECT_EQ(fills[9 + i].rect.height, 32.0) << "rests hang to the bottom edge: " << i;
    }
    Pic::save(Pic::widget(d, 0), "euclid-bipolar");

    // The steppers stop at 1, so zero steps can only come from a direct write. five was copied
    // before the bipolar click, so writing it also makes the slot unipolar again.
    five.euSteps = 0;
    facade->setModSlot(1, five);
    turn();
    EXPECT_EQ(strip(d).fills.size(), 2u) << "one empty cell and the midline";

    // Morph: a double-click stores 0.
    five.euSteps = 8;
    five.euMorph = 0.75f;
    facade->setModSlot(1, five);
    turn();
    EXPECT_EQ(d->morphReadout()->text(), "75%");
    doubleClick(d->morphFader());
    EXPECT_EQ(slot(1).euMorph, 0.0f);
    EXPECT_EQ(d->morphReadout()->text(), "0%");
}

TEST_F(SlotDetail, RateAndDivisionFaders) {
    write(0, Kind::lfo);
    QvModSlotDetail* d = makeDetail(0);
    EXPECT_FALSE(d->syncSwitch()->isChecked());
    EXPECT_TRUE(d->rateFader()->isVisible());
    EXPECT_FALSE(d->divisionFader()->isVisible());
    EXPECT_EQ(d->rateReadout()->text(), "2.00 Hz");

    dragToRightEnd(d->rateFader());
    EXPECT_EQ(slot(0).rateHz, 20.0f);
    EXPECT_EQ(d->rateReadout()->text(), "20.00 Hz");
    doubleClick(d->rateFader());
    EXPECT_FLOAT_EQ(slot(0).rateHz, 1.0f);
    EXPECT_EQ(d->rateReadout()->text(), "1.00 Hz");

    // The fader cannot be dragged past its ends, so these rates are written directly. 25 Hz rests
    // at the same knob position as the 20 Hz maximum, and 0.004 Hz rests at exactly 0.
    for (const auto& [hz, knob] : {std::pair{25.0f, 1.0f}, {20.0f, 1.0f}, {0.004f, 0.0f}}) {
        OrvaneModSlot s = slot(0);
        s.rateHz = hz;
        facade->setModSlot(0, s);
        turn();
        EXPECT_EQ(d->rateFader()->model().value(), knob) << hz;
    }

    // SYNC keeps the free rate; the readout shows the division; a double-click there is 1 beat.
    OrvaneModSlot s = slot(0);
    // The loop above left the rate at 0.004 Hz, so a plain value is put back before sync is tried.
    s.rateHz = 1.0f;
    s.divisionBeats = 0.5f;
    facade->setModSlot(0, s);
    turn();
    click(d->syncSwitch());
    EXPECT_TRUE(slot(0).sync);
    EXPECT_EQ(slot(0).rateHz, 1.0f);
    EXPECT_TRUE(d->divisionFader()->isVisible());
    EXPECT_FALSE(d->rateFader()->isVisible());
    // One beat is a quarter note, so 0.5 beats reads 1/8 and 1 beat reads 1/4.
    EXPECT_EQ(d->rateReadout()->text(), "1/8");
    doubleClick(d->divisionFader());
    EXPECT_EQ(slot(0).divisionBeats, 1.0f);
    EXPECT_EQ(d->rateReadout()->text(), "1/4");
    EXPECT_EQ(d->divisionFader()->model().format(0.0f), "1/4")
        << "the stored value's text, whatever it is handed";
    // The free rate and the division are separate fields. Sync only chooses which one is shown and
    // edited, so each keeps its value while the other is in use.
    click(d->syncSwitch());
    EXPECT_FALSE(slot(0).sync);
    EXPECT_EQ(slot(0).divisionBeats, 1.0f);
    EXPECT_EQ(d->rateReadout()->text(), "1.00 Hz");
    Pic::save(Pic::widget(d, 0), "lfo-sine");
}

// Inherits the window, the slot writer and the gestures, because the editor is reached through the
// detail view that contains it.
class RouteEditor : public SlotDetail {
protected:
    QvModRouteEditor* routes(QvModSlotDetail* d) const { return d->routeEditor(); }
};

TEST_F(RouteEditor, AddingUpToTheLimitAndTheFootnotes) {
    write(4, Kind::lfo);
    QvModSlotDetail* d = makeDetail(4);
    QvModRouteEditor* r = routes(d);
    EXPECT_EQ(r->objectName(), "qv-mod-routes");
    EXPECT_EQ(r->rowCount(), 0u);
    EXPECT_TRUE(r->addButton()->isEnabled());
    EXPECT_EQ(r->addButton()->objectName(), "qv-mod-add-route");
    EXPECT_EQ(r->footnote()->text(), "This slot is running but drives nothing yet.");
    // Smoothed text has few pixels of the pure colour, so one pixel within 24 of the accent is
    // enough.
    const QImage enabled = Pic::widget(r->addButton(), 0);
    bool accent = false;
    for (int y = 0; y < enabled.height() && !accent; ++y)
        for (int x = 0; x < enabled.width() && !accent; ++x)
            accent = Pic::near(enabled.pixelColor(x, y), QColor(223, 106, 60), 24);
    EXPECT_TRUE(accent) << "Add target in the accent colour";

    // Turns the slot off while it has no routes. The footnote depends on both facts, so its text
    // differs from the running slot's and from that of an off slot with routes.
    click(d->kindChip(0));
    EXPECT_EQ(r->footnote()->text(),
              "Nothing yet. Targets set here start moving when the slot is switched on.");
    click(r->addButton());
    EXPECT_EQ(slot(4).type, Kind::off) << "adding leaves the slot off";
    ASSERT_EQ(r->rowCount(), 1u);
    EXPECT_EQ(r->row(0)->targetMenu()->text(), "STRUCTURE");
    EXPECT_EQ(r->row(0)->depthReadout()->text(), "25%");
    EXPECT_EQ(r->footnote()->text(), "The slot is off, so none of these are moving.");
    click(r->addButton());
    // The second new route moves on to another target, as STRUCTURE is already taken in this slot.
    EXPECT_EQ(r->row(1)->targetMenu()->text(), "BRIGHTNESS");
    click(r->addButton());
    click(r->addButton());
    EXPECT_EQ(r->rowCount(), 4u);
    EXPECT_FALSE(r->addButton()->isEnabled());
    EXPECT_EQ(r->footnote()->text(), "4 targets is the limit. Remove one to add another.");
    const QImage disabled = Pic::widget(r->addButton(), 0);
    // Here every pixel has to miss the accent; the assertion ends the test at the first match,
    // which avoids a failure for each one.
    for (int y = 0; y < disabled.height(); ++y)
        for (int x = 0; x < disabled.width(); ++x)
            ASSERT_FALSE(Pic::near(disabled.pixelColor(x, y), QColor(223, 106, 60), 24))
                << "inkFaint when full";
    click(d->kindChip(1));
    Pic::save(Pic::widget(r, 0), "four-routes");
}

TEST_F(RouteEditor, TargetMenusRetargetAndDetune) {
    write(6, Kind::lfo, 0, {{T::head1Pan, 0.5f}, {T::droneDetune, 0.5f}});
    QvModSlotDetail* d = makeDetail(6);
    QvModRouteEditor* r = routes(d);
    ASSERT_EQ(r->rowCount(), 2u);
    EXPECT_EQ(r->row(1)->targetMenu()->text(), "DETUNE");

    QvModTargetMenuButton* pan = r->row(0)->targetMenu();
    EXPECT_EQ(pan->objectName(), "qv-mod-route-target-0");
    // The first menu is opened by real events to prove the click path. Later ones call openMenu()
    // directly.
    Ev::press(qwindow(), Ev::centreInWindow(pan));
    Ev::release(qwindow(), Ev::centreInWindow(pan));
    turn();
    QMenu* menu = pan->menu();
    ASSERT_NE(menu, nullptr);
    std::vector<QString> texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts.push_back(a->text());
    const auto at = [&](const QString& t) {
        return std::find(texts.begin(), texts.end(), t) - texts.begin();
    };
    // Group headings are ordinary actions in the same list, so position alone ties an item to its
    // group: the H1 items must fall between HEADS and FX.
    EXPECT_LT(at("HEADS"), at("H1 PAN"));
    EXPECT_LT(at("H1 PAN"), at("H1 LOOP"));
    EXPECT_LT(at("H1 LOOP"), at("FX"));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "DETUNE"), 0) << "another route's target";
    Pic::save(menu->grab().toImage(), "menu");
    ASSERT_TRUE(Ev::chooseMenuItem(menu, "H2 PITCH"));
    turn();
    EXPECT_EQ(slot(6).routes[0].target, T::head2Pitch);
    EXPECT_EQ(pan->text(), "H2 PITCH");

    QvModTargetMenuButton* detune = r->row(1)->targetMenu();
    detune->openMenu();
    texts.clear();
    for (QAction* a : detune->menu()->actions())
        if (!a->isSeparator()) texts.push_back(a->text());
    // DETUNE is offered, as the last entry, to the route that already drives it. Once that route
    // moves to REVERB MIX, the reopened menu no longer has it.
    EXPECT_EQ(texts.back(), "DETUNE");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "RESONATOR"), 1);
    Pic::save(Pic::widget(r, 0), "detune");
    ASSERT_TRUE(Ev::chooseMenuItem(detune->menu(), "REVERB MIX"));
    turn();
    EXPECT_EQ(slot(6).routes[1].target, T::reverbMix);
    detune->openMenu();
    for (QAction* a : detune->menu()->actions()) EXPECT_NE(a->text(), "DETUNE");
    detune->menu()->close();
}

TEST_F(RouteEditor, DepthsRemovalAndTheLiveContribution) {
    write(7, Kind::lfo, 0, {{T::reverbMix, 0.0f}, {T::cloudSize, 1.0f}, {T::delayMix, 0.5f}});
    QvModSlotDetail* d = makeDetail(7);
    QvModRouteEditor* r = routes(d);
    EXPECT_EQ(r->row(0)->depthReadout()->text(), "0%");
    EXPECT_EQ(r->row(1)->depthReadout()->text(), "100%");
    EXPECT_EQ(r->row(0)->depthFader()->objectName(), "qv-mod-route-depth-0");
    EXPECT_EQ(r->row(2)->removeButton()->toolTip(), "Stop this slot driving DELAY MIX");

    // Run the sine until its live value is negative.
    float value = 0.0f;
    // At 2 Hz a cycle lasts about 7.5 ticks, so the sine turns negative well within 60. The bound
    // keeps a value that never moves from looping forever.
    for (int i = 0; i < 60 && !(value < -0.1f); ++i) {
        real.render(6);
        tick();
        value = facade->engine().modTelemetry(7).second;
    }
    // Far enough below zero for the half-depth row to show a minus sign after rounding to two
    // decimals.
    ASSERT_LT(value, -0.1f);
    // In floating point a negative value times 0 is negative zero, which would ordinarily print
    // with a minus sign.
    EXPECT_EQ(r->row(0)->contribution()->text(), "+0.00") << "depth 0 reads +0.00 whatever the sign";
    EXPECT_EQ(r->row(2)->contribution()->text(),
              QString::fromStdString(QvModRouteRules::contributionText(value, 0.5f)));
    EXPECT_TRUE(r->row(2)->contribution()->text().startsWith('-'));

    doubleClick(r->row(0)->depthFader());
    // A double-click stores 0.5, not the 25% that an added route starts with.
    EXPECT_EQ(slot(7).routes[0].depth, 0.5f);
    EXPECT_EQ(r->row(0)->depthReadout()->text(), "50%");

    click(r->row(0)->removeButton());
    ASSERT_EQ(r->rowCount(), 2u);
    EXPECT_EQ(slot(7).routes.size(), 2u);
    // Rows are numbered by position: the former rows 1 and 2 are now 0 and 1, and their object
    // names follow. Rows are fetched again by index after a removal.
    EXPECT_EQ(r->row(0)->targetMenu()->text(), "SIZE");
    EXPECT_EQ(r->row(1)->targetMenu()->text(), "DELAY MIX");
    EXPECT_EQ(r->row(1)->removeButton()->objectName(), "qv-mod-remove-route-1");
}

} // namespace
} // namespace MirelumeTest
