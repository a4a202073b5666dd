// The pointer registry: which control a routed wheel or right press reaches, through the window's
// event filter, and the geometry dump.
#include "KitFixture.h"

#include "kit/DesktopPointerRegistry.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Registry = MirelumeApp::DesktopPointerRegistry;

// A plain control with a beacon that counts what reaches it, and what reaches the widget itself.
class Probe final : public QWidget {
public:
    // show() matters when the window is already on screen, since Qt keeps a child added to a
    // visible parent hidden. Without `menuHandler` the beacon has no onContextMenu; without
    // `registered` there is no beacon and the pointer stays null.
    Probe(const QString& label, QWidget* parent, QRect geometry, bool menuHandler = true,
          bool registered = true)
        : QWidget(parent) {
        setGeometry(geometry);
        show();
        if (!registered) return;
        beacon = new DesktopPointerBeacon(this);
        beacon->label = label;
        beacon->resetTarget = 0.25f;
        beacon->onScroll = [this](QWheelEvent*) { ++scrolls; };
        if (menuHandler) beacon->onContextMenu = [this](QMouseEvent*, QWidget*) { ++menus; };
    }
    DesktopPointerBeacon* beacon = nullptr;
    // The beacon's handlers raise `scrolls` and `menus`, the widget's own event overrides the
    // rest, so an input taken by the registry must leave the others at 0.
    int scrolls = 0, menus = 0, presses = 0, releases = 0, doubleClicks = 0, keys = 0, wheels = 0,
        contextEvents = 0;

protected:
    // Each override accepts its event because Qt hands an ignored one on to the parent, where an
    // enclosing Probe would count it too.
    void contextMenuEvent(QContextMenuEvent* e) override {
        ++contextEvents;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        ++releases;
        e->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        ++doubleClicks;
        e->accept();
    }
    void mousePressEvent(QMouseEvent* e) override {
        ++presses;
        e->accept();
    }
    void wheelEvent(QWheelEvent* e) override {
        ++wheels;
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override {
        ++keys;
        e->accept();
    }
};

class PointerRegistry : public KitWindowTest {
protected:
    // Whether the registry routed a wheel event at the point (it reports each routed event).
    bool routedWheel(QPointF point) {
        // Comparing the count of CTLROUTE lines before and after lets a test call this repeatedly
        // without clearing `sink`.
        const auto before = sink.starting("CTLROUTE").size();
        Ev::wheelLines(qwindow(), point, 1);
        return sink.starting("CTLROUTE").size() > before;
    }
};

TEST_F(PointerRegistry, TheSmallestVisibleControlUnderThePointerWins) {
    auto* large = new Probe("Large", window.get(), {10, 10, 200, 150});
    // Small covers (60,60) to (100,100) in the window, wholly inside Large, so its centre (80,80)
    // hits both and size has to decide.
    auto* small = new Probe("Small", large, {50, 50, 40, 40});
    showWindow();
    Ev::wheelLines(qwindow(), Ev::centreInWindow(small), 1);
    EXPECT_EQ(small->scrolls, 1);
    EXPECT_EQ(large->scrolls, 0);
    Ev::wheelLines(qwindow(), Ev::windowPoint(large, {10, 10}), 1);
    EXPECT_EQ(large->scrolls, 1);
    // Routed events are consumed: the widgets under the pointer never see them.
    EXPECT_EQ(small->wheels + large->wheels, 0);
    EXPECT_EQ(sink.starting("CTLROUTE label=Small type=22 pt=(80,80)").size(), 1u);
}

TEST_F(PointerRegistry, ScrollAreaClipsWhatTheViewportDoesNotShow) {
    auto* area = new QScrollArea(window.get());
    area->setGeometry(0, 0, 200, 100);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->resize(200, 400);
    auto* partly = new Probe("Partly", content, {10, 80, 40, 40}); // rows 80..119; the viewport shows 0..99
    auto* hidden = new Probe("Below", content, {60, 250, 40, 40});
    area->setWidget(content);
    showWindow();

    // Of Partly's 40 rows the viewport shows 80..99, so 20 are left; Below starts at 250 and keeps
    // nothing.
    EXPECT_EQ(Registry::clippedWindowRect(partly), QRectF(10, 80, 40, 20));
    EXPECT_TRUE(Registry::clippedWindowRect(hidden).isEmpty());
    EXPECT_TRUE(routedWheel({20, 90}));
    EXPECT_EQ(partly->scrolls, 1);
    // Below the viewport, over the window's own area: nobody takes it.
    EXPECT_FALSE(routedWheel({20, 110}));
    EXPECT_EQ(partly->scrolls, 1);
    EXPECT_EQ(hidden->scrolls, 0);

    // Scrolled into view, it takes events at its new place.
    area->verticalScrollBar()->setValue(220);
    QApplication::processEvents();
    // Scrolling by 220 brings Below from y = 250 to 30, so it now covers (60,30) to (100,70).
    EXPECT_TRUE(routedWheel({70, 40}));
    EXPECT_EQ(hidden->scrolls, 1);
}

TEST_F(PointerRegistry, HiddenControlsGetNothingAndLeaveTheDump) {
    auto* group = new QWidget(window.get());
    group->setGeometry(0, 0, 200, 200);
    auto* a = new Probe("Alpha", group, {10, 10, 40, 40});
    auto* b = new Probe("Beta", window.get(), {100, 100, 40, 40});
    showWindow();
    auto lines = Registry::geometryLines();
    // One line for each visible control and a last one for the window. rfind(prefix, 0) == 0 tests
    // that a line starts with the prefix.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("CTLGEO label=Alpha ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("CTLGEO label=Beta ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("CTLWIN ", 0), 0u);

    // Alpha is hidden only through its parent, Beta directly; both must count as not visible.
    // Geometry survives hiding, so centreInWindow(a) still gives the old place.
    group->hide(); // a hidden ancestor
    b->hide();
    EXPECT_FALSE(routedWheel(Ev::centreInWindow(a)));
    EXPECT_FALSE(routedWheel({120, 120}));
    EXPECT_EQ(a->scrolls + b->scrolls, 0);
    lines = Registry::geometryLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("CTLWIN ", 0), 0u);
}

TEST_F(PointerRegistry, GeometryLinesGiveScreenAndWindowPositions) {
    window->move(30, 40);
    new Probe("Knob", window.get(), {10, 20, 60, 40});
    showWindow();
    // Control lines are measured from the window's content area, the window's line from its frame,
    // which may include a title bar.
    const QPoint origin = qwindow()->mapToGlobal(QPoint(0, 0));
    const QRect frame = qwindow()->frameGeometry();
    char expectGeo[256], expectWin[128];
    // The centre is 10 + 60 / 2 = 40 across and 20 + 40 / 2 = 40 down. Adding 10.0 and the like
    // also turns QPoint's ints into the doubles that %.1f and %.0f require.
    std::snprintf(
        expectGeo, sizeof expectGeo,
        "CTLGEO label=Knob x=%.1f y=%.1f w=60.0 h=40.0 cx=%.0f cy=%.0f wx=40.0 wy=40.0 default=0.2500",
        origin.x() + 10.0, origin.y() + 20.0, origin.x() + 40.0, origin.y() + 40.0);
    std::snprintf(expectWin, sizeof expectWin, "CTLWIN x=%d y=%d w=%d h=%d", frame.x(), frame.y(),
                  frame.width(), frame.height());
    EXPECT_EQ(Registry::geometryLines(), (std::vector<std::string>{expectGeo, expectWin}));
}

TEST_F(PointerRegistry, RightPressWithoutMenuHandlerIsSwallowedAndOtherInputPasses) {
    auto* plain = new Probe("Plain", window.get(), {10, 10, 60, 60}, false);
    auto* unrouted = new Probe("", window.get(), {100, 10, 60, 60}, false, false);
    showWindow();
    // Without a beacon the right press and Qt's context-menu event reach the widget as usual.
    Ev::rightClick(qwindow(), Ev::centreInWindow(unrouted));
    EXPECT_EQ(unrouted->presses, 1);
    EXPECT_EQ(unrouted->contextEvents, 1);
    const QPointF at = Ev::centreInWindow(plain);
    Ev::press(qwindow(), at, Qt::RightButton);
    Ev::release(qwindow(), at, Qt::RightButton);
    // The release has to be swallowed along with its press, or the widget would get a release for
    // a press it never saw.
    EXPECT_EQ(plain->presses, 0);
    EXPECT_EQ(plain->contextEvents, 0);
    EXPECT_EQ(plain->releases, 0);
    // This is the whole log: neither the click on the unregistered probe nor Plain's release added
    // a line.
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"CTLROUTE label=Plain type=3 pt=(40,40)"}));

    sink.clear();
    Ev::press(qwindow(), at, Qt::LeftButton);
    Ev::release(qwindow(), at, Qt::LeftButton);
    // A left press with Control held is still a left press.
    Ev::press(qwindow(), at, Qt::LeftButton, Qt::ControlModifier);
    Ev::release(qwindow(), at, Qt::LeftButton, Qt::ControlModifier);
    // Qt sends keys to the focus widget, so the probe needs focus before the key goes out.
    plain->setFocusPolicy(Qt::StrongFocus);
    plain->setFocus();
    Ev::key(qwindow(), Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(plain->presses, 2);
    EXPECT_EQ(plain->keys, 1);
    // A double click arrives whole: press, release, double-click, release.
    const int releasesBefore = plain->releases;
    KitEvents::doubleClick(qwindow(), at);
    // Two earlier left presses plus the first of the double click; the second press arrives as a
    // double-click event and is counted apart.
    EXPECT_EQ(plain->presses, 3);
    EXPECT_EQ(plain->doubleClicks, 1);
    EXPECT_EQ(plain->releases, releasesBefore + 2);
    EXPECT_TRUE(sink.lines.empty());
}

TEST_F(PointerRegistry, RightDoubleClickRoutesEachPressOnce) {
    auto* probe = new Probe("Probe", window.get(), {10, 10, 60, 60});
    showWindow();
    Ev::doubleClick(qwindow(), Ev::centreInWindow(probe), Qt::NoModifier, Qt::RightButton);
    // Qt reports the second press as a double-click event, so the registry has to route both event
    // types for the handler to run twice.
    EXPECT_EQ(probe->menus, 2);
    EXPECT_EQ(sink.starting("CTLROUTE").size(), 2u);
    EXPECT_EQ(probe->presses + probe->doubleClicks + probe->contextEvents, 0);
}

TEST_F(PointerRegistry, OnlyTheEventsWindowIsSearched) {
    // Both probes have the same rectangle in their own windows, so (40,40) hits either and only
    // the event's window tells them apart.
    auto* first = new Probe("First", window.get(), {10, 10, 60, 60});
    QWidget other;
    other.resize(200, 200);
    auto* second = new Probe("Second", &other, {10, 10, 60, 60});
    showWindow();
    other.show();
    QApplication::processEvents();
    // windowHandle() is null until the widget has a native window, which is why show() comes
    // first.
    EXPECT_TRUE(Ev::wheelLines(other.windowHandle(), {40, 40}, 1));
    EXPECT_EQ(second->scrolls, 1);
    EXPECT_EQ(first->scrolls, 0);
    EXPECT_TRUE(routedWheel({40, 40}));
    EXPECT_EQ(first->scrolls, 1);
    EXPECT_EQ(second->scrolls, 1);
}

TEST_F(PointerRegistry, PanelShownAtHalfScaleThroughAGraphicsProxy) {
    auto* view = new QGraphicsView(window.get());
    view->setGeometry(0, 0, 300, 220);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* scene = new QGraphicsScene(QRectF(0, 0, 300, 220), view);
    view->setScene(scene);
    // Has no parent because QGraphicsScene::addWidget() embeds top-level widgets; the proxy then
    // owns the panel.
    auto* panel = new QWidget;
    panel->resize(400, 400);
    auto* control = new Probe("Scaled", panel, {200, 200, 60, 60});
    QGraphicsProxyWidget* proxy = scene->addWidget(panel);
    proxy->setPos(20, 10);
    proxy->setScale(0.5);
    showWindow();
    // The control was made before its panel was embedded, so its beacon looks up the window again
    // once proxy, view and window are in place.
    control->beacon->syncWindow();

    // The control's centre (230, 230) in the panel is at 20 + 115, 10 + 115 in the scene.
    const QPointF inWindow =
        QPointF(view->viewport()->mapTo(window.get(), view->mapFromScene(QPointF(135, 125))));
    // QWidget::window() stops at the embedded panel; the registry has to go on through the proxy
    // and the view to the window on screen.
    EXPECT_EQ(Registry::windowOf(control), qwindow());
    EXPECT_EQ(Registry::clippedWindowRect(control).size(), QSizeF(30, 30));
    EXPECT_TRUE(routedWheel(inWindow));
    EXPECT_EQ(control->scrolls, 1);
    // Where the control sits unscaled there is nothing.
    EXPECT_FALSE(routedWheel(QPointF(view->viewport()->mapTo(window.get(), QPoint(250, 215)))));
    // (250,215) would hit the control at full size, which would cover 220..280 by 210..270; at
    // half scale it covers 120..150 by 110..140.
    EXPECT_EQ(control->scrolls, 1);
}

TEST_F(PointerRegistry, AnEmbeddedPanelCountsAsShownOnlyWhileItsProxyAndViewAre) {
    struct Case {
        const char* name;
        std::function<void(QWidget* box, QGraphicsView*, QGraphicsProxyWidget*, bool visible)> set;
    };
    const std::vector<Case> cases = {
        {"the proxy", [](QWidget*, QGraphicsView*, QGraphicsProxyWidget* p, bool v) { p->setVisible(v); }},
        {"the view",
         [](QWidget*, QGraphicsView* view, QGraphicsProxyWidget*, bool v) { view->setVisible(v); }},
        {"the view's parent",
         [](QWidget* box, QGraphicsView*, QGraphicsProxyWidget*, bool v) { box->setVisible(v); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* box = new QWidget(window.get());
        box->setGeometry(0, 0, 300, 220);
        auto* view = new QGraphicsView(box);
        view->setGeometry(0, 0, 300, 220);
        auto* scene = new QGraphicsScene(QRectF(0, 0, 300, 220), view);
        view->setScene(scene);
        auto* panel = new QWidget;
        panel->resize(200, 200);
        auto* control = new Probe("Embedded", panel, {50, 50, 60, 60});
        QGraphicsProxyWidget* proxy = scene->addWidget(panel);
        // From the second round on the window is already visible, and a child added then stays
        // hidden until it is shown.
        box->show();
        showWindow();
        control->beacon->syncWindow();
        // The control's centre is at 50 + 60 / 2 = 80, with no scaling here. The point is worked
        // out while everything is shown and used again after hiding.
        const QPointF at(view->viewport()->mapTo(window.get(), view->mapFromScene(QPointF(80, 80))));
        ASSERT_TRUE(routedWheel(at));

        c.set(box, view, proxy, false);
        EXPECT_FALSE(routedWheel(at));
        EXPECT_EQ(Registry::geometryLines().size(), 1u) << "only the window's line";
        c.set(box, view, proxy, true);
        EXPECT_TRUE(routedWheel(at));
        // One scroll before hiding and one after showing again; the wheel in between must add
        // none.
        EXPECT_EQ(control->scrolls, 2);
        // Takes the view, scene, proxy and panel along, so the next round's dump starts without
        // this control.
        delete box;
    }
}

TEST_F(PointerRegistry, TheWindowLosesItsFilterWithItsLastControl) {
    // The count covers the whole registry, not one window, so the checks are relative to its value
    // at the start.
    const auto before = Registry::registeredCount();
    auto* a = new Probe("A", window.get(), {10, 10, 40, 40});
    auto* b = new Probe("B", window.get(), {60, 10, 40, 40});
    showWindow();
    EXPECT_EQ(Registry::registeredCount(), before + 2);
    EXPECT_TRUE(Registry::windowHasFilter(qwindow()));
    delete a;
    EXPECT_TRUE(Registry::windowHasFilter(qwindow()));
    b->setParent(nullptr); // leaves the window without being destroyed
    // Checked before events are processed, so the filter has to go during setParent() itself.
    EXPECT_FALSE(Registry::windowHasFilter(qwindow()));
    EXPECT_EQ(Registry::registeredCount(), before);
    QApplication::processEvents();
    // Nothing of the registry stays on the window's event path.
    EXPECT_FALSE(routedWheel({20, 20}));
    // setParent(nullptr) left the probe without an owner, so the test deletes it.
    delete b;
    // The next control to appear installs it again.
    new Probe("C", window.get(), {10, 10, 40, 40});
    // The window is already on screen, so the filter must be back as soon as the probe is made,
    // with no showWindow() or event processing.
    EXPECT_TRUE(Registry::windowHasFilter(qwindow()));
}

TEST_F(PointerRegistry, AControlDeletedFromItsOwnHandlerIsForgotten) {
    auto* doomed = new Probe("Doomed", window.get(), {10, 10, 40, 40});
    // The handler destroys the probe, its beacon and with it the function being run, so the
    // registry must not touch any of them once the handler returns.
    doomed->beacon->onContextMenu = [doomed](QMouseEvent*, QWidget*) { delete doomed; };
    showWindow();
    const auto count = Registry::registeredCount();
    Ev::press(qwindow(), {20, 20}, Qt::RightButton);
    // The entry has to be gone as soon as the press returns, before the event loop runs again; the
    // wheel below then finds nothing stale at (20,20).
    EXPECT_EQ(Registry::registeredCount(), count - 1);
    QApplication::processEvents();
    EXPECT_FALSE(routedWheel({20, 20}));
    // Let go of the button, so later tests in this process start with none held.
    Ev::release(qwindow(), {20, 20}, Qt::RightButton);
}

} // namespace
