// Painting cost of the knob and the fader on Qt's offscreen platform: one knob repaint with warm
// layer caches, building one size's dial caches (well, cap with its shadow, engraved track), and a
// 1280 × 760 frame of 40 knobs and 20 faders with warm caches.
#include "BenchApplication.h"
#include "kit/BleedLayer.h"
#include "kit/MachinedPaint.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneKnob.h"
#include "kit/OvColor.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

namespace {

using namespace MirelumeApp;

// Backing store for the control bindings. The frame benchmark uses slots 0 to 39 for knobs and 40
// to 59 for faders, so more controls there may need more than 64 slots.
struct Values {
    std::vector<float> v = std::vector<float>(64, 0.5f);
};

// Spreads the knob positions over eleven values: i = 3 gives 0.3, i = 10 gives 1.0 and i = 11
// starts again at 0. The lambdas hold a reference to values, so it must outlive the knob; the
// callers declare it before the window that owns the knobs.
KnobInputs knobInputs(Values& values, int i) {
    values.v[static_cast<std::size_t>(i)] = static_cast<float>(i % 11) / 10.0f;
    KnobInputs in;
    in.label = "bright";
    in.value = [&values, i] { return values.v[static_cast<std::size_t>(i)]; };
    in.setValue = [&values, i](float x) { values.v[static_cast<std::size_t>(i)] = x; };
    in.defaultValue = 0.5f;
    in.size = 48;
    return in;
}

void BM_KnobRepaintWarm(benchmark::State& state) {
    benchApplication();
    Values values;
    QWidget window;
    auto* knob = new OrvaneKnob(knobInputs(values, 3), &window);
    window.show();
    QApplication::processEvents();
    QImage img(QSize(120, 140), QImage::Format_ARGB32_Premultiplied);
    img.fill(ovColor(OvTheme::background));
    // Paints the knob's bleed layer straight into the image, without going through the window's
    // own painting. The image isn't cleared between calls, so the fill isn't part of the timing.
    const auto paint = [&] {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        knob->bleedLayer()->paintContent(p);
    };
    paint(); // warms the caches
    for (auto _ : state) {
        paint();
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_KnobRepaintWarm)->Unit(benchmark::kMicrosecond);

void BM_DialCachesBuild(benchmark::State& state) {
    benchApplication();
    DialPaintState st;
    st.size = 48;
    st.value = 0.5f;
    st.pointer = OvTheme::knobFill;
    QImage img(QSize(120, 120), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A new painter each time: each one keeps its own resting face beside the shared layers.
        DialPainter painter;
        // Emptying the cache before each paint makes the layers be built again; without it, later
        // iterations could reuse them.
        painter.cache().clear();
        QPainter p(&img);
        painter.paint(p, QPointF(60, 60), st);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_DialCachesBuild)->Unit(benchmark::kMillisecond);

void BM_FrameOf40KnobsAnd20Faders(benchmark::State& state) {
    benchApplication();
    Values values;
    QWidget window;
    window.resize(1280, 760);
    for (int i = 0; i < 40; ++i) {
        auto* knob = new OrvaneKnob(knobInputs(values, i), &window);
        // Ten columns 120 apart and four rows 110 apart: the last knob, i = 39, lands at (1120,
        // 370).
        knob->move(40 + (i % 10) * 120, 40 + (i / 10) * 110);
    }
    for (int i = 0; i < 20; ++i) {
        FaderInputs in;
        in.accessibilityLabel = "Mix";
        in.value = [&values, i] { return values.v[static_cast<std::size_t>(40 + i)]; };
        in.setValue = [&values, i](float x) { values.v[static_cast<std::size_t>(40 + i)] = x; };
        // Odd faders get five detents and even ones none, so the frame contains both kinds.
        in.detents = i % 2 ? std::optional<int>(5) : std::nullopt;
        auto* fader = new OrvaneFader(in, &window);
        fader->setFixedWidth(260);
        // Four columns of five rows below the knobs: i = 19 lands at (940, 692), and its 260 width
        // ends at 1200, inside the 1280 frame.
        fader->move(40 + (i % 4) * 300, 500 + (i / 4) * 48);
    }
    window.show();
    QApplication::processEvents();
    QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        frame.fill(ovColor(OvTheme::background));
        QPainter p(&frame);
        // DrawChildren alone leaves out the window's own background, which the fill above
        // supplies.
        window.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    };
    paint(); // warms the caches
    for (auto _ : state) {
        paint();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_FrameOf40KnobsAnd20Faders)->Unit(benchmark::kMillisecond);

} // namespace
