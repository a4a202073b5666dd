// The word board's CPU costs: one frame's board update on a 21 × 12 board under a 60-entry block
// list (cards in transit, a swipe spinning some of them, onsets revealing letters), and choosing
// a passage from a cold index (two passes of candidates, each laid out and shuffled).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "visualizers/SplitFlapBoard.h"

using namespace MirelumeApp;

namespace {

// 60 upper-case entries that rarely match, so the guard does its full search every row.
std::vector<std::string> sixtyEntries() {
    std::vector<std::string> list;
    for (int i = 0; i < 60; ++i) {
        std::string w;
        for (int k = 0; k < 4 + i % 5; ++k) w += static_cast<char>('A' + (i * 7 + k * 11) % 26);
        list.push_back(w);
    }
    return list;
}

VizFrameInput frameOf(double time) {
    VizFrameInput f;
    f.time = time;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = f.viewSize = {1000, 985}; // 21 × 12
    return f;
}

void BM_SplitFlapBoardUpdate(benchmark::State& state) {
    const std::vector<std::string> blocked = sixtyEntries();
    SplitFlapBoard board(0, &blocked);
    double time = 0;
    for (int k = 0; k < 30; ++k) board.update(frameOf(time += 1.0 / 60.0));
    int k = 0;
    for (auto _ : state) {
        VizFrameInput f = frameOf(time += 1.0 / 60.0);
        if (++k % 6 == 0) f.noteOnsets.push_back({0, 60.0f, 1.0f, 2});
        if (k % 120 == 0) {
            f.touch.active = true;
            f.touch.uv = {0.7f, 0.5f};
            f.touch.delta = {0.4f, 0.1f};
            f.touch.speed = 4.0f;
        }
        board.update(f);
        benchmark::DoNotOptimize(board.cur().data());
    }
    state.counters["cards"] = static_cast<double>(board.cur().size());
}
BENCHMARK(BM_SplitFlapBoardUpdate)->Unit(benchmark::kMicrosecond);

void BM_SplitFlapChoosePassage(benchmark::State& state) {
    const std::vector<std::string> none;
    SplitFlapBoard board(0, &none);
    board.update(frameOf(0));
    std::int64_t index = 0;
    for (auto _ : state) {
        board.setPassageIndex(index = (index + 101) % 370);
        board.setLastAttribution({});
        board.choosePassage();
        benchmark::DoNotOptimize(board.letters().data());
    }
}
BENCHMARK(BM_SplitFlapChoosePassage)->Unit(benchmark::kMicrosecond);

} // namespace
