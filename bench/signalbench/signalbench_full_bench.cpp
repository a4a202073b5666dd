// The full layout on Qt's raster engine (offscreen, JetBrains Mono) after a tick of the poller over
// the real plug-in object playing four notes, through a warm text cache: the signal-flow panel's
// live layer at 1280 x 766, scale 1; the header values and status line together; one redraw of the
// audio-timing popover (cache refresh, chrome and live); a whole frame (the warm chrome image, then
// the frame pass) at scales 1 and 2 with 96 grains and eight active modulation slots; and one
// render of the chrome layer. The frame's blocks and tick happen outside the timing.
#include "signalbench/QvBenchFull.h"
#include "signalbench/QvBenchFullCache.h"
#include "signalbench/QvBenchFullChrome.h"
#include "signalbench/QvBenchTextCache.h"
#include "signalbench/model/QvBenchDiag.h"
#include "signalbench/model/QvBenchPoll.h"

#include "SignalBenchPlaying.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace {

using namespace MirelumeApp;
using signalbench::ensureApp;
using signalbench::PlayingBench;

// One drawing into `image` through the cache, in design points of a 1280 x 766 canvas.
void drawFramed(QImage& image, QvBenchTextCache& cache, const std::function<void(QPainter&)>& draw) {
    cache.begin({1, true});
    QvBenchTextCache::publish(&cache, false);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        QvBenchFull::applyFrame(p, QvBenchFullLayout::Frame::fit(1280, 766));
        draw(p);
    }
    QvBenchTextCache::publish(nullptr, false);
}

struct FullBench {
    PlayingBench playing;
    QImage image{1280, 766, QImage::Format_ARGB32_Premultiplied};
    QvBenchTextCache textCache;
    QvBenchFullCache cache;

    FullBench() {
        image.fill(Qt::transparent);
        playing.poll->fullMode = true;
        playing.frame();
        cache.refresh(*playing.poll);
    }
};

void BM_BenchFullChainLive(benchmark::State& state) {
    ensureApp();
    FullBench b;
    const QvBenchPoll& poll = *b.playing.poll;
    const auto draw = [&](QPainter& p) { QvBenchFull::drawChain(p, poll, poll.lastTickTime, b.cache); };
    for (int i = 0; i < 3; ++i) drawFramed(b.image, b.textCache, draw); // warm the text cache
    for (auto _ : state) {
        drawFramed(b.image, b.textCache, draw);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BenchFullChainLive)->Unit(benchmark::kMicrosecond);

void BM_BenchFullHeaderAndStatus(benchmark::State& state) {
    ensureApp();
    FullBench b;
    const QvBenchPoll& poll = *b.playing.poll;
    const auto draw = [&](QPainter& p) {
        QvBenchFull::drawHeader(p, poll, b.cache);
        QvBenchFull::drawStatus(p, poll);
    };
    for (int i = 0; i < 3; ++i) drawFramed(b.image, b.textCache, draw);
    for (auto _ : state) {
        drawFramed(b.image, b.textCache, draw);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BenchFullHeaderAndStatus)->Unit(benchmark::kMicrosecond);

// The popover's 252 x 226 canvas: refresh, chrome and live, as every 0.25 s redraw does.
void BM_BenchFullTimingRedraw(benchmark::State& state) {
    ensureApp();
    FullBench b;
    QImage canvas(252, 226, QImage::Format_ARGB32_Premultiplied);
    const QvBenchPoll& poll = *b.playing.poll;
    const auto redraw = [&] {
        canvas.fill(Qt::transparent);
        b.textCache.begin({1, true});
        QvBenchTextCache::publish(&b.textCache, false);
        {
            QPainter p(&canvas);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.translate(-1016, -524);
            b.textCache.setTransform(1, QPointF(-1016, -524));
            b.cache.refresh(poll);
            QvBenchFull::chromeSystem(p);
            QvBenchFull::drawSystem(p, poll, b.cache);
        }
        QvBenchTextCache::publish(nullptr, false);
    };
    for (int i = 0; i < 3; ++i) redraw();
    for (auto _ : state) {
        redraw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BenchFullTimingRedraw)->Unit(benchmark::kMicrosecond);

// The busiest frame the poll can hold: 96 grains of every head and level with trails, and eight
// running modulation slots with two routes each, over the playing engine's own levels, voices and
// spectrum.
void makeBusy(QvBenchPoll& poll) {
    poll.grainCount = QvBenchPoll::kGrains;
    for (int i = 0; i < QvBenchPoll::kGrains; ++i) {
        const float f = static_cast<float>(i) / QvBenchPoll::kGrains;
        poll.grainBuf[static_cast<std::size_t>(i)] = OrvaneGrainSnapshotC{std::fmod(f * 3.7f, 1.0f),
                                                                          std::fmod(f * 5.3f, 1.0f),
                                                                          0.3f + 0.7f * f,
                                                                          0.0f,
                                                                          std::exp2(std::sin(f * 9.0f)),
                                                                          0.03f,
                                                                          static_cast<float>(i % 4) - 1.0f};
    }
    for (std::size_t s = 0; s < QvBenchPoll::kModSlots; ++s) {
        QvBenchModSlotInfo& info = poll.modInfo[s];
        info.kind = s % 2 == 0 ? QvBenchModSlotInfo::Kind::lfo : QvBenchModSlotInfo::Kind::euclid;
        info.shape = static_cast<std::int64_t>(s % 6);
        info.hits = 3;
        info.steps = 8;
        info.rateLabel = "0.50 Hz";
        info.routeTargets = {static_cast<int>(s * 5), static_cast<int>(s * 5 + 2)};
        info.routeDepths = {0.6f, -0.4f};
        poll.modValue[s] = std::sin(static_cast<float>(s));
        poll.modPhase[s] = 0.1f * static_cast<float>(s);
        // Four seconds at 60 frames a second: LFOs of 0.25 to 1.25 Hz, and gates of a 3-in-8
        // rhythm at four steps a second.
        const float hz = 0.25f + 0.125f * static_cast<float>(s);
        for (int i = 0; i < QvBenchPoll::kModTrace; ++i) {
            const int step = i / 15 % 8;
            const float gate = (step == 0 || step == 3 || step == 5) && i % 15 < 8 ? 1.0f : 0.0f;
            poll.modTrace[s].push(info.kind == QvBenchModSlotInfo::Kind::euclid
                                      ? gate
                                      : std::sin(6.2831853f * hz * static_cast<float>(i) / 60.0f));
        }
    }
}

// One frame at `scale` (first argument) through the warm text cache: with the second argument 1,
// the warm chrome image copied into the canvas first (a whole frame as the view shows it); with 0,
// the frame pass alone over the canvas that already holds the chrome.
void BM_BenchFullFrame(benchmark::State& state) {
    ensureApp();
    FullBench b;
    makeBusy(*b.playing.poll);
    const int scale = static_cast<int>(state.range(0));
    bool copyChrome = true;
    QImage canvas(1280 * scale, 766 * scale, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(scale);
    QvBenchFullChrome chrome;
    const QvBenchPoll& poll = *b.playing.poll;
    // The panels' shares of the frame, from the self-measurement's regions on the steady clock.
    QvBenchDiag diag(QvBenchDiagSetup{true,
                                      [] {
                                          return static_cast<std::uint64_t>(
                                              std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                  std::chrono::steady_clock::now().time_since_epoch())
                                                  .count());
                                      },
                                      0.001,
                                      [] { return 0.0; },
                                      0.0,
                                      {}});
    const auto frame = [&] {
        b.textCache.begin({static_cast<qreal>(scale), true});
        QvBenchTextCache::publish(&b.textCache, false);
        {
            QPainter p(&canvas);
            if (copyChrome) {
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(QPointF(0, 0), chrome.image({1280, 766}, scale, nullptr));
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
            p.setRenderHint(QPainter::Antialiasing, true);
            QvBenchFull::draw(p, {1280, 766}, poll, b.cache, 2, &diag);
        }
        QvBenchTextCache::publish(nullptr, false);
    };
    for (int i = 0; i < 4; ++i) frame(); // warm the chrome and the text cache
    copyChrome = state.range(1) != 0;
    diag.regionTicks.fill(0);
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    state.counters["chromeRenders"] = chrome.renders();
    for (QvBenchDiagRegion region : kBenchDiagFullRegions) {
        if (region == QvBenchDiagRegion::tooltip) continue;
        state.counters[std::string(caseName(region)) + "_us"] =
            static_cast<double>(diag.regionTicks[static_cast<std::size_t>(region)]) / 1000.0 /
            static_cast<double>(state.iterations());
    }
}
BENCHMARK(BM_BenchFullFrame)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({2, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond);

// The chrome layer rendered afresh at 1280 x 766 (what a resize costs).
void BM_BenchFullChromeRender(benchmark::State& state) {
    ensureApp();
    const int scale = static_cast<int>(state.range(0));
    QImage canvas(1280 * scale, 766 * scale, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(scale);
    for (auto _ : state) {
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing, true);
        QvBenchFull::drawChrome(p, {1280, 766});
        p.end();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BenchFullChromeRender)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
