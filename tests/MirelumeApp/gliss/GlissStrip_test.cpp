// The gliss strip under a real facade and engine, events through its window: a drag on the ribbon
// plays the zone's note (read back from the engine's MIDI output), the tuning model's table bends
// the pitches, the octave buttons move the key, and the transport card runs the auto-player.
#include "shell/GestureFixture.h"
#include "KitEvents.h"
#include "KitPictures.h"

#include "gliss/GlissRibbon.h"
#include "gliss/model/GlissStripModel.h"
#include "kit/QvPopover.h"
#include "kit/ViewEnvironment.h"
#include "model/AutoPlayerDriver.h"
#include "model/TuningModel.h"
#include "gliss/GlissStrip.h"

#include <orvane.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

class StripUnderFacade : public ::testing::Test {
protected:
    StripUnderFacade() : fx(MirelumeTest::GestureFixture::Options{}) {
        GlissStripInputs in;
        in.engine = &fx.facade().engine();
        in.autoDriver = &fx.facade().autoDriver();
        in.scale = {[this] { return scale; }, [this](OrvaneKit::GlissScale s) { scale = s; }};
        in.baseNote = {[this] { return base; }, [this](std::int64_t b) { base = b; }};
        strip = new GlissStrip(std::move(in));
        strip->resize(1264, 96);
        ViewEnvironment::set<TuningModel*>(strip, Env::tuningModel, &fx.facade().tuningModel());
        fx.host(strip);
        strip->window()->resize(1300, 140); // the whole strip inside the window
        QApplication::processEvents();
    }
    // Editor notes echoed on the engine's MIDI output since the last call.
    std::vector<float> echoed(int kind) {
        fx.real().render(1);
        std::array<CMidiOutEvent, 64> events{};
        std::vector<float> out;
        const int n = orve_drain_midi_out(fx.real().h(), events.data(), static_cast<int>(events.size()));
        for (int i = 0; i < n; ++i)
            if (events[static_cast<std::size_t>(i)].source == 2 &&
                events[static_cast<std::size_t>(i)].kind == kind)
                out.push_back(events[static_cast<std::size_t>(i)].note);
        return out;
    }
    QPointF onRibbon(double norm) const {
        GlissRibbon* r = strip->ribbon();
        return Ev::windowPoint(r, QPointF(norm * r->width(), r->height() / 2.0));
    }
    void click(QWidget* w) {
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(fx.window(), at);
        Ev::release(fx.window(), at);
    }

    MirelumeTest::GestureFixture fx;
    OrvaneKit::GlissScale scale = OrvaneKit::GlissScale::dorian;
    std::int64_t base = 48;
    GlissStrip* strip = nullptr;
};

TEST_F(StripUnderFacade, ADragPlaysTheZoneUnderThePointer) {
    EXPECT_EQ(strip->ribbon()->height(), 96 - 30 - 4);
    echoed(0);
    Ev::press(fx.window(), onRibbon(0.30));
    EXPECT_EQ(echoed(0), std::vector<float>{55.0f});
    fx.advance(1.0 / 120);
    Ev::move(fx.window(), onRibbon(0.999));
    EXPECT_EQ(echoed(0), std::vector<float>{72.0f});
    Pic::save(Pic::widget(strip, 8, 1), "-playing");
    Ev::release(fx.window(), onRibbon(0.999));
    EXPECT_EQ(echoed(1), std::vector<float>{72.0f});
}

TEST_F(StripUnderFacade, TheTuningBendsTheGridAndTheOctaveButtonsMoveTheKey) {
    auto& tuning = fx.facade().tuningModel();
    for (std::size_t i = 0; i < tuning.bankEntries.get().size(); ++i)
        if (tuning.bankEntries.get()[i].name == "19-EDO")
            tuning.selectBankScale(static_cast<std::int64_t>(i));
    ASSERT_TRUE(tuning.isActive());
    echoed(0);
    // 19 tones to the octave over two octaves: 39 zones, zone 11 is 48 + 11 × 12/19.
    Ev::press(fx.window(), onRibbon(0.3));
    const auto played = echoed(0);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_NEAR(played[0], 48.0f + 11.0f * 12.0f / 19.0f, 1e-3f);
    Ev::release(fx.window(), onRibbon(0.3));
    Pic::save(Pic::widget(strip, 8, 1), "-nineteen-tones");

    EXPECT_EQ(strip->keyButton()->accessibleName(), "Key: C Dorian. Opens root and scale picker.");
    click(strip->octaveUp());
    EXPECT_EQ(base, 60);
    click(strip->octaveDown());
    click(strip->octaveDown());
    EXPECT_EQ(base, 36);
    EXPECT_EQ(strip->model().keyNoteText(), "C2");
    click(strip->keyButton());
    EXPECT_TRUE(strip->model().showKeyPanel());
}

// One step to the octave: over one octave the grid has a single degree, and free mode draws only
// its background (its octave marks stand on degrees 1 to N - 1); over two the mark at the middle
// octave shows the check sees marks.
TEST_F(StripUnderFacade, AOneDegreeGridInFreeModeDrawsTheBackgroundOnly) {
    auto& tuning = fx.facade().tuningModel();
    tuning.loadCustomScl("! one.scl\none step\n1\n2/1\n", "one");
    ASSERT_TRUE(tuning.isActive());
    const auto drawn = [&](std::int64_t span) {
        GlissStripModelInputs in;
        in.scale = {[this] { return scale; }, [this](OrvaneKit::GlissScale s) { scale = s; }};
        in.baseNote = {[this] { return base; }, [this](std::int64_t b) { base = b; }};
        in.spanOctaves = span;
        in.tuningModel = &tuning;
        GlissStripModel model(std::move(in));
        model.setLocalMode(GlissMode::free);
        EXPECT_EQ(model.grid().degreeCount(), span);
        QImage image(600, 62, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        GlissRibbon::paintRibbon(p, QSizeF(600, 62), model);
        return image;
    };
    // Columns away from the rounded ends that differ from the first one on a row.
    const auto markedColumns = [](const QImage& image, int y) {
        std::vector<int> marked;
        for (int x = 10; x < 590; ++x)
            if (!Pic::near(image.pixelColor(x, y), image.pixelColor(10, y), 1)) marked.push_back(x);
        return marked;
    };
    const QImage one = drawn(1);
    for (int y : {10, 31, 50}) EXPECT_TRUE(markedColumns(one, y).empty()) << y;
    const auto two = markedColumns(drawn(2), 31);
    ASSERT_FALSE(two.empty());
    EXPECT_GE(two.front(), 298);
    EXPECT_LE(two.back(), 301);
}

TEST_F(StripUnderFacade, TheCardRunsTheAutoPlayer) {
    ASSERT_NE(strip->transport(), nullptr);
    auto& driver = fx.facade().autoDriver();
    const auto table = driver.noteTable(driver.config().octaves);
    const auto autoNotes = [&](int blocks) {
        std::vector<float> notes;
        std::array<CMidiOutEvent, 64> events{};
        for (int b = 0; b < blocks; ++b) {
            fx.real().render(1);
            const int n = orve_drain_midi_out(fx.real().h(), events.data(), static_cast<int>(events.size()));
            for (int i = 0; i < n; ++i)
                if (events[static_cast<std::size_t>(i)].source == 1 &&
                    events[static_cast<std::size_t>(i)].kind == 0)
                    notes.push_back(events[static_cast<std::size_t>(i)].note);
        }
        return notes;
    };
    const std::uint32_t steps = fx.facade().engine().autoStepCounter();
    click(strip->transport()->startStop());
    EXPECT_EQ(orve_auto_get_enabled(fx.real().h()), 1);
    EXPECT_TRUE(driver.isOn());
    // Two seconds at 120 BPM: auto-player notes, each from the driver's table.
    const auto played = autoNotes(2 * 48000 / 512);
    ASSERT_FALSE(played.empty());
    for (float note : played)
        EXPECT_NE(std::find(table.begin(), table.end(), static_cast<std::uint8_t>(note)), table.end())
            << note;
    EXPECT_NE(fx.facade().engine().autoStepCounter(), steps);
    click(strip->transport()->settingsChevron());
    EXPECT_TRUE(strip->model().showAutoPanel());
    QApplication::processEvents();
    EXPECT_TRUE(strip->settingsPopover()->isVisible());
    EXPECT_EQ(strip->transport()->settingsChevron()->accessibleName(), "Close auto play settings");
    // The key button takes the one popover anchor over: the settings popover closes, the chevron
    // turns back, the key popover opens.
    strip->syncPopovers();
    strip->model().pressKey();
    strip->syncPopovers();
    QApplication::processEvents();
    EXPECT_FALSE(strip->model().showAutoPanel());
    EXPECT_FALSE(strip->settingsPopover()->isVisible());
    EXPECT_TRUE(strip->keyPopover()->isVisible());
    EXPECT_EQ(strip->keyPopover()->width(), 460);
    EXPECT_EQ(strip->transport()->settingsChevron()->accessibleName(), "Open auto play settings");
    Pic::save(Pic::widget(strip->keyPopover(), 8, 1), "-key-popover");
    // Closing it (an outside click, Escape) returns the anchor to none.
    strip->keyPopover()->close();
    EXPECT_EQ(strip->model().autoPanelAnchor(), AutoPanelAnchor::none);
    click(strip->transport()->startStop());
    EXPECT_EQ(orve_auto_get_enabled(fx.real().h()), 0);
    autoNotes(4);
    EXPECT_TRUE(autoNotes(2 * 48000 / 512).empty());
}

} // namespace
