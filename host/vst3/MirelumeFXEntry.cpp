// The MirelumeFX module's factory entry: one class whose instances are the plug-in object of
// the hosted-effect edition, made by iplug::MakePlug and driven through iplug::IPlugVST3.
#include "MirelumeFXFactory.h"
#include "iplug/IPlugAPP.h"
#include "iplug_vst3/IPlugVST3.h"

namespace {

vst3::FUnknown* createMirelumeFX() {
    try {
        iplug::InstanceInfo info;
        info.edition = iplug::EEdition::kHostedEffect;
        return iplug::IPlugVST3::createComponent(iplug::MakePlug(info));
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
    return vst3::ModuleFactory::obtain(&describe);
}
