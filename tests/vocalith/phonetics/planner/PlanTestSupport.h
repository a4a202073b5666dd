#pragma once
// Small helpers shared by the planner tests: building segments and finding gestures.
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "control/score/Gesture.h"
#include "phonetics/planner/PlanTypes.h"
#include "phonetics/syllables/Segment.h"

namespace plan_test {

using vocalith::Gesture;
using vocalith::Segment;

// Plain stressed segments ("a" gets stress 1, consonants stress 0).
inline std::vector<Segment> segments(std::initializer_list<const char*> symbols,
                                     std::initializer_list<const char*> stressed = {"a", "e", "i", "o", "u",
                                                                                    "aɪ", "eɪ", "ɝ", "ɑ"}) {
    std::vector<Segment> out;
    for (const char* s : symbols) {
        bool vowel = false;
        for (const char* v : stressed) vowel = vowel || std::string_view(s) == v;
        out.push_back(vocalith::plain_segment(s, vowel ? 1 : 0));
    }
    return out;
}

// What the sung-syllable planner passes, with the given base pitch.
inline vocalith::planner::PlanOptions sung_options(double f0 = 220.0, std::uint8_t held = 1) {
    vocalith::planner::PlanOptions o;
    o.f0 = f0;
    o.startOffset = -0.045;
    o.held = held;
    o.perSegmentPitch = 2;
    o.finalContour = 2;
    return o;
}

inline std::string_view label_of(const Gesture& g) { return g.label ? g.label->view() : std::string_view{}; }

inline std::vector<Gesture> labelled(const std::vector<Gesture>& gs, std::string_view label) {
    std::vector<Gesture> out;
    for (const Gesture& g : gs) {
        if (label_of(g) == label) out.push_back(g);
    }
    return out;
}

// The slots a gesture addresses.
inline std::vector<std::size_t> addressed(const Gesture& g) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < g.targets.size(); ++i) {
        if (!std::isnan(g.targets[i])) out.push_back(i);
    }
    return out;
}

// The gestures with `label` that address `slot`.
inline std::vector<Gesture> on_slot(const std::vector<Gesture>& gs, std::string_view label,
                                    std::size_t slot) {
    std::vector<Gesture> out;
    for (const Gesture& g : labelled(gs, label)) {
        if (!std::isnan(g.targets[slot])) out.push_back(g);
    }
    return out;
}

} // namespace plan_test
