#pragma once
// Bookkeeping of the reel's seam shadow: a short ring that keeps the samples the recorder has just
// overwritten, so a grain reading right behind the write point can fade from the old material
// into the new instead of jumping. The ring memory belongs to the reel's storage; this keeps the
// ring's counters.
#include <cstdint>

namespace Daradazadod {

struct LiveSeamShadow {
    uint64_t ringSize = 0;   // slots the ring memory has
    uint64_t length = 0;     // slots in use, at most ringSize
    uint64_t writeIndex = 0; // next slot, 0..length-1
    uint64_t filled = 0;     // slots holding a sample, at most length

    void Restart(uint64_t newLength) noexcept {
        length = newLength < ringSize ? newLength : ringSize;
        writeIndex = 0;
        filled = 0;
    }

    // Stores one overwritten pair (when ring memory exists) and advances the counters.
    void Push(float* ringLeft, float* ringRight, float oldLeft, float oldRight) noexcept {
        if (length == 0) return;
        if (ringLeft != nullptr) {
            ringLeft[writeIndex] = oldLeft;
            ringRight[writeIndex] = oldRight;
        }
        if (++writeIndex >= length) writeIndex = 0;
        if (filled < length) ++filled;
    }

    // Ring slot of the sample overwritten `age` writes ago (age 1 = the latest), or -1 when the
    // ring does not hold it.
    int64_t SlotForAge(uint64_t age) const noexcept {
        if (age == 0 || age - 1 >= length || age - 1 >= filled) return -1;
        return static_cast<int64_t>((writeIndex + length - (age % length)) % length);
    }
};

} // namespace Daradazadod
