// The settings sheet body and the gear that presents it: width, scrolling, the leading edge, "Done"
// that only asks to be dismissed, and the gear's window-modal dialog opened and closed through its
// buttons and the window system.
#include "KitFixture.h"
#include "KitPictures.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneSheet.h"
#include "kit/QvFitToHeight.h"

#include <QAccessible>
#include <QGraphicsProxyWidget>
#include <QScreen>
#include <QWindow>
#include <QFontInfo>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

// Content of a given size, painted in rows so pictures show where it lies.
QWidget* block(int width, int height) {
    auto* w = new QWidget();
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    for (int y = 0; y < height; y += 40) {
        auto* row = new QLabel(QString("ROW %1").arg(y / 40));
        row->setFixedHeight(std::min(40, height - y));
        column->addWidget(row);
    }
    column->setSpacing(0);
    if (width > 0) w->setFixedWidth(width);
    w->setMinimumHeight(height);
    return w;
}

void click(QWidget* w) {
    Ev::press(Ev::windowOf(w), Ev::centreInWindow(w));
    Ev::release(Ev::windowOf(w), Ev::centreInWindow(w));
    QApplication::processEvents();
}

class Sheets : public KitWindowTest {};

TEST_F(Sheets, HeaderTypeWidthAndDoneThatOnlyAsks) {
    int dismissals = 0;
    auto* sheet = new OrvaneSheet(
        "PERFORMANCE", [&] { ++dismissals; }, [] { return block(0, 120); }, window.get());
    window->resize(600, 400);
    sheet->setGeometry(0, 0, 300, 400); // narrower than it may be
    showWindow();
    EXPECT_EQ(sheet->minimumWidth(), 440);
    EXPECT_EQ(sheet->sizeHint().width(), 440);
    sheet->resize(sheet->minimumSizeHint().expandedTo(QSize(440, 400)));
    QApplication::processEvents();
    EXPECT_GE(sheet->width(), 440);

    EXPECT_EQ(sheet->title(), "PERFORMANCE");
    const QFont title = sheet->titleLabel()->font();
    EXPECT_EQ(QFontInfo(title).family(), kMonoFamily);
    EXPECT_EQ(title.pixelSize(), 12);
    EXPECT_EQ(title.weight(), QFont::DemiBold);
    EXPECT_EQ(title.letterSpacing(), 1);
    const QFont done = sheet->doneButton()->font();
    EXPECT_EQ(QFontInfo(done).family(), kInterFamily);
    EXPECT_EQ(done.pixelSize(), 13);
    EXPECT_EQ(done.weight(), QFont::DemiBold);
    EXPECT_EQ(sheet->doneButton()->text(), "Done");
    // 16 points all round, 10 more above the header, 12 between header and content.
    EXPECT_EQ(sheet->titleLabel()->x(), 16);
    EXPECT_EQ(sheet->doneButton()->geometry().right() + 1, sheet->width() - 16);
    EXPECT_EQ(sheet->doneButton()->y(), 26);
    EXPECT_EQ(sheet->scrollArea()->y(), sheet->doneButton()->geometry().bottom() + 1 + 12);

    const QImage img = Pic::widget(sheet, 0, 2);
    Pic::save(img);
    EXPECT_EQ(Pic::at(img, {4, 4}), QColor(13, 14, 16));

    click(sheet->doneButton());
    click(sheet->doneButton());
    EXPECT_EQ(dismissals, 2);
    EXPECT_TRUE(sheet->isVisible()); // it never closes itself
}

TEST_F(Sheets, TallContentScrollsUnderAFixedHeaderAndNarrowContentSitsLeading) {
    auto* tall = new OrvaneSheet(
        "VOICE ROUTING", [] {}, [] { return block(0, 1200); }, window.get());
    auto* narrow = new OrvaneSheet(
        "NARROW", [] {}, [] { return block(100, 80); }, window.get());
    window->resize(900, 400);
    tall->setGeometry(0, 0, 440, 400);
    narrow->setGeometry(450, 0, 440, 400);
    showWindow();

    QScrollArea* area = tall->scrollArea();
    QScrollBar* bar = area->verticalScrollBar();
    EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
    // The content is stretched to the full width of the scroll area.
    EXPECT_EQ(tall->content()->width(), area->viewport()->width());
    EXPECT_EQ(tall->content()->height(), 1200);
    const QPoint headerBefore = tall->titleLabel()->mapTo(tall, QPoint());
    // The wheel over the scroll bar (the test's events reach only the widget under the pointer).
    Ev::wheelLines(qwindow(), Ev::windowPoint(bar, {bar->width() / 2.0, bar->height() / 2.0}), -5);
    QApplication::processEvents();
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(tall->titleLabel()->mapTo(tall, QPoint()), headerBefore);
    Pic::save(Pic::widget(tall, 0, 2), "_tall");

    EXPECT_EQ(narrow->content()->width(), 100);
    EXPECT_EQ(narrow->content()->mapTo(narrow->scrollArea()->viewport(), QPoint()), QPoint(0, 0));
    const QImage img = Pic::widget(narrow, 0, 2);
    Pic::save(img, "_narrow");
    // The theme's background shows behind the scroll area and beside the content.
    EXPECT_EQ(Pic::at(img, {300, narrow->scrollArea()->y() + 40.0}), QColor(13, 14, 16));
    EXPECT_EQ(Pic::at(img, {300, narrow->scrollArea()->y() + 200.0}), QColor(13, 14, 16));
}

TEST_F(Sheets, GearOpensAWindowModalSheetAndDoneClosesIt) {
    int builds = 0;
    QPointer<QWidget> lastContent;
    auto* gear = new GearSheet(
        "VOICE ROUTING", "slider.horizontal.3",
        [&] {
            ++builds;
            QWidget* w = block(0, 200);
            lastContent = w;
            return w;
        },
        window.get());
    gear->setGeometry(QRect(QPoint(20, 20), gear->sizeHint()));
    showWindow();

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(gear);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), "VOICE ROUTING settings");
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_TRUE(gear->text().isEmpty());
    EXPECT_EQ(gear->size(), QSize(25, 25));
    EXPECT_FALSE(gear->isOpen());
    EXPECT_EQ(builds, 0);

    const QImage img = Pic::widget(gear, 8, 4);
    Pic::save(img);
    // The rounded square (scopeBg at 70 %) behind a drawn icon in inkDim; nothing past the frame.
    EXPECT_TRUE(Pic::near(Pic::at(img, {8 + 1.5, 8 + 12.5}), QColor(11, 12, 14), 1));
    int brightest = 0;
    for (qreal y = 8; y < 33; y += 0.25)
        for (qreal x = 8; x < 33; x += 0.25) brightest = std::max(brightest, Pic::at(img, {x, y}).red());
    EXPECT_GT(brightest, 150);
    EXPECT_LE(brightest, 186);
    EXPECT_EQ(Pic::at(img, {4, 4}), QColor(13, 14, 16));

    click(gear);
    ASSERT_TRUE(gear->isOpen());
    QDialog* dialog = gear->dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), window.get());
    ASSERT_NE(gear->sheet(), nullptr);
    EXPECT_EQ(gear->sheet()->title(), "VOICE ROUTING");
    EXPECT_GE(gear->sheet()->width(), 440);
    EXPECT_EQ(builds, 1);
    Pic::save(Pic::widget(dialog, 0, 2), "_sheet");

    QPointer<QWidget> firstContent = lastContent;
    QPointer<QDialog> firstDialog = dialog;
    click(gear->sheet()->doneButton());
    EXPECT_FALSE(gear->isOpen());
    EXPECT_EQ(gear->dialog(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstDialog.isNull());
    EXPECT_TRUE(firstContent.isNull());

    // Reopening builds the sheet and its content anew.
    click(gear);
    ASSERT_TRUE(gear->isOpen());
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(lastContent.isNull());
    EXPECT_TRUE(gear->sheet()->content() == lastContent.data());
}

TEST_F(Sheets, AClosingByTheWindowSystemClearsOpen) {
    auto* gear = new GearSheet(
        "RESONATOR", "slider.horizontal.3", [] { return block(0, 60); }, window.get());
    auto* other = new GearSheet(
        "RESONATOR", "gearshape", [] { return block(0, 60); }, window.get());
    gear->setGeometry(QRect(QPoint(20, 20), gear->sizeHint()));
    other->setGeometry(QRect(QPoint(60, 20), other->sizeHint()));
    showWindow();
    click(gear);
    ASSERT_TRUE(gear->isOpen());
    EXPECT_FALSE(other->isOpen()); // each gear has its own flag
    // Escape, as the window system's own way of closing a dialog.
    Ev::key(Ev::windowOf(gear->sheet()), Qt::Key_Escape);
    EXPECT_FALSE(gear->isOpen());
    click(gear);
    ASSERT_TRUE(gear->isOpen());
    gear->dialog()->close();
    QApplication::processEvents();
    EXPECT_FALSE(gear->isOpen());
    // The owner taking it away.
    click(gear);
    gear->setOpen(false);
    EXPECT_EQ(gear->dialog(), nullptr);
}

// A gear in a panel shown scaled through a graphics proxy (as the resonator's is): its sheet is a
// window of its own over the editor's window, not a band drawn into the panel's scene, wholly on
// the screen however tall its content, and Done and Escape close it.
TEST_F(Sheets, AGearInAScaledPanelOpensItsSheetAsAWindowOnTheScreen) {
    auto* panel = new QWidget();
    panel->setMinimumSize(400, 300);
    auto* gear = new GearSheet(
        "ORVANE", "slider.horizontal.3", [] { return block(0, 3000); }, panel);
    gear->setGeometry(QRect(QPoint(340, 10), gear->sizeHint()));
    auto* fit = new QvFitToHeight(panel, window.get());
    window->resize(500, 260);
    fit->setGeometry(0, 0, 300, 250);
    showWindow();
    ASSERT_NE(gear->window()->graphicsProxyWidget(), nullptr) << "the panel is shown through a proxy";

    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const auto opened = [&]() -> QDialog* {
        Ev::press(Ev::windowOf(gear), Ev::centreInWindow(gear));
        Ev::release(Ev::windowOf(gear), Ev::centreInWindow(gear));
        QApplication::processEvents();
        return gear->isOpen() ? gear->dialog() : nullptr;
    };
    QDialog* dialog = opened();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_EQ(dialog->graphicsProxyWidget(), nullptr);
    EXPECT_EQ(dialog->parentWidget(), window.get()) << "on the editor's own window";
    ASSERT_NE(dialog->windowHandle(), nullptr);
    EXPECT_TRUE(dialog->windowHandle()->isVisible());
    EXPECT_TRUE(room.contains(dialog->geometry()));
    EXPECT_LE(dialog->height(), room.height());
    EXPECT_GT(gear->sheet()->scrollArea()->verticalScrollBar()->maximum(), 0) << "the content scrolls";
    EXPECT_EQ(gear->sheet()->title(), "ORVANE");
    Pic::save(Pic::widget(dialog, 0, 1), "_scaled_panel");

    click(gear->sheet()->doneButton());
    EXPECT_FALSE(gear->isOpen());
    dialog = opened();
    ASSERT_NE(dialog, nullptr);
    Ev::key(dialog->windowHandle(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(gear->isOpen());
}

} // namespace
