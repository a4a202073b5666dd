/*
 * Fills in the descriptions a host reads before it makes an instance.
 */
#include "MirelumeFXFactory.h"

namespace mirelume::vst3fx {

vst3::FactoryDescription factoryDescription() {
    vst3::FactoryDescription f;
    f.vendor = "Brackwell";
    f.url = "https://www.brackwell.com";
    f.email = "mailto:support@brackwell.com";
    f.flags = vst3::PFactoryInfo::kUnicode;
    return f;
}

vst3::ClassDescription classDescription(vst3::FUnknown* (*create)()) {
    vst3::ClassDescription c;
    // Hosts store this id in saved projects to find the plug-in again; changing it would break
    // them.
    c.cid = kClassId;
    c.cardinality = vst3::kManyInstances;
    // Hosts pick out audio processors by this exact VST3 category.
    c.category = "Audio Module Class";
    c.name = "Mirelume FX";
    c.classFlags = vst3::kSimpleModeSupported;
    c.subCategories = "Fx|Instrument";
    c.vendor = "";
    c.version = "1.4.1";
    c.sdkVersion = "VST 3.8.1";
    c.create = create;
    return c;
}

} // namespace mirelume::vst3fx
