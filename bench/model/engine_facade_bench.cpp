// The engine facade's work after every patch change on the editor's main thread: the field-by-field
// comparison with what was last pushed (nothing changed, or one field changed and routed), and
// the editor document encoded and handed to the plug-in; one write of the texture-mix fader. The
// preset name model's debounced comparison of the patch with its baseline, and one step to the
// next factory preset through the facade.
#include "model/QvEngineFacade.h"
#include "model/QvPresetBrowserModel.h"
#include "model/MixControlModel.h"
#include "model/QvParamStore.h"

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <orvane.h>
#include <qv_factory_presets.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

using MirelumeApp::QvEngineFacade;

// A plug-in that takes everything and answers the flat functions' neutral values.
class QuietPort final : public MirelumeApp::QvPluginPort {
public:
    bool isHostedFormat(void*) override { return false; }
    int getExciterModeShadow(void*) override { return 0; }
    void setExciterModeShadow(void*, int) override {}
    void setExciterSlotAKindShadow(void*, int) override {}
    void setExciterSlotBKindShadow(void*, int) override {}
    float getToResonatorSend(void*) override { return 0.0f; }
    void setToResonatorSend(void*, float) override {}
    float getToParticlesSend(void*) override { return 0.0f; }
    void setToParticlesSend(void*, float) override {}
    float getParticlesResonatorSend(void*) override { return 1.0f; }
    void setParticlesResonatorSend(void*, float) override {}
    double getParamValue(void*, unsigned) override { return 0.0; }
    bool isParamHostDirty(void*, unsigned) override { return false; }
    void setAutoShadow(void*, int, float, float, float) override {}
    bool getAutoShadow(void*, int*, float*, float*, float*) override { return false; }
    void setAutoGate(void*, float) override {}
    bool getAutoGate(void*, float*) override { return false; }
    void setAutoAccent(void*, int) override {}
    bool getAutoAccent(void*, int*) override { return false; }
    const char* getPresetNameShadow(void*) override { return ""; }
    void setPresetNameShadow(void*, const char*) override {}
    int factoryPresetCount() override { return qv_factory_preset_count(); }
    const char* factoryPresetName(int index) override { return qv_factory_preset_name(index); }
    void publishEditorState(void*, const std::uint8_t* bytes, unsigned length) override {
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(length);
    }
    void storeEditorState(void*, const std::uint8_t*, int) override {}
    int editorStateSize(void*) override { return 0; }
    int copyEditorState(void*, std::uint8_t*, int) override { return 0; }
    bool perfDiagEnabled(void*) override { return false; }
    void perfBlockStats(void*, std::uint64_t*, std::uint64_t*, double*, std::int32_t*) override {}
    int perfDrainBlockCosts(void*, std::uint64_t*, std::int32_t*, int) override { return 0; }
    int getMidiCcEnabled(void*) override { return 1; }
    void setMidiCcEnabled(void*, int) override {}
};

struct Fixture {
    Fixture() : handle(orve_create(512, 48000.0)) {
        if (!handle) std::abort();
        QvEngineFacade::Services services;
        services.port = &port;
        services.editorPrefs = foundation::PreferenceSuite::inMemory("editor");
        services.standardPrefs = foundation::PreferenceSuite::inMemory("standard");
        facade = QvEngineFacade::make(
            handle, &port, std::make_shared<MirelumeApp::QvParamStore>(), 48000.0, 512,
            [](int) { return std::pair<double, double>(0.0, 1.0); }, [](int) { return 0.5; }, services);
        clock.runPending();
    }
    ~Fixture() {
        facade.reset();
        orve_destroy(handle);
    }
    foundation::ManualDriver clock;
    QuietPort port;
    OrvaneKit::EngineHandle handle;
    std::shared_ptr<QvEngineFacade> facade;
};

} // namespace

// Two equal default patches: the comparison of all 63 fields, nothing routed.
static void BM_DiffAndPushUnchanged(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) f.facade->diffAndPush();
}
BENCHMARK(BM_DiffAndPushUnchanged);

// One host field changed: the comparison plus one bracketed host send.
static void BM_DiffAndPushOneField(benchmark::State& state) {
    Fixture f;
    float bloom = 0.2f;
    for (auto _ : state) {
        state.PauseTiming();
        bloom = bloom == 0.2f ? 0.3f : 0.2f;
        f.facade->patch().edit([bloom](OrvaneKit::OrvanePresetParams& p) { p.bloom = bloom; });
        state.ResumeTiming();
        f.facade->diffAndPush();
        state.PauseTiming();
        f.clock.runPending(); // the publication's own turn finds nothing left
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DiffAndPushOneField);

// The default patch's document, encoded and handed to the plug-in.
static void BM_PublishEditorSnapshot(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) f.facade->publishEditorSnapshot();
}
BENCHMARK(BM_PublishEditorSnapshot);

// One write of the texture-mix fader: the caller's mix, the engine, then the facade's patch with
// its publication (the facade's comparison of what changed runs on the same turn).
static void BM_MixControlWrite(benchmark::State& state) {
    Fixture f;
    float mix = 0.65f;
    MirelumeApp::MixControlModel model(
        f.facade->engine(), [&] { return mix; }, [&](float v) { mix = v; }, f.facade->patch());
    float next = 0.3f;
    for (auto _ : state) {
        next = next == 0.3f ? 0.4f : 0.3f;
        model.write(next);
        f.clock.runPending();
    }
    benchmark::DoNotOptimize(mix);
}
BENCHMARK(BM_MixControlWrite);

// The same write with the facade's next-turn work left out: the part the fader's drag pays at once.
static void BM_MixControlWriteWithoutTurn(benchmark::State& state) {
    Fixture f;
    float mix = 0.65f;
    MirelumeApp::MixControlModel model(
        f.facade->engine(), [&] { return mix; }, [&](float v) { mix = v; }, f.facade->patch());
    float next = 0.3f;
    for (auto _ : state) {
        next = next == 0.3f ? 0.4f : 0.3f;
        model.write(next);
        state.PauseTiming();
        f.clock.runPending();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(mix);
}
BENCHMARK(BM_MixControlWriteWithoutTurn);

// What the debounce delivers 250 ms after a burst: the whole patch compared with the baseline
// (every field equal, the worst case), and the marker assigned.
static void BM_PresetDirtyComparison(benchmark::State& state) {
    Fixture f;
    MirelumeApp::QvPresetBrowserModel model(
        f.facade, MirelumeApp::QvPresetBrowserStore([]() -> OrvaneKit::Expected<std::filesystem::path> {
            return std::filesystem::path();
        }));
    f.clock.advance(1.0);
    OrvaneKit::OrvanePresetParams same = f.facade->patch().params.get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(same);
        const bool dirty = !(same == model.dirtyTracker().baseline);
        model.isDirty.set(dirty);
    }
}
BENCHMARK(BM_PresetDirtyComparison);

// The chrome's next-sound button: the bank searched by name, the factory preset applied to the
// patch and engine through the facade, the new baseline and name (the patch's next-turn work left
// out).
static void BM_StepFactoryPreset(benchmark::State& state) {
    Fixture f;
    MirelumeApp::QvPresetBrowserModel model(
        f.facade, MirelumeApp::QvPresetBrowserStore([]() -> OrvaneKit::Expected<std::filesystem::path> {
            return std::filesystem::path();
        }));
    for (auto _ : state) {
        model.stepFactoryPreset(+1);
        state.PauseTiming();
        f.clock.runPending();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StepFactoryPreset);
