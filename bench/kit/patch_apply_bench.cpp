// The whole-sound push and the particle clock's sweep into a real engine: what a preset load, a
// tempo change or a clock switch costs the editor's main thread.
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/ParticlesClockSweep.h"

#include <orvane.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

OrvaneKit::OrvanePresetParams patchFor(std::int64_t variant) {
    OrvaneKit::OrvanePresetParams p;
    if (variant >= 1) p.cloudEngineMode = 1; // looping delay
    if (variant == 2) p.particlesClock = 1;
    return p;
}

struct Engine {
    Engine()
        : handle(orve_create(512, 48000.0)), kit(OrvaneKit::OrvaneEngine::adopting, handle, 48000.0, 512) {
        if (!handle) std::abort();
    }
    ~Engine() { orve_destroy(handle); }
    OrvaneKit::EngineHandle handle;
    OrvaneKit::OrvaneEngine kit;
};

} // namespace

// 0: the default patch; 1: free looping delay; 2: synced looping delay.
static void BM_PatchApply(benchmark::State& state) {
    Engine engine;
    const OrvaneKit::OrvanePresetParams p = patchFor(state.range(0));
    for (auto _ : state) OrvaneKit::OrvanePatch::apply(p, engine.kit, true, true);
}
BENCHMARK(BM_PatchApply)->ArgName("variant")->Arg(0)->Arg(1)->Arg(2);

static void BM_ClockSweep(benchmark::State& state) {
    Engine engine;
    OrvaneKit::OrvanePatch patch(patchFor(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(OrvaneKit::ParticlesClockSweep::run(patch, engine.kit));
}
BENCHMARK(BM_ClockSweep)->ArgName("variant")->Arg(1)->Arg(2);
