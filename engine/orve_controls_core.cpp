// Mix controls of the texture and reverb stages.
#include "ModTargets.h"
#include "orve_handle.h"

extern "C" {

void orve_set_texture_mix(OrvaneEngine* e, float mix) {
    if (auto* engine = Orvane::FromHandle(e)) {
        engine->SetTextureMix(mix);
        engine->ModSetBase(Orvane::kModTextureMix, mix);
    }
}

void orve_set_reverb_mix(OrvaneEngine* e, float mix) {
    if (auto* engine = Orvane::FromHandle(e)) {
        engine->SetReverbMix(mix);
        engine->ModSetBase(Orvane::kModReverbMix, mix);
    }
}

} // extern "C"
