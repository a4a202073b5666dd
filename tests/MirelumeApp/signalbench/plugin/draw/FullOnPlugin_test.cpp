// The full layout and the audio-timing popover over the poller on the real plug-in object (48 kHz,
// 64-frame blocks): MIDI notes and the scripted auto-play for 3 s, ticked every 1/60 s of a manual
// clock, then whole frames (the chrome layer, then the frame pass through the text cache) at
// 1280 x 766, 900 x 560 and 1920 x 1080, scales 1 and 2, in tape engine modes 0 and 3, frozen and
// with a modulation lane selected, and the popover's 252 x 226 canvas (pictures under
// build/pictures/). The texts read the run's audio format, timings and newest MIDI message; the
// grains, note spans, band bars and stereo field are drawn in their colours.
#include "../BenchPollFixture.h"

#include "signalbench/QvBenchFull.h"
#include "signalbench/QvBenchFullCache.h"
#include "signalbench/QvBenchFullChrome.h"
#include "signalbench/QvBenchStyle.h"
#include "signalbench/QvBenchTextCache.h"
#include "signalbench/model/QvBenchFullChainGeometry.h"
#include "signalbench/model/QvMidiLog.h"
#include "kit/OvColor.h"

#include "BenchFullPasses.h"
#include "KitPictures.h"
#include "KitTestApp.h"
#include "RecordingPaintDevice.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <optional>

namespace {

using iplug::IMidiMsg;
using namespace MirelumeApp;
using MirelumeTest::PaintRecord;

// play() fills the poller once per test, and the frames are then examined in two ways: drawFrame()
// gives pixels for colours and pictures, recordFrame() gives the paint operations for exact texts,
// shapes and fills.
class FullOnPlugin : public bench_test::BenchPollOnPlugin {
protected:
    FullOnPlugin() { MirelumeTest::kitApp(); }
    // The published pointer refers to the member `textCache`, so it is withdrawn before the
    // members are destroyed, even if a drawing call left early.
    ~FullOnPlugin() override { QvBenchTextCache::publish(nullptr, false); }

    // Runs three seconds, 180 frames, with MIDI notes and the auto-player overlapping, so that
    // both kinds of note span are in the log when the test draws.
    void play() {
        openBench();
        poll->fullMode = true;
        poll->setActive(true);
        frame();
        facade->startScriptedAutoPlay();
        for (int i = 0; i < 180; ++i) {
            // Notes start at frames 5, 45, 85, 125 and 165 with pitches 60 to 64, and each ends 25
            // frames later. The fifth would end at frame 190, past the loop, so pitch 64 is still
            // held and its note-on is the last MIDI message sent.
            if (i % 40 == 5) plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 60 + i / 40, 110));
            if (i % 40 == 30) plug->ProcessMidiMsg(IMidiMsg::NoteOff(0, 60 + i / 40, 0));
            // There is no bench view in this fixture to choose the layout, so the mode is set by
            // hand before each frame.
            poll->fullMode = true;
            frame();
        }
    }

    // A whole frame as the bench view stacks it: the chrome layer, then the live frame pass.
    QImage drawFrame(QSizeF size, int scale, std::optional<int> selectedMod = std::nullopt) {
        // The image holds size times scale pixels, and the device pixel ratio lets the painter
        // work in points: 900 x 560 at scale 2 is 1800 x 1120 pixels, drawn with the same
        // coordinates as at scale 1.
        QImage image(static_cast<int>(size.width()) * scale, static_cast<int>(size.height()) * scale,
                     QImage::Format_RGBA8888);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        // The cache is told the raster scale before it is published, and it stays published just
        // while this frame is drawn.
        textCache.begin({static_cast<qreal>(scale), true});
        QvBenchTextCache::publish(&textCache, false);
        {
            // The inner block ends the painter before the cache is withdrawn and the image is
            // returned.
            QPainter p(&image);
            p.drawImage(QPointF(0, 0), chrome.image(size, scale, nullptr));
            p.setRenderHint(QPainter::Antialiasing, true);
            MirelumeTest::drawFullFrame(p, size, *poll, cache, selectedMod);
        }
        QvBenchTextCache::publish(nullptr, false);
        return image;
    }

    // The same frame's texts, drawn directly on the recording device.
    std::vector<PaintRecord> recordFrame(QSizeF size, bool popover = false,
                                         std::optional<int> selectedMod = std::nullopt) {
        // With no cache published, texts reach the device as text records, which has() and
        // hasEnding() can compare.
        QvBenchTextCache::publish(nullptr, false);
        MirelumeTest::RecordingPaintDevice device(static_cast<int>(size.width()),
                                                  static_cast<int>(size.height()));
        {
            QPainter p(&device);
            // The popover ignores `selectedMod`, and `size` then sets just the device's extent, so
            // callers pass the popover's own 252 x 226.
            if (popover)
                MirelumeTest::drawTimingPopover(p, *poll, cache);
            else
                MirelumeTest::drawFullFrame(p, size, *poll, cache, selectedMod);
        }
        return device.records;
    }

    // Compares whole texts, so a search for "W" is not met by a longer text that contains a W.
    static bool has(const std::vector<PaintRecord>& rs, const QString& text) {
        for (const PaintRecord& r : rs)
            if (r.kind == PaintRecord::Kind::text && r.text == text) return true;
        return false;
    }
    // For texts whose leading number depends on the run, such as the load in per cent.
    static bool hasEnding(const std::vector<PaintRecord>& rs, const QString& ending) {
        for (const PaintRecord& r : rs)
            if (r.kind == PaintRecord::Kind::text && r.text.endsWith(ending)) return true;
        return false;
    }

    // Design-point fills of one colour (any opacity) whose shapes lie inside `area`.
    static std::vector<PaintRecord> fillsIn(const std::vector<PaintRecord>& rs, OvRgb colour,
                                            const QRectF& area) {
        // A record is kept as soon as its rectangle overlaps `area`; it need not lie wholly
        // inside. Rectangles are in canvas coordinates, so at 1280 x 766 callers move a design
        // rectangle down by 6 first. Alpha is not compared.
        std::vector<PaintRecord> out;
        for (const PaintRecord& r : rs)
            if (r.kind == PaintRecord::Kind::fill && r.color.red() == colour.r &&
                r.color.green() == colour.g && r.color.blue() == colour.b && area.intersects(r.rect))
                out.push_back(r);
        return out;
    }
    // Pixels of `image` inside the design rectangle `area` within `tolerance` of `colour`.
    static int pixelsNear(const QImage& image, QSizeF size, const QRectF& area, const QColor& colour,
                          int tolerance) {
        // Takes the area in untranslated design points, unlike fillsIn(), because the frame's
        // offset and scale are applied here, followed by the device pixel ratio. At 1280 x 766 and
        // scale 2, a design y of 100 becomes (6 + 100) * 2 = pixel row 212.
        const QvBenchFullLayout::Frame f = QvBenchFullLayout::Frame::fit(size.width(), size.height());
        const qreal k = image.devicePixelRatio();
        int n = 0;
        for (int y = static_cast<int>((f.oy + area.top() * f.scale) * k);
             y < static_cast<int>((f.oy + area.bottom() * f.scale) * k); ++y)
            for (int x = static_cast<int>((f.ox + area.left() * f.scale) * k);
                 x < static_cast<int>((f.ox + area.right() * f.scale) * k); ++x)
                n += MirelumeTest::KitPictures::near(image.pixelColor(x, y), colour, tolerance);
        return n;
    }

    // The three caches live for the whole test, so frames of different sizes, scales and engine
    // modes pass through the same ones, and a stale entry would show up in the later frames.
    QvBenchTextCache textCache;
    QvBenchFullCache cache;
    QvBenchFullChrome chrome;
};

TEST_F(FullOnPlugin, APlayingRunReadsItsFormatTimingsAndLevels) {
    play();
    // The timing texts below depend on measured blocks, so without a measurement the test stops
    // here.
    ASSERT_GT(poll->costCount, 0) << "the plug-in timed its blocks";

    const std::vector<PaintRecord> rs = recordFrame({1280, 766});
    EXPECT_TRUE(has(rs, "48.0 kHz"));
    EXPECT_TRUE(has(rs, "64 smp"));
    // Whether a block overran depends on the machine, so either wording is accepted. The run state
    // on the next line is left open in the same way.
    EXPECT_TRUE(has(rs, "No overruns") || hasEnding(rs, " overruns"));
    EXPECT_TRUE(has(rs, "\u25B6 RUN") || has(rs, "\u25A0 STOP"));
    // Asks for fewer than nine "silent" texts, so a few quiet stages do not fail the test.
    int silent = 0;
    for (const PaintRecord& r : rs) silent += r.kind == PaintRecord::Kind::text && r.text == "silent";
    EXPECT_LT(silent, 9) << "stages of the playing chain trace their scopes";

    const std::vector<PaintRecord> popover = recordFrame({252, 226}, true);
    // 64 frames / 48000 Hz = 1333.3 microseconds, shown without decimals.
    EXPECT_TRUE(has(popover, "1333 \u00B5s")) << "the budget of a 64-frame block at 48 kHz";
    EXPECT_TRUE(hasEnding(popover, " %")) << "the load row";
    EXPECT_FALSE(has(popover, "cpu \u2014"));

    // 1280 x 766 draws the design at scale 1, and 900 x 560 is the smallest size that gets the
    // full layout.
    for (QSizeF size : {QSizeF(1280, 766), QSizeF(900, 560), QSizeF(1920, 1080)}) {
        for (int scale : {1, 2}) {
            const QImage image = drawFrame(size, scale);
            const QString tag = QStringLiteral("_%1x%2@%3").arg(size.width()).arg(size.height()).arg(scale);
            MirelumeTest::KitPictures::save(image, tag);
            // The output card's peak bar shows the meter gradient near its foot.
            const QvBenchFullLayout::Frame f = QvBenchFullLayout::Frame::fit(size.width(), size.height());
            // The sample point is 4 design points in from the well's left edge and 1 up from its
            // bottom, carried to the canvas by the frame's scale and offset. The raster scale is
            // applied when the pixel is read.
            const QvBenchRect well = QvBenchFullChainGeometry::meterWell(QvBenchStage::output);
            const QPointF foot(f.ox + (well.minX() + 4) * f.scale, f.oy + (well.maxY() - 1) * f.scale);
            const QColor bar =
                image.pixelColor(static_cast<int>(foot.x() * scale), static_cast<int>(foot.y() * scale));
            // The second form accepts a bar pixel that is blended or lies further up the gradient,
            // as long as it is clearly warm. An unlit ground such as (10, 11, 13) fails it,
            // because its red is the smallest channel.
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
        image.fill(ovColor(OvTheme::background));
        // The cache is begun again for each scale, since the popover is drawn at both.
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

TEST_F(FullOnPlugin, WholeFramesShowGrainsNotesSpectrumAndTheNewestMessage) {
    play();
    const QRectF field = QvBenchFull::qRect(QvBenchFullLayout::field());
    const QRectF roll = QvBenchFull::qRect(QvBenchFullLayout::roll());
    const QRectF bands = QvBenchFull::qRect(QvBenchFullLayout::bands());
    const QRectF gonio = QvBenchFull::qRect(QvBenchFullLayout::gonio());
    // The grain checks below mean something only if there are grains to draw, so the test stops
    // here without them.
    ASSERT_GT(poll->grainCount, 0) << "the granular cloud plays";

    // At 1280 x 766 the frame's scale is 1 and the design lies 6 points down the canvas.
    std::vector<PaintRecord> rs = recordFrame({1280, 766});
    int grainColours = 0;
    // Counts the heads whose colour appears in the field, 0 to 3. One is enough, since which heads
    // have grains at this instant is not fixed.
    for (int g = 0; g < 3; ++g) {
        const QColor c = QvBenchStyle::headColor(g);
        grainColours += !fillsIn(rs,
                                 {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                                  static_cast<std::uint8_t>(c.blue())},
                                 field.translated(0, 6))
                             .empty();
    }
    EXPECT_GT(grainColours, 0) << "grains in their heads' colours";
    EXPECT_FALSE(fillsIn(rs, OvTheme::accent, roll.translated(0, 6)).empty()) << "MIDI-in spans";
    EXPECT_FALSE(fillsIn(rs, OvTheme::bloomSoft, roll.translated(0, 6)).empty()) << "auto-player spans";
    EXPECT_FALSE(fillsIn(rs, OvTheme::bloom, bands.translated(0, 6)).empty()) << "band bars";
    bool dots = false;
    for (const PaintRecord& r : fillsIn(rs, OvTheme::inkPrimary, gonio.translated(0, 6))) {
        // The dots are expected as one path with a sub-path per square. The size test stands
        // before squares[0], so a path with few or no sub-paths is never indexed, and the clip
        // flag and the 1.5-point width rule out other fills in the same ink.
        const QList<QPolygonF> squares = r.path.toSubpathPolygons();
        dots |= r.clipped && squares.size() > 4 && std::abs(squares[0].boundingRect().width() - 1.5) < 1e-6;
    }
    EXPECT_TRUE(dots) << "the goniometer's 1.5-point dots";
    // The last message the plug-in received: the note-on of E4 at velocity 110.
    const QString newest = QString::fromStdString(QvMidiLog::text(0x90, 64, 110));
    // Pitch 64 is 60 + 165 / 40, the fifth note of play(), and 0x90 is a note-on on the first
    // channel.
    EXPECT_TRUE(has(rs, newest)) << newest.toStdString();

    const auto picture = [&](QSizeF size, int scale, const QString& tag, std::optional<int> selected = {}) {
        const QImage image = drawFrame(size, scale, selected);
        MirelumeTest::KitPictures::save(
            image, tag + QStringLiteral("_%1x%2@%3").arg(size.width()).arg(size.height()).arg(scale));
        return image;
    };
    for (QSizeF size : {QSizeF(1280, 766), QSizeF(900, 560)})
        for (int scale : {1, 2}) {
            const QImage image = picture(size, scale, QStringLiteral("_mode0"));
            int heads = 0;
            // The tolerance of 24 lets pixels blended with the field count as a head's colour.
            for (int g = 0; g < 3; ++g)
                heads += pixelsNear(image, size, field, QvBenchStyle::headColor(g), 24);
            EXPECT_GT(heads, 0) << size.width() << "@" << scale;
        }

    // Lane 2 selected: its highlight.
    rs = recordFrame({1280, 766}, false, 1);
    // The search area is not moved down by 6, but the lane's drawn rectangle still overlaps it.
    // The loop then moves each hit up by 6 and asks for the exact lane rectangle, so another
    // bloom-coloured fill nearby does not pass.
    bool lane = false;
    for (const PaintRecord& r :
         fillsIn(rs, OvTheme::bloom, QvBenchFull::qRect(QvBenchFullLayout::modLane(1))))
        lane |= r.rect.translated(0, -6) == QvBenchFull::qRect(QvBenchFullLayout::modLane(1));
    EXPECT_TRUE(lane);
    picture({1280, 766}, 1, QStringLiteral("_lane2"), 1);

    // Frozen tape.
    facade->setFreeze(true);
    // The freeze is given 20 frames, a third of a second, to reach the poller. The assertion after
    // the loop makes sure the texts are not read from an unfrozen state.
    for (int i = 0; i < 20; ++i) frame();
    ASSERT_TRUE(poll->cloudFreeze);
    rs = recordFrame({1280, 766});
    EXPECT_TRUE(has(rs, "FREEZE"));
    EXPECT_FALSE(has(rs, "W"));
    picture({1280, 766}, 2, QStringLiteral("_frozen"));
    // Released before the engine mode changes, so the last part of the test does not run on a
    // frozen tape.
    facade->setFreeze(false);

    // Engine mode 3: the first head alone.
    orve_set_cloud_engine_mode(engine(), 3);
    // Half a second of frames carries both the released freeze and the new mode to the poller
    // before anything is drawn.
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_EQ(poll->cloudEngineMode, 3);
    // The records are a copy made at drawing time, so they are taken again after every change of
    // state.
    rs = recordFrame({1280, 766});
    EXPECT_TRUE(has(rs, "SPECTRAL"));
    EXPECT_FALSE(has(rs, "H2"));
    EXPECT_FALSE(has(rs, "H3"));
    picture({1280, 766}, 1, QStringLiteral("_mode3"));
    picture({900, 560}, 2, QStringLiteral("_mode3"));
}

} // namespace
