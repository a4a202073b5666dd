// What the plug-in shell adds to the engine's own block: each AppProcess benchmark has an
// orve_render_ex twin on the same engine handle with the same inputs, so the difference of the
// two is the shell's cost per 64-frame block at 48 kHz.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "Mirelume.h"
#include "qv_bridge.h"
#include "qv_viz.h"

namespace {

// Sizes the arrays in Rig, the block size given to the plug-in and the frame count of each render
// call, so these can't drift apart.
constexpr int kBlock = 64;

// ins and outs point into the object's own arrays, so a Rig must stay where it was built. sink is
// declared before plug and is therefore destroyed after it, which keeps the plug-in's pointer to
// it valid.
struct Rig {
    explicit Rig(bool busy) {
        // Set before the plug-in is made, and overwriting any earlier value, so that lookups
        // through this variable don't reach the user's own settings.
        setenv("XDG_CONFIG_HOME", "/tmp/mirelume-bench-config-absent", 1);
        plug.reset(static_cast<Mirelume*>(iplug::MakePlug(iplug::InstanceInfo{})));
        plug->SetMidiOutputSink(&sink);
        plug->SetSampleRate(48000.0);
        plug->SetBlockSize(kBlock);
        plug->OnReset();
        for (int i = 0; i < kBlock; ++i) {
            // The same 64 samples are replayed each block. At 0.05 radians a sample they cover
            // about half a cycle (63 * 0.05 = 3.15).
            inL[i] = busy ? 0.1 * std::sin(0.05 * i) : 0.0;
            inR[i] = busy ? 0.1 * std::cos(0.05 * i) : 0.0;
            inLf[i] = static_cast<float>(inL[i]);
            inRf[i] = static_cast<float>(inR[i]);
        }
        if (busy) {
            qv_set_bench_telemetry_enabled(plug.get(), true);
            qv_recording_set_enabled(&plug->recordingRing(), true);
            auto& analysis = plug->analysisRing();
            analysis.open(analysis.close());
            qv_set_to_particles_send(plug.get(), 0.5f);
            // No note-off follows, so these keys stay held for the whole run.
            for (int n : {48, 55, 60, 64}) plug->ProcessMidiMsg(iplug::IMidiMsg::NoteOn(0, n, 100));
        }
        // Eight untimed blocks, 512 frames, keep first-block work out of the measurement.
        for (int b = 0; b < 8; ++b) process();
    }
    void process() { plug->AppProcess(ins, outs, kBlock); }

    struct Sink : iplug::IMidiOutputSink {
        // Summing the status bytes gives each message a visible use; the first one already makes
        // the result true.
        bool SendMidiMsg(const iplug::IMidiMsg& m) override { return (sent += m.mStatus) != 0; }
        bool SendSysEx(const iplug::ISysEx&) override { return true; }
        std::uint64_t sent = 0;
    } sink;
    std::unique_ptr<Mirelume> plug;
    double inL[kBlock] = {}, inR[kBlock] = {}, outL[kBlock] = {}, outR[kBlock] = {};
    float inLf[kBlock] = {}, inRf[kBlock] = {}, outLf[kBlock] = {}, outRf[kBlock] = {};
    double* ins[2] = {inL, inR};
    double* outs[2] = {outL, outR};
};

void BM_PluginBlockIdle(benchmark::State& state) {
    Rig rig(false);
    for (auto _ : state) rig.process();
    benchmark::DoNotOptimize(rig.outL[0]);
}
BENCHMARK(BM_PluginBlockIdle);

void BM_EngineRenderIdle(benchmark::State& state) {
    Rig rig(false);
    for (auto _ : state)
        orve_render_ex(rig.plug->engine(), nullptr, nullptr, nullptr, rig.outLf, rig.outRf, kBlock);
    benchmark::DoNotOptimize(rig.outLf[0]);
}
BENCHMARK(BM_EngineRenderIdle);

// Four voices ringing, 8 MIDI messages a block, capture and timing on, both rings armed and
// drained, editor notes going out as MPE, the input feeding the particles stage.
void BM_PluginBlockBusy(benchmark::State& state) {
    Rig rig(true);
    // Drains come every 32 blocks, which is 32 * 64 = 2048 frames, so 4096 leaves room. The 256
    // records match 32 * 8 control changes.
    std::vector<float> l(4096), r(4096);
    std::vector<MidiActivityRecord> records(256);
    std::uint64_t b = 0;
    for (auto _ : state) {
        // Offsets run from 0 to 56, inside the block. The mask keeps values in 0 to 127: m = 7
        // with b = 20 gives 132, sent as 4.
        for (int m = 0; m < 8; ++m)
            rig.plug->ProcessMidiMsg(iplug::IMidiMsg::ControlChange(0, 74, (m * 16 + b) & 0x7F, m * 8));
        // A pitch between two keys, sent straight to the engine: eight blocks on, then eight off.
        if (b % 16 == 0) orve_note_on_f(rig.plug->engine(), 72.5f, 90);
        if (b % 16 == 8) orve_note_off_f(rig.plug->engine(), 72.5f);
        rig.process();
        if (++b % 32 == 0) {
            qv_recording_drain(&rig.plug->recordingRing(), l.data(), r.data(), 4096);
            rig.plug->analysisRing().drain(l.data(), r.data(), 4096);
            qv_drain_midi_activity(rig.plug.get(), records.data(), 256);
        }
    }
    benchmark::DoNotOptimize(rig.outL[0]);
}
BENCHMARK(BM_PluginBlockBusy);

// Repeats the busy run's note pattern and input, but without its control changes and drains, so
// those count towards the difference.
void BM_EngineRenderBusy(benchmark::State& state) {
    Rig rig(true);
    std::uint64_t b = 0;
    for (auto _ : state) {
        if (b % 16 == 0) orve_note_on_f(rig.plug->engine(), 72.5f, 90);
        if (b % 16 == 8) orve_note_off_f(rig.plug->engine(), 72.5f);
        ++b;
        orve_render_ex(rig.plug->engine(), nullptr, rig.inLf, rig.inRf, rig.outLf, rig.outRf, kBlock);
    }
    benchmark::DoNotOptimize(rig.outLf[0]);
}
BENCHMARK(BM_EngineRenderBusy);

} // namespace
