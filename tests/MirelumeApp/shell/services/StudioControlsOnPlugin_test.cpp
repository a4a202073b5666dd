// The studio layout in the editor the real application object opens: every knob and fader on
// screen (the panels shown through one or two scaling views included, the exciter chain editor and
// the modulation overlay too) answers a right-click with its menu where a user sees it, is listed
// in the control-geometry dump there with its default, and "Set to Default" restores that default;
// an engine change in the particles panel leaves the right column's cards at their size and the
// playheads showing what the engine holds.
#include "KitEvents.h"
#include "KitTestApp.h"
#include "PluginFixture.h"

#include "kit/DesktopPointerRegistry.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneKnob.h"
#include "kit/QvFitToHeight.h"
#include "model/QvStudioLayoutModel.h"
#include "panels/particles/CloudControls.h"
#include "panels/resonator/ResonatorPanel.h"
#include "panels/effects/ReverbTailPanel.h"
#include "qv_editor.h"
#include "shell/QvEditorRootView.h"
#include "shell/QvFullArrangement.h"
#include "shell/QvStudioLayoutV2.h"
#include "shell/services/QvEditorShellServices.h"

#include <orvane.h>

#include <QAction>
#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;

// A knob or a fader as the tests see it: its widget, name and affordances.
struct Control {
    QWidget* widget;
    std::string label;
    DesktopControlAffordances* affordances;
};

// Every widget under `w`, crossing into the panels that graphics views show.
void eachWidget(QWidget* w, const std::function<void(QWidget*)>& visit) {
    visit(w);
    for (QObject* child : w->children())
        if (child && child->isWidgetType()) eachWidget(static_cast<QWidget*>(child), visit);
    if (auto* view = dynamic_cast<QGraphicsView*>(w); view && view->scene())
        for (QGraphicsItem* item : view->scene()->items())
            if (auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(item); proxy && proxy->widget())
                eachWidget(proxy->widget(), visit);
}

// The view showing a panel's top-level through its proxy, or null.
QGraphicsView* viewShowing(const QWidget* top) {
    auto* proxy = top->graphicsProxyWidget();
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty()) return nullptr;
    return proxy->scene()->views().first();
}

// Shown to a user: visible, and so is every proxy and view on the way to the window.
bool onScreen(const QWidget* w) {
    if (!w->isVisible()) return false;
    const QWidget* top = w->window();
    if (auto* proxy = top->graphicsProxyWidget()) {
        const QGraphicsView* view = viewShowing(top);
        return proxy->isVisible() && view && onScreen(view);
    }
    return true;
}

// A point of a widget in its window's coordinates, through each proxy's scene and view.
QPointF inWindow(const QWidget* w, QPointF local) {
    const QWidget* top = w->window();
    const QPointF inTop = local + QPointF(w->mapTo(top, QPoint(0, 0)));
    auto* proxy = top->graphicsProxyWidget();
    if (!proxy) return inTop;
    const QGraphicsView* view = viewShowing(top);
    const QPointF inViewport = view->viewportTransform().map(proxy->mapToScene(inTop));
    return inWindow(view->viewport(), inViewport);
}

std::vector<Control> controlsOnScreen(QWidget* root) {
    std::vector<Control> out;
    eachWidget(root, [&](QWidget* w) {
        if (!onScreen(w)) return;
        if (auto* knob = dynamic_cast<OrvaneKnob*>(w))
            out.push_back({w, knob->affordances()->model().inputs().label, knob->affordances()});
        else if (auto* fader = dynamic_cast<OrvaneFader*>(w))
            out.push_back({w, fader->affordances()->model().inputs().label, fader->affordances()});
    });
    return out;
}

class StudioControlsOnPlugin : public host_test::PluginFixture {
protected:
    StudioControlsOnPlugin() {
        MirelumeTest::kitApp();
        registerEditorShellServices();
    }
    ~StudioControlsOnPlugin() override {
        if (plug) plug->CloseWindow();
        QApplication::processEvents();
        qv::registerEditorServices(nullptr);
    }

    void openEditor() {
        start();
        reset();
        window = std::make_unique<QWidget>();
        window->resize(1280, 760);
        window->show();
        root = dynamic_cast<QvEditorRootView*>(static_cast<QWidget*>(plug->OpenWindow(window.get())));
        ASSERT_NE(root, nullptr);
        layout = root->studioLayout();
        ASSERT_NE(layout, nullptr);
        layout->model().maximized.set(false); // whatever the process's editor suite kept
        settle();
        ASSERT_NE(layout->arrangement(), nullptr);
    }
    void settle() {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            clock.advance(0.02);
        }
        QApplication::processEvents();
    }
    QvFullArrangement& rows() const { return *layout->arrangement(); }

    // Every control on screen answers a right-click at its centre with its own menu, and the
    // dump lists it there with the default its menu restores.
    void expectEveryControlRouted(const char* where) {
        const std::vector<Control> controls = controlsOnScreen(window.get());
        ASSERT_FALSE(controls.empty()) << where;
        const std::vector<std::string> dump = DesktopPointerRegistry::geometryLines();
        QWindow* handle = window->windowHandle();
        for (const Control& c : controls) {
            SCOPED_TRACE(std::string(where) + ": " + c.label);
            const QPointF centre =
                inWindow(c.widget, QPointF(c.widget->width() / 2.0, c.widget->height() / 2.0));
            EXPECT_EQ(DesktopPointerRegistry::beacon(handle, centre), c.affordances->beacon());
            const float target = c.affordances->model().inputs().defaultValue;
            char expected[160];
            std::snprintf(expected, sizeof expected, "wx=%.1f wy=%.1f default=%.4f", centre.x(), centre.y(),
                          static_cast<double>(target));
            bool listed = false;
            for (const std::string& line : dump)
                if (line.find("label=" + c.label + " ") != std::string::npos &&
                    line.find(expected) != std::string::npos)
                    listed = true;
            EXPECT_TRUE(listed) << "no CTLGEO line with " << expected;
        }
    }

    // Right-click at the control's centre through the window, then "Set to Default (…)".
    float setToDefault(QWidget* control, DesktopControlAffordances& affordances) {
        const QPointF centre = inWindow(control, QPointF(control->width() / 2.0, control->height() / 2.0));
        Ev::rightClick(window->windowHandle(), centre);
        QMenu* menu = affordances.menu();
        if (!menu || !menu->isVisible()) {
            ADD_FAILURE() << "no menu for " << affordances.model().inputs().label;
            return NAN;
        }
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QStringLiteral("Set to Default"))) {
                Ev::chooseMenuItem(menu, action->text());
                break;
            }
        settle();
        return affordances.model().inputs().value();
    }

    std::unique_ptr<QWidget> window;
    QvEditorRootView* root = nullptr;
    QvStudioLayoutV2* layout = nullptr;
};

TEST_F(StudioControlsOnPlugin, EveryControlOnScreenHasItsMenuAndItsLineInTheDump) {
    openEditor();
    expectEveryControlRouted("studio");
    // The effects dock's other panel sits in the same nested view.
    rows().fxTab(1)->click();
    settle();
    expectEveryControlRouted("studio with the delay");
    rows().fxTab(0)->click();
    settle();

    layout->model().openExciterEditor();
    settle();
    expectEveryControlRouted("exciter chain editor");
    layout->model().closeExciterEditor();
    layout->model().openModulation();
    settle();
    expectEveryControlRouted("modulation overlay");
}

TEST_F(StudioControlsOnPlugin, SetToDefaultRestoresEachControlsDefault) {
    openEditor();
    // The defaults: a knob standing for a host parameter resets to the host's default of that
    // parameter (the application's own for the resonator's), every other control to its own.
    struct Case {
        const char* name;
        std::function<std::pair<QWidget*, DesktopControlAffordances*>()> control;
        float expected;
    };
    auto knob = [](OrvaneKnob* k) {
        return std::pair<QWidget*, DesktopControlAffordances*>(k, k->affordances());
    };
    const std::vector<Case> cases = {
        {"HARMONICS", [&] { return knob(rows().resonator()->knob(ResonatorCoreKnob::harmonics)); },
         0.23935843f},
        {"BRIGHT", [&] { return knob(rows().resonator()->knob(ResonatorCoreKnob::bright)); }, 0.3988997f},
        {"SUSTAIN", [&] { return knob(rows().resonator()->knob(ResonatorCoreKnob::sustain)); }, 0.5f},
        {"POSITION", [&] { return knob(rows().resonator()->knob(ResonatorCoreKnob::position)); }, 0.635189f},
        {"reverb WET", [&] { return knob(rows().reverb()->knob(ReverbTailModel::Knob::wet)); }, 0.0f},
        {"reverb SIZE", [&] { return knob(rows().reverb()->knob(ReverbTailModel::Knob::size)); }, 0.5f},
        {"reverb DAMP", [&] { return knob(rows().reverb()->knob(ReverbTailModel::Knob::damp)); }, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [widget, affordances] = c.control();
        affordances->model().inputs().setValue(0.9f);
        settle();
        EXPECT_FLOAT_EQ(affordances->model().inputs().defaultValue, c.expected);
        EXPECT_NEAR(setToDefault(widget, *affordances), c.expected, 1e-6f);
    }
}

TEST_F(StudioControlsOnPlugin, AnEngineChangeKeepsTheRightColumnsCardsAtTheirSize) {
    openEditor();
    CloudControls* particles = rows().particlesMain();
    QvFitToHeight* column = rows().rightColumn();
    OrvaneKnob* wet = rows().reverb()->knob(ReverbTailModel::Knob::wet);
    auto onScreenRect = [](QWidget* w) { return DesktopPointerRegistry::clippedWindowRect(w); };
    const double scaleBefore = column->contentScale();
    const QSize laidOutBefore = column->laidOutSize();
    const QRectF particlesBefore = onScreenRect(particles);
    const QRectF wetBefore = onScreenRect(wet);
    ASSERT_FALSE(wetBefore.isEmpty());

    auto choose = [&](const char* engine) {
        EngineMenuButton* menu = particles->engineMenu();
        ASSERT_NE(menu, nullptr);
        Ev::press(window->windowHandle(), inWindow(menu, QPointF(menu->width() / 2.0, menu->height() / 2.0)));
        Ev::release(window->windowHandle(),
                    inWindow(menu, QPointF(menu->width() / 2.0, menu->height() / 2.0)));
        ASSERT_TRUE(Ev::chooseMenuItem(menu->menu(), QString::fromLatin1(engine))) << engine;
        settle();
    };
    choose("Stretch");
    choose("Grains");

    EXPECT_DOUBLE_EQ(column->contentScale(), scaleBefore);
    EXPECT_EQ(column->laidOutSize(), laidOutBefore);
    EXPECT_EQ(onScreenRect(particles), particlesBefore);
    EXPECT_EQ(onScreenRect(wet), wetBefore) << "the reverb card's knobs keep their size and place";

    // The stretch engine gave head 1 a speed: the playheads show what the engine now holds.
    OrvaneKnob* speed = rows().playheadsRow()->headCard(0)->knob(HeadKnob::speed);
    EXPECT_NEAR(CloudHeadEncoding::speedPercent(speed->model().value()),
                orve_get_cloud_head_speed(engine(), 0), 0.01f);
}

} // namespace
