// The application wrapper's per-block cost on the audio thread: 32 short messages queued by the
// MIDI thread, drained into the plug-in and followed by an empty block.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "iplug/IPlugAPP.h"

namespace {

iplug::Config appBenchConfig() {
    iplug::Config c;
    c.channelIOStr = "2-2";
    c.plugDoesMidiIn = true;
    return c;
}

class CountingPlug : public iplug::IPlugAPP {
public:
    CountingPlug() : IPlugAPP(iplug::InstanceInfo{}, appBenchConfig()) {}
    ~CountingPlug() override { StopIdleTimer(); }
    void ProcessMidiMsg(const iplug::IMidiMsg& msg) override { sum += msg.mData1; }
    void ProcessBlock(double**, double**, int) override {}
    std::uint64_t sum = 0;
};

void BM_AppProcessDrains32Messages(benchmark::State& state) {
    CountingPlug plug;
    double l[64] = {}, r[64] = {};
    double* outs[2] = {l, r};
    for (auto _ : state) {
        for (int i = 0; i < 32; ++i)
            plug.EnqueueMidiMsg(iplug::IMidiMsg(0, 0x90, static_cast<std::uint8_t>(i), 100));
        plug.AppProcess(nullptr, outs, 64);
    }
    benchmark::DoNotOptimize(plug.sum);
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_AppProcessDrains32Messages);

} // namespace
