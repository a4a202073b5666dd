#pragma once
// The effect edition's routing of the host's audio input, stored with a patch under "fxInput".
namespace OrvaneKit {

struct OrvaneFXInputState {
    float toParticlesSend = 0.0f;
    float toResonatorSend = 0.0f;
    float particlesResonatorSend = 0.0f;
    bool freeze = false;

    // Floats compare by value: NaN is unequal to itself, 0 equals -0.
    bool operator==(const OrvaneFXInputState&) const = default;
};

} // namespace OrvaneKit
