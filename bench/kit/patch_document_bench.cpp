// The patch document's reader and writer on the default sound (about 3 KB): what every preset
// load, save and editor-state restore pays.
#include "OrvaneKit/OrvanePresetParams.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

using OrvaneKit::OrvanePresetParams;

static void BM_PatchDecode(benchmark::State& state) {
    const std::string document = *OrvanePresetParams{}.encode();
    for (auto _ : state) {
        auto patch = OrvanePresetParams::decode(document);
        if (!patch) std::abort();
        benchmark::DoNotOptimize(patch);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_PatchDecode);

static void BM_PatchEncode(benchmark::State& state) {
    const OrvanePresetParams patch;
    const auto form =
        state.range(0) == 0 ? OrvanePresetParams::Form::compact : OrvanePresetParams::Form::indented;
    for (auto _ : state) {
        auto bytes = patch.encode(form);
        if (!bytes) std::abort();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_PatchEncode)->ArgName("indented")->Arg(0)->Arg(1);
