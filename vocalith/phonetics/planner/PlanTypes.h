#pragma once
// Inputs and results of planning one utterance: options, the planner's per-sound record and
// the timed plan it returns.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "control/score/Gesture.h"
#include "phonetics/inventory/ArticPatch.h"
#include "phonetics/inventory/Phoneme.h"
#include "phonetics/syllables/Segment.h"

namespace vocalith::planner {

struct PlanOptions {
    std::optional<double> rate;        // every duration is divided by it; absent = 1
    std::optional<double> f0;          // base pitch, Hz; absent = 110
    std::optional<double> stressBoost; // pitch raise of stressed vowels; absent = 0.14
    double female = 0.0;
    double child = 0.0;
    double startOffset = 0.0;         // seconds added to the time line's origin
    std::uint8_t held = 0;            // odd: ends in a held note; even: ends the sound
    std::uint8_t perSegmentPitch = 0; // 1 = per-segment pitch handling on
    std::uint8_t finalContour = 2;    // last vowel: 0 or 255 falling, 1 rising, else level
};

// The rate every duration is divided by. A rate that is not a positive finite number would put
// sounds at infinite or negative times, so it counts as 1.
inline double plan_rate(const PlanOptions& options) noexcept {
    const double r = options.rate.value_or(1.0);
    return (r > 0.0 && r < std::numeric_limits<double>::infinity()) ? r : 1.0;
}

struct PlannedSegment {
    std::string symbol;     // after diphthong expansion
    std::string class_name; // "vowel", a manner name, or "?"
    double start = 0.0;     // seconds on the plan's time line
    double end = 0.0;
    std::optional<std::uint8_t> stress; // vowels only (0 when none was given)

    friend bool operator==(const PlannedSegment&, const PlannedSegment&) = default;
};

struct UtterancePlan {
    std::vector<Gesture> gestures; // times relative to the plan's origin
    std::vector<PlannedSegment> segments;
    double end = 0.0; // end of the last planned sound
};

// One sound after diphthong expansion, with its target and its place on the time line.
struct Seg {
    double duration = 0.0; // seconds, before the rate is applied
    std::optional<double> f0;
    std::optional<double> vot;
    std::optional<inventory::Phoneme> phoneme; // only when there is no vowel target
    std::optional<ArticPatch> vowel;           // blended vowel target
    std::string symbol;
    std::optional<std::uint8_t> stress;
    bool continuation = false; // second or later part of a diphthong
    std::uint8_t aspirated = Segment::kUnmarked;
    std::uint8_t nasalised = Segment::kUnmarked;
    std::uint8_t palatalised = Segment::kUnmarked;
    std::uint8_t breathy = Segment::kUnmarked;
    double start = 0.0; // time line, filled when the sounds are placed
    double end = 0.0;

    bool is_vowel_sound() const noexcept { return vowel.has_value(); }
    bool is_consonant_sound() const noexcept { return !vowel && phoneme.has_value(); }
};

} // namespace vocalith::planner
