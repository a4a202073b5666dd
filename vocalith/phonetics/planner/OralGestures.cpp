/*
 * Builds the mouth gestures of a consonant from a patch of articulator targets. The targets are
 * split into critical ones, which form the constriction and get a strong, fast gesture with weight
 * 40, and context ones, which only shape the rest of the mouth at weight 2.2. The manner and the
 * set of critical fields decide how early the strong gesture starts and how soon it lets go. Up to
 * four gestures are appended, and a group without targets adds none.
 */
#include "phonetics/planner/OralGestures.h"

#include <algorithm>

namespace vocalith::planner {

namespace {

using inventory::Manner;

// An empty set passes as well, so a record without critical fields is treated as dorsal below.
bool only_fields(const inventory::CriticalSet& set, std::initializer_list<std::size_t> allowed) {
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (set.test(i) && std::find(allowed.begin(), allowed.end(), i) == allowed.end()) return false;
    }
    return true;
}

bool is_continuant(Manner m) {
    switch (m) {
        case Manner::vowel:
        case Manner::fricative:
        case Manner::approximant:
        case Manner::lateral:
        case Manner::tap:
        case Manner::trill:
        case Manner::glottal:
            return true;
        default:
            return false;
    }
}

bool takes_alveolar_support(Manner m) {
    return m == Manner::stop || m == Manner::nasal || m == Manner::fricative || m == Manner::affricate ||
           m == Manner::tap;
}

Gesture shaping_gesture(const Label& label, double from, double to, double weight) {
    Gesture g;
    g.onset = from;
    g.releaseAt = to;
    g.attack = 0.05;
    g.release = 0.05;
    g.weight = weight;
    g.label = label;
    return g;
}

} // namespace

void oral_gestures_into(const inventory::Phoneme& record, const ArticPatch& patch,
                        std::string_view label_text, std::vector<Gesture>& out, double from, double to,
                        double speed) {
    const Label label(label_text);

    ArticPatch critical;
    ArticPatch context;
    for (std::size_t i = 0; i < ArticPatch::kFieldCount; ++i) {
        // A critical field that the patch leaves unset gets no target at all.
        if (!patch[i]) continue;
        (record.is_critical(i) ? critical : context)[i] = patch[i];
    }

    // Tongue-body constrictions are slow; damp the requested speed-up for them.
    const bool dorsal = only_fields(record.critical, {Slot::tbX, Slot::tbY, Slot::root});
    // Only 35 percent of the speed-up is kept: a requested 1.55 becomes 1.1925, while 1.0 stays as
    // it is.
    if (dorsal) speed = (speed - 1.0) * 0.35 + 1.0;
    const bool continuant = is_continuant(record.manner);
    const bool labial = only_fields(record.critical, {Slot::lipAp, Slot::labiodental});

    double lead = 0.031;
    double trim = 0.02;
    // Continuants are tested first, so a dorsal fricative gets the short lead of 0.008 and no trim
    // rather than the dorsal values.
    if (continuant) {
        lead = 0.008;
        trim = 0.0;
    } else if (dorsal) {
        lead = 0.024;
        trim = 0.034;
    } else if (labial) {
        lead = 0.022;
        trim = 0.019;
    }

    if (!critical.empty()) {
        Gesture g;
        g.rate = speed;
        g.linger = 0.045;
        g.onset = from - lead;
        // The floor keeps very short sounds valid: with from 0 and to 0.02, a trim of 0.02 would
        // end the gesture at 0, so it ends at 0.01 instead.
        g.releaseAt = std::max(from + 0.01, to - trim);
        g.attack = 0.03;
        g.release = dorsal ? 0.03 : 0.018;
        g.weight = 40.0;
        for (std::size_t i = 0; i < ArticPatch::kFieldCount; ++i) {
            if (critical[i]) g.targets[i] = *critical[i];
        }
        g.label = label;
        out.push_back(g);
    }

    // A tip consonant pulls the tongue body forward and up a little so the tip can reach.
    if (record.place == "alveolar" && !patch.tbX && takes_alveolar_support(record.manner)) {
        Gesture g = shaping_gesture(label, from, to, 1.2);
        g.targets[Slot::tbX] = 3.2;
        g.targets[Slot::tbY] = 7.4;
        out.push_back(g);
    }

    // A dorsal consonant's own tbX is only a hint: the vowel context decides where the
    // closure lands along the palate.
    std::optional<double> held_tbX;
    // Taking tbX out before the context gesture is built keeps it from being pulled at the full
    // weight of 2.2; it returns below in a gesture of its own with weight 0.25. If it was the only
    // context field, the context gesture is dropped.
    if (dorsal && context.tbX) {
        held_tbX = context.tbX;
        context.tbX.reset();
    }
    if (!context.empty()) {
        Gesture g = shaping_gesture(label, from, to, 2.2);
        for (std::size_t i = 0; i < ArticPatch::kFieldCount; ++i) {
            if (context[i]) g.targets[i] = *context[i];
        }
        out.push_back(g);
    }
    if (held_tbX) {
        Gesture g = shaping_gesture(label, from, to, 0.25);
        g.targets[Slot::tbX] = *held_tbX;
        out.push_back(g);
    }
}

} // namespace vocalith::planner
