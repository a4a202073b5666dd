#pragma once
// One grain of the granular voice: a short windowed read of the live reel at its own rate and pan.
#include <cstdint>

namespace Daradazadod {

struct Grain {
    bool active = false;
    float position = 0.0f;      // read position in reel samples
    float phase = 0.0f;         // elapsed part of the life, 0..1
    float lengthSamples = 0.0f; // life in output samples
    float rate = 1.0f;          // reel samples per output sample; negative when reversed
    float amplitude = 1.0f;
    float pan = 0.0f; // -1..1
    float lowerBound = 0.0f;
    float upperBound = 0.0f; // the loop length when the grain started
    float edgeGain = 1.0f;   // smallest edge fade seen so far; never rises again
    int32_t head = 0;

    // Fixed for the grain's life, worked out once when it starts.
    float phaseIncrement = 0.0f; // 1 / lengthSamples
    float gainLeft = 0.0f;       // equal-power pan law
    float gainRight = 0.0f;
};

} // namespace Daradazadod
