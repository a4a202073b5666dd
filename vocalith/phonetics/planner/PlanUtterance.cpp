/*
 * Plans an utterance in passes that depend on each other's results. Durations are worked out per
 * input segment, then diphthongs are split and share their segment's duration among the parts.
 * Targets are attached next, since the class names and the gestures depend on whether a sound has
 * a vowel target or a phoneme. The sounds are then laid end to end on the time line, and only
 * after that are gestures appended, because they read the finished start and end times.
 */
#include "phonetics/planner/PlanUtterance.h"

#include "phonetics/durations/DurationRules.h"
#include "phonetics/inventory/Inventory.h"
#include "phonetics/planner/Expand.h"
#include "phonetics/planner/GestureRecipes.h"
#include "phonetics/planner/VowelTargets.h"

namespace vocalith::planner {

namespace {

// Splits diphthongs (and "ɚ") into their component vowels; everything else passes through.
std::vector<Seg> expand_segments(std::span<const Segment> segments, std::span<const double> durations) {
    std::vector<Seg> sounds;
    sounds.reserve(segments.size() + 2);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& in = segments[i];
        // Durations pair with segments by index, so the caller must pass at least one for each
        // segment.
        const double d = durations[i];

        // What is set here before the split is inherited by every part: pitch, stress,
        // nasalisation and breathiness. The fields filled in only for unsplit sounds keep their
        // defaults in the parts.
        Seg s;
        s.f0 = in.f0;
        s.stress = in.stress;
        s.nasalised = in.nasalised;
        s.breathy = in.breathy;

        const auto parts = expand(in.symbol);
        if (!parts) {
            s.duration = d;
            s.vot = in.vot;
            s.symbol = in.symbol;
            s.aspirated = in.aspirated;
            s.palatalised = in.palatalised;
            sounds.push_back(std::move(s));
            continue;
        }
        // Components get no VOT, aspiration or palatalisation of their own.
        const bool split = parts->size() > 1;
        for (std::size_t k = 0; k < parts->size(); ++k) {
            Seg part = s;
            part.symbol = std::string((*parts)[k]);
            // The first part takes 55 % and a later one 45 %, so a two-part diphthong of 0.2 s
            // becomes 0.11 s and 0.09 s. A single replacement symbol keeps the full duration.
            part.duration = !split ? d : (k == 0 ? 0.55 * d : 0.45 * d);
            // Later steps use this flag to treat the parts as one vowel, for example when choosing
            // the main stress or stretching a nasal mark over the whole diphthong.
            part.continuation = k > 0;
            sounds.push_back(std::move(part));
        }
    }
    return sounds;
}

// A vowel target takes precedence, and the phoneme is looked up only when there is none, so a
// sound never holds both. A symbol found in neither lookup keeps both empty.
void attach_targets(std::vector<Seg>& sounds, const PlanOptions& options) {
    for (Seg& s : sounds) {
        s.vowel = vowel_artic(s.symbol, options.female, options.child);
        if (!s.vowel) s.phoneme = inventory::phoneme(s.symbol, options.female, options.child);
    }
}

// The "?" class marks a sound with neither target; it still takes up its duration on the time
// line.
std::string class_of(const Seg& s) {
    if (s.vowel) return "vowel";
    if (s.phoneme) return std::string(inventory::manner_name(s.phoneme->manner));
    return "?";
}

} // namespace

UtterancePlan plan_utterance(std::span<const Segment> segments, const PlanOptions& options) {
    if (segments.empty()) {
        UtterancePlan nothing;
        // This is the same origin the first sound would get below, 60 ms after the start offset.
        nothing.end = options.startOffset + 0.06;
        return nothing;
    }
    const std::vector<durations::SoundFacts> facts =
        durations::sound_facts(segments, options.female, options.child);
    // The facts are passed on from the call above, and both calls must see the same unsplit
    // segments, because the results are matched to them by position.
    const std::vector<double> seconds = durations::segment_durations(segments, facts);

    std::vector<Seg> sounds = expand_segments(segments, seconds);
    attach_targets(sounds, options);

    UtterancePlan plan;
    const double rate = plan_rate(options);
    double t = options.startOffset + 0.06;
    plan.segments.reserve(sounds.size());
    // Iterates by reference because the start and end written here are what the gesture step reads
    // afterwards.
    for (Seg& s : sounds) {
        s.start = t;
        // The rate scales durations only, not the offset or the 60 ms lead-in: 0.12 s at a rate of
        // 1.5 lasts 0.08 s. Each sound starts exactly where the previous one ended.
        s.end = t + s.duration / rate;
        t = s.end;
        PlannedSegment reported;
        reported.symbol = s.symbol;
        reported.class_name = class_of(s);
        reported.start = s.start;
        reported.end = s.end;
        if (s.vowel) reported.stress = s.stress.value_or(0);
        plan.segments.push_back(std::move(reported));
    }
    plan.end = t;

    // Must come after the loop, which fills in the sounds' times and leaves the final value in
    // plan.end.
    append_utterance_gestures(sounds, options, plan.end, plan.gestures);
    return plan;
}

} // namespace vocalith::planner
