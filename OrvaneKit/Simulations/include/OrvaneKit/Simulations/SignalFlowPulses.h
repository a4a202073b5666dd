#pragma once
// The light streaks of the signal-flow skin. Every musical event schedules a route of streaks, one
// per wire of the path, each a little later than the one before, so a flash runs from the input to
// the output; while the engine's feedback is up a slower streak circles down into the saturator
// and back. Only wire identities and birth times are kept: the renderer places each streak's head
// with headDistance and SignalFlowLayout::point.
#include "OrvaneKit/Simulations/SignalFlowLayout.h"

#include <cstddef>
#include <map>
#include <vector>

namespace OrvaneKit {

struct Streak {
    WireID wire = WireID::bellToA;
    double born = 0.0; // seconds on the renderer's clock; may lie in the future
    bool isFeedback = false;

    bool operator==(const Streak&) const = default;
};

struct SignalFlowPulses {
    // Design units per second (ordinary and feedback streaks) and how far a head may run past the
    // end of its wire before the streak goes; all scaled by the layout's unit.
    static constexpr float speed = 340.0f;
    static constexpr float fbSpeed = 230.0f;
    static constexpr float trail = 34.0f;
    static constexpr std::size_t maxStreaks = 140;

    std::vector<Streak> streaks; // oldest first
    double lastFbSpawn = -1'000'000'000.0;

    void noteOn(double at);
    void strum(double at);
    // The exciter-chain route: through both slots and the mixer per voice, or the bus to the filter.
    void chainNoteOn(double at, bool perVoice, bool slotB);

    // Spawns a feedback streak when the level asks for one and drops the streaks that ran off their
    // wires; a feedback streak leaving `fbDown` comes back on `fbUp`. A wire without a length
    // counts as 0 long.
    void step(double now, float feedbackLevel, const std::map<WireID, float>& lengths, float unit);

    // How far the streak's head has travelled along its wire, in drawing units (negative before
    // its birth).
    static float headDistance(const Streak& streak, double now, float unit);

    bool operator==(const SignalFlowPulses&) const = default;
};

} // namespace OrvaneKit
