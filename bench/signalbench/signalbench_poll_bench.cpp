// One tick of the Signal Bench's poller against the real plug-in object (48 kHz, 64-frame blocks)
// after four notes, with the particles stage in its granular mode and grains alive: the scopes,
// voices, grains, modulation, costs, the visualizer telemetry build and the display state, in the
// full layout (tape, playheads, target values, scope traces) and the compact one. The frame's
// blocks are processed outside the timing; the facade is made as the application opens the editor.
#include "signalbench/model/QvBenchPoll.h"
#include "signalbench/model/QvBenchSourceBuilders.h"
#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"
#include "model/plugin_port/FlatPluginPort.h"

#include "Mirelume.h"
#include "qv_bridge.h"

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace MirelumeApp;

struct PlayingPlugin {
    static constexpr int kBlock = 64;

    PlayingPlugin() : inL(kBlock, 0.0), inR(kBlock, 0.0), outL(kBlock, 0.0), outR(kBlock, 0.0) {
        setenv("XDG_CONFIG_HOME", "/tmp/mirelume-bench-config-absent", 1);
        plug.reset(static_cast<Mirelume*>(iplug::MakePlug(iplug::InstanceInfo{})));
        plug->SetHost("standalone", 0x10401);
        plug->OnParamReset(iplug::EParamSource::kReset);
        plug->OnActivate(true);
        plug->SetBlockSize(kBlock);
        plug->SetSampleRate(48000.0);
        plug->OnReset();
        ins[0] = inL.data();
        ins[1] = inR.data();
        outs[0] = outL.data();
        outs[1] = outR.data();

        QvEngineFacade::Services services;
        services.port = &FlatPluginPort::shared();
        services.editorPrefs = foundation::PreferenceSuite::inMemory("editor");
        services.standardPrefs = foundation::PreferenceSuite::inMemory("standard");
        facade = QvEngineFacade::make(
            plug->engine(), plug.get(), std::make_shared<QvParamStore>(), 48000.0, 512,
            [this](int i) {
                return std::pair<double, double>(plug->GetParam(i)->GetMin(), plug->GetParam(i)->GetMax());
            },
            [this](int i) { return plug->GetParam(i)->GetDefault(); }, services);
        clock.runPending();

        OrvaneEngine* e = plug->engine();
        orve_set_cloud_engine_mode(e, 0);
        orve_set_cloud_density(e, 1.0f);
        qv_set_to_particles_send(plug.get(), 1.0f);
        const std::weak_ptr<QvEngineFacade> weak = facade;
        poll = std::make_unique<QvBenchPoll>(e, &plug->analysisRing(), benchInputLevel(weak),
                                             benchModSource(weak), benchPluginSource(weak),
                                             benchTelemetrySource(weak));
        poll->setActive(true);
        for (int note : {48, 55, 60, 64}) plug->ProcessMidiMsg(iplug::IMidiMsg::NoteOn(0, note, 100));
        for (int i = 0; i < 60; ++i) frame();
    }
    ~PlayingPlugin() {
        poll.reset();
        facade.reset();
        plug.reset();
    }

    void blocks() {
        for (int i = 0; i < (frames % 2 == 0 ? 12 : 13); ++i) plug->AppProcess(ins, outs, kBlock);
        ++frames;
    }
    void frame() {
        blocks();
        now += 1 / 60.0;
        poll->tick(now);
    }

    foundation::ManualDriver clock;
    std::unique_ptr<Mirelume> plug;
    std::shared_ptr<QvEngineFacade> facade;
    std::unique_ptr<QvBenchPoll> poll;
    std::vector<double> inL, inR, outL, outR;
    double* ins[2] = {};
    double* outs[2] = {};
    double now = 1000.0;
    int frames = 0;
};

void BM_BenchPollTick(benchmark::State& state) {
    PlayingPlugin playing;
    playing.poll->fullMode = state.range(0) != 0;
    playing.frame();
    long grains = 0;
    for (auto _ : state) {
        state.PauseTiming();
        playing.blocks();
        playing.now += 1 / 60.0;
        state.ResumeTiming();
        playing.poll->tick(playing.now);
        grains += playing.poll->grainCount;
    }
    state.counters["grains"] =
        benchmark::Counter(static_cast<double>(grains), benchmark::Counter::kAvgIterations);
    state.SetLabel(state.range(0) != 0 ? "full" : "compact");
}
BENCHMARK(BM_BenchPollTick)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
