#pragma once
// The effect edition's audio-input stage: the host's input feeds the exciter at the
// to-resonator send (instead of the application's full level) and the particles engine at the
// to-particles send, and the block renders in effect mode, where the through input also forms
// the dry signal.
#include "InputStage.h"

namespace mirelume {

class EffectInputStage : public InputStage {
protected:
    float exciterFeedLevel(float toResonatorSend) const noexcept override;
    void render(OrvaneEngine* engine, const float* exciter, const float* effectLeft, const float* effectRight,
                float* outLeft, float* outRight, int n) noexcept override;
};

} // namespace mirelume
