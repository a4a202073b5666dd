// The view environment, the bleed layer and the bubble overlay.
#include "KitFixture.h"
#include "KitPictures.h"

#include "kit/BleedLayer.h"
#include "kit/BubbleOverlay.h"
#include "kit/OvColor.h"
#include "kit/ViewEnvironment.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Pic = MirelumeTest::KitPictures;

// Counts the environment changes it is told of, per key, and does what it is given on each.
class Reader final : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<const void*> changes;
    std::function<void()> onChange;

protected:
    // The change is recorded before the callback runs, so the count holds whatever the callback
    // does. The widget is still used afterwards by QWidget::event, so a callback may delete other
    // readers but not its own.
    bool event(QEvent* e) override {
        if (e->type() == EnvironmentChangeEvent::eventType()) {
            changes.push_back(static_cast<EnvironmentChangeEvent*>(e)->key());
            if (onChange) onChange();
        }
        return QWidget::event(e);
    }
};

using ViewEnvironmentTest = KitWindowTest;

// A widget with no parent and no value of its own has nothing to inherit, so each key gives its
// default. Note that desktopModEditAvailable defaults to true, unlike the other flags, and that
// the values box is a shared empty one.
TEST_F(ViewEnvironmentTest, DefaultsOutsideAnyWriter) {
    QWidget lone;
    EXPECT_EQ(ViewEnvironment::get(&lone, Env::heroChromeInsets), QMarginsF());
    EXPECT_FALSE(ViewEnvironment::get(&lone, Env::orvanePanelWidth).has_value());
    EXPECT_FALSE(ViewEnvironment::get(&lone, Env::orvaneForceValueReadouts));
    EXPECT_TRUE(ViewEnvironment::get(&lone, Env::desktopModEditAvailable));
    EXPECT_FALSE(ViewEnvironment::get(&lone, Env::movementActive));
    EXPECT_FALSE(ViewEnvironment::get(&lone, Env::reduceMotion));
    EXPECT_EQ(ViewEnvironment::get(&lone, Env::desktopControlGesture), nullptr);
    EXPECT_EQ(movementValuesBoxOf(&lone), MovementValuesBox::empty());
}

// The window is written first and the panel second, so the inner reader hears of both writes and
// the outer one just of the first: 2 changes against 1.
TEST_F(ViewEnvironmentTest, NearestWriterWinsAndReadersAreTold) {
    auto* panel = new QWidget(window.get());
    auto* reader = new Reader(panel);
    auto* outside = new Reader(window.get());
    ViewEnvironment::set(window.get(), Env::orvanePanelWidth, std::optional<double>(640.0));
    ViewEnvironment::set(panel, Env::orvanePanelWidth, std::optional<double>(320.0));
    EXPECT_EQ(ViewEnvironment::get(reader, Env::orvanePanelWidth), 320.0);
    EXPECT_EQ(ViewEnvironment::get(outside, Env::orvanePanelWidth), 640.0);
    // The panel's write reached only its subtree.
    EXPECT_EQ(reader->changes.size(), 2u);
    EXPECT_EQ(outside->changes.size(), 1u);
    // Keys are told apart by address, so the event must carry the address of the very Env object
    // that was written.
    EXPECT_EQ(reader->changes.back(), &Env::orvanePanelWidth);

    // Removing the nearer value uncovers the window's 640 and not the key's default.
    ViewEnvironment::unset(panel, Env::orvanePanelWidth);
    EXPECT_EQ(ViewEnvironment::get(reader, Env::orvanePanelWidth), 640.0);
    // A reader moved elsewhere reads its new ancestors.
    reader->setParent(outside);
    // Written on the reader's new parent after the move. The panel is a sibling of that parent, so
    // it must keep the default.
    ViewEnvironment::set(outside, Env::reduceMotion, true);
    EXPECT_TRUE(ViewEnvironment::get(reader, Env::reduceMotion));
    EXPECT_FALSE(ViewEnvironment::get(panel, Env::reduceMotion));
}

TEST_F(ViewEnvironmentTest, ReadersMayAddAndDeleteWidgetsWhileTold) {
    struct Case {
        const char* name;
        int reshaper; // which reader reshapes the panel when told
        std::function<void(QWidget*, std::vector<QPointer<Reader>>&)> reshape;
        std::vector<bool> left; // which readers are still there afterwards
    };
    // The index picks the reader that acts and the flags list who survives. The cases cover the
    // removal of a reader still to be told, of one already told and of several at once.
    const std::vector<Case> cases = {
        {"deletes the next sibling", 0, [](QWidget*, auto& r) { delete r[1]; }, {true, false, true, true}},
        {"deletes one told already", 2, [](QWidget*, auto& r) { delete r[0]; }, {false, true, true, true}},
        {"deletes the rest",
         1,
         [](QWidget*, auto& r) {
             delete r[2];
             delete r[3];
         },
         {true, true, false, false}},
        {"adds many siblings",
         0,
         [](QWidget* panel, auto&) {
             // Going from 4 children to 68 makes the panel's child list grow while the change is
             // being handed out, so a walk over the live list could not go on from its old place.
             for (int i = 0; i < 64; ++i) new QWidget(panel);
         },
         {true, true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* panel = new QWidget(window.get());
        // A QPointer turns null when its widget is deleted, so the check below can ask about a
        // reader that another one has removed.
        std::vector<QPointer<Reader>> readers;
        for (int i = 0; i < 4; ++i) readers.emplace_back(new Reader(panel));
        readers[c.reshaper]->onChange = [&c, panel, &readers] { c.reshape(panel, readers); };
        ViewEnvironment::set(panel, Env::reduceMotion, true);
        for (std::size_t i = 0; i < readers.size(); ++i) {
            ASSERT_EQ(!readers[i].isNull(), c.left[i]) << i;
            if (readers[i]) {
                // Exactly once: a reshaped child list must neither skip a survivor nor tell it
                // twice.
                EXPECT_EQ(readers[i]->changes.size(), 1u) << i;
            }
        }
        // Takes the surviving readers and added siblings with it, so the next case starts without
        // them in the window.
        delete panel;
    }
}

// The panel has no parent widget, as addWidget requires, so a walk up the parents from the reader
// ends at the panel. To find the window's value the lookup must cross from the proxy to the view
// that shows the scene, and go on up from there.
TEST_F(ViewEnvironmentTest, AnEmbeddedPanelInheritsFromTheViewShowingIt) {
    auto* view = new QGraphicsView(window.get());
    auto* scene = new QGraphicsScene(view);
    view->setScene(scene);
    auto* panel = new QWidget;
    auto* reader = new Reader(panel);
    scene->addWidget(panel);
    ViewEnvironment::set(window.get(), Env::orvaneForceValueReadouts, true);
    EXPECT_TRUE(ViewEnvironment::get(reader, Env::orvaneForceValueReadouts));
}

TEST_F(ViewEnvironmentTest, BleedLayerDrawsPastTheFrameButTakesNoInput) {
    auto* area = new QScrollArea(window.get());
    area->setGeometry(0, 0, 200, 150);
    auto* content = new QWidget;
    content->resize(200, 150);
    auto* control = new QWidget(content);
    control->setGeometry(60, 50, 40, 40);
    auto* layer = new BleedLayer(control, 12, [](QPainter& p, const QRectF& frame) {
        p.setPen(Qt::NoPen);
        p.setBrush(ovColor(OvTheme::accent));
        p.drawEllipse(frame.adjusted(-10, -10, 10, 10)); // a glow wider than the control
    });
    area->setWidget(content);
    showWindow();

    EXPECT_EQ(layer->parentWidget(), content);
    // The control's frame grown by 12 on each side: 60 - 12 = 48, 50 - 12 = 38 and 40 + 24 = 64.
    // The layer is a sibling of the control, so the control's edges don't clip it.
    EXPECT_EQ(layer->geometry(), QRect(48, 38, 64, 64));
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Input still finds the control, and only within its frame.
    EXPECT_EQ(content->childAt(80, 70), control);
    // x 55 lies inside the layer, which starts at 48, but left of the control at 60.
    EXPECT_EQ(content->childAt(55, 70), nullptr);
    EXPECT_EQ(BleedLayer::of(control), layer);

    control->move(100, 60);
    // Checked with no event processing in between, so the layer must follow within the move
    // itself.
    EXPECT_EQ(layer->geometry(), QRect(88, 48, 64, 64));
    control->hide();
    EXPECT_TRUE(layer->isHidden());
    control->show();

    // The picture helper shows the part beyond the frame too.
    const QImage img = Pic::widget(control, 16);
    Pic::save(img);
    // With a margin of 16 the control starts at (16, 16), so this point is 6 above the middle of
    // its top edge, within the 10 that the glow reaches. The point at (2, 2) is 14 out both ways,
    // past the layer's 12.
    EXPECT_TRUE(Pic::near(Pic::at(img, {16 + 20, 16 - 6}), ovColor(OvTheme::accent), 40));
    EXPECT_EQ(Pic::at(img, {2, 2}), ovColor(OvTheme::background));

    delete control;
    // The layer outlives its control for a moment: it is hidden at once and deleted later, so the
    // pointer is still good here but not after the next line.
    EXPECT_TRUE(layer->isHidden());
    // Deferred deletes wait for an event loop that this test doesn't run, so they are sent by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(content->findChildren<BleedLayer*>().isEmpty());
}

// A control hidden or shown before its window first shows (a panel choosing which knobs it needs
// as it is built) takes its layer along: no ghost of a hidden control is drawn where it lay.
TEST_F(ViewEnvironmentTest, BleedLayerFollowsAControlHiddenBeforeItsWindowShows) {
    auto* panel = new QWidget(window.get());
    panel->setGeometry(0, 0, 200, 150);
    const auto make = [panel](int x) {
        auto* control = new QWidget(panel);
        control->setGeometry(x, 20, 40, 40);
        // The pointer is not kept, since BleedLayer::of finds the layer again from its control.
        new BleedLayer(control, 8, [](QPainter& p, const QRectF& frame) { p.fillRect(frame, Qt::red); });
        return control;
    };
    QWidget* hidden = make(10);
    QWidget* shownAgain = make(70);
    // Nothing is on screen yet, so isVisible() is false for both controls and can't tell them
    // apart. The layers have to follow the explicit hide and show, which decide what appears once
    // the window does.
    hidden->hide();
    shownAgain->hide();
    shownAgain->show();
    showWindow();
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_FALSE(BleedLayer::of(hidden)->isVisible());
    EXPECT_TRUE(shownAgain->isVisible());
    EXPECT_TRUE(BleedLayer::of(shownAgain)->isVisible());
}

TEST_F(ViewEnvironmentTest, BubbleOverlayStaysAboveEveryWidgetOfItsWindow) {
    showWindow();
    BubbleOverlay* overlay = BubbleOverlay::forWidget(window.get());
    EXPECT_EQ(BubbleOverlay::forWidget(window.get()), overlay);
    auto* late = new QWidget(window.get());
    late->setGeometry(0, 0, 100, 100);
    late->show();
    QApplication::processEvents();
    // The last child is the topmost one. The late widget was added after the overlay, so the
    // overlay must have raised itself again, for which it is given a round of events.
    EXPECT_EQ(window->children().last(), overlay);
    EXPECT_EQ(overlay->geometry(), window->rect());
    overlay->showBubble(late, QRectF(10, 10, 50, 20),
                        [](QPainter& p, const QRectF& r) { p.fillRect(r, ovColor(OvTheme::scopeBg)); });
    EXPECT_EQ(overlay->bubbleCount(), 1);
    // The point lies inside the bubble, which covers 10 to 60 by 10 to 30, so an overlay that took
    // input would be found here.
    EXPECT_EQ(window->childAt(20, 20), late); // the overlay takes no input
    window->resize(400, 300);
    QApplication::processEvents();
    EXPECT_EQ(overlay->geometry(), window->rect());
    // The widget passed to showBubble is also what identifies the bubble to remove.
    overlay->hideBubble(late);
    EXPECT_EQ(overlay->bubbleCount(), 0);
}

} // namespace
