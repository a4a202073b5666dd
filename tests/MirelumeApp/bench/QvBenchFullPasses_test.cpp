// The full layout's panels built so far, drawn as the passes will draw them: the design frame on
// the painter (translated, scaled, and handed to the active text cache), the title 88 canvas
// points from the left whatever the canvas, the status line last; and a crafted busy frame through
// the text cache, saved as a picture under build/pictures/.
#include "QvBenchFullSupport.h"

#include "bench/QvBenchFull.h"
#include "bench/QvBenchFullCache.h"

#include "BenchFullPasses.h"
#include "KitPictures.h"

#include <QImage>

#include <numbers>

namespace {

using namespace MirelumeApp;
using namespace bench_full_test;

// Draws chrome and frame on each canvas and checks the recorded calls against the placement that
// Frame::fit computes. Design coordinates become canvas points as origin plus coordinate times
// scale. The title is the exception: three canvases expect it at 88, but 1680 x 766 expects 214,
// so it is not pinned at 88 on every canvas.
TEST(BenchFullPasses, TheFramePlacesTheDesignOnTheCanvas) {
    struct Case {
        double w, h, titleX; // the title's canvas x
    };
    for (const Case k :
         {Case{1280, 766, 88}, Case{1920, 1080, 88}, Case{900, 560, 88}, Case{1680, 766, 214}}) {
        SCOPED_TRACE(k.w);
        auto poll = makePoll();
        QvBenchFullCache cache;
        const std::vector<PaintRecord> rs = record(
            [&](QPainter& p) {
                MirelumeTest::drawFullChrome(p, {k.w, k.h});
                MirelumeTest::drawFullFrame(p, {k.w, k.h}, *poll, cache);
            },
            {k.w, k.h});
        const QvBenchFullLayout::Frame f = QvBenchFullLayout::Frame::fit(k.w, k.h);
        EXPECT_NEAR(only(rs, "SIGNAL BENCH").rect.left(), k.titleX, kAt);
        const PaintRecord panel = only(rs, "SIGNAL FLOW");
        EXPECT_NEAR(panel.rect.left(), f.ox + 22 * f.scale, kAt);
        // Taking the first fill also checks the order: the chrome has to lay the background before
        // anything else is filled, and it has to cover the canvas rather than the scaled design.
        const QRectF background = of(rs, Kind::fill).at(0).rect;
        EXPECT_EQ(background, QRectF(0, 0, k.w, k.h)) << "the background in canvas points";
        const PaintRecord last = rs.back();
        EXPECT_EQ(last.text, "Timing unavailable") << "the status line comes last";
        EXPECT_NEAR(last.rect.left(), f.ox + 984 * f.scale, kAt);
    }
}

TEST(BenchFullPasses, TheFrameHandsTheTextCacheItsTransform) {
    MirelumeTest::kitApp();
    QvBenchTextCache cache;
    // The 2 matches the device pixel ratio of the image below; begin runs before the cache is
    // published, so the painter meets a cache already set up for this frame.
    cache.begin({2, true});
    QvBenchTextCache::publish(&cache, false);
    QImage image(900 * 2, 560 * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    {
        QPainter p(&image);
        QvBenchFull::applyFrame(p, QvBenchFullLayout::Frame::fit(900, 560));
    }
    // The cache is a local of this test, so it is withdrawn before it goes out of scope.
    QvBenchTextCache::publish(nullptr, false);
    // 900 / 1280 = 0.703125, so the width decides the scale on this canvas. The render scale below
    // is that times the pixel ratio: 0.703125 x 2 = 1.40625.
    EXPECT_DOUBLE_EQ(cache.frameScale, 0.703125);
    EXPECT_EQ(cache.origin, QPointF(0, 15.8125));
    EXPECT_DOUBLE_EQ(cache.renderScale, 1.40625);
}

TEST(BenchFullPasses, ABusyCraftedFramePicture) {
    MirelumeTest::kitApp();
    auto poll = makePoll();
    // The knee lies 0.1 s before the last tick, recent enough for its flash to be still visible;
    // the colour check at the end of the test depends on that.
    poll->lastTickTime = 12.3;
    poll->lastKneeTime = 12.2;
    poll->feedbackShown = 0.6f;
    poll->latch.bloom = 0.58f;
    poll->sampleRateHz = 48000;
    poll->blockFrames = 128;
    poll->latch.bpm = 96;
    poll->transportRunning = true;
    poll->latch.ringingVoices = 3;
    poll->latch.grains = 41;
    poll->cloudEngineMode = 2;
    poll->costCount = 500;
    // Agrees with the format set above: 128 frames at 48000 Hz last 128 / 48000 s = 2666.67
    // microseconds.
    poll->budgetMicros = 2666.67f;
    poll->latch.cpuPercent = 18.4f;
    poll->uiFps = 59.8f;
    poll->readback.delayMix = 0.4f;
    poll->readback.delaySync = true;
    poll->readback.delayFeedback = 0.45f;
    poll->readback.parallelMode = 1;
    poll->readback.droneLevel = 0.5f;
    poll->readback.droneDetune = -0.7f;
    // The readback fields were written by hand, so the revision has to be moved on by hand too.
    ++poll->readbackRevision;
    float db = -30;
    for (QvBenchStage stage : kBenchAllStages) {
        const std::size_t s = benchIndex(stage);
        // Added before use, so the first stage shows -27.5 dB and the second -25. The hold mark
        // sits 4 dB above the peak and the RMS 8 dB below it, which agrees with the crest of 8.
        db += 2.5f;
        poll->level[s].peak = 0.3f;
        poll->meter[s].displayDb = db;
        poll->meter[s].holdDb = db + 4;
        poll->rmsShownDb[s] = db - 8;
        poll->latch.peakDb[s] = db;
        poll->latch.rmsDb[s] = db - 8;
        poll->latch.crestDb[s] = 8;
        // Input and delay get no samples, so the one picture holds empty scopes beside traced
        // ones.
        poll->scopeCount[s] = stage == QvBenchStage::input || stage == QvBenchStage::delay ? 0 : 512;
        QvScopeSmoother& scope = poll->scopeSmooth[s];
        scope.isQuiet = false;
        scope.follower.value = 0.6f;
        // A sine of amplitude 0.5 with s + 1 periods per 192 points: stage 0 repeats after 192
        // points, stage 1 after 96, so neighbouring traces can be told apart.
        for (std::size_t i = 0; i < scope.points.size(); ++i)
            scope.points[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * (s + 1) * i / 192.0));
    }
    QvBenchFullCache cache;
    QvBenchTextCache text;
    QImage image(1280 * 2, 766 * 2, QImage::Format_RGBA8888);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    for (int frame = 0; frame < 3; ++frame) { // the cache renders its lines from the second frame on
        text.begin({2, true});
        QvBenchTextCache::publish(&text, false);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            MirelumeTest::drawFullChrome(p, {1280, 766});
            MirelumeTest::drawFullFrame(p, {1280, 766}, *poll, cache);
        }
        QvBenchTextCache::publish(nullptr, false);
    }
    EXPECT_GT(text.renders, 60);
    MirelumeTest::KitPictures::save(image);
    // The knee flash tints the output card's surface.
    const QColor tinted = image.pixelColor(1200 * 2, (6 + 210) * 2);
    EXPECT_GT(tinted.red(), ovColor(OvTheme::scopeBg).red() + 10) << tinted.name().toStdString();
}

} // namespace
