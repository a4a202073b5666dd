// The exciter chain's derived views on the editor's main thread: the schematic's chain rebuilt from
// the patch after every patch change, and the chain badge's one-line summary.
#include "model/ExciterChainSummary.h"
#include "visualizers/VizFrameInput.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ExciterChainFromDefaultPatch(benchmark::State& state) {
    const OrvaneKit::OrvanePresetParams params;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MirelumeApp::VizExciterChain::fromParams(params));
    }
}
BENCHMARK(BM_ExciterChainFromDefaultPatch);

void BM_ExciterChainFromTwoSlotFilteredPatch(benchmark::State& state) {
    OrvaneKit::OrvanePresetParams params;
    params.resonatorModel = 0;
    params.exciterSlotAKind = 5;
    params.exciterSlotBKind = 9;
    params.exciterMix = 0.35f;
    params.excitationCutoffHz = 800.0f;
    params.excitationResonance = 0.6f;
    params.excitationMode = 2.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MirelumeApp::VizExciterChain::fromParams(params));
    }
}
BENCHMARK(BM_ExciterChainFromTwoSlotFilteredPatch);

void BM_ExciterChainHoverText(benchmark::State& state) {
    const MirelumeApp::ExciterChainSummary summary{"Mallet", "Noise", 35, true, true, "LP\u2192BP 50%"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(summary.hoverText());
    }
}
BENCHMARK(BM_ExciterChainHoverText);

} // namespace
