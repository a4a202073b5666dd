/*
 * Builds repeatable stereo inputs and runs them in place through any effect with a matching
 * Process(left, right, count).
 */
#pragma once
// Stereo test signals for the modulated-delay effects, processed in 24-sample calls.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace stereo_signals {

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

inline Stereo Impulse(std::size_t length, float leftHeight, float rightHeight) {
    Stereo s{std::vector<float>(length, 0.0f), std::vector<float>(length, 0.0f)};
    // Needs a length of at least 1.
    s.left[0] = leftHeight;
    s.right[0] = rightHeight;
    return s;
}

template <typename Effect> void ProcessAll(Effect& effect, Stereo& s) {
    // The left length sets the count, so right must be at least as long; 50 samples go as 24, 24
    // and 2.
    for (std::size_t i = 0; i < s.left.size(); i += 24)
        effect.Process(s.left.data() + i, s.right.data() + i, std::min<std::size_t>(24, s.left.size() - i));
}

inline Stereo Noise(std::size_t length) {
    Stereo s{std::vector<float>(length), std::vector<float>(length)};
    uint32_t state = 1;
    for (std::size_t i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, giving -0.5 up to just below 0.5.
        s.left[i] = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
        s.right[i] = 0.5f * s.left[i];
    }
    return s;
}

} // namespace stereo_signals
