/*
 * Building blocks for beatbox sounds, which append gestures to a caller's list and then adjust
 * them. consonant(), ejective() and blow() add gestures; the functions taking `blockStart` rework
 * everything from that index to the end, so the caller must note the list's size before adding a
 * block.
 */
#include "phonetics/beatbox/BeatBlocks.h"

#include "control/articulators/ControlVector.h"
#include "phonetics/inventory/Inventory.h"
#include "phonetics/planner/OralGestures.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace vocalith::beatbox {

namespace {

constexpr double kConstrictionWeight = 40.0;
constexpr double kHissAttack = 0.008;
constexpr double kLarynxBase = 1.25;
constexpr double kLarynxPerVelocity = 0.3;
constexpr double kLarynxTop = 1.6;

} // namespace

// The returned reference points into the vector, so set its targets before the next append, which
// may move the elements.
Gesture& append_gesture(std::vector<Gesture>& out, const Label& label, double onset, double releaseAt,
                        double attack, double release, double weight) {
    Gesture& g = out.emplace_back();
    g.onset = onset;
    g.releaseAt = releaseAt;
    g.attack = attack;
    g.release = release;
    g.weight = weight;
    g.label = label;
    return g;
}

void consonant(std::string_view symbol, std::initializer_list<PatchChange> changes, const Label& label,
               std::vector<Gesture>& out, double from, double to, double speed, double female, double child) {
    const std::optional<inventory::Phoneme> record = inventory::phoneme(symbol, female, child);
    // An unknown symbol adds nothing. The changes below go into a copy of the patch, in order, so
    // the last one wins if a field is repeated.
    if (!record) return;
    ArticPatch patch = record->patch;
    for (const PatchChange& change : changes) patch[change.field] = change.value;
    planner::oral_gestures_into(*record, patch, label.view(), out, from, to, speed);
}

void ejective(double t, double velocity, const Label& label, std::vector<Gesture>& out) {
    append_gesture(out, label, t - 0.012, 0.03, 0.012, 0.03, 8.0).targets[Slot::glottalClosure] = 1.0;

    Gesture& rise = append_gesture(out, label, -0.05, 0.004, 0.03, 0.08, kConstrictionWeight);
    rise.rate = 3.0;
    // Written out rather than std::min so that a NaN velocity stays NaN (no target).
    const double larynx = kLarynxBase + kLarynxPerVelocity * velocity;
    // Velocity 1 gives 1.55; from about 1.17 upwards the cap of 1.6 holds.
    rise.targets[Slot::larynx] = larynx > kLarynxTop ? kLarynxTop : larynx;
}

void blow(double t0, double t1, double lung, double aspiration, double release, const Label& label,
          std::vector<Gesture>& out) {
    // Aspiration is held past the end of the lung drive's release: with t1 0.2 and release 0.05 it
    // lets go at 0.27, while the drive starts to release at 0.2.
    append_gesture(out, label, t0, t1 + release + 0.02, 0.02, 0.03, 6.0).targets[Slot::aspiration] =
        aspiration;
    append_gesture(out, label, t0 - 0.01, t1, 0.02, release, 1.0).targets[Slot::lungDrive] = lung;
}

void sharpen(std::vector<Gesture>& out, std::size_t blockStart, double rate, double release) {
    for (std::size_t i = blockStart; i < out.size(); ++i) {
        // Weight is what marks a constriction here. The larynx rise of ejective() has exactly this
        // weight, so if it lies in the block its rate and release are replaced too.
        if (out[i].weight >= kConstrictionWeight) {
            out[i].rate = rate;
            out[i].release = release;
        }
    }
}

void cap_attacks(std::vector<Gesture>& out, std::size_t blockStart) {
    for (std::size_t i = blockStart; i < out.size(); ++i) {
        // Only shortens: 0.02 becomes 0.008, while 0.005 stays.
        if (out[i].attack > kHissAttack) out[i].attack = kHissAttack;
    }
}

void drop_tongue_body_moves(std::vector<Gesture>& out, std::size_t blockStart) {
    const auto first = out.begin() + static_cast<std::ptrdiff_t>(blockStart);
    // NaN means no target, so this removes each gesture that sets tbX, along with its other
    // targets. The rest keep their order but move down, so indexes and references into the block
    // go stale.
    const auto kept =
        std::remove_if(first, out.end(), [](const Gesture& g) { return !std::isnan(g.targets[Slot::tbX]); });
    out.erase(kept, out.end());
}

double clamp_length(double v, double lo, double hi) {
    // NaN fails both tests and is returned unchanged.
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

} // namespace vocalith::beatbox
