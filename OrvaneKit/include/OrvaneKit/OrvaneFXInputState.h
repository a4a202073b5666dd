#pragma once
// The effect edition's routing of the host's audio input, stored with a patch under "fxInput".
#include <optional>
#include <string_view>

namespace OrvaneKit {

struct OrvaneFXInputState {
    float toParticlesSend = 0.0f;
    float toResonatorSend = 0.0f;
    float particlesResonatorSend = 0.0f;
    bool freeze = false;

    // The object form of a patch's "fxInput" (all four keys, each of its type; further keys are
    // ignored); none for anything else. Never throws.
    static std::optional<OrvaneFXInputState> decode(std::string_view text) noexcept;

    // Floats compare by value: NaN is unequal to itself, 0 equals -0.
    bool operator==(const OrvaneFXInputState&) const = default;
};

} // namespace OrvaneKit
