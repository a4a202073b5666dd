// The modulation editor's live pictures on the main thread: one advance of a value trace (goal
// ≤ 50 ns), and one tick of the slot rail, its eight miniatures (two traces, three 48-point
// waveforms, three bar sets) evaluated from the engine's telemetry and painted offscreen at the
// rail's 260 points (goal ≤ 1.5 ms, under 3 % of a core at 15 Hz); one tick of the slot detail's
// preview strip (telemetry read, 240-point preview, fold, paint at 1000 × 64; goal ≤ 1 ms); and
// opening the whole editor, rail and detail built and laid out at 1280 × 722 (goal ≤ 40 ms).
#include "BenchApplication.h"

#include "model/FakePluginPort.h"
#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"
#include "modulation/QvModSlotDetail.h"
#include "modulation/QvModSlotRail.h"
#include "modulation/QvModSlotRow.h"
#include "modulation/model/QvModValueTrace.h"
#include "shell/QvModOverlay.h"

#include <OrvaneKit/OrvaneModTarget.h>

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <orvane.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace MirelumeApp;
using OrvaneKit::OrvaneModSlot;

void BM_ModTraceAdvance(benchmark::State& state) {
    QvModValueTrace trace;
    double time = 0.0;
    float value = 0.0f;
    trace.advance(time, value, 1);
    for (auto _ : state) {
        time += 1.0 / 15.0;
        value = value > 0.9f ? -1.0f : value + 0.01f;
        trace.advance(time, value, 1);
        benchmark::DoNotOptimize(trace.ring.head);
    }
}
BENCHMARK(BM_ModTraceAdvance);

// A real facade over a real engine (the tests' fake plug-in behind the port), as the editor has.
struct ModBenchEditor {
    ModBenchEditor() {
        QvEngineFacade::Services services;
        services.port = &port;
        services.editorPrefs = foundation::PreferenceSuite::inMemory("bench-mod-editor");
        services.standardPrefs = foundation::PreferenceSuite::inMemory("bench-mod-standard");
        facade = QvEngineFacade::make(
            handle, port.plugin(), std::make_shared<QvParamStore>(), 48000.0, 512,
            [this](int i) {
                return std::pair<double, double>(port.paramMin(static_cast<unsigned>(i)),
                                                 port.paramMax(static_cast<unsigned>(i)));
            },
            [this](int i) { return port.paramDefault(static_cast<unsigned>(i)); }, services);
        // Two traces, three fixed shapes, three rhythms, every slot routed.
        const std::int64_t shapes[] = {4, 5, 0, 1, 2};
        for (int i = 0; i < 8; ++i) {
            OrvaneModSlot slot;
            slot.type = i < 5 ? OrvaneModSlot::Kind::lfo : OrvaneModSlot::Kind::euclid;
            slot.shape = i < 5 ? shapes[i] : 0;
            slot.sync = false;
            slot.rateHz = 2.0f;
            slot.euHits = 3 + i;
            slot.euSteps = 8 + i;
            slot.routes.push_back({static_cast<OrvaneKit::OrvaneModTarget>(i), 0.5f});
            facade->setModSlot(i, slot);
        }
    }
    ~ModBenchEditor() {
        facade.reset();
        orve_destroy(handle);
    }
    void render() {
        float in[512] = {}, left[512], right[512];
        orve_render(handle, in, left, right, 512);
    }

    foundation::ManualDriver mainQueue;
    ::OrvaneEngine* handle = orve_create(512, 48000.0);
    MirelumeTest::FakePluginPort port;
    std::shared_ptr<QvEngineFacade> facade;
};

void BM_ModRailTick(benchmark::State& state) {
    benchApplication();
    ModBenchEditor editor;
    {
        QvModSlotRailInputs in;
        in.facade = editor.facade;
        QvModSlotRail rail(std::move(in));
        rail.resize(260, 760);
        rail.show();
        QImage image(260, 760, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        double time = 0.0;
        for (auto _ : state) {
            state.PauseTiming();
            editor.render();
            time += 1.0 / 15.0;
            state.ResumeTiming();
            QPainter painter(&image);
            for (int i = 0; i < QvModSlotRail::kSlots; ++i) {
                QvModSlotMiniature* mini = rail.row(i)->miniature();
                mini->evaluate(time);
                mini->render(&painter, mini->mapTo(&rail, QPoint(0, 0)), QRegion(), QWidget::DrawChildren);
            }
        }
    }
}
BENCHMARK(BM_ModRailTick)->Unit(benchmark::kMicrosecond);

void BM_ModDetailPreviewTick(benchmark::State& state) {
    benchApplication();
    ModBenchEditor editor;
    {
        // Slot 3 is a sine (shape 0), drawn as two folded 240-point cycles with the marker.
        OrvaneModSlot sine = editor.facade->patch().params.get().modSlots[3];
        sine.bipolar = false;
        editor.facade->setModSlot(3, sine);
        QvModSlotDetail detail(editor.facade, 3);
        detail.resize(1032, 722);
        detail.show();
        QApplication::processEvents();
        QvModPreviewStrip* strip = detail.previewStrip();
        strip->resize(1000, 64);
        QImage image(1000, 64, QImage::Format_ARGB32_Premultiplied);
        double time = 0.0;
        for (auto _ : state) {
            state.PauseTiming();
            editor.render();
            time += 1.0 / 15.0;
            state.ResumeTiming();
            strip->evaluate(time);
            QPainter painter(&image);
            strip->render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
        }
        if (strip->picture().line.size() != 240) state.SkipWithError("the strip drew no 240-point cycle");
    }
}
BENCHMARK(BM_ModDetailPreviewTick)->Unit(benchmark::kMicrosecond);

void BM_ModOverlayOpen(benchmark::State& state) {
    benchApplication();
    ModBenchEditor editor;
    {
        QWidget host;
        host.resize(1280, 722);
        host.show();
        QApplication::processEvents();
        bool presented = true;
        for (auto _ : state) {
            auto* overlay = new QvModOverlay(
                {editor.facade, {[&] { return presented; }, [&](bool v) { presented = v; }}}, &host);
            overlay->setGeometry(0, 0, 1280, 722);
            overlay->show();
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            benchmark::DoNotOptimize(overlay->detail()->header());
            state.PauseTiming();
            delete overlay;
            QApplication::processEvents();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ModOverlayOpen)->Unit(benchmark::kMillisecond);

} // namespace
