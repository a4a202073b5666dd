// The full layout's header, signal-flow panel and status line, and the audio-timing popover, over
// the poller on the real plug-in object (48 kHz, 64-frame blocks): MIDI notes and the scripted
// auto-play for 3 s, ticked every 1/60 s of a manual clock, then the chrome and the live layer drawn
// through the text cache at 1280 x 766, 900 x 560 and 1920 x 1080, scales 1 and 2, and the popover's
// 252 x 226 canvas (pictures under build/pictures/). The texts read the run's audio format and
// timings.
#include "../BenchPollFixture.h"

#include "bench/QvBenchFull.h"
#include "bench/QvBenchFullCache.h"
#include "bench/QvBenchStyle.h"
#include "bench/QvBenchTextCache.h"
#include "bench/model/QvBenchFullChainGeometry.h"
#include "kit/OvColor.h"

#include "BenchFullPasses.h"
#include "KitPictures.h"
#include "KitTestApp.h"
#include "RecordingPaintDevice.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

using iplug::IMidiMsg;
using namespace MirelumeApp;
using MirelumeTest::PaintRecord;

// Runs the plug-in through play(), then draws the state the poller is left in, either into an
// image through the text cache (drawFrame) or onto a recording device without it (recordFrame).
// Pixels are checked on the first and texts on the second.
class FullOnPlugin : public bench_test::BenchPollOnPlugin {
protected:
    FullOnPlugin() { MirelumeTest::kitApp(); }
    // The published cache is a member of this object. Withdrawing it here covers a test that ends
    // between the two publish calls, before the member is destroyed.
    ~FullOnPlugin() override { QvBenchTextCache::publish(nullptr, false); }

    // Sends a note every 40 ticks, each held for 25: note 60 goes on at tick 5 and off at 30, note
    // 61 on at 45 and off at 70. Note 64 starts at tick 165 and its release would fall on tick
    // 190, past the last one, so it is still held when the frames are drawn.
    void play() {
        openBench();
        poll->fullMode = true;
        poll->setActive(true);
        frame();
        facade->startScriptedAutoPlay();
        for (int i = 0; i < 180; ++i) {
            if (i % 40 == 5) plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 60 + i / 40, 110));
            if (i % 40 == 30) plug->ProcessMidiMsg(IMidiMsg::NoteOff(0, 60 + i / 40, 0));
            // Set again before each tick, so no tick depends on the value the one before it left.
            poll->fullMode = true;
            frame();
        }
    }

    // Takes the size in canvas points and gives back size times scale pixels. The device pixel
    // ratio keeps the drawing code in points, and the inner block ends the painter before the
    // image is returned.
    QImage drawFrame(QSizeF size, int scale) {
        QImage image(static_cast<int>(size.width()) * scale, static_cast<int>(size.height()) * scale,
                     QImage::Format_RGBA8888);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        textCache.begin({static_cast<qreal>(scale), true});
        QvBenchTextCache::publish(&textCache, false);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            MirelumeTest::drawFullChrome(p, size);
            MirelumeTest::drawFullFrame(p, size, *poll, cache);
        }
        QvBenchTextCache::publish(nullptr, false);
        return image;
    }

    // The same frame's texts, drawn directly on the recording device.
    std::vector<PaintRecord> recordFrame(QSizeF size, bool popover = false) {
        // A cache still published would take over the text drawing, and the device has to receive
        // the texts themselves to record them.
        QvBenchTextCache::publish(nullptr, false);
        MirelumeTest::RecordingPaintDevice device(static_cast<int>(size.width()),
                                                  static_cast<int>(size.height()));
        {
            QPainter p(&device);
            if (popover)
                MirelumeTest::drawTimingPopover(p, *poll, cache);
            else
                MirelumeTest::drawFullFrame(p, size, *poll, cache);
        }
        return device.records;
    }

    static bool has(const std::vector<PaintRecord>& rs, const QString& text) {
        for (const PaintRecord& r : rs)
            if (r.kind == PaintRecord::Kind::text && r.text == text) return true;
        return false;
    }
    // For texts that begin with a number the run decides, such as a load or an overrun count.
    static bool hasEnding(const std::vector<PaintRecord>& rs, const QString& ending) {
        for (const PaintRecord& r : rs)
            if (r.kind == PaintRecord::Kind::text && r.text.endsWith(ending)) return true;
        return false;
    }

    // Both caches live as long as the fixture, so each picture after the first is drawn with
    // caches already used for other canvas sizes and scales.
    QvBenchTextCache textCache;
    QvBenchFullCache cache;
};

TEST_F(FullOnPlugin, APlayingRunReadsItsFormatTimingsAndLevels) {
    play();
    // Stops the test here when no block was timed, as the timing texts below would have nothing to
    // read.
    ASSERT_GT(poll->costCount, 0) << "the plug-in timed its blocks";

    const std::vector<PaintRecord> rs = recordFrame({1280, 766});
    EXPECT_TRUE(has(rs, "48.0 kHz"));
    EXPECT_TRUE(has(rs, "64 smp"));
    // The blocks are timed for real, so a slow machine may overrun; either wording is accepted.
    EXPECT_TRUE(has(rs, "No overruns") || hasEnding(rs, " overruns"));
    EXPECT_TRUE(has(rs, "\u25B6 RUN") || has(rs, "\u25A0 STOP"));
    int silent = 0;
    for (const PaintRecord& r : rs) silent += r.kind == PaintRecord::Kind::text && r.text == "silent";
    EXPECT_LT(silent, 9) << "stages of the playing chain trace their scopes";

    const std::vector<PaintRecord> popover = recordFrame({252, 226}, true);
    // 64 / 48000 s is 1333.33 microseconds, shown without decimals.
    EXPECT_TRUE(has(popover, "1333 \u00B5s")) << "the budget of a 64-frame block at 48 kHz";
    EXPECT_TRUE(hasEnding(popover, " %")) << "the load row";
    EXPECT_FALSE(has(popover, "cpu \u2014"));

    for (QSizeF size : {QSizeF(1280, 766), QSizeF(900, 560), QSizeF(1920, 1080)}) {
        for (int scale : {1, 2}) {
            const QImage image = drawFrame(size, scale);
            // Goes into the picture's name, for example _900x560@2, so the six pictures stay
            // apart.
            const QString tag = QStringLiteral("_%1x%2@%3").arg(size.width()).arg(size.height()).arg(scale);
            MirelumeTest::KitPictures::save(image, tag);
            // The output card's peak bar shows the meter gradient near its foot.
            const QvBenchFullLayout::Frame f = QvBenchFullLayout::Frame::fit(size.width(), size.height());
            const QvBenchRect well = QvBenchFullChainGeometry::meterWell(QvBenchStage::output);
            // Design point to canvas point: 4 to the right of the well's left edge and 1 above its
            // bottom. At 900 x 560 those 4 become 2.8 canvas points, and at scale 2 they are 5.6
            // pixels.
            const QPointF foot(f.ox + (well.minX() + 4) * f.scale, f.oy + (well.maxY() - 1) * f.scale);
            const QColor bar =
                image.pixelColor(static_cast<int>(foot.x() * scale), static_cast<int>(foot.y() * scale));
            // Passes on the foot colour within a tolerance of 40, or on any warm colour (red over
            // green over blue, red above 60), as the exact blend at this pixel changes with size
            // and scale.
            EXPECT_TRUE(MirelumeTest::KitPictures::near(bar, QvBenchStyle::meterFoot(), 40) ||
                        (bar.red() > bar.green() && bar.green() > bar.blue() && bar.red() > 60))
                << tag.toStdString() << " the output's peak bar: " << bar.name().toStdString();
            // The panel card's surface below the header.
            const QPointF inside(f.ox + 600 * f.scale, f.oy + 50 * f.scale);
            EXPECT_TRUE(MirelumeTest::KitPictures::near(
                image.pixelColor(static_cast<int>(inside.x() * scale), static_cast<int>(inside.y() * scale)),
                ovColor(OvTheme::cardSurface), 2))
                << tag.toStdString();
        }
    }

    for (int scale : {1, 2}) {
        QImage image(252 * scale, 226 * scale, QImage::Format_RGBA8888);
        image.setDevicePixelRatio(scale);
        // The popover is drawn on an opaque background, unlike the frames above, which start from
        // a transparent image.
        image.fill(ovColor(OvTheme::background));
        textCache.begin({static_cast<qreal>(scale), true});
        QvBenchTextCache::publish(&textCache, false);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            MirelumeTest::drawTimingPopover(p, *poll, cache);
        }
        QvBenchTextCache::publish(nullptr, false);
        MirelumeTest::KitPictures::save(image, QStringLiteral("_timing@%1").arg(scale));
    }
}

} // namespace
