// The effect cards on Qt's offscreen platform over a real engine: one frame of the bloom strip's
// return flow (goal ≤ 50 µs), a repaint of the bloom knob-tier card and of the delay card at
// scale 1 with warm caches (goal ≤ 0.5 ms each), and one custom-scale toggle with its preference
// write to a real file (the write's fsync dominates; real time).
#include "BenchApplication.h"
#include "model/RealEngine.h"

#include "OrvaneKit/CustomScaleStore.h"
#include "OrvaneKit/OrvanePatch.h"
#include "kit/OrvaneChip.h"
#include "kit/OvColor.h"
#include "panels/effects/BloomBus.h"
#include "panels/tuning/CustomScaleEditor.h"
#include "panels/effects/DelayPanel.h"

#include <foundation/PreferenceSuite.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace {

using namespace MirelumeApp;

void BM_ReturnFlowFrame(benchmark::State& state) {
    benchApplication();
    QImage img(QSize(200, 22), QImage::Format_ARGB32_Premultiplied);
    double t = 7.9e8;
    for (auto _ : state) {
        img.fill(ovColor(OvTheme::cardSurface2));
        QPainter p(&img);
        ReturnFlowView::paintFrame(p, returnFlowFrame(t, 200, 22, 0.7f));
        t += 0.05;
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_ReturnFlowFrame)->Unit(benchmark::kMicrosecond);

// Renders a card (its knobs' bleed layers are its children) into an image, once to warm the caches.
template <class Card> void repaint(benchmark::State& state, Card* card, QWidget& window, QSize size) {
    card->setGeometry(QRect(QPoint(0, 0), size));
    window.resize(size);
    window.show();
    QApplication::processEvents();
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        img.fill(ovColor(OvTheme::background));
        card->render(&img);
    };
    paint();
    for (auto _ : state) {
        paint();
        benchmark::DoNotOptimize(img.constBits());
    }
}

void BM_BloomKnobTierRepaint(benchmark::State& state) {
    benchApplication();
    MirelumeTest::RealEngine real;
    OrvaneKit::OrvanePatch patch;
    QWidget window;
    auto* card = new BloomBus({&real.engine, &patch, 0, true, false, false}, &window);
    repaint(state, card, window, QSize(360, card->height()));
}
BENCHMARK(BM_BloomKnobTierRepaint)->Unit(benchmark::kMicrosecond);

void BM_DelayCardRepaint(benchmark::State& state) {
    benchApplication();
    MirelumeTest::RealEngine real;
    OrvaneKit::OrvanePatch patch;
    QWidget window;
    auto* card = new DelayPanel({&real.engine, &patch, 0, false}, &window);
    repaint(state, card, window, QSize(400, card->sizeHint().height()));
}
BENCHMARK(BM_DelayCardRepaint)->Unit(benchmark::kMicrosecond);

// A chip pressed on and off in turn: the model's toggle, the store's cleaning and the preference
// suite's write (lock, re-read, write, fsync, rename), and the chips' refresh.
void BM_ScaleEditorToggleWithWrite(benchmark::State& state) {
    benchApplication();
    std::string pattern = (std::filesystem::temp_directory_path() / "scale-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path dir = pattern;
    {
        auto prefs = foundation::PreferenceSuite::openFile(dir / "standard.json");
        OrvaneKit::CustomScaleStore store(prefs);
        QWidget window;
        auto* editor = new CustomScaleEditor({0, &store, 0, {}}, &window);
        editor->setGeometry(0, 0, 300, editor->heightForWidth(300));
        window.show();
        QApplication::processEvents();
        for (auto _ : state) editor->chip(5)->click();
        state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(prefs->file()));
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_ScaleEditorToggleWithWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
