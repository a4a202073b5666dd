// The resonator panel over a real engine and a patch, offscreen: the plain model's re-read of a
// patch whose excitation filter did not change (no engine call), the widget's re-read with the
// refresh of its controls (a new load token), one voice-meter reading with its repaint, the gear
// sheet's content rebuilt after a model change, and one contour drag step to the engine.
#include "BenchApplication.h"

#include "kit/OrvaneNumericField.h"
#include "panels/ResonatorPanel.h"

#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"

#include <foundation/MainQueue.h>

#include <benchmark/benchmark.h>

#include <orvane.h>

#include <QApplication>

#include <memory>
#include <string>

namespace {

using namespace MirelumeApp;

struct EngineAndPatch {
    EngineAndPatch()
        : handle(orve_create(512, 48000.0), &orve_destroy),
          engine(OrvaneKit::OrvaneEngine::adopting, handle.get(), 48000.0, 512) {
        // A set filter, so the re-read compares real values (and finds them unchanged).
        patch.edit([](OrvaneKit::OrvanePresetParams& p) {
            p.excitationCutoffHz = 800.0f;
            p.excitationResonance = 0.3f;
            p.excitationMode = 0.25f;
        });
    }
    foundation::ManualDriver driver;
    std::unique_ptr<::OrvaneEngine, void (*)(::OrvaneEngine*)> handle;
    OrvaneKit::OrvaneEngine engine;
    OrvaneKit::OrvanePatch patch;
};

void BM_ResonatorPanelModelReseed(benchmark::State& state) {
    EngineAndPatch rig;
    ResonatorPanelCore core(&rig.engine, &rig.patch);
    core.reseed(); // the first re-read pushes the filter once
    for (auto _ : state) {
        core.reseed();
        benchmark::DoNotOptimize(core.state.excitationCutoffKnob);
    }
}
BENCHMARK(BM_ResonatorPanelModelReseed);

ResonatorPanelInputs panelInputs(EngineAndPatch& rig, std::int64_t token) {
    ResonatorPanelInputs in;
    in.engine = &rig.engine;
    in.patch = &rig.patch;
    in.loadToken = token;
    in.spreadsKnobs = true;
    in.usesFlatExciterPicker = true;
    in.showsDesktopExciterFrontEnd = true;
    in.face = ResonatorPanelFace::simple;
    return in;
}

void BM_ResonatorPanelReread(benchmark::State& state) {
    benchApplication();
    EngineAndPatch rig;
    std::int64_t token = 0;
    ResonatorPanel panel(panelInputs(rig, token));
    panel.resize(360, 700);
    panel.show();
    QApplication::processEvents();
    for (auto _ : state) {
        panel.setInputs(panelInputs(rig, ++token));
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ResonatorPanelReread)->Unit(benchmark::kMicrosecond);

void BM_ResonatorVoiceMeterTick(benchmark::State& state) {
    benchApplication();
    EngineAndPatch rig;
    orve_set_resonator_polyphony(rig.handle.get(), 4);
    ResonatorPanel panel(panelInputs(rig, 0));
    panel.resize(360, 700);
    panel.show();
    QApplication::processEvents();
    ResonatorVoiceMeter* meter = panel.voiceMeter();
    for (auto _ : state) {
        meter->tick();
        meter->repaint();
    }
}
BENCHMARK(BM_ResonatorVoiceMeterTick)->Unit(benchmark::kMicrosecond);

void BM_ResonatorChainSummary(benchmark::State& state) {
    EngineAndPatch rig;
    ResonatorPanelCore core(&rig.engine, &rig.patch);
    core.state.model = 0;
    core.state.exciter = 0;
    core.state.exciterSlotA = 9;
    core.state.exciterSlotB = 5;
    core.state.exciterMixKnob = 0.35f;
    core.state.exciterAttackKnob = 0.3f;
    core.excitation.setExcitationCutoffHz(800.0f);
    for (auto _ : state) {
        const std::string text = core.chainSummary().hoverText();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ResonatorChainSummary);

// A slot A choice as the menu makes it: the model's writes, then the deck rebuilt with its
// widgets (their paint outside the timing).
void BM_ResonatorDeckRefreshAfterSlotAChoice(benchmark::State& state) {
    benchApplication();
    EngineAndPatch rig;
    ResonatorPanel panel(panelInputs(rig, 0));
    panel.resize(360, 860);
    panel.show();
    QApplication::processEvents();
    bool noise = false;
    for (auto _ : state) {
        noise = !noise;
        const_cast<ResonatorPanelCore&>(panel.core())
            .chooseSlotA(noise ? FlatSlotAEntry::kind(9) : FlatSlotAEntry::classic());
        panel.deck()->refresh();
        state.PauseTiming();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ResonatorDeckRefreshAfterSlotAChoice)->Unit(benchmark::kMicrosecond);

// A model change (between the quantised model, which shows the voicing selector, and a
// string-synth model, which shows the Scale chooser), then the sheet's content built anew; the
// old content's deletion and paint outside the timing.
void BM_ResonatorSheetRebuild(benchmark::State& state) {
    benchApplication();
    EngineAndPatch rig;
    ResonatorPanel panel(panelInputs(rig, 0));
    panel.resize(360, 860);
    panel.show();
    QApplication::processEvents();
    auto& core = const_cast<ResonatorPanelCore&>(panel.core());
    bool strings = false;
    for (auto _ : state) {
        strings = !strings;
        core.chooseModel(strings ? 7 : 4);
        QWidget* content = panel.makeAdvancedControls(nullptr);
        benchmark::DoNotOptimize(content);
        state.PauseTiming();
        delete content;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ResonatorSheetRebuild)->Unit(benchmark::kMicrosecond);

// One step of an attack drag: the position kept, the commit to patch and engine, the five stage
// fields re-read.
void BM_ResonatorContourDragStep(benchmark::State& state) {
    benchApplication();
    EngineAndPatch rig;
    ResonatorPanel panel(panelInputs(rig, 0));
    panel.resize(360, 860);
    panel.show();
    QApplication::processEvents();
    auto& core = const_cast<ResonatorPanelCore&>(panel.core());
    float n = 0.2f;
    for (auto _ : state) {
        n = n >= 0.8f ? 0.2f : n + 0.01f;
        core.setExciterKnob(ExciterEnvelopeStage::attack, n);
        core.commitExciterContour(ExciterEnvelopeStage::attack, n);
        for (ExciterContourStage stage : kExciterContourStages) panel.field(stage)->refresh();
    }
}
BENCHMARK(BM_ResonatorContourDragStep)->Unit(benchmark::kMicrosecond);

} // namespace
