// The compact layout over the poller on the real plug-in object: MIDI notes and the scripted
// auto-play for 3 s, ticked every 1/60 s of a manual clock between blocks, then the chrome and the
// live layer (through the text cache) drawn offscreen at 880 x 540 and 430 x 320, scales 1 and 2
// (pictures under build/pictures/, the skin picker's picture of the bench among them). The output's
// peak bar shows the meter gradient, the raster's output row is lit at its newest end, and the note
// band holds MIDI and auto-player colours; a silent run reads "—∞" everywhere over level rows of
// the ground colour.
#include "../BenchPollFixture.h"

#include "signalbench/QvBenchCompact.h"
#include "signalbench/QvBenchCompactChrome.h"
#include "signalbench/QvBenchStyle.h"
#include "signalbench/QvBenchTextCache.h"
#include "signalbench/QvBenchTimelineRaster.h"
#include "kit/OvColor.h"
#include "visualizers/SkinThumbnailName.h"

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

// Whether a pixel is `target` laid over the scope background at some opacity of at least `least`:
// the three channels moved from the background by one common share of the way.
bool over(const QColor& px, OvRgb target, double least = 0.3) {
    const OvRgb bg = OvTheme::scopeBg;
    const double kr = (px.red() - bg.r) / static_cast<double>(target.r - bg.r);
    const double kg = (px.green() - bg.g) / static_cast<double>(target.g - bg.g);
    const double kb = (px.blue() - bg.b) / static_cast<double>(target.b - bg.b);
    return kr >= least && std::abs(kr - kg) < 0.08 && std::abs(kr - kb) < 0.12;
}

class CompactOnPlugin : public bench_test::BenchPollOnPlugin {
protected:
    CompactOnPlugin() { MirelumeTest::kitApp(); }
    ~CompactOnPlugin() override { QvBenchTextCache::publish(nullptr, false); }

    QImage drawFrame(QSizeF size, int scale) {
        QImage image(static_cast<int>(size.width()) * scale, static_cast<int>(size.height()) * scale,
                     QImage::Format_RGBA8888);
        image.setDevicePixelRatio(scale);
        image.fill(ovColor(OvTheme::cardSurface2));
        QvBenchCompactChrome chrome;
        cache.begin({static_cast<qreal>(scale), true});
        QvBenchTextCache::publish(&cache, false);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.drawImage(QPointF(0, 0), chrome.image(size, scale, nullptr));
            QvBenchCompact::draw(p, size, *poll, raster, nullptr);
        }
        QvBenchTextCache::publish(nullptr, false);
        return image;
    }

    QvBenchTextCache cache;
    QvBenchTimelineRaster raster;
};

TEST_F(CompactOnPlugin, APlayingRunShowsMetersHistoryAndBothNoteSources) {
    openBench();
    poll->setActive(true);
    frame();
    facade->startScriptedAutoPlay();
    for (int i = 0; i < 180; ++i) {
        if (i % 40 == 5) plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 62 + i / 40, 110));
        if (i % 40 == 30) plug->ProcessMidiMsg(IMidiMsg::NoteOff(0, 62 + i / 40, 0));
        frame();
    }
    bool midi = false, autoPlayer = false;
    for (int k = 0; k < poll->notes.count; ++k) {
        midi = midi || poll->notes.buffer[static_cast<std::size_t>(k)].source == QvNoteSource::midi;
        autoPlayer =
            autoPlayer || poll->notes.buffer[static_cast<std::size_t>(k)].source == QvNoteSource::autoPlayer;
    }
    ASSERT_TRUE(midi && autoPlayer) << "both kinds of span were logged";

    for (QSizeF size : {QSizeF(880, 540), QSizeF(430, 320)}) {
        for (int scale : {1, 2}) {
            const QImage image = drawFrame(size, scale);
            const QString tag = QStringLiteral("_%1x%2@%3").arg(size.width()).arg(size.height()).arg(scale);
            MirelumeTest::KitPictures::save(image, tag);
            const auto at = [&](double x, double y) {
                return image.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
            };
            const QvBenchChainGeometry c = QvBenchChainGeometry::make(size.width(), size.height());
            const QColor bar = at(c.columnCentre(9) - 1 - c.barWidth / 2, c.meterBottom() - 1.5);
            const QColor foot = QvBenchStyle::meterFoot();
            EXPECT_TRUE(MirelumeTest::KitPictures::near(bar, foot, 40) ||
                        (bar.red() > bar.green() && bar.green() > bar.blue() && bar.red() > 60))
                << tag.toStdString() << " the output's peak bar: " << bar.name().toStdString();

            const QvBenchTimelineGeometry t = QvBenchTimelineGeometry::make(size.width(), size.height());
            const QColor newest = at(t.plotX + t.plotWidth - 1, t.rowsTop + 7.5 * t.rowHeight);
            EXPECT_FALSE(MirelumeTest::KitPictures::near(newest, ovColor(OvTheme::scopeBg), 2))
                << tag.toStdString() << " the output row's newest end";

            int accent = 0, soft = 0;
            for (double y = t.y; y < t.y + t.noteBandHeight; y += 0.5 / scale)
                for (double x = t.plotX; x < t.plotX + t.plotWidth; x += 1.0 / scale) {
                    const QColor px = at(x, y);
                    accent += over(px, OvTheme::accent);
                    soft += over(px, OvTheme::bloomSoft);
                }
            EXPECT_GT(accent, 0) << tag.toStdString() << " MIDI spans";
            EXPECT_GT(soft, 0) << tag.toStdString() << " auto-player spans";
        }
    }
    // The skin picker's picture of the bench: its compact face in a square, smoothed down.
    MirelumeTest::KitPictures::saveThumbnail(
        drawFrame({264, 264}, 1),
        QString::fromStdString(skinThumbnailAssetName(OrvaneKit::VisualizerSkinID::signalBench)));
}

TEST_F(CompactOnPlugin, ASilentRunReadsMinusInfinityOverGroundLevelRows) {
    openBench();
    poll->setActive(true);
    for (int i = 0; i < 90; ++i) frame();
    MirelumeTest::RecordingPaintDevice device(880, 540);
    {
        QPainter p(&device);
        QvBenchCompact::draw(p, {880, 540}, *poll, raster, nullptr);
    }
    int readouts = 0;
    for (const PaintRecord& r : device.records)
        readouts += r.kind == PaintRecord::Kind::text && r.text == "\u2014\u221E";
    EXPECT_EQ(readouts, 9);
    const QImage& rows = raster.render(*poll);
    ASSERT_FALSE(rows.isNull());
    // The level and gain-reduction rows; the head rows show the tape's grains, which the granular
    // engine keeps spawning over a silent tape.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 480; ++x)
            ASSERT_EQ(rows.pixel(x, y) & 0xFFFFFF, qRgb(10, 11, 13) & 0xFFFFFF) << x << "," << y;
    MirelumeTest::KitPictures::save(drawFrame({880, 540}, 1));
}

} // namespace
