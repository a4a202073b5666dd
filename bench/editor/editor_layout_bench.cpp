// The studio layout with its panel stand-ins over a real facade and engine (the fake plug-in behind
// the port), offscreen: a hover event over the maximised hero through the window's filter while the
// chrome stays shown (no layout, no paint), a relayout of the full arrangement at a new size, and
// full → maximised → full (no widget made), a page switch of the compact arrangement, and the
// chrome row repainted when the edited dot toggles.
#include "BenchApplication.h"

#include "model/FakePluginPort.h"

#include "model/QvEngineFacade.h"
#include "recording/QvExportSession.h"
#include "model/QvParamStore.h"
#include "recording/QvRecordingSession.h"
#include "model/VisualizerSelectionStore.h"
#include "shell/PhoneLayout.h"
#include "model/QvPresetBrowserModel.h"
#include "shell/QvChromeBar.h"
#include "shell/QvStudioLayoutV2.h"
#include "soundbrowser/SoundStepper.h"

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <benchmark/benchmark.h>

#include <orvane.h>

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

using namespace MirelumeApp;

// Counts widgets made under the layout (a widget child added anywhere in its tree).
class ChildCounter final : public QObject {
public:
    long added = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(e)->child()->isWidgetType()) ++added;
        return false;
    }
};

// The layout work a change asks for, without the paint that follows it (drawn outside the timing).
void paintOutsideTiming(benchmark::State& state) {
    state.PauseTiming();
    QApplication::processEvents();
    state.ResumeTiming();
}

struct LayoutRig {
    LayoutRig() : handle(orve_create(512, 48000.0), &orve_destroy) {
        benchApplication();
        QvEngineFacade::Services services;
        services.port = &port;
        services.editorPrefs = foundation::PreferenceSuite::inMemory("editor");
        services.standardPrefs = foundation::PreferenceSuite::inMemory("standard");
        facade = QvEngineFacade::make(
            handle.get(), port.plugin(), std::make_shared<QvParamStore>(), 48000.0, 512,
            [this](int i) {
                return std::pair<double, double>(port.paramMin(static_cast<unsigned>(i)),
                                                 port.paramMax(static_cast<unsigned>(i)));
            },
            [this](int i) { return port.paramDefault(static_cast<unsigned>(i)); }, services);
        vizStore = std::make_unique<VisualizerSelectionStore>(services.editorPrefs);
        QvStudioLayoutV2::Setup setup;
        setup.editorSuite = services.editorPrefs;
        setup.standardDefaults = services.standardPrefs;
        setup.trace = QvRouteTrace{false, {}};
        setup.scripted = [] { return true; };
        setup.phases = &phases;
        setup.selectableSkins = [] { return std::vector<OrvaneKit::VisualizerSkinID>{}; };
        auto* hero = new QWidget;
        hero->setMinimumSize(380, 240);
        layout = std::make_unique<QvStudioLayoutV2>(facade, hero, *vizStore, recording, exportSession,
                                                    nullptr, setup);
        layout->resize(1280, 760);
        layout->show();
        QApplication::processEvents();
    }
    ~LayoutRig() {
        layout.reset();
        facade.reset();
    }

    foundation::ManualDriver mainQueue;
    MirelumeTest::FakePluginPort port;
    std::unique_ptr<::OrvaneEngine, void (*)(::OrvaneEngine*)> handle;
    std::shared_ptr<QvEngineFacade> facade;
    std::unique_ptr<VisualizerSelectionStore> vizStore;
    QvRecordingSession recording;
    std::shared_ptr<QvExportSession> exportSessionOwner = QvExportSession::make();
    QvExportSession& exportSession = *exportSessionOwner;
    QvPassthrough<QvUIScriptPhase> phases;
    std::unique_ptr<QvStudioLayoutV2> layout;
};

// Counts layout requests and paints of a widget.
class PaintCounter final : public QObject {
public:
    long requests = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint || e->type() == QEvent::LayoutRequest ||
            e->type() == QEvent::UpdateRequest)
            ++requests;
        return false;
    }
};

void BM_HoverOverMaximisedHero(benchmark::State& state) {
    LayoutRig rig;
    rig.layout->model().maximized.set(true);
    QApplication::processEvents();
    QWindow* window = rig.layout->windowHandle();
    PaintCounter counter;
    rig.layout->installEventFilter(&counter);
    rig.layout->hero()->installEventFilter(&counter);
    QApplication::processEvents();
    counter.requests = 0;
    const QPointF at(640, 380);
    for (auto _ : state) {
        QMouseEvent move(QEvent::MouseMove, at, at, window->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
    }
    QApplication::processEvents();
    state.counters["paint_or_layout"] = static_cast<double>(counter.requests);
    state.counters["chrome_shown"] = rig.layout->model().chromeVisible().get() ? 1 : 0;
}
BENCHMARK(BM_HoverOverMaximisedHero);

void BM_RelayoutFullArrangement(benchmark::State& state) {
    LayoutRig rig;
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        rig.layout->resize(wide ? 1440 : 1280, wide ? 860 : 760);
        settleLayouts();
        paintOutsideTiming(state);
    }
}
BENCHMARK(BM_RelayoutFullArrangement)->Unit(benchmark::kMicrosecond);

void BM_MaximiseAndRestore(benchmark::State& state) {
    LayoutRig rig;
    ChildCounter counter;
    for (QWidget* w : rig.layout->findChildren<QWidget*>()) w->installEventFilter(&counter);
    rig.layout->installEventFilter(&counter);
    for (auto _ : state) {
        rig.layout->model().maximized.set(true);
        settleLayouts();
        paintOutsideTiming(state);
        rig.layout->model().maximized.set(false);
        settleLayouts();
        paintOutsideTiming(state);
    }
    // Nothing is made: the panels are collapsed, not rebuilt, and the Escape catcher is switched.
    state.counters["widgets_made_per_round"] =
        static_cast<double>(counter.added) /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_MaximiseAndRestore)->Unit(benchmark::kMicrosecond);

// The compact arrangement switching between its PARTICLES and HEADS pages: the old page's panels
// torn down, the new page's built and laid out (real panels); paints outside the timing.
void BM_CompactPageSwitch(benchmark::State& state) {
    LayoutRig rig;
    rig.layout->resize(999, 760);
    QApplication::processEvents();
    PhoneLayout* compact = rig.layout->compact();
    if (!compact || compact->tabs().size() < 3) {
        state.SkipWithError("no compact arrangement");
        return;
    }
    PhoneTabButton* particles = compact->tabs()[1];
    PhoneTabButton* heads = compact->tabs()[2];
    bool toHeads = false;
    for (auto _ : state) {
        toHeads = !toHeads;
        (toHeads ? heads : particles)->click();
        settleLayouts();
        paintOutsideTiming(state);
    }
}
BENCHMARK(BM_CompactPageSwitch)->Unit(benchmark::kMillisecond);

// The edited dot appearing and going on the chrome bar: the stepper's inputs again, the bar's
// layout, and the chrome row painted at once (offscreen).
void BM_ChromeRepaintOnDirtyToggle(benchmark::State& state) {
    LayoutRig rig;
    QWidget* row = rig.layout->chromeRow();
    auto& names = *rig.layout->model().presetBrowser;
    bool dirty = false;
    for (auto _ : state) {
        dirty = !dirty;
        names.isDirty.set(dirty);
        settleLayouts();
        row->repaint();
    }
    state.counters["badge_shown"] = rig.layout->chromeBar()->stepper()->inputs().badge ? 1 : 0;
}
BENCHMARK(BM_ChromeRepaintOnDirtyToggle)->Unit(benchmark::kMicrosecond);

} // namespace
