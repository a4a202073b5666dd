/*
 * Keeps the list of light streaks that run along the diagram's wires. Each note or strum appends a
 * whole route at once, with later births for wires further along, and trims the list to its limit.
 * step then runs with the current time: it starts feedback streaks, drops those that have left
 * their wire and turns a finished fbDown into fbUp. Times passed in must share one clock, and
 * lengths and unit must come from the same layout.
 */
#include "OrvaneKit/Simulations/SignalFlowPulses.h"

#include <initializer_list>

namespace OrvaneKit {

namespace {

// The delay is in seconds from the event, not from the previous hop.
struct Hop {
    WireID wire;
    double delay;
};

void appendRoute(std::vector<Streak>& streaks, double at, std::initializer_list<Hop> route) {
    for (const auto& hop : route) {
        streaks.push_back({hop.wire, at + hop.delay, false});
    }
}

// Removes from the front, where the earliest appended streaks are, so a burst of notes loses old
// streaks first.
void keepNewest(std::vector<Streak>& streaks) {
    if (streaks.size() > SignalFlowPulses::maxStreaks) {
        const auto excess = static_cast<std::ptrdiff_t>(streaks.size() - SignalFlowPulses::maxStreaks);
        streaks.erase(streaks.begin(), streaks.begin() + excess);
    }
}

} // namespace

void SignalFlowPulses::noteOn(double at) {
    appendRoute(streaks, at,
                {{WireID::bellToA, 0.04},
                 {WireID::aToCloud, 0.26},
                 {WireID::cloudToDelay, 0.55},
                 {WireID::delayToVerb, 0.66},
                 {WireID::verbToOut, 0.82}});
    keepNewest(streaks);
}

void SignalFlowPulses::strum(double at) {
    appendRoute(streaks, at,
                {{WireID::touchToB, 0.02},
                 {WireID::bToCloud, 0.22},
                 {WireID::cloudToDelay, 0.52},
                 {WireID::delayToVerb, 0.64},
                 {WireID::verbToOut, 0.80}});
    keepNewest(streaks);
}

void SignalFlowPulses::chainNoteOn(double at, bool perVoice, bool slotB) {
    if (perVoice) {
        appendRoute(streaks, at, {{WireID::notesToA, 0.02}, {WireID::aToMix, 0.09}});
        if (slotB) {
            appendRoute(streaks, at, {{WireID::notesToB, 0.02}, {WireID::bToMix, 0.09}});
        }
        appendRoute(streaks, at, {{WireID::mixToEnv, 0.15}, {WireID::envToFilter, 0.21}});
    } else {
        appendRoute(streaks, at, {{WireID::notesToA, 0.02}, {WireID::busToFilter, 0.09}});
    }
    appendRoute(streaks, at,
                {{WireID::filterToA, 0.27},
                 {WireID::aToCloud, 0.38},
                 {WireID::cloudToDelay, 0.60},
                 {WireID::delayToVerb, 0.70},
                 {WireID::verbToOut, 0.84}});
    keepNewest(streaks);
}

// Before its birth a streak has a negative distance, which is how step keeps hops that are still
// waiting. The subtraction is done in double so a large clock value does not lose the small age.
float SignalFlowPulses::headDistance(const Streak& streak, double now, float unit) {
    const auto age = static_cast<float>(now - streak.born);
    return age * ((streak.isFeedback ? fbSpeed : speed) * unit);
}

void SignalFlowPulses::step(double now, float feedbackLevel, const std::map<WireID, float>& lengths,
                            float unit) {
    if (feedbackLevel > 0.1f) {
        // Stronger feedback spawns more often: level 0.3 waits 1 second and level 0.8 waits 0.5.
        const double interval = 0.5 / static_cast<double>(feedbackLevel + 0.2f);
        if (now - lastFbSpawn > interval) {
            streaks.push_back({WireID::fbDown, now, true});
            lastFbSpawn = now;
        }
    }
    // Kept streaks slide forward in place, so the order (oldest first) stays and nothing allocates.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < streaks.size(); ++i) {
        // A copy, because the slot at kept may be overwritten below.
        Streak streak = streaks[i];
        const auto found = lengths.find(streak.wire);
        const float length = found == lengths.end() ? 0.0f : found->second;
        // Waits until the trail has also left the wire, not just the head. A wire with no known
        // length counts as 0 long.
        if (headDistance(streak, now, unit) > length + trail * unit) {
            if (!(streak.isFeedback && streak.wire == WireID::fbDown)) {
                continue;
            }
            // Reborn at now, so the return leg starts from distance 0 while keeping its place in
            // the list.
            streak = {WireID::fbUp, now, true};
        }
        streaks[kept++] = streak;
    }
    streaks.resize(kept);
}

} // namespace OrvaneKit
