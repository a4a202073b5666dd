// Selectors, chips and chip grids on the offscreen platform: geometry read from the widgets, colours
// read from pictures at chosen pixels, clicks sent through the window, accessibility as assistive
// tools see it.
#include "KitFixture.h"
#include "KitPictures.h"

#include "kit/ChoicePainting.h"
#include "kit/DarkAppearance.h"
#include "kit/OrvaneChip.h"
#include "kit/OrvaneChipGrid.h"
#include "kit/OrvaneSelector.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFontInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

// Checks selectors, chips and chip grids by laying them out at fixed sizes, reading their
// geometry, sampling pixels of rendered pictures and clicking through the window. The selection
// lives in a test-owned Owner, and the widgets reach it only through a binding, so a click shows
// up as a recorded write and the next repaint reads the new value back. These colours are the
// expected fills, compared with a small tolerance. Picture coordinates are widget points shifted
// by the bleed, the margin kept around the widget.
const QColor kCardSurface(22, 23, 26);
const QColor kStripBackground(11, 12, 14); // scopeBg at 70 % over the window background
const QColor kAccent(223, 106, 60);

// A selection owned by the test, recording every write.
template <class Value> struct Owner {
    // The selection can be changed directly without adding to writes, so a test can tell a change
    // of its own from one made by a widget.
    Value selection{};
    std::vector<Value> writes;
    // Both functions capture this, so the Owner must stay at the same address for as long as a
    // widget reads or writes through the binding. A write is recorded even when it repeats the
    // current value.
    OvBinding<Value> binding() {
        return {[this] { return selection; },
                [this](Value v) {
                    writes.push_back(v);
                    selection = v;
                }};
    }
};

// The brightest red in a rectangle of a picture (points of the canvas).
int brightestRed(const QImage& img, const QRectF& r) {
    // Text is antialiased, so a single sample could land on a soft edge; the maximum finds the
    // core of a stroke. Steps of 0.5 points visit each pixel of a picture made at scale 2. The
    // right and bottom edges are excluded, and an empty rectangle gives 0.
    int best = 0;
    for (qreal y = r.top(); y < r.bottom(); y += 0.5)
        for (qreal x = r.left(); x < r.right(); x += 0.5) best = std::max(best, Pic::at(img, {x, y}).red());
    return best;
}

class Choices : public KitWindowTest {
protected:
    // The selector gets the full width asked for even when it hugs; any narrowing then shows on
    // the strip inside it. Its height comes from the size hint, which depends on the caption and
    // on compact.
    OrvaneSelector* clockSelector(Owner<int>& owner, std::optional<QString> title = std::nullopt,
                                  bool compact = false, bool hugs = false, int width = 200) {
        auto* s = new OrvaneSelector(std::move(title), owner.binding(),
                                     std::vector<OrvaneOption<int>>{{"FREE", 0}, {"SYNC", 1}},
                                     ovColor(OvTheme::accent), compact, hugs, window.get());
        s->move(10, 10);
        s->resize(width, s->sizeHint().height());
        return s;
    }
    // Press and release go through the window at the same point, so hit testing takes part. Tests
    // that need a drag send the two events themselves.
    void click(QWidget* w, QPointF local) {
        Ev::press(qwindow(), Ev::windowPoint(w, local));
        Ev::release(qwindow(), Ev::windowPoint(w, local));
    }
};

TEST_F(Choices, SelectorOfFreeAndSyncTwoHundredWide) {
    Owner<int> owner{1, {}};
    OrvaneSelector* selector = clockSelector(owner);
    showWindow();
    SelectorStrip* strip = selector->strip();
    ASSERT_EQ(strip->width(), 200);
    const SelectorGeometry g = strip->layout();
    ASSERT_EQ(g.segments.size(), 2u);
    EXPECT_DOUBLE_EQ(g.segments[0].x, 0);
    // One point goes to the divider and the rest is shared: (200 - 1) / 2 = 99.5. The second
    // segment starts after the divider, at 99.5 + 1 = 100.5.
    EXPECT_DOUBLE_EQ(g.segments[0].width, 99.5);
    EXPECT_DOUBLE_EQ(g.segments[1].x, 100.5);
    EXPECT_DOUBLE_EQ(g.segments[1].width, 99.5);
    ASSERT_EQ(g.dividers, (std::vector<double>{99.5}));
    EXPECT_EQ(strip->height(), 32);

    const QImage img = Pic::widget(strip, Pic::kDefaultBleed, 2);
    Pic::save(img);
    const qreal top = Pic::kDefaultBleed;
    const qreal left = Pic::kDefaultBleed;
    const qreal h = strip->height();
    // Four points down is above the label, which is searched for from 9 points on, so this sample
    // reads the plain fill of the segment.
    const QColor sync = Pic::at(img, {left + 150, top + 4});
    const QColor free = Pic::at(img, {left + 50, top + 4});
    EXPECT_TRUE(Pic::near(sync, kCardSurface, 1)) << sync.name().toStdString();
    EXPECT_TRUE(Pic::near(free, kStripBackground, 1)) << free.name().toStdString();
    // The accent shows only in a thin bar along the bottom edge of the chosen segment. The same
    // height under the other segment must still show the strip's background.
    const QColor bar = Pic::at(img, {left + 150, top + h - 1.5});
    EXPECT_TRUE(Pic::near(bar, kAccent, 2)) << bar.name().toStdString();
    EXPECT_TRUE(Pic::near(Pic::at(img, {left + 50, top + h - 1.5}), kStripBackground, 1));
    // The divider: knobChamfer at 70 % between the segments.
    const QColor divider = Pic::at(img, {left + 100, top + 16});
    EXPECT_GT(divider.red(), 50);
    // Chosen label in inkPrimary, the other in inkDim.
    EXPECT_GT(brightestRed(img, {left + 110, top + 9, 80, 14}), 210);
    // The range sets the dim label apart from both neighbours: above 150 it is drawn at all, and
    // at most 186 it cannot be mistaken for the chosen label, which passes 210.
    const int dimRed = brightestRed(img, {left + 10, top + 9, 80, 14});
    EXPECT_GT(dimRed, 150);
    EXPECT_LE(dimRed, 186);

    click(strip, {50, 16});
    click(strip, {150, 16});
    click(strip, {150, 16});
    // The third click hits the segment that is already chosen and is still written, so the binding
    // must accept repeated values.
    EXPECT_EQ(owner.writes, (std::vector<int>{0, 1, 1}));
    // Dragging away from the pressed segment is no click; nor is a press on the divider.
    Ev::press(qwindow(), Ev::windowPoint(strip, {50, 16}));
    Ev::release(qwindow(), Ev::windowPoint(strip, {150, 16}));
    // x = 100 lies between the end of the first segment and the start of the second, so it belongs
    // to neither.
    click(strip, {100, 16});
    EXPECT_EQ(owner.writes.size(), 3u);
}

TEST_F(Choices, SelectionIsReadAtEveryRepaintAndAForeignOneChoosesNothing) {
    Owner<int> owner{1, {}};
    OrvaneSelector* selector = clockSelector(owner);
    showWindow();
    SelectorStrip* strip = selector->strip();
    // The value changes behind the widget's back, without a click or a notice. The picture below
    // can be right only if painting asks the binding again.
    owner.selection = 7; // no option has it
    const QImage img = Pic::widget(strip);
    Pic::save(img);
    const qreal t = Pic::kDefaultBleed;
    for (qreal x : {50.0, 150.0}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(Pic::near(Pic::at(img, {t + x, t + 4}), kStripBackground, 1));
        EXPECT_TRUE(Pic::near(Pic::at(img, {t + x, t + strip->height() - 1.5}), kStripBackground, 1));
        // The same limit as for an unchosen label: with a foreign value neither label may be drawn
        // in the brighter ink.
        EXPECT_LE(brightestRed(img, {t + x - 40, t + 9, 80, 14}), 186);
    }
    // The first click chooses.
    click(strip, {150, 16});
    EXPECT_EQ(owner.writes, (std::vector<int>{1}));
}

TEST_F(Choices, OneOptionAndNoOptions) {
    Owner<int> owner{0, {}};
    auto* one = new OrvaneSelector(QString("RIDGE DENSITY"), owner.binding(),
                                   std::vector<OrvaneOption<int>>{{"ONLY", 0}}, ovColor(OvTheme::accent),
                                   false, false, window.get());
    auto* none = new OrvaneSelector(QString("FIXED PITCH"), owner.binding(), std::vector<OrvaneOption<int>>{},
                                    ovColor(OvTheme::accent), false, false, window.get());
    one->setGeometry(10, 10, 200, one->sizeHint().height());
    none->setGeometry(10, 100, 200, none->sizeHint().height());
    showWindow();
    EXPECT_EQ(one->strip()->layout().segments.size(), 1u);
    EXPECT_TRUE(one->strip()->layout().dividers.empty());
    // With one segment there is no divider to subtract, so it takes the full 200 points.
    EXPECT_DOUBLE_EQ(one->strip()->layout().segments[0].width, 200);
    // The caption sits 6 points above the strip.
    EXPECT_EQ(one->strip()->y(), one->caption()->height() + 6);
    // Nothing below the caption.
    EXPECT_FALSE(none->strip()->isVisible());
    // Without options the selector asks for the caption's height alone, adding neither the strip
    // nor the 6-point gap above it.
    EXPECT_EQ(none->sizeHint().height(), none->caption()->sizeHint().height());
    const QImage img = Pic::widget(none);
    Pic::save(img);
    for (qreal y = none->caption()->height() + 1; y < none->height(); y += 1)
        EXPECT_EQ(Pic::at(img, {Pic::kDefaultBleed + 100, Pic::kDefaultBleed + y}), QColor(13, 14, 16));
}

TEST_F(Choices, RegularAndCompactMetricsWithTheBundledFonts) {
    struct Case {
        bool compact;
        QString family;
        int pixelSize;
        qreal tracking;
        int stripHeight;
        int chipHeight;
        qreal radius;
    };
    const std::vector<Case> cases = {
        {false, "Inter", 11, 0, 32, 28, 12},
        {true, "JetBrains Mono", 9, 0.5, 22, 20, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compact);
        const ChoiceMetrics m = choiceMetrics(c.compact);
        const QFont f = choiceFont(m);
        // QFontInfo reports the font that was really matched, not the one requested, so this fails
        // if the bundled font was not loaded and another took its place.
        EXPECT_EQ(QFontInfo(f).family(), c.family);
        EXPECT_EQ(f.pixelSize(), c.pixelSize);
        EXPECT_EQ(f.weight(), QFont::DemiBold);
        EXPECT_EQ(f.letterSpacing(), c.tracking);
        EXPECT_EQ(m.cornerRadius, c.radius);
        // Neither the strip nor the chip is shown or given a parent: the heights must follow from
        // the metrics alone, before any layout.
        SelectorStrip strip(makeChoices<int>({[] { return 0; }, [](int) {}}, {{"A", 0}}), Qt::red, c.compact,
                            false);
        EXPECT_EQ(strip.stripHeight(), c.stripHeight);
        OrvaneChip chip("SYNC", false, Qt::red, c.compact);
        EXPECT_EQ(chip.sizeHint().height(), c.chipHeight);
    }
}

TEST_F(Choices, HuggingStripsTakeTheirNaturalWidth) {
    Owner<int> owner{0, {}};
    OrvaneSelector* regular = clockSelector(owner, QString("CLOCK"), false, true, 300);
    OrvaneSelector* compact = clockSelector(owner, std::nullopt, true, true, 300);
    compact->move(10, 80);
    showWindow();
    for (OrvaneSelector* s : {regular, compact}) {
        SelectorStrip* strip = s->strip();
        const ChoiceMetrics& m = strip->metrics();
        // The natural width of a segment is its label plus padding on both sides. The strip adds
        // one point for the divider, hence free + 1 + sync below, and ignores the rest of the 300
        // points.
        const double free = choiceLabelWidth("FREE", m) + 2 * m.hugPaddingH;
        const double sync = choiceLabelWidth("SYNC", m) + 2 * m.hugPaddingH;
        const SelectorGeometry g = strip->layout();
        ASSERT_EQ(g.segments.size(), 2u);
        EXPECT_NEAR(g.segments[0].width, free, 1e-9);
        EXPECT_NEAR(g.segments[1].width, sync, 1e-9);
        EXPECT_NEAR(g.width, free + 1 + sync, 1e-9);
        EXPECT_LT(strip->width(), 150); // not the 300 offered
        EXPECT_EQ(strip->height(), strip->stripHeight());
    }
    Pic::save(Pic::widget(regular), "_regular");
    Pic::save(Pic::widget(compact), "_compact");
    // Corners of 12 and 7 points: (3, 3) from the strip's corner lies outside the first and inside
    // the second.
    const qreal t = Pic::kDefaultBleed;
    const QImage big = Pic::widget(regular->strip(), t, 2);
    const QImage small = Pic::widget(compact->strip(), t, 2);
    // For a radius of 12 the corner's centre is (12, 12), and (3, 3) is about 12.7 away, just
    // outside the curve, so the window shows through. For a radius of 7 the distance is about 5.7,
    // which is inside. At (6, 6) the larger corner is about 8.5 from its centre and filled too.
    EXPECT_EQ(Pic::at(big, {t + 3, t + 3}), QColor(13, 14, 16));
    EXPECT_TRUE(Pic::near(Pic::at(small, {t + 3, t + 3}), kCardSurface, 1)); // FREE is chosen
    EXPECT_TRUE(Pic::near(Pic::at(big, {t + 6, t + 6}), kCardSurface, 1));
}

TEST_F(Choices, LongLabelsShrinkThenAreCutOnOneLine) {
    Owner<int> owner{0, {}};
    auto* s = new OrvaneSelector(std::nullopt, owner.binding(),
                                 std::vector<OrvaneOption<int>>{{"A VERY LONG LABEL INDEED", 0}, {"B", 1}},
                                 ovColor(OvTheme::accent), false, false, window.get());
    s->setGeometry(10, 10, 120, s->sizeHint().height());
    showWindow();
    const QImage img = Pic::widget(s, Pic::kDefaultBleed, 2);
    Pic::save(img);
    // The label stays inside its segment and on its one line.
    const qreal t = Pic::kDefaultBleed;
    const SelectorGeometry g = s->strip()->layout();
    // Looks at the left part of the second segment, beginning past the divider and ending short of
    // the centred "B". Anything bright there would be the first label running over; the strip's
    // own background stays well below 30.
    EXPECT_LE(brightestRed(img, {t + g.segments[1].x + 1, t + 9, g.segments[1].width / 2 - 6, 14}), 30);
    // The counterpart to the check above: the long label must still be drawn in full ink within
    // its own segment, not merely be missing.
    EXPECT_GT(brightestRed(img, {t + 2, t + 9, g.segments[0].width - 4, 14}), 200);
}

TEST_F(Choices, SelectorAccessibilityIsOneContainerOfSegmentButtons) {
    Owner<int> owner{1, {}};
    OrvaneSelector* selector = clockSelector(owner);
    showWindow();
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(selector->strip());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->role(), QAccessible::Grouping);
    ASSERT_EQ(strip->childCount(), 2);
    const std::vector<std::pair<QString, bool>> expected = {{"FREE", false}, {"SYNC", true}};
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface* segment = strip->child(i);
        ASSERT_NE(segment, nullptr);
        EXPECT_EQ(segment->text(QAccessible::Name), expected[i].first);
        EXPECT_EQ(segment->role(), QAccessible::Button);
        EXPECT_EQ(bool(segment->state().selected), expected[i].second);
        // Child, index and parent must agree in both directions, since assistive tools walk the
        // tree either way.
        EXPECT_EQ(strip->indexOfChild(segment), i);
        EXPECT_EQ(segment->parent(), strip);
    }
    // The press action has to take the same path as a mouse click: one write to the binding, after
    // which the selected states follow the new value.
    strip->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(owner.writes, (std::vector<int>{0}));
    EXPECT_TRUE(strip->child(0)->state().selected);
    EXPECT_FALSE(strip->child(1)->state().selected);
    // The widget sets no identifier of its own.
    EXPECT_TRUE(selector->objectName().isEmpty());
}

// Makes a picture for viewing and checks no values. The four selectors cover regular and compact,
// each both stretched and hugging, and share one owner, so the same option is chosen in all of
// them.
TEST_F(Choices, SelectorPictures) {
    enum Clock { free, sync, midi };
    Owner<Clock> owner{sync, {}};
    auto* column = new QVBoxLayout(window.get());
    column->setSpacing(14);
    const std::vector<OrvaneOption<Clock>> options = {{"FREE", free}, {"SYNC", sync}, {"MIDI", midi}};
    column->addWidget(new OrvaneSelector(QString("CLOCK"), owner.binding(), options));
    column->addWidget(
        new OrvaneSelector(std::nullopt, owner.binding(), options, ovColor(OvTheme::freeze), true));
    column->addWidget(new OrvaneSelector(QString("RIDGE DENSITY"), owner.binding(), options,
                                         ovColor(OvTheme::accent), false, true));
    column->addWidget(new OrvaneSelector(QString("FIXED PITCH"), owner.binding(), options,
                                         ovColor(OvTheme::accent), true, true));
    column->addStretch(1);
    window->resize(320, 240);
    showWindow();
    Pic::save(Pic::widget(window.get(), 0, 2));
}

TEST_F(Choices, ChipOnAndOff) {
    int clicks = 0;
    auto* on = new OrvaneChip(
        "SYNC", true, ovColor(OvTheme::accent), false, [&] { ++clicks; }, window.get());
    auto* off = new OrvaneChip(
        "SYNC", false, ovColor(OvTheme::accent), false, [&] { ++clicks; }, window.get());
    auto* compact = new OrvaneChip("SYNC", true, ovColor(OvTheme::accent), true, {}, window.get());
    on->setGeometry(QRect(QPoint(20, 20), on->sizeHint()));
    off->setGeometry(QRect(QPoint(120, 20), off->sizeHint()));
    compact->setGeometry(QRect(QPoint(20, 80), compact->sizeHint()));
    showWindow();
    EXPECT_EQ(on->height(), 28);
    EXPECT_EQ(compact->height(), 20);
    const QImage window2x = Pic::widget(window.get(), 0, 2);
    Pic::save(window2x);

    struct Case {
        OrvaneChip* chip;
        QColor inside;
    };
    for (const Case& c : {Case{on, kCardSurface}, Case{off, kStripBackground}}) {
        SCOPED_TRACE(c.chip->isOn());
        const QImage img = Pic::widget(c.chip, Pic::kDefaultBleed, 2);
        const qreal t = Pic::kDefaultBleed;
        // Four points in from the left at half height is inside the pill but before the label, so
        // only the fill is read.
        const QColor inside = Pic::at(img, {t + 4, t + 14});
        EXPECT_TRUE(Pic::near(inside, c.inside, 1)) << inside.name().toStdString();
        // The outline's outer half shows just outside the frame (drawn by the bleed layer).
        const QColor outside = Pic::at(img, {t - 0.25, t + 14});
        if (c.chip->isOn())
            EXPECT_GT(outside.red(), 60) << outside.name().toStdString();
        else
            EXPECT_GT(outside.red(), 25) << outside.name().toStdString();
    }

    click(off, {off->width() / 2.0, 14});
    click(off, {3, 3}); // the pill's whole frame clicks
    EXPECT_EQ(clicks, 2);
    // A click only runs the callback. The chip does not switch itself, so a caller that wants it
    // on or off has to set that.
    EXPECT_FALSE(off->isOn()); // the caller decides
    EXPECT_TRUE(on->isOn());

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(on);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), "SYNC");
    EXPECT_TRUE(a->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(off)->state().selected);
    QAccessible::queryAccessibleInterface(off)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    // The press action reaches the same callback as the two mouse clicks, which makes it the
    // third.
    EXPECT_EQ(clicks, 3);
}

TEST_F(Choices, ChipGridColumnsAndClicks) {
    Owner<int> owner{2, {}};
    std::vector<OrvaneOption<int>> keys;
    const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    for (int i = 0; i < 12; ++i) keys.push_back({names[i], i});
    auto* grid = new OrvaneChipGrid(QString("ROOT & SCALE"), owner.binding(), keys, 40,
                                    ovColor(OvTheme::accent), window.get());
    grid->setGeometry(10, 10, 200, grid->heightForWidth(200));
    showWindow();
    ChipGridBody* body = grid->body();
    EXPECT_EQ(body->y(), grid->caption()->height() + 6);
    const ChipGridLayout layout = body->gridLayout();
    // Columns are at least 40 wide with gaps of 6. Four need 4 * 40 + 3 * 6 = 178 and fit in 200,
    // five would need 224. The four then share what the gaps leave: (200 - 18) / 4 = 45.5.
    EXPECT_EQ(layout.columns, 4);
    EXPECT_DOUBLE_EQ(layout.columnWidth, 45.5);
    EXPECT_EQ(body->height(), 3 * 28 + 2 * 6);
    // Each chip at its natural width, centred in its cell, filled row by row.
    for (std::size_t i = 0; i < 12; ++i) {
        OrvaneChip* chip = body->chipAt(i);
        ASSERT_NE(chip, nullptr) << i;
        const GridCell cell = layout.cell(i, 28);
        // QRect::center() works in whole pixels and lands left of the true middle; adding 0.5
        // makes up for that, and the tolerance of one point covers the rounding of the chip's
        // position.
        EXPECT_NEAR(chip->geometry().center().x() + 0.5, cell.x + cell.width / 2, 1.0) << i;
        EXPECT_EQ(chip->y(), static_cast<int>(cell.y)) << i;
        // A chip keeps its natural width up to the cell's 45.5, which becomes 46 in whole pixels.
        EXPECT_EQ(chip->width(), std::min(chip->sizeHint().width(), 46)) << i;
        EXPECT_EQ(chip->isOn(), i == 2) << i;
    }
    Pic::save(Pic::widget(grid, Pic::kDefaultBleed, 2));
    click(body->chipAt(2), {5, 14}); // the chosen one: written again
    click(body->chipAt(9), {5, 14});
    EXPECT_EQ(owner.writes, (std::vector<int>{2, 9}));
    // The test never tells the grid about the change: after the click the chips take their state
    // from the binding again.
    EXPECT_TRUE(body->chipAt(9)->isOn());
    EXPECT_FALSE(body->chipAt(2)->isOn());

    // Narrower than the minimum: one column of 40.
    grid->setGeometry(10, 10, 30, grid->heightForWidth(30));
    QApplication::processEvents();
    // At 30 points not even one column of 40 fits, but the count never drops to zero and the
    // column keeps its minimum, wider than the grid. Twelve keys then make twelve rows with eleven
    // gaps.
    EXPECT_EQ(body->gridLayout().columns, 1);
    EXPECT_DOUBLE_EQ(body->gridLayout().columnWidth, 40);
    EXPECT_EQ(body->height(), 12 * 28 + 11 * 6);
}

TEST_F(Choices, AChipWiderThanItsCellTakesTheCellAndItsLabelShrinks) {
    Owner<int> owner{0, {}};
    auto* grid = new OrvaneChipGrid(std::nullopt, owner.binding(),
                                    std::vector<OrvaneOption<int>>{{"HARMONIC MINOR", 0}, {"MAJOR", 1}}, 60,
                                    ovColor(OvTheme::accent), window.get());
    grid->setGeometry(10, 10, 130, grid->heightForWidth(130));
    showWindow();
    ChipGridBody* body = grid->body();
    // Two columns need 2 * 60 + 6 = 126 of the 130 points. Sharing what the gap leaves gives (130
    // - 6) / 2 = 62, the width the long chip is held to below.
    ASSERT_EQ(body->gridLayout().columns, 2);
    OrvaneChip* wide = body->chipAt(0);
    OrvaneChip* narrow = body->chipAt(1);
    ASSERT_TRUE(wide && narrow);
    EXPECT_GT(wide->sizeHint().width(), 62);
    EXPECT_EQ(wide->width(), 62);
    EXPECT_EQ(wide->x(), 0);
    EXPECT_EQ(narrow->width(), narrow->sizeHint().width());
    const QImage img = Pic::widget(grid, Pic::kDefaultBleed, 2);
    Pic::save(img);
    // The label stays inside the pill's padding: nothing bright beyond it.
    const qreal t = Pic::kDefaultBleed;
    // Samples the gap between the two cells, from 63 to 67. The limit leaves room for the chip's
    // outline but not for label ink, which passes 210 inside the pill.
    EXPECT_LE(brightestRed(img, {t + 62 + 1, t, 4, 28}), 90);
    EXPECT_GT(brightestRed(img, {t + 10, t + 7, 42, 14}), 210);
}

TEST_F(Choices, ALongChipGridBuildsOnlyTheRowsOnScreen) {
    Owner<int> owner{0, {}};
    std::vector<OrvaneOption<int>> patterns;
    for (int i = 0; i < 200; ++i) patterns.push_back({"P" + std::to_string(i), i});
    applyDarkAppearance(window.get());
    auto* scroll = new QScrollArea(window.get());
    scroll->setGeometry(0, 0, 220, 150);
    scroll->setWidgetResizable(true);
    // Made without a parent because setWidget hands the grid over to the scroll area, which then
    // owns and resizes it.
    auto* grid = new OrvaneChipGrid(std::nullopt, owner.binding(), patterns, 40);
    scroll->setWidget(grid);
    showWindow();
    ChipGridBody* body = grid->body();
    const int columns = body->gridLayout().columns;
    // The bound below is counted in rows, so it depends on the columns. With four columns the 200
    // options fill 50 rows, and seven rows are only 28 chips.
    ASSERT_GE(columns, 4);
    // 150 points show five rows of 34; one more is about to scroll in.
    EXPECT_LE(body->chipCount(), static_cast<std::size_t>(7 * columns));
    EXPECT_NE(body->chipAt(0), nullptr);
    EXPECT_EQ(body->chipAt(199), nullptr);

    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_NE(body->chipAt(199), nullptr);
    // Chips that scroll away are dropped and chipAt gives null for them, so a pointer taken before
    // scrolling must not be used afterwards.
    EXPECT_EQ(body->chipAt(0), nullptr);
    EXPECT_LE(body->chipCount(), static_cast<std::size_t>(7 * columns));
    // A chip that scrolled in works like any other.
    click(body->chipAt(199), {5, 14});
    EXPECT_EQ(owner.writes, (std::vector<int>{199}));
    Pic::save(Pic::widget(scroll));
}

} // namespace
