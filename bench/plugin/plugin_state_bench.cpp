// The plug-in object's whole state, saved and loaded as a host does it on its state thread: with
// no editor state and with a 1 MiB one (the largest kept). Loading includes applying every
// parameter and the session to the engine.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "Mirelume.h"
#include "qv_bridge.h"

namespace {

std::unique_ptr<Mirelume> makePlug(int editorBytes) {
    setenv("XDG_CONFIG_HOME", "/tmp/mirelume-bench-config-absent", 1);
    std::unique_ptr<Mirelume> plug(static_cast<Mirelume*>(iplug::MakePlug(iplug::InstanceInfo{})));
    plug->SetSampleRate(48000.0);
    plug->SetBlockSize(64);
    plug->OnReset();
    qv_set_preset_name_shadow(plug.get(), "Night Pad");
    qv_set_auto_shadow(plug.get(), 2, 0.5f, 0.8f, 0.3f);
    if (editorBytes > 0) {
        std::vector<std::uint8_t> doc(static_cast<std::size_t>(editorBytes));
        for (std::size_t i = 0; i < doc.size(); ++i) doc[i] = static_cast<std::uint8_t>(i * 31);
        qv_store_editor_state(plug.get(), doc.data(), editorBytes);
    }
    return plug;
}

void BM_PluginStateSave(benchmark::State& state) {
    const auto plug = makePlug(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        iplug::IByteChunk chunk;
        benchmark::DoNotOptimize(plug->SerializeState(chunk));
        benchmark::DoNotOptimize(chunk.GetData());
    }
}
BENCHMARK(BM_PluginStateSave)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_PluginStateLoad(benchmark::State& state) {
    const auto plug = makePlug(static_cast<int>(state.range(0)));
    iplug::IByteChunk chunk;
    plug->SerializeState(chunk);
    for (auto _ : state) benchmark::DoNotOptimize(plug->UnserializeState(chunk, 0));
}
BENCHMARK(BM_PluginStateLoad)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace
