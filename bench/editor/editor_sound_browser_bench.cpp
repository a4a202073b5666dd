// The sound browser on the main thread: the preset browser's refresh over 200 stored presets (list,
// prune favourites, read each one for its summary) in a temporary folder, and building and laying
// out the browser sheet (offscreen) with the curated groups and 200 user rows.
#include "BenchApplication.h"
#include "model/PresetBrowserModel.h"
#include "soundbrowser/SoundBrowserSheet.h"

#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/OrvanePresetStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace OrvaneKit;

// Starting at 1000 keeps every number four digits long, "Preset 1000" to "Preset 1199", so the
// names are distinct and their text order matches their numeric order.
std::vector<std::string> names200() {
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) names.push_back("Preset " + std::to_string(1000 + i));
    return names;
}

void BM_PresetBrowserRefresh200(benchmark::State& state) {
    // mkdtemp overwrites the six trailing X characters in place, so the template must end with
    // them and the string must be writable; afterwards it holds the real path.
    std::string pattern = (fs::temp_directory_path() / "browser-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path folder = pattern;
    OrvanePresetStore store([folder]() -> Expected<fs::path> { return folder; });
    OrvanePresetParams params;
    for (const auto& name : names200()) {
        params.bloom = 0.3f;
        // A failed save does not return: SkipWithError makes the timed loop run no iterations, and
        // control still reaches the removal of the folder below.
        if (!store.save(params, name)) state.SkipWithError("cannot save");
    }
    auto prefs = foundation::PreferenceSuite::inMemory("bench");
    OrvaneFavoritesStore favorites(prefs, true);
    OrvaneKit::OrvaneEngine engine(48000, 512);
    OrvanePatch patch;
    // Designated initialisers have to stay in the declaration order of the struct's fields, or
    // this does not compile.
    MirelumeApp::PresetBrowserModel model(MirelumeApp::PresetBrowserInputs{.engine = engine,
                                                                           .patch = patch,
                                                                           .setPresented = {},
                                                                           .onApplied = {},
                                                                           .onScaleSync = {},
                                                                           .onLabelChanged = {},
                                                                           .currentLabel = "",
                                                                           .favorites = favorites,
                                                                           .store = store},
                                          MirelumeApp::PresetBrowserSetup{prefs, nullptr});
    for (auto _ : state) {
        model.refresh();
        benchmark::DoNotOptimize(model.userNames.get().size());
    }
    // Read after the last refresh, so a count other than 200 shows that the timing covers a
    // different amount of work than intended.
    state.counters["presets"] = static_cast<double>(model.userNames.get().size());
    // With an error_code argument, a file-system error during the removal is stored and dropped
    // instead of thrown.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_PresetBrowserRefresh200)->Unit(benchmark::kMillisecond);

void BM_SoundBrowserSheetBuild200(benchmark::State& state) {
    benchApplication();
    auto prefs = foundation::PreferenceSuite::inMemory("bench");
    OrvaneFavoritesStore favorites(prefs, true);
    const auto users = names200();
    std::map<std::string, std::string> subtitles;
    for (const auto& n : users) subtitles[n] = "Bloom 45% \u00B7 Particles 30% \u00B7 Buf 4.0s";
    int rows = 0;
    for (auto _ : state) {
        // Built anew in each iteration because the sheet's constructor takes it by std::move.
        MirelumeApp::SoundBrowserSheetInputs in;
        in.currentModel = [] { return std::int64_t{2}; };
        // The lambda captures by reference but returns by value, so each call copies all 200
        // names, and a call made while the sheet is built counts in the timing.
        in.userPresets = [&] { return users; };
        in.userPresetSubtitles = [&] { return subtitles; };
        in.fxUserPresets = [] { return std::set<std::string>{}; };
        in.favorites = &favorites;
        // The sheet lives for one iteration, so its destruction is timed along with its
        // construction and layout.
        MirelumeApp::SoundBrowserSheet sheet(std::move(in), prefs);
        sheet.resize(380, 560);
        sheet.show();
        QApplication::processEvents();
        rows = static_cast<int>(sheet.findChildren<QWidget*>(QStringLiteral("qv-browser-card")).size());
    }
    // Called outside a running event loop, processEvents() leaves DeferredDelete events queued;
    // this flush delivers them after the timing.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.counters["cards"] = rows;
}
BENCHMARK(BM_SoundBrowserSheetBuild200)->Unit(benchmark::kMillisecond);

} // namespace
