// The inner loop of every patch publication: each of the 63 routed fields read out of the new
// patch and the last pushed one, and compared.
#include "model/QvParamField.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RoutedFieldPass(benchmark::State& state) {
    OrvaneKit::OrvanePresetParams pushed;
    OrvaneKit::OrvanePresetParams current = pushed;
    current.bloom = 0.7f;
    current.headPan = {0.1f, -0.5f, 0.5f};
    current.exciterMode = 3;
    for (auto _ : state) {
        int changed = 0;
        for (MirelumeApp::QvParamField f : MirelumeApp::allParamFields()) {
            const auto now = MirelumeApp::extract(f, current);
            const auto before = MirelumeApp::extract(f, pushed);
            if (!now.approximatelyEquals(before)) ++changed;
        }
        benchmark::DoNotOptimize(changed);
    }
}
BENCHMARK(BM_RoutedFieldPass);

} // namespace
