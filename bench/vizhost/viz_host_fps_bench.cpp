// Frames per second of the visualizer host at 1280 × 760 with the particle cloud, read from the
// feed probe's once-a-second "QVVIZFEED fps=" lines over five seconds while the demo phrase plays.
// One iteration is the whole five-second run; the counters carry the result.
#include <benchmark/benchmark.h>

#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "KitTestApp.h"
#include "VizHostRig.h"
#include "vizhost/QvVizHostView.h"

namespace {

void BM_HostCloudFramesPerSecond(benchmark::State& state) {
    MirelumeTest::kitApp();
    std::vector<int> fps;
    for (auto _ : state) {
        viz_host_test::EngineRig rig;
        viz_host_test::DemoPhraseWriter writer(rig.engine, rig.ring.get());
        MirelumeApp::QvVizHostView::Options options;
        options.switches = {};
        options.switches.feedDiag = true;
        options.diagnostics = false;
        options.lines = [&](const std::string& line) {
            const auto at = line.find("fps=");
            if (at != std::string::npos) fps.push_back(std::atoi(line.c_str() + at + 4));
        };
        MirelumeApp::QvVizHostView view(rig.engine, rig.ring.get(), options);
        view.resize(1280, 760);
        view.show();
        QTest::qWait(5500);
    }
    // The first second includes building the renderer: the later ones are the steady rate.
    if (fps.size() > 1) fps.erase(fps.begin());
    std::sort(fps.begin(), fps.end());
    state.counters["fps_median"] = fps.empty() ? 0.0 : fps[fps.size() / 2];
    state.counters["fps_min"] = fps.empty() ? 0.0 : fps.front();
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(std::string("LP_NUM_THREADS=") + (threads ? threads : "default"));
}
BENCHMARK(BM_HostCloudFramesPerSecond)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
