// The engine facade over a real plug-in object, as the editor opens in the application: the
// object's engine and pointer, the flat plug-in port, the store wired to the object's editor
// delegate. A host edit travels into the patch, and the document the facade publishes travels
// out in the object's saved state.
#include "bridge/QvEditorBridgeServices.h"
#include "model/QvDesktopInit.h"
#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"
#include "model/plugin_port/FlatPluginPort.h"

#include "PluginFixture.h"
#include "qv_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using MirelumeApp::QvEngineFacade;
using OrvaneKit::OrvanePresetParams;

class FacadeOnPlugin : public host_test::PluginFixture {
protected:
    // The bridge's operations with a stand-in view controller, so the object counts its editor as
    // open (the real controller is the editor shell's) and saves the live document.
    FacadeOnPlugin() {
        static int controller = 0;
        qv::EditorServices calls{};
        calls.open = [](void*, void*, OrvaneEngine*, void*, void*) -> void* { return &controller; };
        calls.close = [](void*) {};
        MirelumeApp::registerEditorBridge(calls);
    }
    ~FacadeOnPlugin() override {
        facade.reset();
        qv::registerEditorServices(nullptr);
    }

    QvEngineFacade& openEditor() {
        store->setBeginToHost([this](int i) { plug->BeginInformHostOfParamChangeFromUI(i); });
        store->setSendToHost([this](int i, double v) { plug->SendParameterValueFromUI(i, v); });
        store->setEndToHost([this](int i) { plug->EndInformHostOfParamChangeFromUI(i); });
        QvEngineFacade::Services services;
        services.port = &MirelumeApp::FlatPluginPort::shared();
        services.editorPrefs = foundation::PreferenceSuite::inMemory("editor");
        services.standardPrefs = foundation::PreferenceSuite::inMemory("standard");
        facade = QvEngineFacade::make(
            engine(), p(), store, 48000.0, 512,
            [this](int i) {
                return std::pair<double, double>(plug->GetParam(i)->GetMin(), plug->GetParam(i)->GetMax());
            },
            [this](int i) { return plug->GetParam(i)->GetDefault(); }, services);
        clock.runPending();
        return *facade;
    }

    // A host edit, then the controller's hand-over to the store on the main thread.
    void hostEditThroughTheController(int index, double normalized) {
        hostEdit(index, normalized);
        store->hostDidChange(index, plug->GetParam(index)->GetNormalized());
        clock.runPending();
    }

    std::shared_ptr<MirelumeApp::QvParamStore> store = std::make_shared<MirelumeApp::QvParamStore>();
    std::shared_ptr<QvEngineFacade> facade;
};

TEST_F(FacadeOnPlugin, TheEditorOpensOnTheObjectsStartingPatch) {
    start();
    openEditor();
    OrvanePresetParams expected = MirelumeApp::QvDesktopInit::params();
    const auto& p = facade->patch().params.get();
    EXPECT_EQ(p.resonatorPolyphony, expected.resonatorPolyphony);
    EXPECT_EQ(p.voiceWidth, expected.voiceWidth);
    EXPECT_EQ(p.exciterMode, qv_get_exciter_mode_shadow(this->p()));
}

TEST_F(FacadeOnPlugin, AHostEditReachesThePatchAndTheSavedDocument) {
    start();
    openEditor();
    plug->OpenWindow(nullptr);
    hostEditThroughTheController(12, 0.37); // reverbMix
    const float reverb = static_cast<float>(plug->GetParam(12)->Value());
    EXPECT_EQ(facade->patch().params.get().reverbMix, reverb);
    EXPECT_EQ(facade->lastParams().reverbMix, reverb);

    // The document the facade published is the object's saved editor state.
    iplug::IByteChunk chunk;
    ASSERT_TRUE(plug->SerializeState(chunk));
    const std::string document = *facade->patch().params.get().encode();
    const std::string saved(reinterpret_cast<const char*>(chunk.GetData()),
                            static_cast<std::size_t>(chunk.Size()));
    const auto at = saved.find(document);
    ASSERT_NE(at, std::string::npos);
    auto decoded = OrvanePresetParams::decode(saved.substr(at, document.size()));
    ASSERT_TRUE(decoded.hasValue());
    EXPECT_EQ(*decoded, facade->patch().params.get());
    EXPECT_EQ(decoded->reverbMix, reverb);
    plug->CloseWindow();
}

TEST_F(FacadeOnPlugin, AnEditorEditIsSentToTheObjectsParameter) {
    start();
    openEditor();
    facade->patch().edit([](OrvanePresetParams& p) { p.bloom = 0.25f; });
    clock.runPending();
    EXPECT_NEAR(plug->GetParam(7)->Value(), 0.25, 1e-6);
    EXPECT_TRUE(store->activeGestures().empty());
}

TEST_F(FacadeOnPlugin, TheRestoredStateReseedsTheEditor) {
    start();
    openEditor();
    OrvanePresetParams restored = facade->patch().params.get();
    restored.bloom = 0.61f;
    restored.cloudFeedback = 0.2f;
    const std::string doc = *restored.encode();
    qv_store_editor_state(p(), reinterpret_cast<const std::uint8_t*>(doc.data()),
                          static_cast<int>(doc.size()));
    hostEdit(12, 0.8); // the host's later edit wins over the document
    facade->reseedFromHostRestoredState();
    const auto& now = facade->patch().params.get();
    EXPECT_EQ(now.bloom, 0.61f);
    EXPECT_EQ(now.cloudFeedback, 0.2f);
    EXPECT_EQ(now.reverbMix, static_cast<float>(plug->GetParam(12)->Value()));
}

} // namespace
