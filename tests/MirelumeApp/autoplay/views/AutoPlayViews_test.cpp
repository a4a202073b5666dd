// The auto-player's small views under a real facade and engine (the fake plug-in behind the port):
// what they show follows the driver, every edit goes through the driver into the engine; pictures
// of the Turing strip and the drift lane for chosen words.
#include "KitEvents.h"
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "autoplay/AutoPlayViews.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneSelector.h"
#include "kit/OrvaneSwitch.h"

#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using namespace MirelumeApp;
using OrvaneKit::AutoMode;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

// The fixture tests the small auto-play views in two ways. The Turing strip and drift lane are
// painted straight from decoded register words, with no driver involved, and sampled by pixel. The
// live widgets are placed in the window on the real driver, where clicks and fader input must
// change the driver's state, and changes made on the driver must show in the widgets.
class AutoPlayViews : public MirelumeTest::PanelFixture {
protected:
    AutoPlayerDriver& autoDriver() { return facade->autoDriver(); }
    void click(QWidget* w, QPointF local) {
        const QPointF at = Ev::windowPoint(w, local);
        Ev::press(qwindow(), at);
        Ev::release(qwindow(), at);
        turn();
    }
};

TEST_F(AutoPlayViews, TuringStripPictures) {
    // The first and last words differ only in bit 20, the bit that marks a generated pattern and
    // that the register test below waits for. The first two rows share a word and differ only in
    // the on flag.
    struct Case {
        const char* name;
        std::uint32_t word;
        std::int64_t steps;
        bool on;
    } cases[] = {{"generated_on", 0x0C130A5Fu, 8, true},
                 {"generated_off", 0x0C130A5Fu, 8, false},
                 {"not_generated", 0x0C030A5Fu, 8, true}};
    for (const auto& c : cases) {
        const auto cells = TuringPatternCells::decode(c.word, c.steps, c.on);
        const QImage image = Pic::paint(QSizeF(420, 64), [&](QPainter& p, const QRectF& frame) {
            TuringPatternCellsView::paintCells(p, frame, cells);
        });
        Pic::save(image, QString("_") + c.name);
    }
    // The head cell ("4" of 12) carries the bloom border: its left edge, half way down.
    const auto on = TuringPatternCells::decode(0x0C130A5Fu, 8, true);
    // The width is 419 here because twelve cells with eleven gaps of 1 then come out whole: (419 -
    // 11) / 12 = 34. At 420 the cell edges would fall between pixels.
    const QImage image = Pic::paint(QSizeF(419, 64), [&](QPainter& p, const QRectF& frame) {
        TuringPatternCellsView::paintCells(p, frame, on);
    });
    const qreal cellWidth = (419.0 - 11.0) / 12.0;
    // The fourth cell starts at 3 * 35 = 105, and 1.75 more lands within its border. The bleed is
    // added because the image has a margin around the painted frame.
    const QPointF headEdge(Pic::kDefaultBleed + 3 * (cellWidth + 1) + 1.75, Pic::kDefaultBleed + 32);
    EXPECT_TRUE(Pic::near(Pic::at(image, headEdge), ovColor(OvTheme::bloom), 40))
        << Pic::at(image, headEdge).name().toStdString();
}

TEST_F(AutoPlayViews, DriftLanePictures) {
    // The invalid word is the first one with bit 16 cleared. The first word has a span of 7 and is
    // drawn as cells, while the span of 36 in the second is drawn as a bar.
    struct Case {
        const char* name;
        std::uint32_t word;
    } cases[] = {{"cells", 0x00010703u}, {"bar", 0x00012412u}, {"invalid", 0x00000703u}};
    for (const auto& c : cases) {
        const QImage image = Pic::paint(QSizeF(200, 14), [&](QPainter& p, const QRectF& frame) {
            DriftDegreeCellsView::paintLane(p, frame, DriftLane::decode(c.word));
        });
        Pic::save(image, QString("_") + c.name);
    }
    // Span 36, position 18 on 200 points: the marker from 98.5 to 101.5.
    const QImage bar = Pic::paint(QSizeF(200, 14), [&](QPainter& p, const QRectF& frame) {
        DriftDegreeCellsView::paintLane(p, frame, DriftLane::decode(0x00012412u));
    });
    // Samples the middle of the marker, as 18 / 36 of 200 is 100, at half the height of 14. The
    // tolerance can be tighter than for the strip's thin border.
    EXPECT_TRUE(Pic::near(Pic::at(bar, QPointF(Pic::kDefaultBleed + 100, Pic::kDefaultBleed + 7)),
                          ovColor(OvTheme::bloom), 8));
}

// After a poll tick the strip shows the register word the real engine reports.
TEST_F(AutoPlayViews, TheStripShowsTheEnginesRegister) {
    auto* strip = host(new TuringPatternCellsView(autoDriver(), window.get()), QRect(10, 10, 420, 64));
    autoDriver().start();
    // Waits for the driver's copy of the register to report a generated pattern, for 40 rounds at
    // most so that a failure can't hang the test. Each round renders first and then advances the
    // queue by 0.1 s, so the poll finds what the engine has just produced.
    for (int i = 0; i < 40 && !((autoDriver().registerSnapshot() >> 20) & 1u); ++i) {
        real.render(20);
        real.mainQueue.advance(0.1);
        turn();
    }
    const std::uint32_t word = facade->engine().autoRegisterSnapshot();
    // Catches the case where the loop ran out of rounds; comparing descriptions would mean little
    // without a pattern.
    ASSERT_TRUE((word >> 20) & 1u) << "a pattern was generated";
    const auto expected = TuringPatternCells::decode(word, autoDriver().config().steps, true);
    // Compares the strip's spoken description with a fresh decode of the engine's word, which
    // checks the whole path from engine to view without reading pixels.
    EXPECT_EQ(strip->accessibleDescription().toStdString(), expected.accessibleValue());
    EXPECT_EQ(strip->objectName(), "qv-turing-pattern");
    EXPECT_EQ(strip->accessibleName(), "Pattern");
    autoDriver().stop();
}

TEST_F(AutoPlayViews, TheGateFaderWritesTheConfiguration) {
    auto* fader = host(makeAutoGateFader(autoDriver(), window.get()), QRect(10, 10, 300, 30));
    EXPECT_EQ(fader->model().format(fader->model().value()), "60%");
    fader->model().inputs().setValue(0.0f);
    // The fader's lower end is a gate of 0.05, not zero. The cast brings the stored double to the
    // precision of the fader's float.
    EXPECT_FLOAT_EQ(static_cast<float>(autoDriver().config().gateFraction), 0.05f);
    fader->model().inputs().setValue(1.0f);
    EXPECT_EQ(autoDriver().config().gateFraction, 1.0);
    // A configuration assigned elsewhere shows at once.
    auto config = autoDriver().config();
    config.gateFraction = 0.6;
    autoDriver().setConfig(config);
    // The gate range of 0.05 to 1 is spread over 0 to 1, so 0.6 sits at (0.6 - 0.05) / 0.95 =
    // 0.5789474. No turn() comes before this check, so the fader has to follow at once.
    EXPECT_FLOAT_EQ(fader->model().value(), 0.5789474f);
    Pic::save(Pic::widget(fader));
}

TEST_F(AutoPlayViews, TheModeSelectorReplacesOnlyTheMode) {
    auto* selector =
        host(makeAutoModeSelector(autoDriver(), false, false, window.get()), QRect(10, 10, 300, 40));
    auto config = autoDriver().config();
    // Pedal and a lock of 0.5 act as markers: they show later whether a click replaced more than
    // it should.
    config.mode = AutoMode::arp(OrvaneKit::ArpPattern::pedal);
    config.lock = 0.5f;
    autoDriver().setConfig(config);
    auto* strip = selector->strip();
    // ARP is already chosen here, so the click must not reset its pattern.
    click(strip, strip->segmentRect(1).center());
    EXPECT_EQ(autoDriver().config().mode, AutoMode::arp(OrvaneKit::ArpPattern::pedal))
        << "ARP keeps its pattern";
    click(strip, strip->segmentRect(0).center());
    EXPECT_EQ(autoDriver().config().mode, AutoMode::turing());
    click(strip, strip->segmentRect(1).center());
    // After a visit to Turing, ARP starts again with up; the pedal pattern was part of the mode
    // that was replaced and isn't remembered.
    EXPECT_EQ(autoDriver().config().mode, AutoMode::arp(OrvaneKit::ArpPattern::up));
    click(strip, strip->segmentRect(2).center());
    EXPECT_EQ(autoDriver().config().mode, AutoMode::drift());
    EXPECT_EQ(autoDriver().config().lock, 0.5f) << "only the mode changes";
    // Picking the chosen segment again still assigns the configuration, once.
    int assigned = 0;
    // Skipping the first delivery keeps the value sent on subscribing out of the count, so only
    // the click is counted. The returned handle is held in a variable so that the subscription
    // lasts through the click.
    auto counting = autoDriver().subscribeConfig([&](const auto&) { ++assigned; }, {.dropFirst = 1});
    click(strip, strip->segmentRect(2).center());
    EXPECT_EQ(assigned, 1);
    EXPECT_EQ(autoDriver().config().mode, AutoMode::drift());
    // Assigning the configuration also has to store it, under a separate key for each setting.
    for (const char* key : {"auto.mode", "auto.rate", "auto.lock", "auto.prob", "auto.sync", "auto.division"})
        EXPECT_TRUE(autoDriver().preferences()->contains(key)) << key;
    Pic::save(Pic::widget(selector));
}

TEST_F(AutoPlayViews, NewLoopReseedsOnly) {
    auto* button = host(new AutoNewLoopButton(autoDriver(), window.get()), QRect(10, 10, 120, 30));
    button->resize(button->sizeHint());
    // Both values are taken before the click, since the check is that a new loop leaves
    // configuration and on state as they were.
    const auto config = autoDriver().config();
    const bool on = autoDriver().isOn();
    click(button, QPointF(button->width() / 2.0, button->height() / 2.0));
    EXPECT_EQ(autoDriver().config(), config);
    EXPECT_EQ(autoDriver().isOn(), on);
    Pic::save(Pic::widget(button));
}

TEST_F(AutoPlayViews, MovementSectionShowsItsDepthOnlyWhileOn) {
    auto* section = host(new MovementSection(autoDriver(), window.get()), QRect(10, 10, 320, 120));
    EXPECT_FALSE(section->depthRow()->isVisibleTo(section));
    // Clicks 10 from the left edge and not in the centre, as the section may stretch the switch's
    // widget beyond the part that is drawn.
    click(section->movementSwitch(), QPointF(10, section->movementSwitch()->height() / 2.0));
    EXPECT_TRUE(autoDriver().movementOn());
    EXPECT_TRUE(section->depthRow()->isVisibleTo(section));
    // 0.29 is the awkward case: as a float it lies just below 0.29, so cutting the percentage
    // could give 28. The caption must say 29%.
    struct Case {
        float depth;
        const char* text;
    } cases[] = {{0.25f, "DEPTH \u00b7 25%"}, {0.29f, "DEPTH \u00b7 29%"}, {1.0f, "DEPTH \u00b7 100%"}};
    for (const auto& c : cases) {
        autoDriver().setMovementDepth(c.depth);
        EXPECT_EQ(section->depthCaption().toStdString(), c.text);
    }
    Pic::save(Pic::widget(section), "_on");
    autoDriver().setMovementOn(false);
    // Checked before turn(), so the depth row has to be hidden as soon as movement is switched
    // off; the turn is only for the picture.
    EXPECT_FALSE(section->depthRow()->isVisibleTo(section));
    turn();
    Pic::save(Pic::widget(section), "_off");
}

} // namespace
