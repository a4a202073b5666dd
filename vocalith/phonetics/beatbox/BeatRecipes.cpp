/*
 * Writes gestures that imitate beatbox hits, one function per sound. A sound begins by building a
 * Writer, then appends consonant blocks, refines them, and adds whatever moves the air: a breath,
 * a rising larynx, an inward draw or a hollowing tongue. The refining steps receive a start index
 * but no end, so they run right after their own block and before the next gesture is appended. In
 * the burst sounds the main closure lets go at time 0, which puts the closing phase at negative
 * times; the hum has no burst and holds its closure past 0.
 */
#include "phonetics/beatbox/BeatRecipes.h"

#include "control/articulators/ControlVector.h"
#include "phonetics/beatbox/BeatBlocks.h"

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace vocalith::beatbox {

namespace {

// One sound being written: its label, the list it appends to and the body it is shaped for.
struct Writer {
    // Doubles as the pattern symbol of the sound; the free functions that bypass the Writer are
    // handed this same label.
    Label label;
    // The caller's own list, not a copy, so a generator may write through `out` or `w.out`
    // interchangeably.
    std::vector<Gesture>& out;
    double female;
    double child;

    // Appends a consonant block and returns where it starts, for the steps that refine it.
    std::size_t consonant(std::string_view symbol, std::initializer_list<PatchChange> changes, double from,
                          double to, double speed) {
        // Must be read before appending, because afterwards the size would point past the block.
        // If the inventory lacks the symbol, nothing is appended and the index marks an empty
        // block.
        const std::size_t start = out.size();
        // The qualifier is needed: inside this member the plain name would find the member itself.
        beatbox::consonant(symbol, changes, label, out, from, to, speed, female, child);
        return start;
    }

    // The reference points into the vector, so set the targets before appending anything else:
    // growth would leave it dangling.
    Gesture& gesture(double onset, double releaseAt, double attack, double release, double weight) {
        return append_gesture(out, label, onset, releaseAt, attack, release, weight);
    }
};

// The tongue-tip burst the hi-hats share.
void tip_burst(Writer& w) {
    const std::size_t tip = w.consonant("t", {{Slot::jaw, 0.3}}, -0.05, 0.0, 2.0);
    sharpen(w.out, tip, 3.5, 0.01);
}

} // namespace

// The larynx gesture starts at -0.075 together with the lip closure, so compression has the whole
// closure to build up. There is no breath push, and the step's duration has no influence.
void kick(const BeatParams& p, std::vector<Gesture>& out, double female, double child) {
    Writer w{Label("B"), out, female, child};
    const std::size_t lips = w.consonant("p", {{Slot::jaw, 0.3}}, -0.075, 0.0, 2.0);
    sharpen(out, lips, 3.5, 0.01);
    ejective(-0.075, p.velocity, w.label, out);
}

void hat(const BeatParams& p, std::vector<Gesture>& out, double female, double child) {
    Writer w{Label("t"), out, female, child};
    tip_burst(w);
    const std::size_t hiss = w.consonant("s", {}, 0.012, 0.03, 1.6);
    cap_attacks(out, hiss);
    // The push starts 30 ms before the tip releases, so breath is already behind the closure at
    // time 0. Velocity scales the lung drive alone: 1.0 gives 1.25 and 0.5 gives 0.625, with
    // aspiration fixed at 0.36.
    blow(-0.03, 0.026, 1.25 * p.velocity, 0.36, 0.02, w.label, out);
}

void open_hat(const BeatParams& p, std::vector<Gesture>& out, double female, double child) {
    Writer w{Label("tss"), out, female, child};
    // A step of 0.125 s gives 0.2 s; 0.05 s would give 0.08 and is raised to 0.09, while 0.25 s
    // would give 0.4 and is cut to 0.26. The lower limit also keeps the end after the hiss onset
    // at 0.012.
    const double length = clamp_length(1.6 * p.duration, 0.09, 0.26);
    tip_burst(w);
    const std::size_t hiss = w.consonant("s", {}, 0.012, length, 1.4);
    cap_attacks(out, hiss);
    blow(-0.03, length, 1.2 * p.velocity, 0.4, 0.09, w.label, out);
}

void snare(const BeatParams& p, std::vector<Gesture>& out, double female, double child) {
    Writer w{Label("Pf"), out, female, child};
    const std::size_t lips = w.consonant("p", {}, -0.06, 0.0, 2.0);
    sharpen(out, lips, 3.5, 0.01);
    const std::size_t hiss = w.consonant("f", {}, 0.018, 0.08, 1.6);
    cap_attacks(out, hiss);
    blow(-0.045, 0.075, 1.7 * p.velocity, 0.45, 0.04, w.label, out);
}

void rimshot(const BeatParams& p, std::vector<Gesture>& out, double female, double child) {
    Writer w{Label("K"), out, female, child};
    const std::size_t back = w.consonant("k", {{Slot::jaw, 0.35}}, -0.08, 0.0, 2.0);
    sharpen(out, back, 4.0, 0.008);
    ejective(-0.08, p.velocity, w.label, out);
}

void inward_snare(const BeatParams& p, std::vector<Gesture>& out, double female, double child) {
    Writer w{Label("^K"), out, female, child};
    const std::size_t back = w.consonant("k", {{Slot::jaw, 0.35}}, -0.06, 0.0, 2.0);
    sharpen(out, back, 4.0, 0.008);
    const std::size_t hiss = w.consonant("x", {{Slot::tbY, 7.35}}, 0.012, 0.085, 1.4);
    cap_attacks(out, hiss);
    // Written by hand instead of through blow(), so that this gesture can start at -0.05, 15 ms
    // ahead of the inward drive.
    w.gesture(-0.05, 0.085, 0.02, 0.04, 6.0).targets[Slot::aspiration] = 0.5;
    // Negative drive: the breath is drawn in.
    w.gesture(-0.035, 0.085, 0.015, 0.05, 2.0).targets[Slot::lungDrive] = -1.7 * p.velocity;
}

void tongue_click(const BeatParams&, std::vector<Gesture>& out, double female, double child) {
    Writer w{Label("!"), out, female, child};
    const std::size_t tip = w.consonant("t", {}, -0.12, 0.0, 2.0);
    sharpen(out, tip, 3.5, 0.01);
    // The back of the tongue seals the pocket; the tip block must not pull it forward.
    drop_tongue_body_moves(out, tip);
    // Both closures start at -0.12, but this one lasts until 0.035, so the back seal still holds
    // when the tip opens at 0. It is appended after the drop step, which therefore leaves its
    // tongue-body targets alone.
    w.consonant("k", {{Slot::jaw, 0.4}, {Slot::tbY, 7.85}}, -0.12, 0.035, 2.0);
    // Hollowing starts 30 ms before the tip opens and lasts just past it. The hit parameters are
    // ignored, so a click is the same at any velocity or duration.
    Gesture& hollow = w.gesture(-0.03, 0.006, 0.04, 0.03, 40.0);
    hollow.rate = 2.0;
    hollow.targets[Slot::dorsum] = 1.0;
}

void lip_pop(const BeatParams&, std::vector<Gesture>& out, double female, double child) {
    Writer w{Label("P!"), out, female, child};
    const std::size_t lips = w.consonant("p", {{Slot::lipAp, -0.08}}, -0.12, 0.0, 2.0);
    sharpen(out, lips, 5.0, 0.006);
    w.consonant("k", {}, -0.12, 0.03, 2.0);
    // The jaw starts down at -0.07, while the lips (until 0) and the back of the tongue (until
    // 0.03) are both still closed, which enlarges the sealed space before the pop.
    Gesture& drop = w.gesture(-0.07, 0.004, 0.04, 0.05, 40.0);
    drop.rate = 2.0;
    drop.targets[Slot::jaw] = 1.6;
    drop.targets[Slot::dorsum] = 1.0;
}

void crash(const BeatParams& p, std::vector<Gesture>& out, double female, double child) {
    Writer w{Label("kch"), out, female, child};
    // 0.1 s gives 0.2 s; 0.05 s is raised to 0.14 and 0.5 s is cut to 0.34.
    const double length = clamp_length(2.0 * p.duration, 0.14, 0.34);
    const std::size_t back = w.consonant("k", {}, -0.06, 0.0, 2.0);
    sharpen(out, back, 4.0, 0.008);
    const std::size_t velar = w.consonant("x", {}, 0.002, 0.045, 2.0);
    cap_attacks(out, velar);
    // Overlaps the velar hiss from 0.025 to 0.045, so one noise passes into the other without a
    // gap.
    const std::size_t rounded = w.consonant("ʃ", {}, 0.025, length, 1.4);
    cap_attacks(out, rounded);
    blow(-0.035, length, 1.75 * p.velocity, 0.45, 0.14, w.label, out);
}

void hum(const BeatParams& p, std::vector<Gesture>& out, double female, double child) {
    Writer w{Label("m"), out, female, child};
    // Written out rather than std::max so that a NaN duration stays NaN.
    const double scaled = 0.92 * p.duration;
    // Has a floor but no ceiling: 0.5 s gives 0.46 s, and 0.05 s gives 0.046, raised to 0.06.
    const double length = scaled < 0.06 ? 0.06 : scaled;
    w.consonant("m", {}, -0.03, length, 1.6);
    w.gesture(-0.02, length, 0.03, 0.03, 4.0).targets[Slot::velum] = 0.9;
    // A short puff of breath before the lips close.
    w.gesture(-0.08, -0.03, 0.02, 0.02, 5.0).targets[Slot::aspiration] = 0.3;
    w.gesture(-0.01, length, 0.02, 0.04, 1.0).targets[Slot::lungDrive] = 0.95 * p.velocity;
    w.gesture(-0.02, length, 0.015, 0.02, 8.0).targets[Slot::pitchHz] = p.frequency;
}

} // namespace vocalith::beatbox
