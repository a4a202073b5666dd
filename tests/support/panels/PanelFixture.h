#pragma once
// A sound panel hosted as the studio layout hosts it: a real engine behind a real facade (the fake
// plug-in behind the port), a window carrying the environment the layout and the root view write
// (gesture relay, host defaults, movement values, modulation bridge, the hero not covered), events
// through the window and the fake main-queue clock (the engine's own: one manual driver per test, so
// `driver.advance` moves the clock the queue reads).
#include "KitEvents.h"
#include "KitTestApp.h"

#include "model/FakePluginPort.h"
#include "model/RealEngine.h"

#include "kit/ViewEnvironment.h"
#include "kit/model/OrvaneOption.h"
#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"

#include "OrvaneKit/CloudEngineModeStore.h"
#include "OrvaneKit/CloudSharedSizeStore.h"
#include "OrvaneKit/ParticlesClockSweep.h"
#include "OrvaneKit/StretchHeadsLockStore.h"

#include "foundation/MainQueue.h"
#include "foundation/PreferenceSuite.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace MirelumeTest {

class PanelFixture : public ::testing::Test {
protected:
    PanelFixture() {
        kitApp();
        MirelumeApp::QvEngineFacade::Services services;
        services.port = &port;
        services.editorPrefs = foundation::PreferenceSuite::inMemory("editor");
        services.standardPrefs = foundation::PreferenceSuite::inMemory("standard");
        facade = MirelumeApp::QvEngineFacade::make(
            real.h(), port.plugin(), store, RealEngine::kRate, RealEngine::kBlock,
            [this](int i) {
                return std::pair<double, double>(port.paramMin(static_cast<unsigned>(i)),
                                                 port.paramMax(static_cast<unsigned>(i)));
            },
            [this](int i) { return port.paramDefault(static_cast<unsigned>(i)); }, services);

        window = std::make_unique<QWidget>();
        window->setObjectName("panel-test-window");
        window->resize(520, 300);
        namespace Env = MirelumeApp::Env;
        using MirelumeApp::ViewEnvironment::set;
        set(window.get(), Env::desktopControlGesture, facade->gestureRelay());
        set(window.get(), Env::desktopParamDefaults, facade->paramDefaults());
        set(window.get(), Env::movementValuesBox, facade->modValuesBox());
        set(window.get(), Env::desktopModBridge, facade->modBridge());
        set(window.get(), Env::qvVizCovered, false);
        set(window.get(), Env::midiLearnSession,
            std::shared_ptr<MirelumeApp::MidiLearnSession>(std::shared_ptr<void>(), &facade->midiLearn()));
        set(window.get(), Env::orvaneForceValueReadouts, true);
        turn();
    }
    ~PanelFixture() override {
        window.reset();
        QApplication::processEvents();
    }

    // Places a panel made for the window at a geometry and shows the window.
    template <class Panel> Panel* host(Panel* panel, QRect geometry) {
        panel->setGeometry(geometry);
        // A child made after the window is shown stays hidden until shown itself.
        panel->show();
        window->show();
        turn();
        return panel;
    }

    // Lets posted work run: the main queue's due jobs and Qt's events.
    void turn() {
        QApplication::processEvents();
        driver.runPending();
        QApplication::processEvents();
    }
    // Moves the main queue's clock and lets what fell due run. The engine's manual driver was
    // installed after `driver`, so its clock is the queue's: advancing `driver` would never reach
    // a pending timer's time.
    void advance(double seconds) {
        real.mainQueue.advance(seconds);
        turn();
    }
    // A new load token, as the facade bumps it after a preset load or a host restore.
    void bumpLoadToken() { facade->loadToken.set(facade->loadToken.get() + 1); }

    QWindow* qwindow() const { return window->windowHandle(); }

    // The binding the layouts share between the particles panels and the tape view.
    MirelumeApp::OvBinding<std::vector<float>> headPosBinding() {
        return {[this] { return headPos; }, [this](std::vector<float> v) { headPos = std::move(v); }};
    }

    RealEngine real;
    // The queue has one installed driver: the real engine's, made with it. A second manual driver
    // made beside it would be the one not installed, and advancing its clock would never bring a
    // timer due.
    foundation::ManualDriver& driver = real.mainQueue;
    FakePluginPort port;
    std::shared_ptr<MirelumeApp::QvParamStore> store = std::make_shared<MirelumeApp::QvParamStore>();
    std::shared_ptr<MirelumeApp::QvEngineFacade> facade;
    std::unique_ptr<QWidget> window;
    // The four cloud stores a layout owns and shares among its particles panels.
    OrvaneKit::CloudEngineModeStore engineModeStore;
    OrvaneKit::ParticlesClockStore clockStore;
    OrvaneKit::CloudSharedSizeStore sharedSizeStore;
    OrvaneKit::StretchHeadsLockStore stretchLockStore;
    std::vector<float> headPos{0.0f, 0.0f, 0.0f};
};

} // namespace MirelumeTest
