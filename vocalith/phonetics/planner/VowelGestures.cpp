/*
 * Shapes the tract for vowels in two independent steps. One walks the whole list and appends a
 * gesture per vowel carrying its full articulatory target, with ramps that grow with the gap to
 * the neighbouring vowels. The other works on a single sound and adds separate gestures for
 * nasalised or breathy marks. Both need the sounds already placed in time, and the first also
 * needs their vowel targets.
 */
#include <algorithm>
#include <optional>

#include "phonetics/planner/GestureRecipes.h"

namespace vocalith::planner {

namespace {

Gesture mark_gesture(const char* label, double from, double to, double ramp, double weight, std::size_t slot,
                     double target) {
    Gesture g;
    g.onset = from;
    g.releaseAt = to;
    g.attack = ramp;
    g.release = ramp;
    g.weight = weight;
    g.targets[slot] = target;
    g.label = Label(label);
    return g;
}

} // namespace

void append_vowel_gestures(std::span<const Seg> sounds, std::vector<Gesture>& out) {
    std::optional<double> previous_vowel_end;
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const Seg& s = sounds[i];
        if (!s.is_vowel_sound()) continue;

        // The first vowel acts as if another had ended 80 ms earlier, which gives it an attack of
        // 0.07 s.
        const double prev = previous_vowel_end.value_or(s.start - 0.08);
        // Likewise the last vowel assumes a neighbour 80 ms later, for a release of 0.042 s.
        double next = s.end + 0.08;
        for (std::size_t j = i + 1; j < sounds.size(); ++j) {
            if (sounds[j].is_vowel_sound()) {
                next = sounds[j].start;
                break;
            }
        }

        Gesture g;
        g.onset = s.start;
        g.releaseAt = s.end;
        // The attack covers three quarters of the gap since the previous vowel, plus 10 ms. A gap
        // of 0.2 s gives 0.16 s, while adjoining diphthong parts have no gap and get the minimum
        // of 0.04 s.
        g.attack = std::max(0.75 * (s.start - prev), 0.03) + 0.01;
        // The release takes a smaller share of the gap: 0.2 s gives 0.09 s.
        g.release = std::max(0.4 * (next - s.end), 0.03) + 0.01;
        g.weight = 1.0;
        // Patch field numbers are used directly as gesture slot numbers, so the two orderings must
        // agree over the patch's fields. Fields absent from the patch set no target.
        for (std::size_t f = 0; f < ArticPatch::kFieldCount; ++f) {
            if ((*s.vowel)[f]) g.targets[f] = *(*s.vowel)[f];
        }
        g.label = Label(s.symbol);
        out.push_back(g);
        // Updated for vowels only, so the next gap spans all the consonants in between.
        previous_vowel_end = s.end;
    }
}

// `index` must be valid and should name a vowel's first part. Every part of a diphthong carries
// copies of the marks, so a call for a continuation would add overlapping gestures.
void append_vowel_marks(std::span<const Seg> sounds, std::size_t index, std::vector<Gesture>& out) {
    const Seg& s = sounds[index];
    // The first part of a diphthong carries the marks for all of it.
    double chain_end = s.end;
    // Stops at the first sound that is not a continuation, leaving the end of the diphthong's last
    // part, or the sound's own end when it was not split.
    for (std::size_t j = index + 1; j < sounds.size() && sounds[j].continuation; ++j) {
        chain_end = sounds[j].end;
    }
    if (s.nasalised == Segment::kMarked) {
        out.push_back(mark_gesture("velum", s.start, chain_end, 0.04, 4.0, Slot::velum, 0.3));
    }
    if (s.breathy == Segment::kMarked) {
        out.push_back(mark_gesture("breathy", s.start, chain_end, 0.03, 5.0, Slot::aspiration, 0.1));
    }
}

} // namespace vocalith::planner
