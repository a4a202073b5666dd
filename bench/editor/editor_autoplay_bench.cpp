// The auto-player's views over a real facade and engine (the fake plug-in behind the port),
// offscreen: one configuration assignment as a fader drag step makes it, with both preference
// suites on files in a temporary folder (the write behind keeps the files off this path); the
// Turing strip's repaint; the compact content's rebuild after a configuration change; the desktop
// panel built and laid out, and its redraw after one assignment.
#include "BenchApplication.h"

#include "model/FakePluginPort.h"

#include "autoplay/AutoConfigContent.h"
#include "autoplay/AutoPlayPanelMac.h"
#include "autoplay/AutoPlayViews.h"
#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <benchmark/benchmark.h>

#include <orvane.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

using namespace MirelumeApp;
using OrvaneKit::AutoConfig;
using OrvaneKit::AutoMode;
namespace fs = std::filesystem;

// Bundles an engine, a fake plug-in port and the facade built over both. The members are declared
// in dependency order, so implicit destruction runs backwards from the facade to the engine
// handle, then the port and the main queue. The facade is handed lambdas that capture this, so a
// rig has to stay at the address where it was built.
struct Rig {
    explicit Rig(bool onFiles) : handle(orve_create(512, 48000.0), &orve_destroy) {
        benchApplication();
        QvEngineFacade::Services services;
        services.port = &port;
        if (onFiles) {
            // The process id in the name keeps two runs at the same time out of each other's
            // folder.
            folder = fs::temp_directory_path() / ("mirelume-autoplay-bench-" + std::to_string(::getpid()));
            fs::create_directories(folder);
            services.editorPrefs = foundation::PreferenceSuite::openFile(folder / "editor.json");
            services.standardPrefs = foundation::PreferenceSuite::openFile(folder / "standard.json");
        } else {
            services.editorPrefs = foundation::PreferenceSuite::inMemory("editor");
            services.standardPrefs = foundation::PreferenceSuite::inMemory("standard");
        }
        // The sample rate and block size repeat those given to orve_create in the initializer
        // list; change them together.
        facade = QvEngineFacade::make(
            handle.get(), port.plugin(), std::make_shared<QvParamStore>(), 48000.0, 512,
            [this](int i) {
                return std::pair<double, double>(port.paramMin(static_cast<unsigned>(i)),
                                                 port.paramMax(static_cast<unsigned>(i)));
            },
            [this](int i) { return port.paramDefault(static_cast<unsigned>(i)); }, services);
    }
    ~Rig() {
        // The facade goes before its folder is removed and while the port and engine it was built
        // on still exist. An in-memory rig leaves the folder path empty and skips the removal. The
        // error_code overload reports a failed removal without throwing out of the destructor.
        facade.reset();
        if (!folder.empty()) {
            std::error_code ec;
            fs::remove_all(folder, ec);
        }
    }
    AutoPlayerDriver& driver() { return facade->autoDriver(); }

    foundation::ManualDriver mainQueue;
    MirelumeTest::FakePluginPort port;
    std::unique_ptr<::OrvaneEngine, void (*)(::OrvaneEngine*)> handle;
    std::shared_ptr<QvEngineFacade> facade;
    fs::path folder;
};

void BM_AutoConfigAssignmentAsADragStep(benchmark::State& state) {
    Rig rig(true);
    float v = 0.0f;
    for (auto _ : state) {
        // The ramp climbs by 1/60 and restarts at 0 once it has reached 1, so successive
        // assignments differ. Halfway, v = 0.5 gives a gate fraction of 0.05 + 0.475 = 0.525.
        v = v >= 1.0f ? 0.0f : v + 1.0f / 60.0f;
        AutoConfig c = rig.driver().config();
        c.gateFraction = 0.05 + 0.95 * v;
        rig.driver().setConfig(c);
        // The write behind is due half a second after the first step: a drag of sixty steps a
        // second writes each file twice a second, outside this timing.
        state.PauseTiming();
        // Moves the manual clock by one frame of a 60 Hz drag; thirty steps add up to the half
        // second of the write behind.
        rig.mainQueue.advance(1.0 / 60.0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AutoConfigAssignmentAsADragStep)->UseRealTime();

void BM_TuringCellsRepaint(benchmark::State& state) {
    benchApplication();
    QImage image(420, 64, QImage::Format_ARGB32_Premultiplied);
    // A new word at every repaint, as while the player steps.
    const TuringPatternCells words[] = {TuringPatternCells::decode(0x0C130A5Fu, 8, true),
                                        TuringPatternCells::decode(0x0C1405A3u, 8, true)};
    int i = 0;
    for (auto _ : state) {
        QPainter p(&image);
        // The index flips between 0 and 1, and the first repaint takes the second word. The
        // painter ends with each iteration, before the next one opens on the same image.
        TuringPatternCellsView::paintCells(p, QRectF(0, 0, 420, 64), words[i ^= 1]);
    }
}
BENCHMARK(BM_TuringCellsRepaint);

void BM_CompactContentRebuildAfterAConfigChange(benchmark::State& state) {
    Rig rig(false);
    // Declared after the rig, so the window and the content it owns are destroyed while the driver
    // they refer to is alive.
    QWidget window;
    auto* content =
        new AutoConfigContent(rig.driver(), true, AutoConfigContent::Layout::stacked, true, &window);
    content->setGeometry(8, 6, 404, 740);
    window.resize(420, 760);
    window.show();
    QApplication::processEvents();
    bool arp = false;
    for (auto _ : state) {
        // Mode and sync flip together, so no assignment equals the one before it.
        arp = !arp;
        AutoConfig c = rig.driver().config();
        c.mode = arp ? AutoMode::arp(OrvaneKit::ArpPattern::up) : AutoMode::turing();
        c.sync = arp;
        rig.driver().setConfig(c); // the content rebuilds from the publication
        settleLayouts();
        state.PauseTiming();
        // Events still queued after the layout pass are delivered off the clock, so they don't
        // pile up from one iteration to the next.
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CompactContentRebuildAfterAConfigChange);

// The inputs keep a pointer to the rig's driver and a reference to the caller's flag, so both must
// outlive the panel made from them. Root and scale are constants whose setters do nothing; only
// the playing-options flag can change through its binding.
AutoPlayPanelMac::Inputs panelInputs(Rig& rig, bool& open) {
    AutoPlayPanelMac::Inputs in;
    in.driver = &rig.driver();
    in.tuningModel = &rig.facade->tuningModel();
    in.bindings.rootPitchClass = [] { return std::int64_t{0}; };
    in.bindings.setRootPitchClass = [](std::int64_t) {};
    in.bindings.scale = [] { return OrvaneKit::GlissScale::dorian; };
    in.bindings.setScale = [](OrvaneKit::GlissScale) {};
    in.bindings.showsPlayingOptions = [&open] { return open; };
    in.bindings.setShowsPlayingOptions = [&open](bool v) { open = v; };
    in.tuningContent = [](QWidget* parent) { return new QLabel(QStringLiteral("tuning"), parent); };
    in.playingOptions = [](QWidget* parent) { return new QLabel(QStringLiteral("options"), parent); };
    // A fixed height keeps the panel's input independent of the machine's screen.
    in.screenHeight = [](const QWidget*) { return std::optional<double>(900.0); };
    return in;
}

void BM_AutoPanelBuildAndLayOut(benchmark::State& state) {
    Rig rig(false);
    AutoConfig c = rig.driver().config();
    c.mode = AutoMode::turing();
    rig.driver().setConfig(c);
    // With the flag true, the binding reports the playing options as shown from the first build.
    bool open = true;
    for (auto _ : state) {
        auto panel = std::make_unique<AutoPlayPanelMac>(panelInputs(rig, open));
        panel->show();
        settleLayouts();
        panel->measure();
        // Destroying the panel and draining its leftover events stay outside the timing, which
        // covers construction, show, layout and measure.
        state.PauseTiming();
        panel.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AutoPanelBuildAndLayOut)->Unit(benchmark::kMillisecond);

void BM_AutoPanelRedrawAfterAnAssignment(benchmark::State& state) {
    Rig rig(false);
    bool open = true;
    auto panel = std::make_unique<AutoPlayPanelMac>(panelInputs(rig, open));
    panel->show();
    // Delivers the events of the first show before the loop, so they aren't charged to the first
    // assignment.
    QApplication::processEvents();
    float lock = 0.5f;
    for (auto _ : state) {
        // The lock climbs from 0.5 in steps of 0.01 and drops to 0.1 once past 0.9, so each
        // assignment carries a new value.
        lock = lock > 0.9f ? 0.1f : lock + 0.01f;
        AutoConfig c = rig.driver().config();
        c.lock = lock;
        rig.driver().setConfig(c);
        settleLayouts();
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AutoPanelRedrawAfterAnAssignment);

} // namespace
