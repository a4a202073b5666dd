// The sung voice's views over a real engine singing A4: the vocal tract view's costs per display
// frame, one Advance (the telemetry copy and the smoothing; goal ≤ 2 µs) and one Advance plus the
// paint of the plan into a 1280 × 760 image (goal ≤ 4 ms, a quarter of a 60 Hz frame); and the
// voice block's visibility check with one fader change into the engine (goal ≤ 20 µs).
#include "BenchApplication.h"
#include "model/RealEngine.h"

#include "kit/OvColor.h"
#include "OrvaneKit/OrvanePatch.h"
#include "panels/voice/model/VocalTract.h"
#include "panels/voice/model/VoiceBlockModel.h"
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

namespace {

// The voice block's visibility check on the patch, and one fader change: the patch write and both
// sends into a real engine (goal ≤ 20 µs).
void BM_VoiceBlockVisibilityAndSend(benchmark::State& state) {
    MirelumeTest::RealEngine real;
    OrvaneKit::OrvanePatch patch;
    patch.edit([](OrvaneKit::OrvanePresetParams& p) {
        p.vocalSynth = true;
        p.exciterMode = 6;
    });
    VoiceBlockModel model(&real.engine, &patch, {[] { return std::int64_t{0}; }, {}}, nullptr);
    float v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.visible());
        v = v > 0.9f ? 0.0f : v + 0.01f;
        model.setDirect(v);
    }
}
BENCHMARK(BM_VoiceBlockVisibilityAndSend)->Unit(benchmark::kMicrosecond);

} // namespace
