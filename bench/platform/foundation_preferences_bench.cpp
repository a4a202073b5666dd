// One preference write: lock, re-read, merge, write a temporary file, flush it to disk, rename. Runs
// in a folder of the current directory, so it measures the disk the build lives on.
#include "foundation/PreferenceSuite.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void BM_PreferenceWrite(benchmark::State& state) {
    const fs::path root = fs::current_path() / ("bench-prefs-" + std::to_string(::getpid()));
    fs::create_directories(root);
    const auto suite = foundation::PreferenceSuite::openFile(root / "Mirelume" / "bench.json");
    // A suite of realistic size: a few dozen editor keys beside the one being written.
    for (int i = 0; i < 40; ++i)
        suite->set("orvane.desktop.key" + std::to_string(i), "value " + std::to_string(i));
    std::int64_t value = 0;
    for (auto _ : state) {
        if (!suite->set("orvane.desktop.tuning.refA4", 440.0 + static_cast<double>(++value % 7))) {
            state.SkipWithError(suite->lastError().c_str());
            break;
        }
    }
    fs::remove_all(root);
}
BENCHMARK(BM_PreferenceWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PreferenceTypedRead(benchmark::State& state) {
    const auto suite = foundation::PreferenceSuite::inMemory("bench.read");
    for (int i = 0; i < 40; ++i) suite->set("orvane.desktop.key" + std::to_string(i), i);
    for (auto _ : state) benchmark::DoNotOptimize(suite->integer("orvane.desktop.key20"));
}
BENCHMARK(BM_PreferenceTypedRead);

} // namespace
