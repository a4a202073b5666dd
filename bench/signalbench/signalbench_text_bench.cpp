// The bench's text on Qt's raster engine (offscreen platform, the shipped JetBrains Mono): a cache
// hit, the render of a 6-character line at scale 2 (what a miss pays), and 200 bench labels drawn
// into a 1280 x 766 image from a warm cache against drawing them directly.
#include "signalbench/QvBenchPainter.h"
#include "signalbench/QvBenchTextCache.h"
#include "signalbench/model/QvBenchLabels.h"
#include "kit/KitFonts.h"
#include "kit/OvColor.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <vector>

namespace {

using namespace MirelumeApp;

void ensureGuiApp() {
    static QCoreApplication* app = []() -> QCoreApplication* {
        // The compact layout's benchmarks may have made the one application already.
        if (QCoreApplication* existing = QCoreApplication::instance()) return existing;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "mirelume_signalbench_bench";
        static char* argv[] = {name, nullptr};
        auto* a = new QGuiApplication(argc, argv);
        loadKitFonts();
        return a;
    }();
    benchmark::DoNotOptimize(app);
}

const QColor& ink() {
    static const QColor c = ovColor(OvTheme::inkPrimary);
    return c;
}

void frame(QvBenchTextCache& cache, qreal scale) {
    cache.begin({scale, true});
    cache.setTransform(1, {});
}

void BM_BenchTextCacheHit(benchmark::State& state) {
    ensureGuiApp();
    const QvBenchFont font = QvBenchFont::make(10, 500);
    QvBenchTextCache cache;
    frame(cache, 1);
    frame(cache, 1);
    const QString line = QString::fromStdString(QvBenchLabels::tenths(-12.5f));
    if (!cache.lookup(line, font, ink())) state.SkipWithError("not cached");
    for (auto _ : state) benchmark::DoNotOptimize(cache.lookup(line, font, ink()));
}
BENCHMARK(BM_BenchTextCacheHit);

void BM_BenchTextRender6AtScale2(benchmark::State& state) {
    ensureGuiApp();
    const QvBenchFont font = QvBenchFont::make(10, 500);
    QvBenchTextCache cache;
    frame(cache, 2);
    const QvBenchTextCache::Key key{"-12.50", font.size, font.weight, ink().rgba(), cache.keyScale};
    for (auto _ : state) benchmark::DoNotOptimize(cache.render(key, font, ink()));
}
BENCHMARK(BM_BenchTextRender6AtScale2)->Unit(benchmark::kMicrosecond);

// 200 labels over the canvas as a layout places them: numbers, names and units, three anchors.
void drawLabels(QPainter& p, const QvBenchFont& font) {
    static const std::vector<QString> labels = [] {
        std::vector<QString> out;
        const char* words[] = {"RES A", "CLOUD", "OUTPUT", "dB", "ms", "p99", "GRAINS", "BPM"};
        for (int i = 0; i < 200; ++i)
            out.push_back(i % 4 == 3 ? QString(words[i % 8])
                                     : QString::fromStdString(
                                           QvBenchLabels::tenths(-90.0f + 1.7f * static_cast<float>(i))));
        return out;
    }();
    for (int i = 0; i < 200; ++i)
        QvBenchPainter::text(p, labels[static_cast<std::size_t>(i)], 20 + 125.0 * (i % 10),
                             30 + 36.0 * (i / 10), font, ink(), 0.5 * (i % 3));
}

void BM_Bench200Labels(benchmark::State& state) {
    ensureGuiApp();
    const bool cached = state.range(0) != 0;
    const QvBenchFont font = QvBenchFont::make(10, 500);
    QImage image(1280, 766, QImage::Format_ARGB32_Premultiplied);
    image.fill(ovColor(OvTheme::background));
    QvBenchTextCache cache;
    auto draw = [&] {
        cache.begin(QvBenchEnvironment{1, true});
        QvBenchTextCache::publish(cached ? &cache : nullptr, false);
        QPainter p(&image);
        cache.setTransform(1, {});
        drawLabels(p, font);
        QvBenchTextCache::publish(nullptr, false);
    };
    for (int i = 0; i < 10; ++i) draw(); // warm: 32 new lines a frame
    for (auto _ : state) draw();
    state.SetLabel(cached ? "warm cache" : "direct");
}
BENCHMARK(BM_Bench200Labels)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
