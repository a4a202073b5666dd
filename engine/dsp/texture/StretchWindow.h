#pragma once
// One triangular window of the time stretcher: it reads `windowSize` samples of tape from
// `firstSample` at its own pitch ratio and fades in over the first half and out over the second.
#include <cstdint>

#include "texture/AudioBuffer.h"

namespace texture {

struct Window {
    int32_t firstSample = 0;        // ring index of the first sample
    int32_t windowPhase = 0;        // 16.16 read position inside the window, in tape samples
    int32_t windowIncrement = 0;    // 16.16 tape samples per output frame (the pitch ratio)
    float envelopeIncrement = 0.0f; // 2 / window size
    bool done = true;
    bool half = false;        // past the midpoint
    bool regenerated = false; // its successor has been scheduled

    // Adds one frame of the window into frame[0] (left) and frame[1] (right); `view` is the left
    // view of the pair, the right view follows it. In mono both outputs get the left view's value.
    template <Resolution kResolution>
    void OverlapAdd(const AudioBuffer<kResolution>* view, float* frame, int32_t channels) noexcept {
        if (done) return;
        const int32_t sample = windowPhase >> 16;
        const float envelope = static_cast<float>(sample) * envelopeIncrement;
        done = envelope >= 2.0f;
        half = envelope >= 1.0f;
        // Past the end the triangle would turn negative: the window simply stops.
        if (done) return;
        const float gain = envelope < 1.0f ? envelope : 2.0f - envelope;
        const int32_t index = firstSample + sample;
        const uint16_t fraction = static_cast<uint16_t>(windowPhase & 0xFFFF);
        const float left = view[0].ReadHermite(index, fraction) * gain;
        frame[0] += left;
        frame[1] += channels == 2 ? view[1].ReadHermite(index, fraction) * gain : left;
        windowPhase += windowIncrement;
    }
};

} // namespace texture
