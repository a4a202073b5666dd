#pragma once
// The modulation views under a real facade over a real engine (the fake plug-in behind the port),
// in a window carrying the environment the studio layout writes, with events through the window,
// the main queue on the engine's fake clock and preference suites the test can read.
#include "KitEvents.h"
#include "KitPictures.h"
#include "KitTestApp.h"

#include "model/FakePluginPort.h"
#include "model/RealEngine.h"

#include "kit/ViewEnvironment.h"
#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"
#include "modulation/QvModTick.h"

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <OrvaneKit/OrvaneModSlot.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace MirelumeTest {

class ModViewFixture : public ::testing::Test {
protected:
    ModViewFixture() {
        kitApp();
        MirelumeApp::QvEngineFacade::Services services;
        services.port = &port;
        services.editorPrefs = editorPrefs;
        services.standardPrefs = standardPrefs;
        facade = MirelumeApp::QvEngineFacade::make(
            real.h(), port.plugin(), store, RealEngine::kRate, RealEngine::kBlock,
            [this](int i) {
                return std::pair<double, double>(port.paramMin(static_cast<unsigned>(i)),
                                                 port.paramMax(static_cast<unsigned>(i)));
            },
            [this](int i) { return port.paramDefault(static_cast<unsigned>(i)); }, services);
        window = std::make_unique<QWidget>();
        window->setObjectName("mod-test-window");
        window->resize(300, 760);
        namespace Env = MirelumeApp::Env;
        using MirelumeApp::ViewEnvironment::set;
        set(window.get(), Env::desktopControlGesture, facade->gestureRelay());
        set(window.get(), Env::desktopParamDefaults, facade->paramDefaults());
        set(window.get(), Env::movementValuesBox, facade->modValuesBox());
        set(window.get(), Env::desktopModBridge, facade->modBridge());
        turn();
    }
    ~ModViewFixture() override {
        window.reset();
        QApplication::processEvents();
    }

    template <class View> View* host(View* view, QRect geometry) {
        view->setGeometry(geometry);
        view->show();
        window->show();
        turn();
        return view;
    }
    void turn() {
        QApplication::processEvents();
        real.mainQueue.runPending();
        QApplication::processEvents();
    }
    void advance(double seconds) {
        real.mainQueue.advance(seconds);
        turn();
    }
    // One tick of the 15 Hz schedules: a shade more than the interval, so that a clock step rounded
    // to whole nanoseconds never leaves the firing just beyond it.
    void tick() { advance(1.0 / MirelumeApp::QvModTick::kHz + 1e-6); }
    QWindow* qwindow() const { return window->windowHandle(); }
    void click(QWidget* w) {
        const QPointF at = KitEvents::centreInWindow(w);
        KitEvents::press(qwindow(), at);
        KitEvents::release(qwindow(), at);
        turn();
    }

    OrvaneKit::OrvaneModSlot slot(int index) const {
        return facade->patch().params.get().modSlots.at(static_cast<std::size_t>(index));
    }
    std::int64_t revision() const { return facade->modRevision.get(); }

    RealEngine real;
    FakePluginPort port;
    std::shared_ptr<foundation::PreferenceSuite> editorPrefs =
        foundation::PreferenceSuite::inMemory("editor");
    std::shared_ptr<foundation::PreferenceSuite> standardPrefs =
        foundation::PreferenceSuite::inMemory("standard");
    std::shared_ptr<MirelumeApp::QvParamStore> store = std::make_shared<MirelumeApp::QvParamStore>();
    std::shared_ptr<MirelumeApp::QvEngineFacade> facade;
    std::unique_ptr<QWidget> window;
};

} // namespace MirelumeTest
