#pragma once
// Timbre controls of the resonator and string synth parts.

namespace reson {

struct Patch {
    // 0..0.9995 each.
    float structure = 0.5f;
    float brightness = 0.5f;
    float damping = 0.5f;
    float position = 0.5f;

    // Excitation filter; a negative (or NaN) field leaves that aspect on its automatic setting.
    float excitationCutoffHz = -1.0f;  // Hz in the 48 kHz frame
    float excitationResonance = -1.0f; // 0..1
    float excitationMode = -1.0f;      // 0 low-pass, 0.5 band-pass, 1 high-pass
    float excitationKeyTrack = -1.0f;  // 0..1; negative tracks fully
};

} // namespace reson
