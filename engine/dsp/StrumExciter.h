#pragma once
// Strum exciter: keeps a history ring of the engine's output (what a strum plucks
// back into the resonator). The strum itself is a placeholder that adds nothing.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace Orvane {

class StrumExciter {
public:
    // Allocates the history ring; call off the audio thread.
    void init(double sampleRate) {
        const double seconds2 = sampleRate > 0.0 ? 2.0 * sampleRate : 0.0;
        const size_t length = std::max<size_t>(2048, static_cast<size_t>(std::min(seconds2, 1.0e9)));
        history_.assign(length, 0.0f);
        historyWrite_ = 0;
    }

    // Adds the strum's excitation into buffer, scaled by duck.
    void render(float*, int32_t, float) noexcept {}

    // Appends the mono mix of n output frames to the history ring.
    void pushHistory(const float* left, const float* right, int32_t n) noexcept {
        const size_t length = history_.size();
        if (length == 0) return;
        for (int32_t i = 0; i < n; ++i) {
            history_[historyWrite_] = (left[i] + right[i]) * 0.5f;
            if (++historyWrite_ >= length) historyWrite_ = 0;
        }
    }

    size_t historyLength() const noexcept { return history_.size(); }
    size_t historyWritePosition() const noexcept { return historyWrite_; }

private:
    std::vector<float> history_;
    size_t historyWrite_ = 0;
};

} // namespace Orvane
