#pragma once
// The poller as the bench view builds it over the real plug-in object: the object made as the
// application host makes it (48 kHz, 64-frame blocks), the editor's facade made on it with the
// flat port as the application opens the editor, and the poller built from that facade's sources,
// the object's engine and its analysis ring.
#include "PluginFixture.h"

#include "signalbench/model/QvBenchPoll.h"
#include "signalbench/model/QvBenchSourceBuilders.h"
#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"
#include "model/plugin_port/FlatPluginPort.h"

#include <foundation/PreferenceSuite.h>

#include <memory>

namespace bench_test {

class BenchPollOnPlugin : public host_test::PluginFixture {
protected:
    ~BenchPollOnPlugin() override {
        poll.reset();
        facade.reset();
    }

    void openBench() {
        start();
        MirelumeApp::QvEngineFacade::Services services;
        services.port = &MirelumeApp::FlatPluginPort::shared();
        services.editorPrefs = foundation::PreferenceSuite::inMemory("editor");
        services.standardPrefs = foundation::PreferenceSuite::inMemory("standard");
        facade = MirelumeApp::QvEngineFacade::make(
            engine(), p(), store, 48000.0, 512,
            [this](int i) {
                return std::pair<double, double>(plug->GetParam(i)->GetMin(), plug->GetParam(i)->GetMax());
            },
            [this](int i) { return plug->GetParam(i)->GetDefault(); }, services);
        clock.runPending();
        const std::weak_ptr<MirelumeApp::QvEngineFacade> weak = facade;
        poll = std::make_unique<MirelumeApp::QvBenchPoll>(
            engine(), &plug->analysisRing(), MirelumeApp::benchInputLevel(weak),
            MirelumeApp::benchModSource(weak), MirelumeApp::benchPluginSource(weak),
            MirelumeApp::benchTelemetrySource(weak));
    }

    // One display frame of 1/60 s on the manual clock: 800 frames (12.5 blocks) rendered, then a
    // tick.
    void frame() {
        blocks(frames_ % 2 == 0 ? 12 : 13);
        ++frames_;
        clock.runPending();
        now += 1 / 60.0;
        poll->tick(now);
    }

    std::shared_ptr<MirelumeApp::QvParamStore> store = std::make_shared<MirelumeApp::QvParamStore>();
    std::shared_ptr<MirelumeApp::QvEngineFacade> facade;
    std::unique_ptr<MirelumeApp::QvBenchPoll> poll;
    double now = 1000.0;

private:
    int frames_ = 0;
};

} // namespace bench_test
