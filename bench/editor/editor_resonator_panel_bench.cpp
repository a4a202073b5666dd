// The resonator panel over a real engine and a patch, offscreen: the plain model's re-read of a
// patch whose excitation filter did not change (no engine call), the widget's re-read with the
// refresh of its controls (a new load token), one voice-meter reading with its repaint, the gear
// sheet's content rebuilt after a model change, one contour drag step to the engine, a full paint
// of each face (the simple face at 360 wide, the automatic face at 600, the chain editor in the
// cover at 480 × 436) and the simple face's refresh when arming slot B swaps its picker for the
// chain badge.
#include "BenchApplication.h"

#include "kit/OrvaneNumericField.h"
#include "kit/OrvaneSheet.h"
#include "kit/QvFitToHeight.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"
#include "model/FakePluginPort.h"
#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"
#include "panels/resonator/QvExciterEditorCover.h"
#include "panels/resonator/ResonatorPanel.h"

#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <benchmark/benchmark.h>

#include <orvane.h>

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

ResonatorPanelInputs panelInputs(EngineAndPatch& rig, std::int64_t token,
                                 ResonatorPanelFace face = ResonatorPanelFace::simple) {
    ResonatorPanelInputs in;
    in.engine = &rig.engine;
    in.patch = &rig.patch;
    in.loadToken = token;
    in.spreadsKnobs = true;
    in.usesFlatExciterPicker = true;
    in.showsDesktopExciterFrontEnd = true;
    in.face = face;
    in.showLevel = face != ResonatorPanelFace::automatic;
    in.splitsCompactArm = face == ResonatorPanelFace::automatic;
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
    ResonatorPanel panel(panelInputs(rig, 0, ResonatorPanelFace::automatic));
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

// After a model change (between the quantised model, which shows the voicing selector, and a
// string-synth model, which shows the Scale chooser), the sheet's content built anew; the model
// change itself, the old content's deletion and paint outside the timing.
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
        // The model change and the face's answer to it are the picker's, not the sheet's.
        state.PauseTiming();
        strings = !strings;
        core.chooseModel(strings ? 7 : 4);
        state.ResumeTiming();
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
// fields of the open gear sheet re-read.
void BM_ResonatorContourDragStep(benchmark::State& state) {
    benchApplication();
    EngineAndPatch rig;
    ResonatorPanel panel(panelInputs(rig, 0));
    panel.resize(360, 860);
    panel.show();
    QApplication::processEvents();
    std::unique_ptr<QWidget> sheet(panel.makeAdvancedControls(nullptr));
    std::vector<OrvaneNumericField*> fields;
    for (const char* name :
         {"qv-sheet-delay", "qv-sheet-attack", "qv-sheet-decay", "qv-sheet-sus", "qv-sheet-release"})
        fields.push_back(
            dynamic_cast<OrvaneNumericField*>(sheet->findChild<QWidget*>(QString::fromLatin1(name))));
    auto& core = const_cast<ResonatorPanelCore&>(panel.core());
    float n = 0.2f;
    for (auto _ : state) {
        n = n >= 0.8f ? 0.2f : n + 0.01f;
        core.setExciterKnob(ExciterEnvelopeStage::attack, n);
        core.commitExciterContour(ExciterEnvelopeStage::attack, n);
        for (OrvaneNumericField* field : fields)
            if (field) field->refresh();
    }
}
BENCHMARK(BM_ResonatorContourDragStep)->Unit(benchmark::kMicrosecond);

// Renders a widget with its children into an image, once to warm the caches, then per iteration;
// `beforeEach` runs first in each (the cover's: its cached picture of the panel made stale, so
// the panel is painted whole every time).
void fullPaint(benchmark::State& state, QWidget& widget, QSize size,
               const std::function<void()>& beforeEach = {}) {
    widget.resize(size);
    widget.show();
    QApplication::processEvents();
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        if (beforeEach) beforeEach();
        img.fill(ovColor(OvTheme::background));
        widget.render(&img);
    };
    paint();
    for (auto _ : state) {
        paint();
        benchmark::DoNotOptimize(img.constBits());
    }
}

// Slot A Noise and slot B Mallet: the simple face with its badge, the chain editor with both cards.
void armTwoSlots(EngineAndPatch& rig) {
    rig.patch.edit([](OrvaneKit::OrvanePresetParams& p) {
        p.exciterSlotAKind = 9;
        p.exciterSlotBKind = 5;
    });
}

void BM_ResonatorSimpleFacePaint(benchmark::State& state) {
    benchApplication();
    EngineAndPatch rig;
    armTwoSlots(rig);
    ResonatorPanel panel(panelInputs(rig, 0));
    fullPaint(state, panel, QSize(360, panel.sizeHint().height()));
}
BENCHMARK(BM_ResonatorSimpleFacePaint)->Unit(benchmark::kMicrosecond);

void BM_ResonatorAutomaticFacePaint(benchmark::State& state) {
    benchApplication();
    EngineAndPatch rig;
    armTwoSlots(rig);
    ResonatorPanel panel(panelInputs(rig, 0, ResonatorPanelFace::automatic));
    panel.resize(600, 700);
    panel.show();
    QApplication::processEvents(); // the split groups are built after the first resize
    QApplication::processEvents();
    fullPaint(state, panel, QSize(600, panel.sizeHint().height()));
}
BENCHMARK(BM_ResonatorAutomaticFacePaint)->Unit(benchmark::kMicrosecond);

// The cover as the studio layout holds it over the hero (480 × 436), over a real facade.
void BM_ResonatorChainEditorInCoverPaint(benchmark::State& state) {
    benchApplication();
    foundation::ManualDriver driver;
    std::unique_ptr<::OrvaneEngine, void (*)(::OrvaneEngine*)> handle(orve_create(512, 48000.0),
                                                                      &orve_destroy);
    MirelumeTest::FakePluginPort port;
    auto store = std::make_shared<QvParamStore>();
    QvEngineFacade::Services services;
    services.port = &port;
    services.editorPrefs = foundation::PreferenceSuite::inMemory("editor");
    services.standardPrefs = foundation::PreferenceSuite::inMemory("standard");
    auto facade = QvEngineFacade::make(
        handle.get(), port.plugin(), store, 48000.0, 512,
        [&port](int i) {
            return std::pair<double, double>(port.paramMin(static_cast<unsigned>(i)),
                                             port.paramMax(static_cast<unsigned>(i)));
        },
        [&port](int i) { return port.paramDefault(static_cast<unsigned>(i)); }, services);
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& p) {
        p.exciterSlotAKind = 9;
        p.exciterSlotBKind = 5;
    });
    QvExciterEditorCover cover(facade, true, 1, [] {});
    fullPaint(state, cover, QSize(480, 436), [&cover] { cover.fit()->proxy()->update(); });
}
BENCHMARK(BM_ResonatorChainEditorInCoverPaint)->Unit(benchmark::kMicrosecond);

// Slot B armed and cleared in turn from the model, then the simple face's refresh: the exciter
// row's picker swapped for the chain badge and back (the old widget's deletion and the paint
// outside the timing).
void BM_ResonatorSimpleFaceBadgeSwap(benchmark::State& state) {
    benchApplication();
    EngineAndPatch rig;
    rig.patch.edit([](OrvaneKit::OrvanePresetParams& p) { p.exciterSlotAKind = 9; });
    std::int64_t token = 0;
    ResonatorPanel panel(panelInputs(rig, token));
    panel.resize(360, 700);
    panel.show();
    QApplication::processEvents();
    bool armed = false;
    for (auto _ : state) {
        armed = !armed;
        state.PauseTiming();
        rig.patch.edit([armed](OrvaneKit::OrvanePresetParams& p) { p.exciterSlotBKind = armed ? 5 : 0; });
        auto& core = const_cast<ResonatorPanelCore&>(panel.core());
        core.state.exciterSlotB = armed ? 5 : 0;
        state.ResumeTiming();
        panel.setInputs(panelInputs(rig, token)); // the same tokens: a refresh, no re-read
        state.PauseTiming();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ResonatorSimpleFaceBadgeSwap)->Unit(benchmark::kMicrosecond);

} // namespace
