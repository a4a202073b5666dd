// The compact layout on Qt's raster engine (offscreen, JetBrains Mono) after a tick of the poller
// over the real plug-in object playing four notes: the live layer at 880 x 540, scale 1, through a
// warm text cache with the timeline raster unchanged; a raster rebuild (all 5,760 pixels); and the
// chrome's render for a new size. The frame's blocks and tick happen outside the timing.
#include "signalbench/QvBenchCompact.h"
#include "signalbench/QvBenchCompactChrome.h"
#include "signalbench/QvBenchTextCache.h"
#include "signalbench/QvBenchTimelineRaster.h"
#include "signalbench/model/QvBenchDiag.h"
#include "signalbench/model/QvBenchPoll.h"

#include "SignalBenchPlaying.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <chrono>
#include <string>
#include <memory>
#include <vector>

namespace {

using namespace MirelumeApp;

using signalbench::ensureApp;
using signalbench::PlayingBench;

void drawLive(QImage& image, QvBenchTextCache& cache, const QvBenchPoll& poll, QvBenchTimelineRaster& raster,
              QvBenchDiag* diag = nullptr) {
    cache.begin({1, true});
    QvBenchTextCache::publish(&cache, false);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        QvBenchCompact::draw(p, {880, 540}, poll, raster, diag);
    }
    QvBenchTextCache::publish(nullptr, false);
}

void BM_BenchCompactLiveLayer(benchmark::State& state) {
    ensureApp();
    PlayingBench playing;
    QImage image(880, 540, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QvBenchTextCache cache;
    QvBenchTimelineRaster raster;
    for (int i = 0; i < 3; ++i) drawLive(image, cache, *playing.poll, raster); // warm cache and raster
    for (auto _ : state) {
        drawLive(image, cache, *playing.poll, raster);
        benchmark::ClobberMemory();
    }
    state.counters["rebuilds"] = raster.rebuilds();
}
BENCHMARK(BM_BenchCompactLiveLayer)->Unit(benchmark::kMicrosecond);

// The same frame with the self-measurement on: microseconds per region as counters.
void BM_BenchCompactLiveLayerRegions(benchmark::State& state) {
    ensureApp();
    PlayingBench playing;
    QImage image(880, 540, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QvBenchTextCache cache;
    QvBenchTimelineRaster raster;
    QvBenchDiagSetup setup;
    setup.enabled = true;
    setup.hostTime = [] {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    };
    QvBenchDiag diag(setup);
    for (int i = 0; i < 3; ++i) drawLive(image, cache, *playing.poll, raster);
    for (auto _ : state) drawLive(image, cache, *playing.poll, raster, &diag);
    for (QvBenchDiagRegion region : kBenchDiagCompactRegions)
        state.counters[std::string(caseName(region))] = benchmark::Counter(
            static_cast<double>(diag.regionTicks[static_cast<std::size_t>(region)]) / 1000.0,
            benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BenchCompactLiveLayerRegions)->Unit(benchmark::kMicrosecond);

void BM_BenchCompactRasterRebuild(benchmark::State& state) {
    ensureApp();
    PlayingBench playing;
    QvBenchTimelineRaster raster;
    if (state.range(0) != 0) {
        // Every sample of every row different: no run to repeat.
        QvBenchPoll& poll = *playing.poll;
        for (int k = 0; k < 480; ++k) {
            const float f = static_cast<float>(k) / 480.0f;
            for (QvRing& ring : poll.timelineStage) ring.push(-60.0f + 60.0f * f);
            poll.timelineGR.push(-3.0f * f);
            for (QvRing& ring : poll.timelineHead) ring.push(f);
        }
    }
    state.SetLabel(state.range(0) != 0 ? "every sample differs" : "after the playing engine's ticks");
    for (auto _ : state) {
        ++playing.poll->historyPushCount;
        benchmark::DoNotOptimize(raster.render(*playing.poll).constBits());
    }
}
BENCHMARK(BM_BenchCompactRasterRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BenchCompactChromeRender(benchmark::State& state) {
    ensureApp();
    QvBenchCompactChrome chrome;
    QvBenchTextCache::publish(nullptr, false);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(
            chrome.image(flip ? QSizeF(880, 540) : QSizeF(880, 539), 1, nullptr).constBits());
    }
}
BENCHMARK(BM_BenchCompactChromeRender)->Unit(benchmark::kMicrosecond);

} // namespace
