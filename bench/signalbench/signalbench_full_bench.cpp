// The full layout's panels built so far on Qt's raster engine (offscreen, JetBrains Mono) after a
// tick of the poller over the real plug-in object playing four notes, through a warm text cache:
// the signal-flow panel's live layer at 1280 x 766, scale 1; the header values and status line
// together; and one redraw of the audio-timing popover (cache refresh, chrome and live). The
// frame's blocks and tick happen outside the timing.
#include "bench/QvBenchFull.h"
#include "bench/QvBenchFullCache.h"
#include "bench/QvBenchTextCache.h"
#include "bench/model/QvBenchPoll.h"

#include "SignalBenchPlaying.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <functional>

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

} // namespace
