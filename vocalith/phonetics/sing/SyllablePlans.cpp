/*
 * Plans the gestures of a sung syllable in two halves. Note-on joins the previous syllable's tail
 * (legato only), the onset and a very long vowel, plans them as one utterance, then sorts the
 * gestures into two groups and adds vibrato. Note-off plans the syllable's own tail. Both use the
 * same planner options apart from `held`, which is 1 at note-on and 2 at note-off.
 */
#include "phonetics/sing/SyllablePlans.h"

#include <cmath>

#include "phonetics/planner/Expand.h"
#include "phonetics/planner/PlanUtterance.h"
#include "phonetics/sing/SungSegments.h"

namespace vocalith::sing {

namespace {

// Long enough to outlast any note: a note-off release cuts it.
constexpr double kHeldVowelSeconds = 30.0;
constexpr double kVibratoDelay = 0.22;

planner::PlanOptions sung_options(double female, double child, std::uint8_t held) {
    planner::PlanOptions o;
    o.f0 = kReferencePitchHz;
    o.female = female;
    o.child = child;
    o.startOffset = -0.045;
    o.held = held;
    o.perSegmentPitch = 2;
    o.finalContour = 2;
    return o;
}

Segment held_vowel(const Segment& nucleus) {
    const auto parts = planner::expand(nucleus.symbol);
    Segment v;
    // Keeps the first half of a two-part diphthong. The test must match the one in tail(), which
    // sings the second half; otherwise the off-glide would be lost or doubled.
    v.symbol = (parts && parts->size() == 2) ? std::string((*parts)[0]) : nucleus.symbol;
    v.duration = kHeldVowelSeconds;
    v.f0 = kReferencePitchHz;
    v.stress = 1;
    v.nasalised = nucleus.nasalised;
    v.breathy = nucleus.breathy;
    return v;
}

void append(std::vector<Segment>& to, std::vector<Segment> from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

} // namespace

std::vector<Gesture> plan_note_on(const Syllable& syllable, const NoteOnContext& context) {
    std::vector<Segment> segments;
    if (context.previous) {
        // Equal temperament, twelve notes to the octave: note 69 gives 440 Hz and note 57 gives
        // 220 Hz.
        const double previous_hz = 440.0 * std::pow(2.0, (context.previous_note - 69.0) / 12.0);
        append(segments, tail(*context.previous, context.female, context.child, previous_hz));
    }
    append(segments, consonants(syllable.onset, context.female, context.child));
    // The vowel has to go in last, because the vibrato below takes its times from the last planned
    // segment.
    segments.push_back(held_vowel(syllable.nucleus));

    const planner::UtterancePlan plan =
        planner::plan_utterance(segments, sung_options(context.female, context.child, 1));

    std::vector<Gesture> out;
    out.reserve(plan.gestures.size() + 1);
    for (Gesture g : plan.gestures) {
        // A gesture whose pitch target is NaN stays in the base group and the others go one
        // higher: 100 and 101 with the default context.
        g.group = std::isnan(g.targets[Slot::pitchHz]) ? context.group : context.group + 1.0;
        out.push_back(g);
    }

    const planner::PlannedSegment& vowel = plan.segments.back();
    Gesture vibrato;
    vibrato.group = context.group + 1.0;
    // A vowel planned to start at 0.05 s gets its vibrato at 0.27 s.
    vibrato.onset = vowel.start + kVibratoDelay;
    vibrato.releaseAt = vowel.end;
    vibrato.attack = 0.3;
    vibrato.release = 0.06;
    vibrato.weight = 4.0;
    vibrato.targets[Slot::vibratoDepth] = context.vibrato_depth;
    vibrato.label = Label("vibrato");
    out.push_back(vibrato);
    return out;
}

std::vector<Gesture> plan_note_off(const Syllable& syllable, double female, double child) {
    const std::vector<Segment> segments = tail(syllable, female, child, kReferencePitchHz);
    // With neither off-glide nor coda there is nothing to sing, so the planner is not called with
    // an empty list.
    if (segments.empty()) return {};
    return planner::plan_utterance(segments, sung_options(female, child, 2)).gestures;
}

} // namespace vocalith::sing
