#pragma once
// The per-head parameter record the texture engine fills for its players and its phase vocoder.
// Players only read it.

namespace texture {

struct Parameters {
    float position = 0.0f; // 0..1, measured backwards from the write head
    float size = 0.0f;
    float pitch = 0.0f; // semitones
    float density = 0.0f;
    float texture = 0.0f;
    float dryWet = 0.0f;
    float stereoSpread = 0.0f;
    float feedback = 0.0f;
    float reverb = 0.0f;
    bool freeze = false;
    bool trigger = false;
    bool gate = false;

    // Granular player.
    float overlap = 0.0f;
    float windowShape = 0.0f;
    float granularSpread = 0.0f;
    bool useDeterministicSeed = false;
    float jitterSpan = 0.0f; // tape fraction

    // Phase vocoder (zero for the tape players).
    float quantization = 0.0f;
    float refreshRate = 0.0f;
    float phaseRandomization = 0.0f;
    float warp = 0.0f;
};

} // namespace texture
