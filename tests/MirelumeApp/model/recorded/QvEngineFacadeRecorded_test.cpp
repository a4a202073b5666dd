// The facade over the recording engine, where what reaches the engine is the fact: a host change
// of a clock-quantised control is pushed again through the particles clock even when the patch
// already holds the value, because the plug-in has already applied the raw value.
#include "model/FakePluginPort.h"

#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"
#include "model/QvRouteLog.h"

#include <FlatRecorder.h>

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <gtest/gtest.h>

namespace {

using MirelumeApp::QvEngineFacade;

class RecordedFacade : public ::testing::Test {
protected:
    RecordedFacade() {
        flat_recorder::reset();
        QvEngineFacade::Services services;
        services.port = &port;
        services.editorPrefs = foundation::PreferenceSuite::inMemory("editor");
        services.standardPrefs = foundation::PreferenceSuite::inMemory("standard");
        facade = QvEngineFacade::make(
            flat_recorder::dummyHandle(), port.plugin(), store, 48000.0, 512,
            [this](int i) {
                return std::pair<double, double>(port.paramMin(static_cast<unsigned>(i)),
                                                 port.paramMax(static_cast<unsigned>(i)));
            },
            [this](int i) { return port.paramDefault(static_cast<unsigned>(i)); }, services);
        clock.runPending();
        flat_recorder::reset();
    }
    ~RecordedFacade() override { facade.reset(); }

    void hostNormalized(int index, float plain) {
        const double lo = port.paramMin(static_cast<unsigned>(index));
        const double hi = port.paramMax(static_cast<unsigned>(index));
        store->hostDidChange(index, (plain - lo) / (hi - lo));
    }

    foundation::ManualDriver clock;
    MirelumeTest::FakePluginPort port;
    std::shared_ptr<MirelumeApp::QvParamStore> store = std::make_shared<MirelumeApp::QvParamStore>();
    std::shared_ptr<QvEngineFacade> facade;
};

TEST_F(RecordedFacade, AnUnchangedCloudSizeIsPushedAgainThroughTheClock) {
    const float size = facade->patch().params.get().cloudSize;
    hostNormalized(9, size);
    EXPECT_FALSE(flat_recorder::callsTo("orve_set_cloud_size").empty());
    EXPECT_EQ(facade->patch().params.get().cloudSize, size);

    flat_recorder::reset();
    const float density = facade->patch().params.get().cloudDensity;
    hostNormalized(10, density);
    EXPECT_FALSE(flat_recorder::callsTo("orve_set_cloud_density").empty());
}

TEST_F(RecordedFacade, OtherHostFieldsReachTheEngineOnlyThroughTheHost) {
    hostNormalized(12, 0.4f); // reverbMix: the plug-in applies it; the editor only takes it in
    clock.runPending();
    EXPECT_TRUE(flat_recorder::callTexts(false).empty()) << flat_recorder::callTexts(false).front();
}

} // namespace
