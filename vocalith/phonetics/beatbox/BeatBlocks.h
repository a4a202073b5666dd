#pragma once
// Building blocks of the beat sounds. Gestures made here have no rate, linger or group unless
// stated and carry the given label. A "block" is the run of gestures one call appended: the
// post-processing steps take the list length from before that call.
#include "control/score/Gesture.h"

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace vocalith::beatbox {

// One field of a consonant's target replaced for a beat sound (field = articulator slot).
struct PatchChange {
    std::size_t field;
    double value;
};

// Appends a gesture with the given times, ramps and weight, no targets yet; returns it so the
// caller can set its targets.
Gesture& append_gesture(std::vector<Gesture>& out, const Label& label, double onset, double releaseAt,
                        double attack, double release, double weight);

// Appends consonant `symbol` articulated from `from` to `to`, its target for the body taken
// from the inventory with `changes` applied. A consonant the inventory lacks appends nothing.
void consonant(std::string_view symbol, std::initializer_list<PatchChange> changes, const Label& label,
               std::vector<Gesture>& out, double from, double to, double speed, double female, double child);

// Glottal closure from `t`, and the larynx rising to compress the air above it (harder hits
// rise further, up to the top of the larynx range). A NaN velocity leaves the larynx alone.
void ejective(double t, double velocity, const Label& label, std::vector<Gesture>& out);

// Breath pushed through an open glottis from t0 to t1, its hiss outlasting the push by `release`.
void blow(double t0, double t1, double lung, double aspiration, double release, const Label& label,
          std::vector<Gesture>& out);

// Gives the block's constriction gestures (weight 40 and more) a crisper rate and release.
void sharpen(std::vector<Gesture>& out, std::size_t blockStart, double rate, double release);

// Lowers every attack of the block to at most 0.008 s so the hiss starts at once.
void cap_attacks(std::vector<Gesture>& out, std::size_t blockStart);

// Removes the block's gestures that move the tongue body forward or back (a `tbX` target).
void drop_tongue_body_moves(std::vector<Gesture>& out, std::size_t blockStart);

// Length of a long sound: `v` limited to [lo, hi]; a NaN stays NaN.
double clamp_length(double v, double lo, double hi);

} // namespace vocalith::beatbox
