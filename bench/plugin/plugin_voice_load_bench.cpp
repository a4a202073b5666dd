// What a host's thread pays for the sung voices: making a plug-in object (its engine builds four
// voices, and the first object of a process builds the tables they share), and the first state
// load on a fresh object whose patch brings another voice body and words (each builds four new
// voices on the loading thread). The editor side is a stand-in that applies only the patch's
// sung-voice settings, as the editor kit's push does. Wall time: these are waits a host sees.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include "Mirelume.h"
#include "qv_bridge.h"
#include "qv_editor.h"

namespace {

bool pushSungVoice(OrvaneEngine* engine, double, int, const std::uint8_t*, int, int*, int*, int*) {
    orve_set_voice_sim(engine, true);
    orve_set_voice_sim_body(engine, 0.7f, 0.2f);
    orve_set_voice_sim_words(engine, "bright morning over the water");
    return true;
}

const qv::EditorServices& sungVoiceEditor() {
    static qv::EditorServices services = [] {
        qv::EditorServices s{};
        s.pushPatch = pushSungVoice;
        return s;
    }();
    return services;
}

std::unique_ptr<Mirelume> makePlug() {
    setenv("XDG_CONFIG_HOME", "/tmp/mirelume-bench-config-absent", 1);
    std::unique_ptr<Mirelume> plug(static_cast<Mirelume*>(iplug::MakePlug(iplug::InstanceInfo{})));
    return plug;
}

void prepare(Mirelume& plug) {
    plug.SetSampleRate(48000.0);
    plug.SetBlockSize(64);
    plug.OnReset();
}

void BM_PluginCreate(benchmark::State& state) {
    qv::registerEditorServices(&sungVoiceEditor());
    for (auto _ : state) {
        auto plug = makePlug();
        benchmark::DoNotOptimize(plug.get());
        state.PauseTiming();
        plug.reset();
        state.ResumeTiming();
    }
    qv::registerEditorServices(nullptr);
}
BENCHMARK(BM_PluginCreate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PluginFirstSungVoiceLoad(benchmark::State& state) {
    qv::registerEditorServices(&sungVoiceEditor());
    for (auto _ : state) {
        state.PauseTiming();
        auto plug = makePlug();
        prepare(*plug);
        const std::uint8_t document[] = {'{', '}'};
        qv_store_editor_state(plug.get(), document, 2);
        iplug::IByteChunk chunk;
        plug->SerializeState(chunk);
        state.ResumeTiming();
        benchmark::DoNotOptimize(plug->UnserializeState(chunk, 0));
        state.PauseTiming();
        plug.reset();
        state.ResumeTiming();
    }
    qv::registerEditorServices(nullptr);
}
BENCHMARK(BM_PluginFirstSungVoiceLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
