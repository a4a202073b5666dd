// The vocal tract view's costs per display frame over a real engine singing A4: one Advance (the
// telemetry copy and the smoothing; goal ≤ 2 µs) and one Advance plus the paint of the plan into
// a 1280 × 760 image (goal ≤ 4 ms, a quarter of a 60 Hz frame).
#include "BenchApplication.h"
#include "model/RealEngine.h"

#include "kit/OvColor.h"
#include "panels/model/VocalTract.h"
#include "shell/QvVocalTractView.h"

#include <benchmark/benchmark.h>

#include <orvane.h>

#include <QImage>
#include <QPainter>

namespace {

using namespace MirelumeApp;

struct SingingEngine {
    SingingEngine() {
        real.engine.setVocalSynth(true);
        orve_set_exciter_mode(real.h(), 6);
        orve_note_on(real.h(), 69, 110);
        real.render(60);
    }
    MirelumeTest::RealEngine real;
};

void BM_VocalTractAdvance(benchmark::State& state) {
    SingingEngine singing;
    VocalTract tract;
    for (auto _ : state) {
        tract.advance(&singing.real.engine);
        benchmark::DoNotOptimize(tract.level);
    }
}
BENCHMARK(BM_VocalTractAdvance)->Unit(benchmark::kMicrosecond);

void BM_VocalTractAdvanceAndPaint1280x760(benchmark::State& state) {
    benchApplication();
    SingingEngine singing;
    VocalTract tract;
    QImage img(QSize(1280, 760), QImage::Format_ARGB32_Premultiplied);
    const auto lookup = [&singing](std::int64_t s) { return singing.real.engine.vocalWord(s); };
    for (auto _ : state) {
        tract.advance(&singing.real.engine);
        img.fill(ovColor(OvTheme::scopeBg));
        QPainter p(&img);
        QvVocalTractView::paintPlan(p, planVocalTract(tract, 1280, 760, lookup));
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_VocalTractAdvanceAndPaint1280x760)->Unit(benchmark::kMillisecond);

} // namespace
