#pragma once
// An engine facade as the view controller builds it, over a real engine adopted by the kit, a
// fake plug-in behind the port, a store whose host closures record what the host is told,
// preference suites of the test's own and the main queue on the fake clock.
#include "model/FakePluginPort.h"
#include "model/RealEngine.h"

#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"
#include "model/QvRouteLog.h"

#include <foundation/PreferenceSuite.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace MirelumeTest {

class FacadeTest : public ::testing::Test {
protected:
    FacadeTest() {
        store->setBeginToHost([this](int i) { host.push_back("begin(" + std::to_string(i) + ")"); });
        store->setSendToHost([this](int i, double v) {
            host.push_back("send(" + std::to_string(i) + ")");
            sent.push_back({i, v});
        });
        store->setEndToHost([this](int i) { host.push_back("end(" + std::to_string(i) + ")"); });
    }
    ~FacadeTest() override {
        facade.reset();
        MirelumeApp::QvRouteLog::setEnabledForTesting(false);
    }

    // Builds the facade (the route log on, so every test can read its lines).
    MirelumeApp::QvEngineFacade& open(bool withPlugin = true) {
        MirelumeApp::QvRouteLog::setEnabledForTesting(true);
        MirelumeApp::QvEngineFacade::Services services;
        services.port = &port;
        services.editorPrefs = editorPrefs;
        services.standardPrefs = standardPrefs;
        facade = MirelumeApp::QvEngineFacade::make(
            real.h(), withPlugin ? port.plugin() : nullptr, store, 48000.0, 512,
            [this](int i) {
                if (range) return range(i);
                return std::pair<double, double>(port.paramMin(static_cast<unsigned>(i)),
                                                 port.paramMax(static_cast<unsigned>(i)));
            },
            [this](int i) { return port.paramDefault(static_cast<unsigned>(i)); }, services);
        return *facade;
    }

    // The next turns of the main queue (the patch publication, scheduled jobs).
    void turn() { real.mainQueue.runPending(); }
    void advance(double seconds) { real.mainQueue.advance(seconds); }

    // A patch field written as a panel writes it.
    template <class Edit> void edit(Edit&& change) { facade->patch().edit(std::forward<Edit>(change)); }

    // A host edit of a plain value, as the controller hands it to the store.
    void hostPlain(int index, double plain) {
        const double lo = port.paramMin(static_cast<unsigned>(index));
        const double hi = port.paramMax(static_cast<unsigned>(index));
        store->hostDidChange(index, (plain - lo) / (hi - lo));
    }

    int count(const std::string& what) const {
        int n = 0;
        for (const auto& h : host) n += h == what;
        return n;
    }

    // The document the facade gave the plug-in last.
    OrvaneKit::OrvanePresetParams published() const {
        const auto& bytes = port.publishedEditorState();
        auto p = OrvaneKit::OrvanePresetParams::decode(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        EXPECT_TRUE(p.hasValue());
        return p ? *p : OrvaneKit::OrvanePresetParams{};
    }

    // Stores a document as the plug-in keeps it from an earlier session.
    void keepDocument(const OrvaneKit::OrvanePresetParams& p) {
        const std::string doc = *p.encode();
        port.storeEditorState(port.plugin(), reinterpret_cast<const std::uint8_t*>(doc.data()),
                              static_cast<int>(doc.size()));
        port.clearCalls();
    }

    RealEngine real;
    FakePluginPort port;
    std::shared_ptr<MirelumeApp::QvParamStore> store = std::make_shared<MirelumeApp::QvParamStore>();
    std::shared_ptr<foundation::PreferenceSuite> editorPrefs =
        foundation::PreferenceSuite::inMemory("editor");
    std::shared_ptr<foundation::PreferenceSuite> standardPrefs =
        foundation::PreferenceSuite::inMemory("standard");
    // Replaces the plug-in's ranges when set (before `open`).
    std::function<std::pair<double, double>(int)> range;
    std::vector<std::string> host;
    std::vector<std::pair<int, double>> sent;
    std::shared_ptr<MirelumeApp::QvEngineFacade> facade;
};

} // namespace MirelumeTest
