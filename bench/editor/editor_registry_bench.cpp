// The pointer registry's cost per routed event: 200 controls in one window, one wheel event sent to
// the window (filter, hit test over every beacon and its ancestors, handler), and the hit test alone.
#include "BenchApplication.h"
#include "kit/DesktopPointerRegistry.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

struct Grid {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    int hits = 0;
    Grid() {
        window->resize(1280, 760);
        // Twenty panels of ten controls, as a full editor has them.
        for (int panel = 0; panel < 20; ++panel) {
            auto* p = new QWidget(window.get());
            p->setGeometry((panel % 5) * 250, (panel / 5) * 180, 240, 170);
            for (int i = 0; i < 10; ++i) {
                auto* control = new QWidget(p);
                control->setGeometry((i % 5) * 46, (i / 5) * 80, 44, 70);
                auto* beacon = new MirelumeApp::DesktopPointerBeacon(control);
                beacon->label = QString("C%1").arg(panel * 10 + i);
                beacon->onScroll = [this](QWheelEvent*) { ++hits; };
            }
        }
        window->show();
        QApplication::processEvents();
    }
};

void BM_RegistryRoutedWheel(benchmark::State& state) {
    benchApplication();
    Grid grid;
    QWindow* w = grid.window->windowHandle();
    const QPointF at(1000 + 46 * 4 + 20, 540 + 80 + 30); // the last control of the last panel
    for (auto _ : state) {
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &e);
    }
    if (grid.hits != static_cast<int>(state.iterations())) state.SkipWithError("events were not routed");
}
BENCHMARK(BM_RegistryRoutedWheel);

void BM_RegistryHitTest(benchmark::State& state) {
    benchApplication();
    Grid grid;
    QWindow* w = grid.window->windowHandle();
    for (auto _ : state)
        benchmark::DoNotOptimize(MirelumeApp::DesktopPointerRegistry::beacon(w, QPointF(1204, 650)));
}
BENCHMARK(BM_RegistryHitTest);

} // namespace
