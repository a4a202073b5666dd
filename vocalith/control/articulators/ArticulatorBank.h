#pragma once
// Turns the blended gesture targets of each control tick into smoothly moving articulator
// positions: one critically damped follower per articulator, pulled towards its rest target
// whenever no gesture addresses it.
#include "control/articulators/ControlVector.h"

#include <array>
#include <cstddef>

namespace vocalith {

class ArticulatorBank {
public:
    using Values = std::array<double, kArticulatorCount>;

    // Neutral positions and rest targets, still, with the tongue tip already at the place
    // the neutral jaw and tongue body put it.
    ArticulatorBank() noexcept;

    // One control tick. `input` points at the outputs of slots 0..16 (nullptr: no gestures);
    // `priorWeight` is how strongly the rest target holds against a gesture.
    void step(const SlotOutput* input, double dt, double priorWeight) noexcept;

    // Rest-target write from outside (a preset vowel): clamped to the slot's range;
    // non-finite values and slots outside the articulators are ignored.
    void set_rest_target(std::size_t slot, double value) noexcept;

    // The tongue-tip rest point that jaw opening and tongue-body displacement imply.
    struct TipPoint {
        double x;
        double y;
    };
    static TipPoint jaw_coupled_tip(double jaw, double tbX, double tbY) noexcept;

    // Per-slot state. Public because the engine reads positions every tick and its contact
    // correction may move the tongue and cancel part of its velocity.
    Values position{};
    Values velocity{};
    Values restTarget{};
    Values naturalFrequency{}; // rad/s
    bool jawCoupling = true;
};

} // namespace vocalith
