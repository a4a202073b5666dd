// The gliss strip's hot paths: one ribbon repaint at 600 × 62 in each mode at fine density (224
// ridges in texture mode; goal ≤ 2 ms), and one drag event in notes mode that rebuilds the grid
// and calls a real engine (no repaint; goal ≤ 20 µs).
#include "BenchApplication.h"

#include "gliss/GlissRibbon.h"
#include "gliss/model/GlissStripModel.h"

#include <OrvaneKit/OrvaneEngine.h>

#include <foundation/MainQueue.h>

#include <orvane.h>

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace MirelumeApp;

struct StripRig {
    StripRig() : handle(orve_create(512, 48000.0)) {
        engine = std::make_shared<OrvaneKit::OrvaneEngine>(OrvaneKit::OrvaneEngine::adopting, handle, 48000.0,
                                                           512);
        GlissStripModelInputs in;
        in.notes = glissNotesOver(engine);
        in.scale = {[this] { return scale; }, [this](OrvaneKit::GlissScale s) { scale = s; }};
        in.baseNote = {[this] { return base; }, [this](std::int64_t b) { base = b; }};
        in.randomSeed = 1;
        model = std::make_unique<GlissStripModel>(std::move(in));
    }
    ~StripRig() {
        model.reset();
        engine.reset();
        orve_destroy(handle);
    }
    foundation::ManualDriver clock;
    ::OrvaneEngine* handle;
    std::shared_ptr<OrvaneKit::OrvaneEngine> engine;
    OrvaneKit::GlissScale scale = OrvaneKit::GlissScale::dorian;
    std::int64_t base = 48;
    std::unique_ptr<GlissStripModel> model;
};

void BM_GlissRibbonRepaint(benchmark::State& state) {
    benchApplication();
    StripRig rig;
    rig.model->setLocalMode(static_cast<GlissMode>(state.range(0)));
    rig.model->setLocalDensity(OrvaneKit::RidgeDensity::fine);
    rig.model->handleDrag(300, 600); // one marker
    QImage image(1200, 124, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        QPainter p(&image);
        GlissRibbon::paintRibbon(p, QSizeF(600, 62), *rig.model);
    }
}
BENCHMARK(BM_GlissRibbonRepaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_GlissNotesDragEvent(benchmark::State& state) {
    StripRig rig;
    double x = 0;
    for (auto _ : state) {
        // Across the ribbon and back: every few events enter a new zone (an off and an on).
        x = x >= 600 ? 0 : x + 7;
        rig.clock.advance(1.0 / 120);
        rig.model->handleDrag(x, 600);
    }
}
BENCHMARK(BM_GlissNotesDragEvent)->Unit(benchmark::kMicrosecond);

} // namespace
