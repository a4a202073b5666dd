// The application host's own cost in the device callback, around a plug-in that does nothing:
// one 256-frame stereo buffer (5.3 ms at 48 kHz) through the direct path (whole sub-blocks) and
// through the FIFO that device buffers of other sizes use.
#include "FakeAudioBackend.h"
#include "IPlugAPPHost.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

using namespace mirelume::audio;
using namespace mirelume::audio::testing;

// Opens the application host on a fake audio system and times how long a buffer takes to go
// through it. RunCallback fills a Services table with factories for the empty plug-in, the fake
// backend and absent MIDI ports, then moves it into the host. It keeps a raw pointer to the
// backend so that it can pump buffers itself, with no real device or its timing involved. The two
// benchmarks differ only in the buffer size the stream is opened with.
class EmptyPlug final : public iplug::AppHostedPlug {
public:
    int PluginVersion() const override { return 0; }
    void SetHost(const char*, int) override {}
    int NumInputChannels() const override { return 2; }
    int NumOutputChannels() const override { return 2; }
    void PrepareForStream(double, int) override {}
    void OnParamReset() override {}
    void OnActivate(bool) override {}
    void AppProcess(double** in, double** out, int) override {
        // Reads one sample from each side so the buffers count as used, and leaves the output as
        // it arrived.
        benchmark::DoNotOptimize(in[0][0] + out[0][0]);
    }
    bool QueueMidiMessage(uint8_t, uint8_t, uint8_t) override { return true; }
    bool QueueSysEx(const uint8_t*, size_t) override { return true; }
    bool OpenWindow(void*) override { return false; }
    void CloseWindow() override {}
};

// openedFrames decides the path: a multiple of 64 runs direct, anything else through the FIFO.
void RunCallback(benchmark::State& state, unsigned openedFrames) {
    // The process id keeps two runs at the same time from sharing a settings folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("apphost-bench-" + std::to_string(::getpid()));
    auto system = std::make_shared<FakeAudioSystem>();
    AudioDeviceInfo device;
    device.name = "system";
    device.inputChannels = device.outputChannels = 2;
    device.sampleRates = {48000};
    device.preferredSampleRate = 48000;
    device.isDefaultInput = device.isDefaultOutput = true;
    system->devices = {device};
    system->forcedBufferFrames = openedFrames;
    // Not owned: it is set when makeAudio is called and is valid only while that backend lives.
    // The lambda captures it by reference, so it has to outlive the host.
    FakeAudioBackend* backend = nullptr;
    iplug::IPlugAPPHost::Services services;
    services.makePlug = [](iplug::IPlugAPPHost*) { return std::make_unique<EmptyPlug>(); };
    services.makeAudio = [&](unsigned) {
        auto b = std::make_unique<FakeAudioBackend>(system);
        backend = b.get();
        return b;
    };
    services.makeMidiInput = [](MidiApi, const std::string&, unsigned, std::string*) { return nullptr; };
    services.makeMidiOutput = [](MidiApi, const std::string&, std::string*) { return nullptr; };
    services.settingsFolder = [folder] { return std::optional(folder); };
    {
        iplug::IPlugAPPHost host(std::move(services));
        host.Init();
        if (!host.TryToChangeAudio()) {
            state.SkipWithError("stream did not open");
            return;
        }
        // 256 frames of two channels make 512 samples.
        std::vector<double> in(512, 0.25), out(512);
        for (auto _ : state) {
            // Pumps 256 frames even when the stream was opened with 100, so the two times compare
            // directly.
            backend->Pump(out.data(), in.data(), 256);
            benchmark::DoNotOptimize(out.data());
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * 256);
    }
    // Comes after the inner scope, so the host is destroyed before its folder is removed.
    std::filesystem::remove_all(folder);
}

void BM_AppHostCallbackDirect(benchmark::State& state) { RunCallback(state, 256); }
void BM_AppHostCallbackFifo(benchmark::State& state) { RunCallback(state, 100); }

BENCHMARK(BM_AppHostCallbackDirect);
BENCHMARK(BM_AppHostCallbackFifo);

} // namespace
