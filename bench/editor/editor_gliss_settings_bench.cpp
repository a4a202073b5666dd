// The gliss strip's settings offscreen over a real facade and engine: opening the key popover with
// the auto-play panel, its tuning content and its open playing options built and laid out (goal
// ≤ 50 ms), and one mode change from the header's picker through the strip's release and a ribbon
// repaint (goal ≤ 3 ms).
#include "BenchApplication.h"
#include "model/FakePluginPort.h"

#include "gliss/GlissRibbon.h"
#include "gliss/model/GlissStripModel.h"
#include "kit/OrvaneSelector.h"
#include "kit/QvPopover.h"
#include "kit/ViewEnvironment.h"
#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"
#include "model/TuningModel.h"
#include "gliss/GlissStrip.h"

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <benchmark/benchmark.h>

#include <orvane.h>

#include <QApplication>

#include <memory>

namespace {

using namespace MirelumeApp;

// Each benchmark builds its own rig, so the timed loops drive a finished strip through its model
// and pay nothing for building it. The strip is given pointers into the facade and callbacks that
// capture this, and the facade is given the raw handle and the port. Teardown therefore runs
// inwards: window, facade, then handle, port and main queue by reverse member order.
struct SettingsStripRig {
    SettingsStripRig() : handle(orve_create(512, 48000.0), &orve_destroy) {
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
        GlissStripInputs in;
        in.engine = &facade->engine();
        in.autoDriver = &facade->autoDriver();
        in.scale = {[this] { return scale; }, [this](OrvaneKit::GlissScale s) { scale = s; }};
        in.baseNote = {[this] { return base; }, [this](std::int64_t b) { base = b; }};
        window = std::make_unique<QWidget>();
        window->resize(1300, 140);
        // The window owns the strip as its parent, so the member is a plain pointer that must not
        // be deleted and dangles once the window is reset.
        strip = new GlissStrip(std::move(in), window.get());
        strip->setGeometry(0, 20, 1264, 96);
        ViewEnvironment::set<TuningModel*>(strip, Env::tuningModel, &facade->tuningModel());
        window->show();
        QApplication::processEvents();
    }
    ~SettingsStripRig() {
        // Deletes the strip while the engine, auto driver and tuning model it was given still
        // exist.
        window.reset();
        QApplication::processEvents();
        facade.reset();
    }

    foundation::ManualDriver mainQueue;
    MirelumeTest::FakePluginPort port;
    std::unique_ptr<::OrvaneEngine, void (*)(::OrvaneEngine*)> handle;
    std::shared_ptr<QvEngineFacade> facade;
    OrvaneKit::GlissScale scale = OrvaneKit::GlissScale::custom2;
    std::int64_t base = 48;
    std::unique_ptr<QWidget> window;
    GlissStrip* strip = nullptr;
};

void BM_GlissKeyPopoverOpen(benchmark::State& state) {
    SettingsStripRig rig;
    rig.strip->model().setAutoPanelShowsPlayingOptions(true);
    for (auto _ : state) {
        rig.strip->model().pressKey();
        rig.strip->syncPopovers();
        // Delivers just the posted layout requests, so layout counts in the timing while other
        // queued events wait for the untimed pass below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        state.PauseTiming();
        // Dismissed with the clock stopped, so each round times an opening alone.
        rig.strip->keyPopover()->dismiss();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GlissKeyPopoverOpen)->Unit(benchmark::kMillisecond);

void BM_GlissModeChangeFromThePicker(benchmark::State& state) {
    SettingsStripRig rig;
    auto* picker = rig.strip->header()->findChild<OrvaneSelector*>(QStringLiteral("qv-ribbon-modes"));
    // findChild returns null when no descendant has this type and object name.
    if (!picker) {
        state.SkipWithError("no mode picker");
        return;
    }
    GlissRibbon* ribbon = rig.strip->ribbon();
    // Goes 1, 0, 1, so no round chooses the same entry as the one before.
    std::size_t next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // At a width of 600 this drags at x = 180.
        rig.strip->model().handleDrag(0.3 * ribbon->width(), ribbon->width()); // something held
        state.ResumeTiming();
        picker->strip()->choices()->choose(next);
        // repaint() paints at once, where update() would only queue the paint and leave it out of
        // the timing.
        ribbon->repaint();
        next = next == 1 ? 0 : 1;
    }
}
BENCHMARK(BM_GlissModeChangeFromThePicker)->Unit(benchmark::kMicrosecond);

} // namespace
