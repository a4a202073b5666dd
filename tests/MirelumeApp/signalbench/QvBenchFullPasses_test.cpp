// The full layout's two passes: the design frame on the painter (translated, scaled, and handed to
// the active text cache), the title 88 canvas points from the left whatever the canvas, the panels
// in their fixed order with the status line last and the timing panel in neither pass; the chrome
// layer rendered once per size and ratio; the self-measurement's regions and clock readings; and a
// crafted busy frame through the text cache, saved as a picture under build/pictures/.
#include "QvBenchFullSupport.h"

#include "signalbench/QvBenchFull.h"
#include "signalbench/QvBenchFullCache.h"
#include "signalbench/QvBenchFullChrome.h"
#include "signalbench/model/QvBenchDiag.h"

#include "BenchFullPasses.h"
#include "KitPictures.h"

#include <QImage>

#include <numbers>

namespace {

using namespace MirelumeApp;
using namespace bench_full_test;

// Chrome and frame go into one recording, so the first fill is the chrome's background and the
// last record is the frame's status line. Positions inside the panels are design points, mapped by
// ox + x * scale; the title's is checked in canvas points.
TEST(BenchFullPasses, TheFramePlacesTheDesignOnTheCanvas) {
    struct Case {
        double w, h, titleX; // the title's canvas x
    };
    // The canvases are the design size, a larger one, a smaller one, and one 400 points too wide.
    // In the last the frame is centred 200 points in, and the title moves along with it to 214
    // instead of staying at 88.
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
        // The expected places come from the same fit that the passes use, so this checks that the
        // painter is moved and scaled by it, not the fit's own numbers.
        const QvBenchFullLayout::Frame f = QvBenchFullLayout::Frame::fit(k.w, k.h);
        EXPECT_NEAR(only(rs, "SIGNAL BENCH").rect.left(), k.titleX, kAt);
        const PaintRecord panel = only(rs, "SIGNAL FLOW");
        EXPECT_NEAR(panel.rect.left(), f.ox + 22 * f.scale, kAt);
        const QRectF background = of(rs, Kind::fill).at(0).rect;
        EXPECT_EQ(background, QRectF(0, 0, k.w, k.h)) << "the background in canvas points";
        const PaintRecord last = rs.back();
        EXPECT_EQ(last.text, "Timing unavailable") << "the status line comes last";
        EXPECT_NEAR(last.rect.left(), f.ox + 984 * f.scale, kAt);
    }
}

// The index of the first text record among `rs` that reads `text`.
std::size_t firstIndex(const std::vector<PaintRecord>& rs, const QString& text) {
    for (std::size_t i = 0; i < rs.size(); ++i)
        if (rs[i].kind == Kind::text && rs[i].text == text) return i;
    // A missing text fails the test but does not stop it. The size is returned as an index past
    // the end: it passes the caller's "greater than last" check, and the next text then fails it,
    // so look at the first failure.
    ADD_FAILURE() << text.toStdString();
    return rs.size();
}

// Panel order is read from where each panel's first known text stands in the recording, so a later
// panel drawn too early makes an index fall.
TEST(BenchFullPasses, BothPassesDrawThePanelsInTheirFixedOrder) {
    const std::vector<PaintRecord> chrome = record([](QPainter& p) {
        QvBenchFull::drawChrome(p, {1280, 766});
    });
    // Starting at 0 with a strict comparison also requires something to be recorded before the
    // title.
    std::size_t last = 0;
    for (const char* title :
         {"SIGNAL BENCH", "SIGNAL FLOW", "MODULATION", "PARTICLES", "NOTES & TIME", "SPECTRUM & STEREO"}) {
        const std::size_t at = firstIndex(chrome, QString::fromUtf8(title));
        EXPECT_GT(at, last) << title;
        last = at;
    }
    EXPECT_TRUE(texts(chrome, "SYSTEM").empty()) << "the timing panel is the popover's";
    EXPECT_TRUE(texts(chrome, "audio timing").empty());

    auto poll = makePoll();
    QvBenchFullCache cache;
    const std::vector<PaintRecord> frame = record(
        [&](QPainter& p) {
            MirelumeTest::drawFullFrame(p, {1280, 766}, *poll, cache);
        },
        {1280, 766});
    // The frame is a recording of its own, so its indexes start again from 0.
    last = 0;
    // Header, signal flow, modulation (slot 1), particles, notes, spectrum, status.
    for (const char* text : {"0.0 bpm", "silent", "OFF", "TAPE 0.0 s", "MIDI activity unavailable",
                             "no spectrum", "Timing unavailable"}) {
        // These are the texts of an untouched poll, one for each panel, so changing a panel's idle
        // wording breaks this search as well as that panel's own checks.
        const std::size_t at = firstIndex(frame, QString::fromUtf8(text));
        EXPECT_GT(at, last) << text;
        last = at;
    }
    EXPECT_TRUE(texts(frame, "SYSTEM").empty());
    EXPECT_EQ(frame.back().text, "Timing unavailable") << "the status line is the last thing drawn";
}

// The rendered image is reused as long as both the size in points and the pixel ratio stay the
// same; a change of either one renders it again.
TEST(BenchFullPasses, TheChromeLayerRendersOncePerSizeAndRatio) {
    MirelumeTest::kitApp();
    int reads = 0;
    // A fake clock that counts its own readings and moves on by 1000 with each, so a test can tell
    // whether the time was read at all.
    const auto clock = [&reads] { return static_cast<std::uint64_t>(++reads * 1000); };
    QvBenchDiag diag(QvBenchDiagSetup{true, clock, 0.001, [] { return 0.0; }, 0.0, {}});
    QvBenchFullChrome chrome;
    chrome.image({1000, 600}, 1, &diag);
    chrome.image({1000, 600}, 1, &diag);
    EXPECT_EQ(chrome.renders(), 1);
    const QImage& half = chrome.image({1000, 600.5}, 1, &diag);
    EXPECT_EQ(chrome.renders(), 2) << "half a point is another size";
    // The height in pixels is rounded up, 600.5 to 601, so the image covers the last half point.
    EXPECT_EQ(half.height(), 601);
    chrome.image({1000, 600.5}, 2, &diag);
    EXPECT_EQ(chrome.renders(), 3);
    chrome.image({1000, 600.5}, 2, &diag);
    EXPECT_EQ(chrome.renders(), 3);
    // The diagnostics count the same three renders as the layer itself; repeated calls that reuse
    // the image add nothing.
    EXPECT_EQ(diag.chromeRenders, 3);
    EXPECT_EQ(reads, 0) << "rendering the chrome reads no clock";
    // The chrome's background and a panel card, not the live layer.
    const QImage& image = chrome.image({1000, 600}, 1, &diag);
    // The counts are settled by now, so asking for the first size again cannot disturb them. At
    // ratio 1 points are pixels, and the fit turns design point 300, 290 into a pixel inside a
    // card.
    const QvBenchFullLayout::Frame f = QvBenchFullLayout::Frame::fit(1000, 600);
    EXPECT_EQ(image.pixelColor(2, 300), ovColor(OvTheme::background));
    EXPECT_EQ(
        image.pixelColor(static_cast<int>(f.ox + 300 * f.scale), static_cast<int>(f.oy + 290 * f.scale)),
        ovColor(OvTheme::cardSurface));
}

// The first value of the setup switches measuring on. Switched off, the same drawing must neither
// read the clock nor count a chrome render.
TEST(BenchFullPasses, DiagnosticsTimeEveryRegionAndOffReadsNoClock) {
    MirelumeTest::kitApp();
    int reads = 0;
    const auto clock = [&reads] { return static_cast<std::uint64_t>(++reads * 1000); };
    auto poll = makePoll();
    QvBenchFullCache cache;
    QImage image(640, 383, QImage::Format_ARGB32_Premultiplied);
    // The painter lives only inside this call, so it has let go of the image before the next frame
    // starts another one on it.
    const auto frame = [&](QvBenchDiag& diag) {
        QPainter p(&image);
        QvBenchFull::draw(p, {640, 383}, *poll, cache, 1, &diag);
    };
    QvBenchDiag off(QvBenchDiagSetup{false, clock, 0.001, [] { return 0.0; }, 0.0, {}});
    frame(off);
    QvBenchFullChrome chrome;
    chrome.image({640, 383}, 1, &off);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(off.chromeRenders, 0);

    // Shares the counter with the first diagnostics, which left it at 0, so the readings checked
    // at the end come from this one alone.
    QvBenchDiag on(QvBenchDiagSetup{true, clock, 0.001, [] { return 0.0; }, 0.0, {}});
    frame(on);
    for (QvBenchDiagRegion region : kBenchDiagFullRegions) {
        // The tooltip is in the list of regions, but this drawing does not time it.
        if (region == QvBenchDiagRegion::tooltip) continue;
        // Each reading is 1000 after the one before, so a region that was timed even once has a
        // tick count above zero.
        EXPECT_GT(on.regionTicks[static_cast<std::size_t>(region)], 0u) << caseName(region);
    }
    // The timeline region has no part in the full layout's frame, so it must stay untouched.
    EXPECT_EQ(on.regionTicks[static_cast<std::size_t>(QvBenchDiagRegion::timeline)], 0u);
    EXPECT_GT(reads, 0);
}

// The cache has to know the painter's transform to render text at its final pixel size. applyFrame
// passes it to whichever cache is published at that moment.
TEST(BenchFullPasses, TheFrameHandsTheTextCacheItsTransform) {
    MirelumeTest::kitApp();
    QvBenchTextCache cache;
    cache.begin({2, true});
    // Publishing comes before applyFrame, since the transform goes to the active cache.
    QvBenchTextCache::publish(&cache, false);
    QImage image(900 * 2, 560 * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    {
        QPainter p(&image);
        QvBenchFull::applyFrame(p, QvBenchFullLayout::Frame::fit(900, 560));
    }
    // Withdrawn before the local cache goes out of scope, so no later test draws through it.
    QvBenchTextCache::publish(nullptr, false);
    // The width decides the scale here: 900 / 1280 = 0.703125. The render scale multiplies it by
    // the pixel ratio of 2, giving 1.40625.
    EXPECT_DOUBLE_EQ(cache.frameScale, 0.703125);
    EXPECT_EQ(cache.origin, QPointF(0, 15.8125));
    EXPECT_DOUBLE_EQ(cache.renderScale, 1.40625);
}

// Fills the poll by hand so that the panels have something to show, then draws it and saves the
// picture. No tick runs, so smoothed and latched values are written directly. The two checks at
// the end cover only the text cache and the knee flash; the rest is for the eye.
TEST(BenchFullPasses, ABusyCraftedFramePicture) {
    MirelumeTest::kitApp();
    auto poll = makePoll();
    poll->lastTickTime = 12.3;
    // A tenth of a second before the last tick, recent enough for the flash to still tint the
    // output card, which the last check depends on.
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
    // The length of one block in microseconds: 128 / 48000 s = 2666.67.
    poll->budgetMicros = 2666.67f;
    poll->latch.cpuPercent = 18.4f;
    poll->uiFps = 59.8f;
    poll->readback.delayMix = 0.4f;
    poll->readback.delaySync = true;
    poll->readback.delayFeedback = 0.45f;
    poll->readback.parallelMode = 1;
    poll->readback.droneLevel = 0.5f;
    poll->readback.droneDetune = -0.7f;
    // Moved on after the readback fields above were changed by hand.
    ++poll->readbackRevision;
    float db = -30;
    for (QvBenchStage stage : kBenchAllStages) {
        const std::size_t s = benchIndex(stage);
        // Levels climb by 2.5 dB from stage to stage, starting at -27.5, so that the meters
        // differ; hold is 4 above and RMS 8 below, which agrees with the crest of 8.
        db += 2.5f;
        poll->level[s].peak = 0.3f;
        poll->meter[s].displayDb = db;
        poll->meter[s].holdDb = db + 4;
        poll->rmsShownDb[s] = db - 8;
        poll->latch.peakDb[s] = db;
        poll->latch.rmsDb[s] = db - 8;
        poll->latch.crestDb[s] = 8;
        // Input and delay get no samples, so the picture also holds stages with an empty scope.
        poll->scopeCount[s] = stage == QvBenchStage::input || stage == QvBenchStage::delay ? 0 : 512;
        QvScopeSmoother& scope = poll->scopeSmooth[s];
        scope.isQuiet = false;
        scope.follower.value = 0.6f;
        // Stage s draws s + 1 whole waves over 192 points, which makes the scopes easy to tell
        // apart.
        for (std::size_t i = 0; i < scope.points.size(); ++i)
            scope.points[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * (s + 1) * i / 192.0));
    }
    // Modulation: an LFO, a Euclidean rhythm and an off slot, with routes.
    const std::array<QvBenchModSlotInfo::Kind, 3> kinds{
        QvBenchModSlotInfo::Kind::lfo, QvBenchModSlotInfo::Kind::euclid, QvBenchModSlotInfo::Kind::off};
    for (std::size_t s = 0; s < 8; ++s) {
        QvBenchModSlotInfo& info = poll->modInfo[s];
        // The three kinds repeat over the eight slots: slots 0, 3 and 6 are LFOs, 1, 4 and 7
        // rhythms, and 2 and 5 are off.
        info.kind = kinds[s % 3];
        info.shape = static_cast<std::int64_t>(s % 6);
        info.hits = 3;
        info.steps = 8;
        info.rateLabel = "0.50 Hz";
        info.routeTargets = {static_cast<int>(s * 5), static_cast<int>(s * 5 + 2)};
        info.routeDepths = {0.6f, -0.4f};
        poll->modPhase[s] = 0.13f * static_cast<float>(s);
        poll->modValue[s] = std::sin(static_cast<float>(s));
        poll->latch.modValue[s] = poll->modValue[s];
        // Rhythm slots get a gate, high for 10 of every 30 samples; the others get a sine that
        // runs faster from slot to slot.
        for (int i = 0; i < 300; ++i)
            poll->modTrace[s].push(info.kind == QvBenchModSlotInfo::Kind::euclid
                                       ? (i / 10 % 3 == 0 ? 1.0f : 0.0f)
                                       : std::sin(0.05f * static_cast<float>(i * (s + 1))));
    }
    // Particles: a tape, three heads, grains of every head, a splice.
    poll->bufferLengthSeconds = 8;
    poll->readback.cloudFeedback = 0.35f;
    poll->tapeBinsValid = 220;
    // Levels swing between 0.1 and 0.9, so the bars vary in height without reaching either limit.
    for (std::size_t i = 0; i < 220; ++i)
        poll->tapeBins[i] = 0.5f + 0.4f * std::sin(static_cast<float>(i) * 0.11f);
    poll->writeHead = 0.62f;
    poll->heads = {QvBenchPoll::Head{0.2f, 0.1f, true}, QvBenchPoll::Head{0.45f, -0.05f, true},
                   QvBenchPoll::Head{0.8f, 0.2f, true}};
    poll->headPanValid = {true, true, true};
    poll->headPanShown = {-0.5f, 0.0f, 0.7f};
    poll->latch.headGrains = {12, 9, 20};
    poll->latch.headPos = {0.2f, 0.45f, 0.8f};
    // 0.4 s old, so the mark has faded only slightly when it is drawn.
    poll->splices.append({12.3 - 0.4, 0.3f, 1.5f, 1});
    poll->grainCount = 96;
    for (int i = 0; i < 96; ++i) {
        const float f = static_cast<float>(i) / 96.0f;
        // Positions and phases step through their range by different amounts, so grains spread
        // over the field instead of lining up. Pitch is two to the power of a sine, which keeps it
        // between 0.5 and 2, inside the pitch field. The head runs from -1 to 2, so every fourth
        // grain belongs to none.
        poll->grainBuf[static_cast<std::size_t>(i)] = OrvaneGrainSnapshotC{std::fmod(0.1f + f * 3.7f, 1.0f),
                                                                           std::fmod(f * 5.3f, 1.0f),
                                                                           0.3f + 0.7f * f,
                                                                           0.0f,
                                                                           std::exp2(std::sin(f * 9.0f)),
                                                                           0.02f,
                                                                           static_cast<float>(i % 4) - 1.0f};
    }
    // Notes: spans from both origins, voices and a seeded Turing register.
    poll->telemetrySource.connected = true;
    for (int i = 0; i < 12; ++i) {
        // The spans are written into the buffer directly and the count is moved along with them;
        // both must agree for the notes to be found.
        QvNoteSpan& n = poll->notes.buffer[static_cast<std::size_t>(poll->notes.count++)];
        // Half-second notes start every 0.8 s. The first starts at 2.8 and the last ends at 12.1,
        // so they are over before the last tick at 12.3. Pitches stay between 55 and 83.
        n = QvNoteSpan{55 + (i * 7) % 30, 12.3 - 9.5 + i * 0.8, 12.3 - 9.0 + i * 0.8, i % 2 == 0 ? 100 : 0,
                       i % 2 == 0 ? QvNoteSource::midi : QvNoteSource::autoPlayer};
    }
    poll->midiLog.append(11.0, "note on  C4 110", false);
    poll->voiceCount = 4;
    poll->voices = {QvVoiceSample{0, 3, 60, true}, QvVoiceSample{1, 4, 67, true},
                    QvVoiceSample{2, 2, 72, false}, QvVoiceSample{3, 0, -1, false}};
    poll->voiceEnergyShown = {0.8f, 0.5f, 0.1f, 0.0f};
    poll->autoRunning = true;
    poll->autoStep = 37;
    // Several fields packed into one number: 16 register bits at the bottom, 5 from bit 16, a
    // single bit at 20, and 16 from bit 24.
    poll->autoRegister = 0xB5A3u | (5u << 16) | (1u << 20) | (16u << 24);
    // Spectrum and stereo field.
    QvBandSmoother& bands = poll->bandSmooth;
    // Available, not faded and with no time gone stale: these belong together, so that the bands
    // set below are shown as current.
    bands.available = true;
    bands.isFaded = false;
    bands.unavailableSeconds = 0;
    bands.splitStaleSeconds = 0;
    bands.bands = {0.7f, 0.9f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f};
    bands.centroid = {0.05f, true};
    bands.rolloff = {0.2f, true};
    bands.transient = {0.3f, true};
    bands.harmonic = {0.5f, true};
    poll->latch.transientShare = 0.375f;
    poll->correlationValid = true;
    poll->correlationShown = 0.6f;
    poll->latch.correlation = 0.6f;
    poll->latch.width = 0.4f;
    QvGonioHistory& gonio = poll->gonio;
    // One stored block at index 0 with 200 points. Each point takes two neighbouring floats, so
    // the loop fills the first 400.
    gonio.head = 0;
    gonio.filled = 1;
    gonio.counts[0] = 200;
    gonio.follower.value = 0.5f;
    for (int i = 0; i < 200; ++i) {
        gonio.store[static_cast<std::size_t>(2 * i)] = 0.3f * std::sin(0.2f * static_cast<float>(i));
        gonio.store[static_cast<std::size_t>(2 * i + 1)] = 0.4f * std::cos(0.13f * static_cast<float>(i));
    }

    QvBenchFullCache cache;
    QvBenchTextCache text;
    QImage image(1280 * 2, 766 * 2, QImage::Format_RGBA8888);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    for (int frame = 0; frame < 3; ++frame) { // the cache renders its lines from the second frame on
        // Every frame begins the cache anew, publishes it for the drawing and withdraws it
        // afterwards; the painter's inner scope ends first, so nothing is still drawing when the
        // cache goes away.
        text.begin({2, true});
        QvBenchTextCache::publish(&text, false);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            MirelumeTest::drawFullChrome(p, {1280, 766});
            MirelumeTest::drawFullFrame(p, {1280, 766}, *poll, cache, 1);
        }
        QvBenchTextCache::publish(nullptr, false);
    }
    // Shows that the text really went through the cache; without it the picture would look much
    // the same.
    EXPECT_GT(text.renders, 60);
    MirelumeTest::KitPictures::save(image);
    // The knee flash tints the output card's surface.
    const QColor tinted = image.pixelColor(1200 * 2, (6 + 210) * 2);
    // Compared with the plain scope background, with a margin of 10 so that a rounding difference
    // cannot pass for the tint.
    EXPECT_GT(tinted.red(), ovColor(OvTheme::scopeBg).red() + 10) << tinted.name().toStdString();
}

} // namespace
