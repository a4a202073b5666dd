// One frame step of the bench view as the frame timer runs it: the poller's tick against the real
// plug-in object (four notes ringing under the scripted auto-play, grains alive; the frame's audio blocks are
// processed outside the timing), the layout over its chrome image into the view's frame image, and the
// tooltip over a stage card. Arguments: device pixel ratio, and 1 for the full layout at 1280 x 766 or 0 for
// the compact one at 880 x 540.
#include "SignalBenchPlaying.h"

#include "signalbench/QvBenchView.h"
#include "signalbench/model/QvBenchDiag.h"
#include "signalbench/model/QvBenchFullChainGeometry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using namespace signalbench;

void BM_BenchViewFrame(benchmark::State& state) {
    ensureApp();
    PlayingBench playing;
    const int ratio = static_cast<int>(state.range(0));
    const bool full = state.range(1) != 0;
    const QSize size = full ? QSize(1280, 766) : QSize(880, 540);
    QvBenchView view(playing.plug->engine(), &playing.plug->analysisRing(), playing.facade);
    view.resize(size);
    // Shown, the poller is switched on (no event loop runs here, so the view's own timer never fires).
    view.show();
    view.setPixelRatio(ratio);
    // The tick's and the drawing's shares, from the self-measurement on the steady clock (it never
    // reports: its media clock stands still).
    QvBenchDiag diag(QvBenchDiagSetup{true,
                                      [] {
                                          return static_cast<std::uint64_t>(
                                              std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                  std::chrono::steady_clock::now().time_since_epoch())
                                                  .count());
                                      },
                                      0.001,
                                      [] { return 0.0; },
                                      0.0,
                                      {}});
    view.setDiag(&diag);
    double now = playing.now;
    view.setClock([&now] { return now; });
    const QvBenchRect card = QvBenchFullChainGeometry::card(QvBenchStage::output);
    view.setHover(full ? QvBenchView::overlayRect(QSizeF(size), {card.midX(), card.midY(), 0, 0}).topLeft()
                       : QPointF(size.width() - 30, 100));
    int frames = 0;
    const auto audio = [&] {
        // A fresh strike every half second keeps the cloud spawning grains.
        if (frames % 30 == 0)
            playing.plug->ProcessMidiMsg(iplug::IMidiMsg::NoteOn(0, 67 + (frames / 30) % 5, 110));
        if (frames % 30 == 20)
            playing.plug->ProcessMidiMsg(iplug::IMidiMsg::NoteOff(0, 67 + (frames / 30) % 5, 0));
        for (int i = 0; i < (frames % 2 == 0 ? 12 : 13); ++i)
            playing.plug->AppProcess(playing.ins, playing.outs, PlayingBench::kBlock);
        ++frames;
        playing.clock.runPending();
        now += 1 / 60.0;
    };
    playing.facade->startScriptedAutoPlay();
    for (int i = 0; i < 90; ++i) { // warm the chrome, the text cache and the tooltip
        audio();
        view.frameStep(now);
    }
    for (auto _ : state) {
        state.PauseTiming();
        audio();
        state.ResumeTiming();
        view.frameStep(now);
        benchmark::ClobberMemory();
    }
    double tick = 0, draw = 0;
    for (int i = 0; i < diag.count; ++i) {
        tick += diag.tickRing[static_cast<std::size_t>(i)];
        draw += diag.drawRing[static_cast<std::size_t>(i)];
    }
    // Each region's mean over the recorded frames.
    for (int r = 0; r < kBenchDiagRegionCount; ++r) {
        double sum = 0;
        for (int i = 0; i < diag.count; ++i)
            sum += diag.regionRing[static_cast<std::size_t>(r * QvBenchDiag::kFrames + i)];
        if (sum > 0)
            state.counters[std::string(caseName(static_cast<QvBenchDiagRegion>(r))) + "_us"] =
                sum / diag.count;
    }
    state.counters["tick_us"] = diag.count ? tick / diag.count : 0.0;
    state.counters["draw_us"] = diag.count ? draw / diag.count : 0.0;
    state.counters["grains"] = view.poll().grainCount;
    state.counters["tooltipBuilds"] = view.tooltipCache().builds();
}
BENCHMARK(BM_BenchViewFrame)->Args({1, 1})->Args({2, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);

} // namespace
