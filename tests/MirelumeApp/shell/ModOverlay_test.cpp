// The modulation editor in the studio layout, over the real view controller, facade and engine:
// opening from the facade's request and from a control's menu, selection kept in the facade,
// closing by the back button, Escape and the cancel command, a Euclidean slot built through the
// window and what the engine then runs, and pictures of the whole editor.
#include "KitEvents.h"
#include "KitPictures.h"
#include "ShellFixture.h"

#include "kit/DesktopControlAffordances.h"
#include "kit/OrvaneKnob.h"
#include "kit/OrvaneStepper.h"
#include "model/QvEngineFacade.h"
#include "modulation/QvModRouteEditor.h"
#include "modulation/QvModSlotDetail.h"
#include "modulation/QvModSlotRail.h"
#include "modulation/QvModSlotRow.h"
#include "modulation/QvModTick.h"
#include "modulation/QvModWidgets.h"
#include "modulation/model/QvModRouteRules.h"
#include "modulation/model/QvModSlotSummary.h"
#include "modulation/model/QvModTracePictures.h"
#include "panels/resonator/ResonatorPanel.h"
#include "shell/QvEditorRootView.h"
#include "shell/QvFullArrangement.h"
#include "shell/QvModOverlay.h"
#include "shell/QvStudioLayoutV2.h"

#include <OrvaneKit/OrvaneModTarget.h>

#include <QAction>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QWindow>

namespace MirelumeTest {
namespace {

using namespace MirelumeApp;
using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvaneModTarget;
using Kind = OrvaneModSlot::Kind;
namespace Ev = KitEvents;

// A point of a widget in its window, through the graphics view that shows the panel it sits in
// (the layout fits its panel columns to the height through graphics proxies).
QPointF throughProxy(QWidget* w, QPointF local) {
    // Climbs to the widget without a parent, since a graphics proxy is attached there and not to
    // the nested control.
    QWidget* top = w;
    while (top->parentWidget()) top = top->parentWidget();
    QGraphicsProxyWidget* proxy = top->graphicsProxyWidget();
    // Outside a proxy the widget's own window mapping is already right.
    if (!proxy) return Ev::windowPoint(w, local);
    // From here the point goes from widget to top widget, to scene, to viewport, to window. The
    // scene step is what takes in the scale at which the view shows the panel. The scene must have
    // a view, as the first one is used without a check.
    const QPointF scene = proxy->mapToScene(QPointF(w->mapTo(top, local.toPoint())));
    QGraphicsView* view = proxy->scene()->views().first();
    return Ev::windowPoint(view->viewport(), QPointF(view->mapFromScene(scene)));
}

// Holds the opened editor and the steps the tests share. open() must run first: it sets root,
// which overlay(), window(), click() and picture() all use without a check for null.
class ModOverlay : public ShellTest {
protected:
    QvStudioLayoutV2& open() {
        make().open(nullptr);
        root = controller->rootView();
        // Wide enough for the full arrangement, whose resonator panel one of the tests needs.
        root->resize(1280, 760);
        root->show();
        QApplication::processEvents();
        return *root->studioLayout();
    }
    QvEngineFacade& facade() const { return *controller->facade(); }
    // Asks the layout afresh on each call and gives null while the editor is closed. Tests should
    // call it again after a close and not keep the pointer, because closing and reopening may give
    // another overlay.
    QvModOverlay* overlay() const { return root->studioLayout()->modOverlay(); }
    QWindow* window() const { return root->windowHandle(); }
    // Events are processed on both sides of turn(), so that whatever turn() itself posts is also
    // handled before a test looks at the result.
    void settle() {
        QApplication::processEvents();
        turn();
        QApplication::processEvents();
    }
    void request() {
        // One more than the current number, so the set is a change whatever was requested before.
        // This route names no slot, and the editor shows the one stored in the facade.
        facade().modEditRequest.set(facade().modEditRequest.get() + 1);
        settle();
    }
    // Sends the events to the root window at the widget's own centre. A control inside a proxied
    // panel needs throughProxy for its point instead.
    void click(QWidget* w) {
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(window(), at);
        Ev::release(window(), at);
        settle();
    }
    void tick() {
        // One period of the editor's refresh plus a microsecond, so rounding cannot leave the
        // clock just short of the next tick.
        advance(1.0 / QvModTick::kHz + 1e-6);
        settle();
    }
    // Returns a copy of what the patch holds now, so a test has to call it again after each edit.
    // The index counts from 0 and has to name an existing slot.
    OrvaneModSlot slot(int i) const {
        return facade().patch().params.get().modSlots[static_cast<std::size_t>(i)];
    }
    void picture(const QString& suffix) { KitPictures::save(grab(root), suffix); }

    QvEditorRootView* root = nullptr;
};

TEST_F(ModOverlay, SelectionLivesInTheFacadeAndEveryCloseWorks) {
    QvStudioLayoutV2& l = open();
    request();
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->objectName(), "qv-mod-overlay");
    EXPECT_EQ(overlay()->rail()->width(), 260);
    // Slots count from 0 in code and from 1 in the header, so slot 0 reads MOD 1 and row 4 below
    // reads MOD 5.
    EXPECT_EQ(overlay()->detail()->header()->text(), "MOD 1");
    EXPECT_EQ(overlay()->escapeCatcher()->objectName(), "qv-mod-overlay-escape");

    click(overlay()->rail()->row(4)->selectButton());
    EXPECT_EQ(facade().modOverlayState.get().selectedSlot, 4);
    EXPECT_EQ(overlay()->detail()->header()->text(), "MOD 5");
    EXPECT_TRUE(overlay()->rail()->row(4)->isSelected());
    overlay()->select(9);
    overlay()->select(-1);
    // Still 4 after both calls: 9 was neither clamped to 7 nor was -1 taken as no selection.
    EXPECT_EQ(facade().modOverlayState.get().selectedSlot, 4) << "outside 0 to 7 is refused";

    click(overlay()->backButton());
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_FALSE(l.model().covers.get().showingMod);
    request();
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->detail()->header()->text(), "MOD 5") << "reopening shows the last slot";

    Ev::key(window(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(overlay(), nullptr) << "Escape through the key catcher";

    request();
    ASSERT_NE(overlay(), nullptr);
    overlay()->cancelAction()->trigger();
    settle();
    EXPECT_EQ(overlay(), nullptr) << "the cancel command";

    // This request names its slot, so it has to win over slot 4, which the facade still remembers
    // from the reopenings above.
    facade().requestModEdit(2);
    settle();
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->detail()->header()->text(), "MOD 3");
    EXPECT_TRUE(overlay()->rail()->row(2)->isSelected());
}

TEST_F(ModOverlay, AEuclideanSlotBuiltThroughTheWindowRunsInTheEngine) {
    open();
    request();
    click(overlay()->rail()->row(2)->selectButton());
    QvModSlotDetail* d = overlay()->detail();
    // The chips go by index: 2 selects Euclidean here, and 0 switches the slot off at the end of
    // the test.
    click(d->kindChip(2));
    EXPECT_EQ(slot(2).type, Kind::euclid);
    EXPECT_EQ(d->stepsLabel()->text(), "STEPS 8");
    click(d->hitsStepper()->incrementButton());
    EXPECT_EQ(slot(2).euHits, 5);
    EXPECT_EQ(slot(2).euSteps, 8);
    click(d->routeEditor()->addButton());
    EXPECT_EQ(slot(2).routes,
              (std::vector<OrvaneKit::OrvaneModRoute>{{OrvaneModTarget::resonatorStructure, 0.25f}}));
    // The summary is built from the slot just edited: five hits on eight steps and the one route
    // that the add button made.
    EXPECT_EQ(overlay()->rail()->row(2)->summary()->text(), "EUCLID  5/8  1/4  1 target");

    // The engine takes up the slot while rendering, so its set of active targets is read after a
    // render and not straight after the clicks.
    real.render(8);
    EXPECT_TRUE(facade().engine().modTargetActive().contains(OrvaneModTarget::resonatorStructure));
    tick();
    // Read after the tick with no render in between, so the editor and the test look at the same
    // phase and value. That is what allows the exact comparisons below.
    const auto [phase, value] = facade().engine().modTelemetry(2);
    std::vector<float> gates;
    // The slot is still bipolar here, so a rest counts as -1 and not as 0.
    for (bool hit : OrvaneKit::OrvaneModPreview::euclidSteps(5, 8, 0)) gates.push_back(hit ? 1.0f : -1.0f);
    const QvModPreviewStrip* strip = d->previewStrip();
    EXPECT_EQ(strip->picture().fills, QvModEuclidGateBars{gates}.fills(strip->width(), strip->height()));
    // The marker stands at the phase as a share of the width: phase 0.25 on a strip 200 wide puts
    // it at x = 50.
    EXPECT_EQ(strip->picture().marker->rect.x, strip->width() * static_cast<double>(phase));
    EXPECT_EQ(d->routeEditor()->row(0)->contribution()->text(),
              QString::fromStdString(QvModRouteRules::contributionText(value, 0.25f)));
    picture("euclid-bipolar");
    click(d->unipolarChip());
    picture("euclid-unipolar");

    click(d->kindChip(0));
    EXPECT_EQ(slot(2).type, Kind::off);
    // A single render is enough for the engine to drop the target.
    real.render(1);
    EXPECT_FALSE(facade().engine().modTargetActive().contains(OrvaneModTarget::resonatorStructure))
        << "OFF clears the flag after the next render";
    picture("off");
}

TEST_F(ModOverlay, AKnobsEditRowOpensTheEditorOnItsSlot) {
    QvStudioLayoutV2& l = open();
    OrvaneModSlot s;
    s.type = Kind::lfo;
    s.routes = {{OrvaneModTarget::resonatorStructure, 0.5f}};
    facade().setModSlot(2, s);
    // Selects another slot beforehand, so MOD 3 at the end can come only from the menu row having
    // found the slot that drives this knob, not from a selection left over.
    facade().modOverlayState.set({6});
    settle();
    OrvaneKnob* knob = l.arrangement()->resonator()->knob(ResonatorCoreKnob::harmonics);
    ASSERT_NE(knob, nullptr);
    // The panel is shown through a graphics proxy, so the centre has to be mapped by throughProxy
    // for the press to land on the knob.
    Ev::rightClick(window(), throughProxy(knob, QRectF(knob->rect()).center()));
    QApplication::processEvents();
    QMenu* menu = knob->affordances()->menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(Ev::chooseMenuItem(menu, QString::fromUtf8("Edit Modulation\u2026")));
    settle();
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->detail()->header()->text(), "MOD 3");
}

TEST_F(ModOverlay, PicturesOfTheEditor) {
    open();
    OrvaneModSlot sine;
    sine.type = Kind::lfo;
    sine.sync = false;
    sine.rateHz = 0.5f;
    sine.routes = {{OrvaneModTarget::reverbMix, 0.5f}, {OrvaneModTarget::resonatorBrightness, 0.75f}};
    facade().setModSlot(1, sine);
    // Starts as a copy, so the kind and the unsynced rate setting carry over, while shape, rate
    // and routes are replaced below.
    OrvaneModSlot sh = sine;
    sh.shape = 5;
    sh.rateHz = 3.0f;
    sh.routes = {{OrvaneModTarget::cloudTexture, 0.5f},
                 {OrvaneModTarget::head1Pan, 0.4f},
                 {OrvaneModTarget::delayMix, 0.3f},
                 {OrvaneModTarget::droneDetune, 0.6f}};
    facade().setModSlot(3, sh);
    OrvaneModSlot eu;
    eu.type = Kind::euclid;
    eu.euHits = 5;
    eu.routes = {{OrvaneModTarget::resonatorStructure, 0.5f}};
    facade().setModSlot(5, eu);
    // Opens the editor after all three slots are set, directly on slot 1, which the first picture
    // shows.
    facade().requestModEdit(1);
    settle();
    for (int i = 0; i < 20; ++i) {
        // Render and tick alternate, so the engine has moved on before the editor refreshes.
        // Without the render the preview would keep reading the same state.
        real.render(6);
        tick();
    }
    picture("lfo-sine");
    click(overlay()->rail()->row(3)->selectButton());
    for (int i = 0; i < 40; ++i) {
        real.render(6);
        tick();
    }
    // Four routes fill the slot, so the note about the limit has to be showing when the picture is
    // taken.
    EXPECT_EQ(overlay()->detail()->routeEditor()->footnote()->text(),
              "4 targets is the limit. Remove one to add another.");
    picture("sample-and-hold-four-routes");
    click(overlay()->rail()->row(5)->selectButton());
    picture("euclid");
}

} // namespace
} // namespace MirelumeTest
