// The MirelumeFX module's factory entry: one class whose instances are the plug-in object of
// the hosted-effect edition, driven through iplug::IPlugVST3, with the Qt editor view.
#include "MirelumeFXEdition.h"
#include "MirelumeFXFactory.h"
#include "MirelumeFXView.h"
#include "iplug_vst3/IPlugVST3.h"

namespace {

vst3::FUnknown* createMirelumeFX() {
    try {
        return iplug::IPlugVST3::createComponent(mirelume::vst3fx::makeEffectEdition(),
                                                 &mirelume::vst3fx::makeEditorView);
    } catch (...) {
        return nullptr; // nothing throws across the VST3 boundary
    }
}

void describe(vst3::FactoryDescription& factory, std::vector<vst3::ClassDescription>& classes) {
    factory = mirelume::vst3fx::factoryDescription();
    classes.push_back(mirelume::vst3fx::classDescription(&createMirelumeFX));
}

} // namespace

extern "C" __attribute__((visibility("default"))) vst3::IPluginFactory* GetPluginFactory() {
    // The editor answers the plug-in's editor calls before the host makes any instance.
    mirelume::vst3fx::registerEditor();
    return vst3::ModuleFactory::obtain(&describe);
}
