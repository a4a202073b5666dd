// A chip grid of 200 options in a scroll area 300 points high, scrolled from top to bottom one row at
// a time: the rows coming into view are built and those leaving are dropped, so the cost per pass
// and the chips alive at once stay those of a screenful, not of the whole list.
#include "BenchApplication.h"
#include "kit/OrvaneChipGrid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

void BM_ChipGridScrolledThroughOnce(benchmark::State& state) {
    benchApplication();
    int selection = 0;
    std::vector<MirelumeApp::OrvaneOption<int>> options;
    for (int i = 0; i < 200; ++i) options.push_back({"PATTERN " + std::to_string(i), i});
    QScrollArea area;
    area.resize(440, 300);
    area.setWidgetResizable(true);
    auto* grid = new MirelumeApp::OrvaneChipGrid(
        std::nullopt, MirelumeApp::OvBinding<int>{[&] { return selection; }, [&](int v) { selection = v; }},
        options, 90);
    area.setWidget(grid);
    area.show();
    QApplication::processEvents();
    QScrollBar* bar = area.verticalScrollBar();
    const int step = static_cast<int>(grid->body()->rowHeight()) + 6;
    std::size_t mostChips = 0;
    for (auto _ : state) {
        for (int y = 0; y <= bar->maximum(); y += step) {
            bar->setValue(y);
            mostChips = std::max(mostChips, grid->body()->chipCount());
        }
        bar->setValue(0);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["chipsAlive"] = static_cast<double>(mostChips);
    state.counters["options"] = 200;
}
BENCHMARK(BM_ChipGridScrolledThroughOnce)->Unit(benchmark::kMillisecond);

} // namespace
