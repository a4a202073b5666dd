// The kit's popover presenter on Qt's offscreen platform: placement under its anchor (and over it
// when the screen has no room below, cut to the screen and scrolling when neither side holds it),
// its size from the content, the content made anew on every
// opening and gone after each closing, one report per closing whoever closed it (Escape, an
// outside click, the owner), and no window left behind when the owner goes while it is open.
#include "kit/QvPopover.h"

#include "KitEvents.h"
#include "KitPictures.h"
#include "KitTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

using namespace MirelumeApp;
namespace KE = MirelumeTest::KitEvents;

namespace {

class Popover : public ::testing::Test {
protected:
    Popover() {
        MirelumeTest::kitApp();
        owner = std::make_unique<QWidget>();
        owner->setGeometry(room().left() + 40, room().top() + 40, 400, 300);
        anchor = new QWidget(owner.get());
        anchor->setGeometry(100, 20, 60, 26);
        owner->show();
        QApplication::processEvents();
        popover = new QvPopover(
            QStringLiteral("test-popover"),
            [this] {
                ++made;
                auto* content = new QWidget;
                content->setFixedSize(200, 120);
                lastContent = content;
                return content;
            },
            [this] { ++closings; }, owner.get());
    }
    ~Popover() override {
        owner.reset();
        QApplication::processEvents();
    }
    static QRect room() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    QRect anchorBounds() const { return {anchor->mapToGlobal(QPoint(0, 0)), anchor->size()}; }
    // Where the content shows, in the popover's coordinates.
    QRect contentRect() const {
        QWidget* c = popover->content();
        return c ? QRect(c->mapTo(popover, QPoint(0, 0)), c->size()) : QRect();
    }

    std::unique_ptr<QWidget> owner;
    QWidget* anchor = nullptr;
    QvPopover* popover = nullptr;
    QPointer<QWidget> lastContent;
    int made = 0;
    int closings = 0;
};

TEST_F(Popover, HangsBelowItsAnchorSizedToItsContent) {
    popover->open(anchor);
    ASSERT_TRUE(popover->isOpen());
    EXPECT_TRUE(popover->isWindow());
    EXPECT_EQ(popover->windowType(), Qt::Popup);
    EXPECT_EQ(popover->size(), QSize(200, 120 + QvPopover::kArrow));
    EXPECT_EQ(contentRect(), QRect(0, QvPopover::kArrow, 200, 120));
    const QRect a = anchorBounds();
    EXPECT_EQ(popover->y(), a.bottom() + 1);
    EXPECT_EQ(popover->x() + popover->arrowTip().x(), a.center().x() + (a.width() % 2 ? 0 : 1));
    EXPECT_EQ(popover->anchor(), anchor);
    // Opening what is open changes nothing.
    popover->open(anchor);
    EXPECT_EQ(made, 1);
    MirelumeTest::KitPictures::save(MirelumeTest::KitPictures::widget(popover, 8, 2));
}

TEST_F(Popover, FollowsItsContentsSizeWhileOpen) {
    popover->open(anchor);
    const int top = popover->y();
    // The content grows while shown, as an export sheet does from one state to the next.
    lastContent->setFixedSize(260, 180);
    QApplication::processEvents();
    EXPECT_EQ(popover->size(), QSize(260, 180 + QvPopover::kArrow));
    EXPECT_EQ(contentRect(), QRect(0, QvPopover::kArrow, 260, 180));
    EXPECT_EQ(popover->y(), top) << "still hanging from its anchor";
    const QRect a = anchorBounds();
    EXPECT_EQ(popover->x() + popover->arrowTip().x(), a.center().x() + (a.width() % 2 ? 0 : 1));
}

TEST_F(Popover, EveryClosingIsReportedOnceAndTheContentIsMadeAnew) {
    popover->open(anchor);
    QPointer<QWidget> first = lastContent;
    KE::key(popover->windowHandle(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(popover->isOpen());
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(popover->content(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    popover->open(anchor);
    EXPECT_EQ(made, 2);
    EXPECT_NE(popover->content(), nullptr);
    // A press in the owner's window, outside the popover.
    KE::press(owner->windowHandle(), QPointF(380, 280));
    KE::release(owner->windowHandle(), QPointF(380, 280));
    QApplication::processEvents();
    EXPECT_FALSE(popover->isOpen());
    EXPECT_EQ(closings, 2);

    popover->open(anchor);
    popover->dismiss();
    popover->dismiss();
    EXPECT_EQ(closings, 3);
}

TEST_F(Popover, GoesAboveWhenThereIsNoRoomBelowWhateverItHangsFrom) {
    owner->move(room().left() + 40, room().bottom() - 80);
    QApplication::processEvents();
    popover->open(anchor);
    const QRect a = anchorBounds();
    EXPECT_FALSE(popover->isBelowAnchor());
    EXPECT_EQ(popover->y() + popover->height(), a.top());
    EXPECT_EQ(contentRect().top(), 0) << "the arrow strip is at the bottom";
    EXPECT_EQ(popover->arrowTip().y(), popover->height());
    popover->dismiss();
    // Hung from the bottom edge it covers the anchor rather than leave the screen.
    popover->open(anchor, QvPopover::Attach::bottomEdge);
    EXPECT_EQ(popover->y() + popover->height(), a.bottom() + 1);
    EXPECT_TRUE(room().contains(popover->geometry()));
}

// Content taller than the screen: the popover takes the side with more room, stays on the screen,
// still points at its anchor, and the content scrolls inside it.
TEST_F(Popover, ContentTallerThanTheScreenScrollsInsideIt) {
    auto* tall = new QvPopover(
        QStringLiteral("tall"),
        [] {
            auto* content = new QWidget;
            content->setFixedSize(300, room().height() * 2);
            return content;
        },
        {}, owner.get());
    for (int top : {room().top(), room().top() + room().height() / 2 - 150, room().bottom() - 300}) {
        SCOPED_TRACE(top);
        owner->move(room().left() + 40, top);
        QApplication::processEvents();
        tall->open(anchor);
        const QRect a = anchorBounds();
        EXPECT_TRUE(room().contains(tall->geometry()));
        const int below = room().bottom() + 1 - (a.bottom() + 1);
        const int above = a.top() - room().top();
        EXPECT_EQ(tall->isBelowAnchor(), below >= above);
        EXPECT_EQ(tall->height(), std::max(below, above));
        EXPECT_EQ(tall->x() + tall->arrowTip().x(), a.center().x() + (a.width() % 2 ? 0 : 1));
        QScrollBar* bar = tall->scrollArea()->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_TRUE(tall->scrollArea()->viewport()->isVisible());
        EXPECT_GE(tall->scrollArea()->viewport()->width(), 300) << "the scroll bar takes no content width";
        tall->dismiss();
        QApplication::processEvents();
    }
}

TEST_F(Popover, ALeadingArrowOpensThePanelToTheRight) {
    auto* leading = new QvPopover(
        QStringLiteral("leading"),
        [] {
            auto* content = new QWidget;
            content->setFixedSize(300, 80);
            return content;
        },
        {}, owner.get(), QvPopover::Arrow::leading);
    leading->open(anchor);
    EXPECT_EQ(leading->arrowTip().x(), QvPopover::kLeadingArrowX);
    EXPECT_EQ(leading->x() + QvPopover::kLeadingArrowX, anchorBounds().center().x() + 1);
}

TEST_F(Popover, TheOwnerGoingLeavesNoWindowAndReportsNothing) {
    popover->open(anchor);
    QPointer<QWidget> window = popover;
    owner.reset();
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(closings, 0);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), "test-popover");
}

TEST_F(Popover, AnAnchorOutOfSightOpensNothingAndReportsTheClosing) {
    anchor->hide();
    popover->open(anchor);
    EXPECT_FALSE(popover->isOpen());
    EXPECT_EQ(made, 0);
    EXPECT_EQ(closings, 1) << "the owner's flag goes back";
}

} // namespace
