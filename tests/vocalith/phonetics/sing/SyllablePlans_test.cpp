/*
 * Checks how a sung syllable is split between a note-on plan and a note-off plan, and how its
 * segments are shortened first. Segment tests call consonants and tail directly. Plan tests build
 * a syllable, run plan_note_on or plan_note_off and search the resulting gestures by label. The
 * note-on carries onset and held vowel, and the off-glide and coda wait for the note-off or, in
 * legato, open the next note-on. Times are seconds on the plan's own time line, on which the first
 * sound starts at 0.015.
 */
#include "phonetics/sing/SyllablePlans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "phonetics/sing/SungSegments.h"

namespace {

using vocalith::Gesture;
using vocalith::plain_segment;
using vocalith::Segment;
using vocalith::Slot;
using vocalith::Syllable;
using namespace vocalith::sing;

// The nucleus gets stress 1 and the consonants get none, which lets the tail test see the
// off-glide inherit its stress from the nucleus.
Syllable syllable(std::vector<std::string> onset, std::string nucleus, std::vector<std::string> coda) {
    Syllable s;
    for (auto& o : onset) s.onset.push_back(plain_segment(o));
    s.nucleus = plain_segment(nucleus, 1);
    for (auto& c : coda) s.coda.push_back(plain_segment(c));
    return s;
}

// A gesture without a label gives an empty view, so it matches none of the names searched for
// here.
std::string_view label_of(const Gesture& g) { return g.label ? g.label->view() : std::string_view{}; }

// Matches keep their order in the plan, and an absent label gives an empty vector, so tests assert
// the size before they index where the count is in question.
std::vector<Gesture> labelled(const std::vector<Gesture>& gs, std::string_view label) {
    std::vector<Gesture> out;
    for (const Gesture& g : gs) {
        if (label_of(g) == label) out.push_back(g);
    }
    return out;
}

// Comparing the whole result with an expected vector checks the number of pitch gestures, their
// order and their exact values at once.
std::vector<double> pitches(const std::vector<Gesture>& gs) {
    std::vector<double> out;
    for (const Gesture& g : labelled(gs, "pitch")) out.push_back(g.targets[Slot::pitchHz]);
    return out;
}

TEST(SungSegments, ConsonantsTakeSeventyPercentAndKeepOnlyTheirMarks) {
    // The input carries both kinds of property: pitch, stress, boundary and nasal marks, which
    // must go, and voice onset time, aspiration, palatal and breathy marks, which must stay.
    Segment s = plain_segment("s", 1);
    s.f0 = 500;
    s.vot = 0.02;
    s.boundary = Segment::kMarked;
    s.nasalised = Segment::kMarked;
    s.aspirated = Segment::kMarkedNot;
    s.palatalised = Segment::kMarked;
    s.breathy = Segment::kMarked;
    const std::vector<Segment> in = {s, plain_segment("_")};
    const std::vector<Segment> out = consonants(in, 0, 0);
    ASSERT_EQ(out.size(), 2u);
    // The full length of this s is 0.12 s, and 0.7 * 0.12 = 0.084.
    EXPECT_NEAR(*out[0].duration, 0.084, 1e-12);
    EXPECT_FALSE(out[0].f0);
    EXPECT_FALSE(out[0].stress);
    EXPECT_EQ(out[0].vot, 0.02);
    EXPECT_EQ(out[0].boundary, Segment::kUnmarked);
    EXPECT_EQ(out[0].nasalised, Segment::kUnmarked);
    // An explicit negative mark is information too, so it must not collapse into kUnmarked.
    EXPECT_EQ(out[0].aspirated, Segment::kMarkedNot);
    EXPECT_EQ(out[0].palatalised, Segment::kMarked);
    EXPECT_EQ(out[0].breathy, Segment::kMarked);
    EXPECT_EQ(out[1].symbol, "_"); // unknown symbols stay, with a fixed length
    EXPECT_DOUBLE_EQ(*out[1].duration, 0.049);
}

TEST(SungSegments, TailIsTheOffGlideThenTheCoda) {
    Syllable ait = syllable({}, "aɪ", {"t"});
    // Marked on the nucleus only, so finding it on the off-glide below shows that the glide copies
    // the vowel's marks.
    ait.nucleus.nasalised = Segment::kMarked;
    const std::vector<Segment> t = tail(ait, 0, 0, 300);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].symbol, "ɪ");
    EXPECT_DOUBLE_EQ(*t[0].duration, 0.07);
    // The pitch is the last argument of tail, not something stored in the syllable.
    EXPECT_EQ(t[0].f0, 300);
    EXPECT_EQ(t[0].stress, 1);
    EXPECT_EQ(t[0].nasalised, Segment::kMarked);
    EXPECT_FALSE(t[0].vot);
    EXPECT_EQ(t[1].symbol, "t");
    // The coda gets the same 70 percent cut as an onset: 0.7 * 0.075 = 0.0525 s.
    EXPECT_NEAR(*t[1].duration, 0.7 * 0.075, 1e-12);

    EXPECT_EQ(tail(syllable({}, "eɪ", {}), 0, 0, 300)[0].symbol, "i");
    // "ɚ" has a single component: no off-glide.
    EXPECT_TRUE(tail(syllable({}, "ɚ", {}), 0, 0, 300).empty());
    // An onset adds nothing to the tail; with neither off-glide nor coda the result is empty.
    EXPECT_TRUE(tail(syllable({"m"}, "a", {}), 0, 0, 300).empty());
}

TEST(SyllablePlans, FreshNoteOnHoldsTheVowelWithDelayedVibrato) {
    NoteOnContext ctx;
    ctx.vibrato_depth = 35;
    ctx.group = 100;
    const std::vector<Gesture> on = plan_note_on(syllable({"s"}, "a", {}), ctx);

    // s lasts 0.084 s from 0.015; the held vowel follows for 30 s.
    const auto a = labelled(on, "a");
    ASSERT_EQ(a.size(), 1u);
    // 0.015 + 0.084 = 0.099, so the vowel starts exactly where the shortened s ends.
    EXPECT_NEAR(a[0].onset, 0.099, 1e-12);
    EXPECT_NEAR(a[0].releaseAt, 30.099, 1e-9);
    EXPECT_EQ(pitches(on), std::vector<double>{kReferencePitchHz});

    // Relies on the vibrato being the last gesture of the plan; the label check guards that
    // assumption.
    const Gesture& vibrato = on.back();
    EXPECT_EQ(label_of(vibrato), "vibrato");
    EXPECT_EQ(vibrato.group, 101.0);
    EXPECT_NEAR(vibrato.onset, 0.099 + 0.22, 1e-12);
    // The gesture begins 0.08 s before the vowel and reaches its onset 0.22 s after it, which
    // makes a fade-in of 0.3 s from 0.019 to 0.319.
    EXPECT_NEAR(vibrato.start(), 0.099 - 0.08, 1e-12);
    EXPECT_NEAR(vibrato.releaseAt, 30.099, 1e-9);
    EXPECT_DOUBLE_EQ(vibrato.release, 0.06);
    EXPECT_DOUBLE_EQ(vibrato.weight, 4);
    EXPECT_DOUBLE_EQ(vibrato.targets[Slot::vibratoDepth], 35);
    // NaN marks a slot the gesture does not drive, so the vibrato must leave everything but its
    // depth to other gestures.
    for (std::size_t i = 0; i < vibrato.targets.size(); ++i) {
        if (i != Slot::vibratoDepth) {
            EXPECT_TRUE(std::isnan(vibrato.targets[i]));
        }
    }
    EXPECT_FALSE(vibrato.rate);

    // The note is held: no exhale, long breath release.
    EXPECT_TRUE(labelled(on, "exhale").empty());
    EXPECT_DOUBLE_EQ(labelled(on, "breath")[0].release, 0.07);
}

TEST(SyllablePlans, PitchGesturesGoToTheNextGroup) {
    NoteOnContext ctx;
    ctx.group = 7;
    const std::vector<Gesture> on = plan_note_on(syllable({"b", "l"}, "aɪ", {"t"}), ctx);
    bool saw_articulation = false;
    for (const Gesture& g : on) {
        // Gestures are sorted by whether they target a pitch rather than by label, so a pitch
        // gesture under another name would still have to be in group 8.
        const bool pitch_or_vibrato = !std::isnan(g.targets[Slot::pitchHz]) || label_of(g) == "vibrato";
        EXPECT_EQ(g.group, pitch_or_vibrato ? 8.0 : 7.0) << label_of(g);
        saw_articulation = saw_articulation || !pitch_or_vibrato;
    }
    // Without this the loop would also pass on a plan that held pitch and vibrato alone.
    EXPECT_TRUE(saw_articulation);
}

TEST(SyllablePlans, DiphthongIsHeldOnItsFirstPartAndEndsOnItsSecond) {
    const Syllable ait = syllable({}, "aɪ", {"t"});
    const std::vector<Gesture> on = plan_note_on(ait, NoteOnContext{});
    // Glide and coda must be missing here, because the singer may hold the vowel for any length of
    // time before the note-off adds them.
    EXPECT_EQ(labelled(on, "a").size(), 1u);
    EXPECT_TRUE(labelled(on, "ɪ").empty());
    EXPECT_TRUE(labelled(on, "t").empty());

    const std::vector<Gesture> off = plan_note_off(ait, 0, 0);
    const auto glide = labelled(off, "ɪ");
    ASSERT_EQ(glide.size(), 1u);
    EXPECT_NEAR(glide[0].releaseAt - glide[0].onset, 0.07, 1e-12);
    EXPECT_FALSE(labelled(off, "t").empty());
    EXPECT_EQ(labelled(off, "exhale").size(), 1u); // the note-off ends the sound
    EXPECT_EQ(pitches(off), std::vector<double>{kReferencePitchHz});
    // The note-off plan leaves the group unset, unlike the note-on, which numbers its gestures
    // from the context.
    for (const Gesture& g : off) EXPECT_FALSE(g.group);

    // "eɪ" is held as "e" and ends on "i".
    const Syllable ei = syllable({}, "eɪ", {});
    EXPECT_EQ(labelled(plan_note_on(ei, {}), "e").size(), 1u);
    EXPECT_EQ(labelled(plan_note_off(ei, 0, 0), "i").size(), 1u);
}

TEST(SyllablePlans, RhoticSchwaIsHeldWhole) {
    const Syllable er = syllable({"h"}, "ɚ", {});
    // The held gesture is labelled "ɝ" although the syllable spells its nucleus "ɚ".
    EXPECT_EQ(labelled(plan_note_on(er, {}), "ɝ").size(), 1u);
    EXPECT_TRUE(plan_note_off(er, 0, 0).empty());
}

TEST(SyllablePlans, LegatoSingsThePreviousTailAtItsOwnPitchFirst) {
    NoteOnContext ctx;
    // Setting a previous syllable is what turns this note-on into a legato one: its tail is
    // planned ahead of the new onset.
    ctx.previous = syllable({"b"}, "aɪ", {"t"});
    ctx.previous_note = 64;
    const std::vector<Gesture> on = plan_note_on(syllable({"m"}, "a", {}), ctx);

    const auto glide = labelled(on, "ɪ");
    ASSERT_EQ(glide.size(), 1u);
    // The old tail takes the usual 0.015 start, which pushes the new syllable later.
    EXPECT_NEAR(glide[0].onset, 0.015, 1e-12);
    const std::vector<double> hz = pitches(on);
    ASSERT_EQ(hz.size(), 2u);
    // Note 64 lies five semitones below note 69 at 440 Hz, so the tail is sung at about 329.63 Hz
    // before the new note takes the reference pitch.
    EXPECT_NEAR(hz[0], 440 * std::pow(2.0, -5.0 / 12), 1e-9);
    EXPECT_NEAR(hz[0], 329.63, 0.01);
    EXPECT_DOUBLE_EQ(hz[1], kReferencePitchHz);

    // Order on the time line: ɪ, t, m, a.
    const double t_on = labelled(on, "t").front().onset;
    const double m_on = labelled(on, "m").front().onset;
    const double a_on = labelled(on, "a").front().onset;
    EXPECT_LT(glide[0].onset, t_on);
    EXPECT_LT(t_on, m_on);
    EXPECT_LT(m_on, a_on);
}

TEST(SyllablePlans, OpenSyllableWithoutDiphthongHasNoNoteOff) {
    EXPECT_TRUE(plan_note_off(syllable({"m"}, "a", {}), 0, 0).empty());
    // An empty onset gives just the held vowel (plus breath, pitch and vibrato).
    const std::vector<Gesture> on = plan_note_on(syllable({}, "a", {}), {});
    std::vector<std::string> labels;
    for (const Gesture& g : on) labels.emplace_back(label_of(g));
    // The exact comparison also fixes the order, with articulation first and vibrato last.
    EXPECT_EQ(labels, (std::vector<std::string>{"a", "breath", "pitch", "vibrato"}));
}

TEST(SyllablePlans, UnknownOnsetSymbolStillTakesTime) {
    const std::vector<Gesture> on = plan_note_on(syllable({"_"}, "a", {}), {});
    // The placeholder contributes its 0.049 s even though it has no known sound, so the vowel
    // starts at 0.064.
    EXPECT_NEAR(labelled(on, "a")[0].onset, 0.015 + 0.049, 1e-12);
}

} // namespace
