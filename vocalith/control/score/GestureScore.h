#pragma once
// The pending and sounding gestures of one voice. Storage for the full capacity is taken at
// construction so that the audio thread can append, evaluate, prune and release without
// allocating. Appending order is kept by every operation.
#include "control/articulators/ControlVector.h"
#include "control/score/Gesture.h"

#include <cstddef>
#include <span>
#include <vector>

namespace vocalith {

class GestureScore {
public:
    static constexpr std::size_t kCapacity = 16384;
    // How long a finished gesture is kept past its keep-until before pruning may drop it.
    static constexpr double kPruneGrace = 0.2;

    GestureScore();
    // Copying would give a vector without the reserved room; moving keeps it.
    GestureScore(const GestureScore&) = delete;
    GestureScore& operator=(const GestureScore&) = delete;
    GestureScore(GestureScore&&) noexcept = default;
    GestureScore& operator=(GestureScore&&) noexcept = default;

    // Appends in order; whatever does not fit in the capacity is dropped silently.
    void add_all(std::span<const Gesture> gestures) noexcept;

    // Blends every active gesture at `now` into one request per slot.
    SlotOutputs evaluate(double now) const noexcept;

    // Called once per control tick of length `dt`: at each crossing of a tenth of a second,
    // drops the gestures whose keep-until is at or before now - kPruneGrace.
    void prune(double now, double dt) noexcept;

    // Fades out every gesture of `group` at `now`: those not yet begun are removed, the others
    // start falling from the level they have reached.
    void release(double group, double now) noexcept;

    // Drops every gesture at once (a voice that starts over); the reserved room stays.
    void clear() noexcept { gestures_.clear(); }

    std::span<const Gesture> gestures() const noexcept { return gestures_; }
    std::size_t size() const noexcept { return gestures_.size(); }
    bool empty() const noexcept { return gestures_.empty(); }

private:
    std::vector<Gesture> gestures_;
};

} // namespace vocalith
