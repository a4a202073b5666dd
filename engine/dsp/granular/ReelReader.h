#pragma once
// Read access to the live reel for one block of the granular voice. Taps that the recorder has
// overwritten within the seam shadow (the last 30 ms) are blended with the material they replaced
// along an equal-power curve, so a grain reading at the write point hears the old sound fade into
// the new rather than a jump.
#include <cstdint>

#include "granular/LiveSeamShadow.h"

namespace Daradazadod {

class ReelReader {
public:
    ReelReader() = default;
    ReelReader(const float* left, const float* right, const float* shadowLeft, const float* shadowRight,
               uint64_t loopLength, uint64_t writeIndex, const LiveSeamShadow& shadow) noexcept
        : left_(left), right_(right), shadowLeft_(shadowLeft), shadowRight_(shadowRight),
          loopLength_(loopLength), writeIndex_(loopLength > 0 ? writeIndex % loopLength : 0),
          shadow_(shadow) {}

    bool HasStorage() const noexcept { return left_ != nullptr; }
    uint64_t LoopLength() const noexcept { return loopLength_; }

    // The recorded value at `index` (inside the loop), without blending; 0 without storage.
    float StoredLeft(uint64_t index) const noexcept { return left_ != nullptr ? left_[index] : 0.0f; }
    float StoredRight(uint64_t index) const noexcept { return right_ != nullptr ? right_[index] : 0.0f; }

    // Reads four taps of both channels (indices inside the loop); taps[1] is the central tap that
    // decides the blend. Silence without storage.
    void ReadTaps(const int64_t taps[4], float left[4], float right[4]) const noexcept;

private:
    // Writes ago that reel index `index` was recorded: 0 for the index about to be written.
    uint64_t Age(uint64_t index) const noexcept {
        const uint64_t t = index < loopLength_ ? index : index % loopLength_;
        return writeIndex_ >= t ? writeIndex_ - t : writeIndex_ + loopLength_ - t;
    }

    const float* left_ = nullptr;
    const float* right_ = nullptr;
    const float* shadowLeft_ = nullptr;
    const float* shadowRight_ = nullptr;
    uint64_t loopLength_ = 0;
    uint64_t writeIndex_ = 0;
    LiveSeamShadow shadow_;
};

} // namespace Daradazadod
