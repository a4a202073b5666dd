// What the input meter asks of the plug-in, through the recording fake behind the facade's port:
// the level while attached, nothing at all once the facade is detached.
#include "QvInputLevelMeter.h"

#include "kit/KitTestApp.h"
#include "model/FakePluginPort.h"
#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <gtest/gtest.h>

#include <orvane.h>

#include <memory>

namespace {

using MirelumeApp::QvEngineFacade;
using MirelumeFX::QvInputLevelMeter;

// Puts a real QvInputLevelMeter on a real facade whose plug-in port is a recording fake, so a test
// can count the meter's calls as well as read its level, peak and layout. A test sets the fake's
// input level, advances the manual clock by whole update periods and then looks at both ends. The
// meter works off that clock, so nothing is polled until a test advances it. Detaching the facade
// must end the calls while the meter goes on updating.
struct InputMeterPort : ::testing::Test {
    InputMeterPort() : handle(orve_create(512, 48000.0), &orve_destroy) {
        MirelumeTest::kitApp();
        QvEngineFacade::Services services;
        services.port = &port;
        services.editorPrefs = foundation::PreferenceSuite::inMemory("editor");
        services.standardPrefs = foundation::PreferenceSuite::inMemory("standard");
        // The facade gets a raw engine pointer and takes parameter ranges and defaults from the
        // fake through the two lambdas. Block size and sample rate match those given to
        // orve_create.
        facade = QvEngineFacade::make(
            handle.get(), port.plugin(), std::make_shared<MirelumeApp::QvParamStore>(), 48000.0, 512,
            [this](int i) {
                return std::pair<double, double>(port.paramMin(static_cast<unsigned>(i)),
                                                 port.paramMax(static_cast<unsigned>(i)));
            },
            [this](int i) { return port.paramDefault(static_cast<unsigned>(i)); }, services);
        clock.runPending();
    }
    // The facade goes first, while the port, engine and clock it was built on still exist.
    ~InputMeterPort() override { facade.reset(); }

    // Members are destroyed in reverse order, so keep the clock, port and engine declared ahead of
    // the facade that uses them.
    foundation::ManualDriver clock;
    MirelumeTest::FakePluginPort port;
    std::unique_ptr<::OrvaneEngine, void (*)(::OrvaneEngine*)> handle;
    std::shared_ptr<QvEngineFacade> facade;
};

TEST_F(InputMeterPort, ReadsTheLevelWhileAttachedAndNeverCallsOnceDetached) {
    QvInputLevelMeter meter(facade);
    meter.resize(88, 6);
    port.setInputLevel(0.6f);
    // Drops the calls made during set-up, leaving exactly one read for each of the four updates to
    // be counted.
    port.clearCalls();
    clock.advance(QvInputLevelMeter::kUpdateSeconds * 4);
    EXPECT_EQ(port.callsTo("qv_get_input_level").size(), 4u);
    EXPECT_FLOAT_EQ(meter.level(), 0.6f);
    // 0.6 of the 88 wide meter is 52.8.
    EXPECT_NEAR(meter.layout().barWidth, 52.8f, 1e-4);

    facade->detachPlugin();
    port.clearCalls();
    clock.advance(QvInputLevelMeter::kUpdateSeconds * 4);
    EXPECT_TRUE(port.callsTo("qv_get_input_level").empty());
    EXPECT_FLOAT_EQ(meter.level(), 0.0f);
    EXPECT_FLOAT_EQ(meter.peak(), 0.6f); // held, then decaying like any silence
}

TEST_F(InputMeterPort, AboveFullScaleClampsAndARebuiltMeterStartsFromNothing) {
    port.setInputLevel(3.0f);
    {
        // The inner scope destroys this meter before the next one is built on the same facade. Its
        // held peak has to go with it.
        QvInputLevelMeter meter(facade);
        meter.resize(88, 6);
        clock.advance(QvInputLevelMeter::kUpdateSeconds);
        EXPECT_FLOAT_EQ(meter.layout().barWidth, 88.0f);
        // The tick sits 0.75 left of the peak's position: 3.0 clamps to 1.0, and 88 - 0.75 =
        // 87.25.
        EXPECT_FLOAT_EQ(meter.layout().tickX, 87.25f);
    }
    port.setInputLevel(0.0f);
    QvInputLevelMeter rebuilt(facade);
    rebuilt.resize(88, 6);
    clock.advance(QvInputLevelMeter::kUpdateSeconds);
    // Had the peak lived in the facade or in shared state, the full-scale peak would still be held
    // here.
    EXPECT_FLOAT_EQ(rebuilt.peak(), 0.0f);
    EXPECT_FALSE(rebuilt.layout().tickShown);
}

} // namespace
