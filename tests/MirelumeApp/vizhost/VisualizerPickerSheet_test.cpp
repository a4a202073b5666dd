// The picker sheet on Qt's offscreen platform over in-memory preferences: its rows and marks, taps
// on rows, stars, "Done" and the hi-res switch, the scroll to the selected row, and its picture.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "KitTestApp.h"
#include "VizHostRig.h"
#include "vizhost/VisualizerPickerSheet.h"

using namespace MirelumeApp;
using S = OrvaneKit::VisualizerSkinID;

namespace {

// Holds the preferences and stores outside the sheet, so a test can change a store behind an open
// sheet or read back what a click wrote. Members are built in order of declaration, so the suites
// must stay above the stores made from them. Each test keeps its sheet in a local, which is
// destroyed before these members.
struct PickerSheetTest : ::testing::Test {
    void SetUp() override { MirelumeTest::kitApp(); }

    foundation::ManualDriver mainQueue;
    std::shared_ptr<foundation::PreferenceSuite> editor = foundation::PreferenceSuite::inMemory("editor");
    std::shared_ptr<foundation::PreferenceSuite> standard = foundation::PreferenceSuite::inMemory("standard");
    VisualizerSelectionStore store{editor, [] { return false; }};
    OrvaneKit::OrvaneFavoritesStore favorites{standard};
    VizHiResSetting hiRes{standard, [] { return true; }};
    // Counts calls of the dismiss callback. The callback closes nothing, so a test can go on
    // clicking after a dismissal.
    int dismissed = 0;

    // Makes signalBench visible before the sheet is built, then runs the event loop for 20 ms so
    // that queued layout and scrolling can happen before the test looks. The returned sheet calls
    // back into the fixture and must not outlive it.
    std::unique_ptr<VisualizerPickerSheet> sheet() {
        store.additionallyVisible.set({S::signalBench});
        auto s = std::make_unique<VisualizerPickerSheet>(
            store, favorites, hiRes, [] { return false; }, [this] { ++dismissed; });
        s->show();
        QTest::qWait(20);
        return s;
    }
    // Sends both events straight to the widget at its centre, with no hit test, so a child lying
    // over that point does not take the click. The widget is used at once and must not be null.
    // The release reports no held buttons, as Qt does when the last one is let go.
    static void click(QWidget* w) {
        const QPointF at = QRectF(w->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
};

TEST_F(PickerSheetTest, ShowsTheSectionsRowsAndMarks) {
    // The selection is made before the sheet exists, so it is the opening itself that must mark
    // the row and scroll to it.
    store.select(S::frost);
    auto s = sheet();
    EXPECT_EQ(s->size(), QSize(380, 560));
    EXPECT_EQ(s->findChildren<QWidget*>(QStringLiteral("qv-picker-row-obsidianBloom")).size(), 0);
    EXPECT_EQ(s->findChildren<QWidget*>(QStringLiteral("qv-picker-row-veilChoir")).size(), 0);
    EXPECT_EQ(s->findChildren<QWidget*>(QStringLiteral("qv-picker-section-FAVORITES")).size(), 0);
    auto* star = s->findChild<QAbstractButton*>(QStringLiteral("qv-picker-star-frost"));
    ASSERT_NE(star, nullptr);
    EXPECT_TRUE(star->accessibleName().startsWith("Add ")) << star->accessibleName().toStdString();
    auto* frost = s->findChild<QWidget*>(QStringLiteral("qv-picker-row-frost"));
    ASSERT_NE(frost, nullptr);
    EXPECT_NE(frost->findChild<QWidget*>(QStringLiteral("qv-picker-selected")), nullptr);
    EXPECT_EQ(s->findChildren<QWidget*>(QStringLiteral("qv-picker-selected")).size(), 1);
    // The selected row is brought to the middle of the list.
    QTest::qWait(20);
    // Zero is the top of the list, so a value above it shows that the list has moved.
    EXPECT_GT(s->scrollArea()->verticalScrollBar()->value(), 0);
    viz_host_test::savePicture(s->grab().toImage(), "viz_picker_sheet_frost_selected");

    // The sheet is already open here, so the veilChoir row, absent above, can only come from its
    // following the store.
    store.showsUnimplemented.set(true);
    QTest::qWait(20);
    auto* veil = s->findChild<QWidget*>(QStringLiteral("qv-picker-row-veilChoir"));
    ASSERT_NE(veil, nullptr);
    EXPECT_NE(veil->findChild<QLabel*>(QStringLiteral("qv-picker-wip")), nullptr);
    // This row is listed through additionallyVisible and carries no such mark, unlike veilChoir.
    auto* bench = s->findChild<QWidget*>(QStringLiteral("qv-picker-row-signalBench"));
    ASSERT_NE(bench, nullptr);
    EXPECT_EQ(bench->findChild<QLabel*>(QStringLiteral("qv-picker-wip")), nullptr);
}

TEST_F(PickerSheetTest, StarsToggleRowsSelectAndDoneDismisses) {
    auto s = sheet();
    click(s->findChild<QAbstractButton*>(QStringLiteral("qv-picker-star-koiPond")));
    QTest::qWait(20);
    EXPECT_TRUE(favorites.isFavorite(S::koiPond));
    // The star's click must not count as a tap on its row, which would select the skin and
    // dismiss.
    EXPECT_EQ(dismissed, 0);
    EXPECT_EQ(s->findChildren<QWidget*>(QStringLiteral("qv-picker-section-FAVORITES")).size(), 1);
    // A favourite is listed twice: once under FAVORITES and once more in the list.
    EXPECT_EQ(s->findChildren<QWidget*>(QStringLiteral("qv-picker-row-koiPond")).size(), 2);
    auto stars = s->findChildren<QAbstractButton*>(QStringLiteral("qv-picker-star-koiPond"));
    ASSERT_FALSE(stars.isEmpty());
    EXPECT_TRUE(stars.front()->accessibleName().startsWith("Remove "));
    viz_host_test::savePicture(s->grab().toImage(), "viz_picker_sheet_with_favourite");

    // Of the two koiPond rows this takes the last found. The tap selects, writes the preference
    // and dismisses in one go.
    click(s->findChildren<QWidget*>(QStringLiteral("qv-picker-row-koiPond")).back());
    EXPECT_EQ(store.selected.get(), S::koiPond);
    EXPECT_EQ(editor->string(VisualizerSelectionStore::kSelectedKey), "koiPond");
    EXPECT_EQ(dismissed, 1);
    QTest::qWait(20);
    click(s->findChild<QPushButton*>(QStringLiteral("qv-picker-done")));
    // "Done" adds its own dismissal to the row's, from 1 to 2, and leaves the selection alone.
    EXPECT_EQ(dismissed, 2);
    EXPECT_EQ(store.selected.get(), S::koiPond);
}

TEST_F(PickerSheetTest, TheHiResSwitchWritesThePreference) {
    auto s = sheet();
    auto* toggle = s->findChild<QAbstractButton*>(QStringLiteral("qv-picker-hires"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    click(toggle);
    EXPECT_TRUE(hiRes.isEnabled());
    EXPECT_EQ(standard->boolean(VizHiResSetting::kKey), true);
    click(toggle);
    EXPECT_FALSE(hiRes.isEnabled());
    EXPECT_EQ(standard->boolean(VizHiResSetting::kKey), false);

    VizHiResSetting unavailable{standard, [] { return false; }};
    // This sheet is never shown, so the constructor alone must have left the switch out. It shares
    // the suite with the setting above; only the availability callback differs.
    VisualizerPickerSheet without(store, favorites, unavailable, {}, [] {});
    EXPECT_EQ(without.findChild<QAbstractButton*>(QStringLiteral("qv-picker-hires")), nullptr);
}

} // namespace
