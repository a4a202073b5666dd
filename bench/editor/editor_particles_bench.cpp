// The particles panel over a real engine: the model's reseed, each container sizing and placing
// nine knobs in three bands, a repaint of the header, the engine line and the nine knobs at scale 1
// with warm caches, and one tempo-poll tick without a sweep and with a synced sweep.
#include "BenchApplication.h"
#include "panels/particles/CloudControls.h"
#include "panels/particles/model/CloudLayouts.h"

#include "OrvaneKit/CloudEngineModeStore.h"
#include "OrvaneKit/CloudQuickPreset.h"
#include "OrvaneKit/CloudSharedSizeStore.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/ParticlesClockSweep.h"
#include "OrvaneKit/StretchHeadsLockStore.h"

#include <foundation/MainQueue.h>

#include <orvane.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>

#include <memory>
#include <vector>

namespace {

using namespace MirelumeApp;

// Holds the engine, patch and stores that a model or panel works on, without a facade. What
// inputs() hands out are raw pointers and callbacks into this object, so the rig must stay in
// place and outlive each model and window; the benchmarks ensure this by declaring it first. Edits
// made through rig.patch reach the same patch the model was given.
struct ParticlesRig {
    foundation::ManualDriver driver;
    OrvaneKit::OrvaneEngine engine{48000.0, 512};
    OrvaneKit::OrvanePatch patch;
    std::vector<float> headPos{0.0f, 0.0f, 0.0f};
    float mix = 0.65f;
    OrvaneKit::CloudEngineModeStore modeStore;
    OrvaneKit::ParticlesClockStore clockStore;
    OrvaneKit::CloudSharedSizeStore sizeStore;
    OrvaneKit::StretchHeadsLockStore lockStore;

    CloudControlsInputs inputs() {
        CloudControlsInputs in;
        in.engine = &engine;
        in.patch = &patch;
        // The getter returns a copy, so changing its result does nothing to the rig; a change must
        // come back through the setter, which replaces the whole vector.
        in.headPos = {[this] { return headPos; }, [this](std::vector<float> v) { headPos = std::move(v); }};
        in.engineModeStore = &modeStore;
        in.clockStore = &clockStore;
        in.sharedSizeStore = &sizeStore;
        in.stretchLockStore = &lockStore;
        in.mix = OvBinding<float>{[this] { return mix; }, [this](float m) { mix = m; }};
        in.section = CloudSection::full;
        in.knobGrouping = CloudKnobGrouping::materialMotion;
        in.mixPlacement = CloudMixPlacement::motionKnob;
        return in;
    }
};

void BM_ParticlesReseed(benchmark::State& state) {
    ParticlesRig rig;
    CloudControlsModel model(rig.inputs());
    for (auto _ : state) {
        // The patch does not change between rounds, so this times a reseed from the same values
        // over and over.
        model.reseed();
        benchmark::DoNotOptimize(model.state);
    }
}
BENCHMARK(BM_ParticlesReseed)->Unit(benchmark::kMicrosecond);

// Nine knobs in three bands of four, two and three.
void BM_ParticlesContainers(benchmark::State& state) {
    using namespace CloudLayouts;
    const std::vector<Size> knobs(9, Size{54, 78});
    const KnobFlow flow{10, 8};
    const BandFlow bands{16, 10};
    const DesktopHeadKnobLayout desktop{5};
    const IPadStudioHeadKnobLayout ipad{8};
    // The cuts at 4 and 6 give knobs 0 to 3, 4 and 5, and 6 to 8.
    const std::vector<std::vector<Size>> groups{std::vector<Size>(knobs.begin(), knobs.begin() + 4),
                                                std::vector<Size>(knobs.begin() + 4, knobs.begin() + 6),
                                                std::vector<Size>(knobs.begin() + 6, knobs.end())};
    for (auto _ : state) {
        std::vector<Size> bandSizes;
        for (const auto& g : groups) bandSizes.push_back(flow.sizeThatFits(std::nullopt, g));
        // Gives the height of band i at width w by running the knob flow again. Sizing and placing
        // share it, so the total height and the placed bands rest on the same measurements.
        const ConstrainedHeight h = [&](std::size_t i, double w) {
            return flow.sizeThatFits(w, groups[i]).height;
        };
        const Size total = bands.sizeThatFits(300.0, bandSizes, h);
        // The height found by the sizing pass becomes the height of the rectangle to fill, so the
        // two calls must keep this order and the same width of 300.
        auto placed = bands.place({0, 0, 300, total.height}, bandSizes, h);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            // Pairs placement i with group i, so place() has to return one entry per band in the
            // order the sizes were given.
            const auto& p = placed[i];
            benchmark::DoNotOptimize(flow.place({p.x, p.y, p.proposal.width, p.proposal.height}, groups[i]));
        }
        benchmark::DoNotOptimize(desktop.place({0, 0, 200, 200}, groups[0]));
        benchmark::DoNotOptimize(ipad.place({0, 0, 200, 200}, groups[2]));
    }
}
BENCHMARK(BM_ParticlesContainers)->Unit(benchmark::kMicrosecond);

void BM_ParticlesRepaintWarm(benchmark::State& state) {
    benchApplication();
    ParticlesRig rig;
    QWidget window;
    window.resize(460, 300);
    // The window deletes the panel as its child. It is declared after the rig and so destroyed
    // before it, while the panel's pointers still hold.
    auto* panel = new CloudControls(rig.inputs(), &window);
    panel->setGeometry(0, 0, 460, 300);
    window.show();
    QApplication::processEvents();
    QImage img(QSize(460, 300), QImage::Format_ARGB32_Premultiplied);
    // Clearing the image is part of the timed work. The painter ends with the lambda, so the
    // drawing is complete before the pixels are read.
    const auto paint = [&] {
        img.fill(Qt::black);
        QPainter p(&img);
        panel->render(&p);
    };
    paint(); // warms the caches
    for (auto _ : state) {
        paint();
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_ParticlesRepaintWarm)->Unit(benchmark::kMillisecond);

// With argument 0 the tempo stays at 120 throughout; with 1 it changes before each tick.
void BM_TempoTick(benchmark::State& state) {
    const bool sweeps = state.range(0) != 0;
    ParticlesRig rig;
    // The clock is set before the model is built and reseeded, so the model starts from the edited
    // patch.
    rig.patch.edit([](OrvaneKit::OrvanePresetParams& p) { p.particlesClock = 1; });
    CloudControlsModel model(rig.inputs());
    model.reseed();
    ::OrvaneEngine* h = rig.engine.renderHandle();
    float bpm = 120.0f;
    orve_set_tempo(h, bpm);
    int sweepsSeen = 0;
    for (auto _ : state) {
        const double before = model.state.lastPolledBpm;
        if (sweeps) {
            // A whole beat per minute more on every tick: the synced sweep runs each time.
            bpm = bpm >= 200.0f ? 120.0f : bpm + 1.0f;
            // The tempo runs 121, 122 and on to 200, then drops to 120. The wrap is a change too,
            // so no two successive ticks see the same tempo.
            orve_set_tempo(h, bpm);
        }
        model.tempoTick();
        // Counts a tick when it moved lastPolledBpm. The sum is not divided by the iterations, so
        // the reported counter grows with them.
        sweepsSeen += model.state.lastPolledBpm != before ? 1 : 0;
        benchmark::DoNotOptimize(model.state.lastPolledBpm);
    }
    state.counters["sweeps"] = sweepsSeen;
}
BENCHMARK(BM_TempoTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PlayheadsRowRepaintWarm(benchmark::State& state) {
    benchApplication();
    ParticlesRig rig;
    QWidget window;
    window.resize(930, 180);
    // Starts from the same rig inputs but lets studioPlayheadsRow adapt them, so this panel
    // differs from the full one above in its setup as well as its size.
    CloudControlsInputs in = CloudInstances::studioPlayheadsRow(rig.inputs(), false);
    auto* panel = new CloudControls(in, &window);
    panel->setGeometry(0, 0, 930, 180);
    window.show();
    QApplication::processEvents();
    QImage img(QSize(930, 180), QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        img.fill(Qt::black);
        QPainter p(&img);
        panel->render(&p);
    };
    paint(); // warms the caches
    for (auto _ : state) {
        paint();
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_PlayheadsRowRepaintWarm)->Unit(benchmark::kMillisecond);

// A mode switch redraws the grouped area: bands and knobs shown or left out, then the layout pass.
void BM_GroupedAreaAfterModeSwitch(benchmark::State& state) {
    benchApplication();
    ParticlesRig rig;
    QWidget window;
    window.resize(390, 340);
    // The mix binding passed here reads and writes the same rig.mix as the one inside inputs(), so
    // both stay in step.
    auto* panel = new CloudControls(
        CloudInstances::studioMain(rig.inputs(),
                                   {[&rig] { return rig.mix; }, [&rig](float m) { rig.mix = m; }}, [] {}),
        &window);
    panel->setGeometry(0, 0, 390, 340);
    window.show();
    QApplication::processEvents();
    std::int64_t mode = 0;
    for (auto _ : state) {
        // Cycles 1, 2, 3, 0, so each round after the first switches away from the mode just shown.
        mode = (mode + 1) % 4;
        // The patch must change first, because the store is reseeded from its parameters; the
        // other way round it would publish the previous mode.
        rig.patch.edit([mode](OrvaneKit::OrvanePresetParams& p) { p.cloudEngineMode = mode; });
        rig.modeStore.reseed(rig.patch.params.get()); // the panel redraws on the store's publish
        // The loop runs no event pass, so a posted layout request would stay undelivered;
        // activate() does the pending layout inside the timing.
        panel->knobArea()->layout()->activate();
        benchmark::DoNotOptimize(panel->knobArea()->sizeHint());
    }
}
BENCHMARK(BM_GroupedAreaAfterModeSwitch)->Unit(benchmark::kMicrosecond);

void BM_QuickPresetSynced(benchmark::State& state) {
    ParticlesRig rig;
    rig.patch.edit([](OrvaneKit::OrvanePresetParams& p) { p.particlesClock = 1; });
    const auto& slate = OrvaneKit::CloudQuickPreset::slate();
    std::size_t i = 0;
    for (auto _ : state) {
        // Walks the slate in order and wraps at its end: with four presets, 0, 1, 2, 3, 0. The
        // slate must not be empty, since the remainder by zero is undefined.
        slate[i++ % slate.size()].apply(rig.patch, rig.engine);
        // apply() gives back nothing to keep, so this barrier makes the compiler treat its writes
        // to memory as needed.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QuickPresetSynced)->Unit(benchmark::kMicrosecond);

} // namespace
