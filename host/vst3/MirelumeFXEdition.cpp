#include "MirelumeFXEdition.h"

#include <memory>
#include <mutex>

#include "EffectInputStage.h"
#include "FactoryPreset.h"
#include "Mirelume.h"

namespace mirelume::vst3fx {

namespace {
constexpr int kExternalInputExciter = 6;
constexpr float kToResonatorSend = 0.5f;
constexpr float kToParticlesSend = 1.0f;
} // namespace

iplug::IPlugAPP* makeEffectEdition() {
    // Process-wide, and read by the configuration for its preset count: it comes first, under
    // the mutex that every instance's construction holds (instances may be made on several
    // threads at once).
    {
        std::lock_guard lock(iplug::FactoryMutex());
        qvbrain::setActiveFactoryBank(true);
    }
    iplug::InstanceInfo info;
    info.edition = iplug::EEdition::kHostedEffect;
    iplug::IPlugAPP* plug = iplug::MakePlug(info);
    if (auto* m = dynamic_cast<Mirelume*>(plug)) {
        // Before the host's first reset, which hands the exciter mode to the engine.
        m->SetInputStage(std::make_unique<EffectInputStage>());
        m->setExciterModeShadow(kExternalInputExciter);
        m->setStartingSends(kToResonatorSend, kToParticlesSend);
    }
    return plug;
}

} // namespace mirelume::vst3fx
