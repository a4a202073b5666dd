// What the VST3 layer adds to a block: the same plug-in object's ProcessBlock called directly,
// and through the wrapper's `process` as a 32-bit host calls it (parameter and event lists,
// transport, sample conversion in and out). Goal: under 1 µs per block.
#include <benchmark/benchmark.h>

#include <vector>

#include "iplug/IPlugAPP.h"
#include "iplug_vst3/IPlugVST3.h"
#include "vst3/AudioProcessor.h"
#include "vst3/Com.h"
#include "vst3/Component.h"

namespace {

// Two channels in and two out, matching GainPlug's loop over exactly two channels and the
// two-entry pointer arrays below. One parameter, because the constructor sets up index 0 alone.
iplug::Config vst3BenchConfig() {
    iplug::Config c;
    c.nParams = 1;
    c.channelIOStr = "2-2";
    c.plugDoesMidiIn = c.plugDoesMidiOut = true;
    return c;
}

class GainPlug final : public iplug::IPlugAPP {
public:
    GainPlug() : IPlugAPP(iplug::InstanceInfo{iplug::EEdition::kHostedEffect, nullptr}, vst3BenchConfig()) {
        GetParam(0)->InitDouble("Gain", 0.5, 0.0, 1.0, 0.001);
    }
    // Runs while the object is still a whole GainPlug; once the base destructor starts, the
    // overrides here are gone.
    ~GainPlug() override { StopIdleTimer(); }
    void ProcessBlock(double** in, double** out, int n) override {
        const double g = GetParam(0)->Value();
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < n; ++i) {
                // A null input channel is read as silence, but the two-entry array itself must
                // exist.
                out[c][i] = (in[c] != nullptr ? in[c][i] : 0.0) * g;
            }
        }
    }
};

// Lives on the benchmark's stack, so the count stays at 1 and release deletes nothing. addEvent
// accepts an event and drops it.
class NoEvents final : public vst3::IEventList {
public:
    vst3::tresult queryInterface(const vst3::TUID, void**) override { return vst3::kNoInterface; }
    vst3::uint32 addRef() override { return 1; }
    vst3::uint32 release() override { return 1; }
    vst3::int32 getEventCount() override { return 0; }
    vst3::tresult getEvent(vst3::int32, vst3::Event&) override { return vst3::kInvalidArgument; }
    vst3::tresult addEvent(vst3::Event&) override { return vst3::kResultOk; }
};

void BM_DirectProcessBlock(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GainPlug plug;
    // One allocation holds four runs of n samples: left in, right in, left out, right out. With n
    // = 64 they start at 0, 64, 128 and 192.
    std::vector<double> buffers(4 * static_cast<std::size_t>(n), 0.1);
    double* in[2] = {buffers.data(), buffers.data() + n};
    double* out[2] = {buffers.data() + 2 * n, buffers.data() + 3 * n};
    for (auto _ : state) {
        plug.ProcessBlock(in, out, n);
        benchmark::DoNotOptimize(out[0][0]);
    }
}

void BM_Vst3Process(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // The GainPlug is handed over to the component and nothing here deletes it.
    auto component = vst3::ComPtr<vst3::IComponent>::adopt(
        static_cast<vst3::IComponent*>(iplug::IPlugVST3::createComponent(new GainPlug())));
    auto processor = component.query<vst3::IAudioProcessor>();
    // VST3 wants the setup made while the component is inactive, so this comes before
    // setActive(1). The largest block is declared as n, the size each call uses.
    vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, n, 48000.0};
    processor->setupProcessing(setup);
    component->setActive(1);
    std::vector<float> buffers(4 * static_cast<std::size_t>(n), 0.1f);
    float* in[2] = {buffers.data(), buffers.data() + n};
    float* out[2] = {buffers.data() + 2 * n, buffers.data() + 3 * n};
    vst3::AudioBusBuffers inputs{};
    inputs.numChannels = 2;
    inputs.channelBuffers32 = in;
    vst3::AudioBusBuffers outputs{};
    outputs.numChannels = 2;
    outputs.channelBuffers32 = out;
    NoEvents events;
    NoEvents outEvents;
    vst3::ProcessContext context{};
    context.state = vst3::ProcessContext::kTempoValid | vst3::ProcessContext::kPlaying;
    context.tempo = 120.0;
    // One data object serves every iteration, so the buses, event lists and context it points to
    // must outlive the loop.
    vst3::ProcessData data{};
    data.symbolicSampleSize = vst3::kSample32;
    data.numSamples = n;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputs;
    data.outputs = &outputs;
    data.inputEvents = &events;
    data.outputEvents = &outEvents;
    data.processContext = &context;
    for (auto _ : state) {
        processor->process(data);
        benchmark::DoNotOptimize(out[0][0]);
    }
    component->setActive(0);
}

// Both run at the same sizes: subtract at equal n for the wrapper's share, and compare 64 with 256
// to see how much of it grows with the samples.
BENCHMARK(BM_DirectProcessBlock)->Arg(64)->Arg(256);
BENCHMARK(BM_Vst3Process)->Arg(64)->Arg(256);

} // namespace
