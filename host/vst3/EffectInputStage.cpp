#include "EffectInputStage.h"

namespace mirelume {

float EffectInputStage::exciterFeedLevel(float toResonatorSend) const noexcept { return toResonatorSend; }

void EffectInputStage::render(OrvaneEngine* engine, const float* exciter, const float* effectLeft,
                              const float* effectRight, float* outLeft, float* outRight, int n) noexcept {
    orve_render_fx(engine, exciter, effectLeft, effectRight, outLeft, outRight, n);
}

} // namespace mirelume
