#pragma once
// Live reel of the granular voice. Placeholder: tracks lengths and the write index;
// its sample storage is only needed once the granular voice is switched in.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Daradazadod {

class ReelBuffer {
public:
    // Capacity is 150 seconds at the given rate, per channel.
    explicit ReelBuffer(double capacityRate) noexcept
        : capacity_(static_cast<int64_t>(std::ceil(150.0 * capacityRate))) {}

    int64_t Capacity() const noexcept { return capacity_; }
    void SetActiveLength(int64_t length, double sampleRate) noexcept {
        activeLength_ = std::clamp<int64_t>(length, 0, capacity_);
        sampleRate_ = std::max(sampleRate, 1.0);
        writeIndex_ = 0;
    }
    int64_t ActiveLength() const noexcept { return activeLength_; }
    int64_t WriteIndex() const noexcept { return writeIndex_; }

    void RecordSampleWithFeedback(float, float) noexcept {
        if (activeLength_ > 0 && ++writeIndex_ >= activeLength_) writeIndex_ = 0;
    }

private:
    int64_t capacity_;
    int64_t activeLength_ = 0;
    double sampleRate_ = 48000.0;
    int64_t writeIndex_ = 0;
};

} // namespace Daradazadod
