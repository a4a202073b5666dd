/*
 * Supplies two tables of functions through which the shared editor gets the effect edition's
 * behaviour: one for the chrome and sound browser, one for the facade's presets. Registering hands
 * over pointers to the tables, and unregistering replaces them with null.
 */
#include "FXEditorEdition.h"

#include "QvInputBlock.h"
#include "model/FXEditorPresets.h"

#include "model/PresetBrowserModel.h"
#include "model/QvEngineFacade.h"
#include "model/QvFacadeEdition.h"
#include "shell/QvChromeEdition.h"

#include <memory>

namespace MirelumeFX {

using MirelumeApp::QvEngineFacade;

namespace {

const MirelumeApp::QvChromeEditionHooks& chromeHooks() {
    // A function-local static, so the registered pointer stays valid after this function returns.
    static const MirelumeApp::QvChromeEditionHooks hooks{
        [](const std::shared_ptr<QvEngineFacade>& facade) -> QWidget* { return new QvInputBlock(facade); },
        [](QvEngineFacade& facade, MirelumeApp::PresetBrowserInputs& in) {
            in.fxFactoryPresets = fxFactoryPresetRows();
            // The browser may outlive a closing editor's facade by a moment: the hooks hold it weakly.
            std::weak_ptr<QvEngineFacade> weak = facade.weak_from_this();
            // Once the facade has gone, a save gets a default input state.
            in.fxInputForSave = [weak] {
                const auto f = weak.lock();
                return f ? fxInputState(*f) : OrvaneKit::OrvaneFXInputState{};
            };
            // A state loaded after the facade has gone is dropped.
            in.onFXInputLoaded = [weak](const OrvaneKit::OrvaneFXInputState& state) {
                if (const auto f = weak.lock()) applyFXInputState(*f, state);
            };
        },
    };
    return hooks;
}

const MirelumeApp::QvFacadeEditionHooks& facadeHooks() {
    static const MirelumeApp::QvFacadeEditionHooks hooks{
        [](QvEngineFacade& facade, int index) { loadEffectFactoryPreset(facade, index); },
        [](OrvaneKit::OrvanePresetParams& params) { finishEffectStartingPatch(params); },
    };
    return hooks;
}

} // namespace

// Both tables are set together, so the chrome and the facade agree on the edition.
void registerFXEditorEdition() {
    MirelumeApp::registerChromeEditionHooks(&chromeHooks());
    MirelumeApp::registerFacadeEditionHooks(&facadeHooks());
}

void unregisterFXEditorEdition() {
    MirelumeApp::registerChromeEditionHooks(nullptr);
    MirelumeApp::registerFacadeEditionHooks(nullptr);
}

} // namespace MirelumeFX
