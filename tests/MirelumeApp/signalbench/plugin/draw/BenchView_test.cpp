// The bench view over the real plug-in object and the editor's facade, on Qt's offscreen platform:
// the layout choice and the overlay's geometry, the lane buttons with their accessible values, the
// hover tooltip and its removal when the pointer leaves, pausing while covered with the poller kept
// active, the poller switched off once when the view goes, the timing popup redrawn 4 times a second
// without ticking the poller, and the frame timer's 60-a-second ceiling. Frames stepped by a test
// take their own times on the view's clock.
#include "../BenchPollFixture.h"

#include "signalbench/QvBenchView.h"
#include "signalbench/model/QvBenchFullChainGeometry.h"
#include "kit/ViewEnvironment.h"

#include "KitPictures.h"
#include "KitTestApp.h"
#include "XvfbServer.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace MirelumeApp;

// Tests here either step frames by hand on the manual time `now`, which makes them exact, or wait
// for the view's own frame timer through waitFor(). What the view does to the plug-in object is
// read back through the poller and the bench reference count.
class BenchView : public bench_test::BenchPollOnPlugin {
protected:
    BenchView() { MirelumeTest::kitApp(); }
    // The window is the view's parent, so deleting it deletes the view as well, while the base
    // fixture's plug-in object and facade still exist. In a test that never called open() the
    // pointer is null and the delete does nothing.
    ~BenchView() override { delete window; }

    // The view in a top-level window of its own, shown.
    QvBenchView& open(QSize size = {1280, 766}) {
        // This has to come first: the view's constructor below is handed the engine, the plug-in
        // object's analysis ring and the facade.
        openBench();
        window = new QWidget;
        view = new QvBenchView(engine(), &plug->analysisRing(), facade, window);
        // The lambda reads the fixture's `now`, so time stands still for the view until a test
        // moves it. A test that needs real time passes an empty function instead.
        view->setClock([this] { return now; });
        // No layout manages the view, so it is sized by hand, apart from the window. A test that
        // resizes one must resize the other itself.
        view->setGeometry(0, 0, size.width(), size.height());
        window->resize(size);
        window->show();
        return *view;
    }

    // One frame: 1/60 s of audio, then the view's frame step at the new time.
    void step() {
        // A sixtieth of a second at 48 kHz is 800 frames, or 12.5 blocks of 64. Alternating 12 and
        // 13 blocks gives 1600 frames for every two steps, so audio and view time do not drift
        // apart.
        blocks(frames_++ % 2 == 0 ? 12 : 13);
        clock.runPending();
        // The time moves before the step, so the time passed in and the time the view's clock
        // returns are the same.
        now += 1 / 60.0;
        view->frameStep(now);
    }

    // The condition is tested before the deadline, so one that already holds returns at once
    // without handling events. Handling events is what lets Qt's timers fire in between. A timeout
    // returns false and raises no failure itself, so callers wrap the call in ASSERT_TRUE.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > timeoutMs) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    // A pointer move without buttons, as mouse tracking delivers it.
    static void move(QWidget* w, QPointF at) {
        // `at` is in the widget's own coordinates. sendEvent delivers before it returns, so the
        // hover can be checked on the next line.
        QMouseEvent event(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }

    // The "?" keeps a widget without an accessible interface apart from one whose value is empty,
    // which is what an unselected lane button must report.
    static QString accessibleValue(QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Value) : QStringLiteral("?");
    }

    // Owns the view through Qt's parent link; `view` is a plain pointer, and a test that deletes
    // the view must clear it.
    QWidget* window = nullptr;
    QvBenchView* view = nullptr;
    int frames_ = 0;
};

TEST(BenchViewLayout, TheChoiceAndTheOverlayGeometry) {
    struct Size {
        double w, h;
        bool full;
    };
    // Both limits are inclusive and both must hold. The half-point cases show that sizes are
    // compared unrounded: 899.5 does not count as 900.
    for (const Size s : {Size{900, 560, true}, Size{899, 560, false}, Size{900, 559, false},
                         Size{899.5, 560, false}, Size{900, 559.5, false}, Size{1920, 1080, true}})
        EXPECT_EQ(QvBenchView::usesFullLayout(s.w, s.h), s.full) << s.w << " x " << s.h;

    // At this size the scale is 1 and the design lies 6 points down, so lane 0 starts at 302 in
    // design points. Lane 7 at 528.5 gives a lane pitch of (528.5 - 308) / 7 = 31.5.
    EXPECT_EQ(QvBenchView::overlayRect({1280, 766}, QvBenchFullLayout::modLane(0)), QRectF(22, 308, 540, 30));
    EXPECT_DOUBLE_EQ(QvBenchView::overlayRect({1280, 766}, QvBenchFullLayout::modLane(7)).y(), 528.5);
    EXPECT_EQ(QvBenchView::detailsCentre({1280, 766}), QPointF(1218, 753));
    // Width is the limiting side here: 900 / 1280 = 0.703125. That leaves no horizontal offset,
    // and the spare height appears in oy.
    const auto f = QvBenchFullLayout::Frame::fit(900, 560);
    EXPECT_DOUBLE_EQ(f.scale, 0.703125);
    EXPECT_DOUBLE_EQ(f.ox, 0);
    EXPECT_DOUBLE_EQ(f.oy, 15.8125);
}

TEST_F(BenchView, ButtonsSitOnTheLanesAndPickASource) {
    QvBenchView& v = open();
    EXPECT_EQ(v.objectName(), QStringLiteral("qv-signal-bench"));
    EXPECT_EQ(v.accessibleName(), QStringLiteral("Signal Bench"));
    EXPECT_EQ(v.facade().lock(), facade);
    EXPECT_EQ(v.laneButton(0)->geometry(), QRect(22, 308, 540, 30));
    EXPECT_EQ(v.laneButton(0)->accessibleName(), QStringLiteral("Inspect modulation source 1"));
    EXPECT_EQ(v.laneButton(7)->accessibleName(), QStringLiteral("Inspect modulation source 8"));
    EXPECT_EQ(
        v.laneButton(3)->toolTip(),
        QStringLiteral("Select source to highlight its destinations. Hover for all routes and depths."));
    // QRect::center() works in whole pixels, hence the tolerance of 1.
    EXPECT_NEAR(v.detailsButton()->geometry().center().x(), 1218, 1);
    EXPECT_NEAR(v.detailsButton()->geometry().center().y(), 753, 1);
    EXPECT_EQ(v.findChild<QWidget*>(QStringLiteral("qv-bench-lane-5")), v.laneButton(5));

    QTest::mouseClick(v.laneButton(3), Qt::LeftButton);
    EXPECT_EQ(v.selectedMod(), 3);
    QTest::mouseClick(v.laneButton(3), Qt::LeftButton);
    EXPECT_EQ(v.selectedMod(), std::nullopt) << "a second click clears";
    // Selecting 3 again before clicking 5 shows that a click on another lane replaces the
    // selection, where a click on the same lane clears it.
    QTest::mouseClick(v.laneButton(3), Qt::LeftButton);
    QTest::mouseClick(v.laneButton(5), Qt::LeftButton);
    EXPECT_EQ(v.selectedMod(), 5);
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(accessibleValue(v.laneButton(n)), n == 5 ? QStringLiteral("Selected") : QString()) << n;

    // Compact: no buttons, the selection kept for the way back.
    window->resize(899, 766);
    // 899 is one point under the full layout's width while the height still qualifies, so width
    // alone forces the compact layout.
    v.resize(899, 766);
    for (int n = 0; n < 8; ++n) EXPECT_FALSE(v.laneButton(n)->isVisible());
    EXPECT_FALSE(v.detailsButton()->isVisible());
    // The poller's mode is checked after a frame step, whereas the buttons are checked straight
    // after the resize.
    step();
    EXPECT_FALSE(v.poll().fullMode);
    // The window stays 899 wide. isVisible() follows the shown state of the widget and its
    // parents, not clipping, so the lane buttons still count as visible.
    v.resize(1280, 766);
    EXPECT_TRUE(v.laneButton(5)->isVisible());
    EXPECT_EQ(v.selectedMod(), 5);
    step();
    EXPECT_TRUE(v.poll().fullMode);
}

TEST_F(BenchView, TheTooltipFollowsThePointerAndGoesWhenItLeaves) {
    QvBenchView& v = open();
    step();
    // The card is in design points; the 6 added below turns its middle into a point on the canvas.
    const QvBenchRect card = QvBenchFullChainGeometry::card(QvBenchStage::output);
    const QPointF over(card.midX(), card.midY() + 6);
    move(&v, over);
    EXPECT_EQ(v.hover(), over);
    step();
    EXPECT_EQ(v.tooltipCache().key().target, 9);
    ASSERT_TRUE(v.tooltipCache().text());
    EXPECT_TRUE(v.tooltipCache().text()->startsWith(QStringLiteral("Output")));

    // The hover is cleared by the event itself, but the tooltip goes with the next frame step.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&v, &leave);
    EXPECT_FALSE(v.hover());
    step();
    EXPECT_EQ(v.tooltipCache().key(), QvBenchTipKey::none());
    EXPECT_FALSE(v.tooltipCache().text());

    // Over a lane button the canvas below still has the hover.
    move(v.laneButton(2), QPointF(10, 10));
    // Lane button 2 starts at x 22 and y 308 + 2 * 31.5 = 371, so the point (10, 10) inside it is
    // (32, 381) on the view.
    EXPECT_EQ(v.hover(), QPointF(32, 308 + 63 + 10));
    step();
    EXPECT_EQ(v.tooltipCache().key().target, 42);
}

TEST_F(BenchView, CoveredPausesTheFramesWithThePollerKeptActive) {
    QvBenchView& v = open();
    ASSERT_TRUE(waitFor([&] { return v.framesDrawn() > 3; })) << "the timer runs frames once shown";
    EXPECT_EQ(plug->benchReferenceCount(), 1);

    ViewEnvironment::set(window, Env::qvVizCovered, true);
    EXPECT_TRUE(v.covered());
    EXPECT_FALSE(v.timerActive());
    // Both counts are taken after covering, so frames drawn before the pause cannot disturb the
    // comparison.
    const auto pushes = v.poll().historyPushCount;
    const int frames = v.framesDrawn();
    for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(v.framesDrawn(), frames);
    EXPECT_EQ(v.poll().historyPushCount, pushes);
    EXPECT_EQ(plug->benchReferenceCount(), 1) << "paused, not switched off";

    ViewEnvironment::set(window, Env::qvVizCovered, false);
    ASSERT_TRUE(waitFor([&] { return v.framesDrawn() > frames + 2; }));
    // `now` has stood still through the whole test, so it is moved on before the history is
    // expected to grow.
    now += 0.5;
    ASSERT_TRUE(waitFor([&] { return v.poll().historyPushCount > pushes; }));

    // A deleted QWidget leaves its parent's child list, so the destructor's later delete of the
    // window does not delete the view twice.
    delete view;
    view = nullptr;
    EXPECT_EQ(plug->benchReferenceCount(), 0) << "switched off once when the view goes";
}

TEST_F(BenchView, ThePopoverRedrawsFourTimesASecondWithoutTicking) {
    QvBenchView& v = open();
    step();
    // Covering stops the frame timer. Any change of the last tick time after this would have to
    // come from the popup.
    ViewEnvironment::set(window, Env::qvVizCovered, true);
    const double lastTick = v.poll().lastTickTime;
    QTest::mouseClick(v.detailsButton(), Qt::LeftButton);
    ASSERT_TRUE(v.showsDiagnostics());
    ASSERT_NE(v.popover(), nullptr);
    EXPECT_EQ(v.popover()->accessibleName(), QStringLiteral("Audio timing diagnostics"));
    EXPECT_EQ(v.popover()->size(), QSize(252, 226));
    // Four renders span three intervals, 750 ms, and the check asks for 675. The timer starts
    // after the click, so part of the first interval may already have passed.
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(waitFor([&] { return v.popoverRenders() >= 4; }));
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(t.elapsed(), 3 * 250 * 0.9) << "four renders: at open, then every 0.25 s";
    EXPECT_EQ(v.poll().lastTickTime, lastTick);

    QTest::keyClick(v.popover(), Qt::Key_Escape);
    EXPECT_FALSE(v.showsDiagnostics()) << "closing the popup clears the flag";
    EXPECT_EQ(v.popover(), nullptr);
}

TEST_F(BenchView, FramesComeAtMostSixtyTimesASecond) {
    QvBenchView& v = open({880, 540});
    // With the manual clock the view's time would never advance in this test.
    v.setClock({}); // the steady clock
    ASSERT_TRUE(waitFor([&] { return v.framesDrawn() > 0; }));
    const int start = v.framesDrawn();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Two seconds at 60 a second make 120 frames, and one more may fall on the edge of the
    // measured span. The lower bound is just above zero, so a slow machine does not fail.
    EXPECT_LE(v.framesDrawn() - start, 121);
    EXPECT_GT(v.framesDrawn() - start, 0);
}

// A real X window: run only as the child of BenchViewInRealXWindow below, under its own Xvfb (no
// window manager: minimising changes the window's state, which is what the view follows).
TEST_F(BenchView, DISABLED_InARealXWindowMinimisingPausesAndShowingResumes) {
    // Stops a run started by hand on another platform, where the window states below would not
    // come from an X server.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QvBenchView& v = open({900, 560});
    v.setClock({});
    ASSERT_TRUE(waitFor([&] { return v.framesDrawn() >= 5; }));
    EXPECT_TRUE(window->windowHandle()->isExposed());
    window->showMinimized();
    // The state change comes back from the X server as an event, so it is waited for. The frame
    // count is read after the timer has stopped, and 300 ms, about 18 frame periods, must add
    // nothing.
    ASSERT_TRUE(waitFor([&] { return !v.timerActive(); }, 4000));
    const int before = v.framesDrawn();
    QTest::qWait(300);
    EXPECT_EQ(v.framesDrawn(), before);
    EXPECT_EQ(plug->benchReferenceCount(), 1) << "minimising only pauses";
    window->showNormal();
    ASSERT_TRUE(waitFor([&] { return v.framesDrawn() >= before + 5; }));
}

TEST(BenchViewInRealXWindow, MinimisingPausesTheFrames) {
    // Declared before the child process, so the server is destroyed after it. A QApplication keeps
    // the platform it started with, which is why the X test needs a process of its own.
    testsupport::XvfbServer x;
    if (!x.Ready()) GTEST_SKIP() << "no Xvfb here";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(x.Display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // On Linux this path names the running test binary. The filter repeats the disabled test's
    // name as a string, so renaming that test means changing it here too.
    child.start(QStringLiteral("/proc/self/exe"),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=BenchView.DISABLED_InARealXWindowMinimisingPausesAndShowingResumes"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // gtest also exits with 0 when a filter matches nothing, so the output must show that one test
    // really ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace
