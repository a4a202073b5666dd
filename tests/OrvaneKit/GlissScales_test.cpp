// The gliss scales, note names and the strip's grid, and the custom scale store.
#include "OrvaneKit/CustomScaleStore.h"
#include "OrvaneKit/GlissGrid.h"
#include "OrvaneKit/GlissScale.h"
#include "OrvaneKit/MidiNoteNames.h"

#include <GlissScale.h> // the engine's own table, to compare with

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace OrvaneKit;
using Ints = std::vector<std::int64_t>;

// Casting one index to both enumerations ties their numbering together as well as their intervals.
// A scale inserted on one side would shift each later row against the other.
TEST(GlissScales, MatchTheEngineTableAndFamilies) {
    ASSERT_EQ(allCases<GlissScale>().size(), 27u);
    for (int i = 0; i < qvbrain::kGlissScaleCount; ++i) {
        const auto& engine = qvbrain::intervals(static_cast<qvbrain::GlissScale>(i));
        EXPECT_EQ(intervals(static_cast<GlissScale>(i)), Ints(engine.begin(), engine.end())) << i;
    }
    // U+2212 is the minus sign, not the ASCII hyphen, so a search for the label with a typed
    // hyphen misses it.
    EXPECT_EQ(label(GlissScale::pentaMinor), "Pent\u2212");
    EXPECT_EQ(label(GlissScale::bluesMinor), "Blues\u2212");
    EXPECT_EQ(label(GlissScale::custom3), "CUSTOM 3");
    // Slots count from zero and labels from one, so custom3 is slot 2.
    EXPECT_EQ(customSlot(GlissScale::custom3), 2);
    EXPECT_FALSE(customSlot(GlissScale::phrygianDominant));
    EXPECT_FALSE(fromRaw<GlissScale>(27));
    EXPECT_EQ(scales(GlissScaleFamily::pentatonic),
              (std::vector<GlissScale>{GlissScale::pentaMinor, GlissScale::pentaMajor, GlissScale::hirajoshi,
                                       GlissScale::inSen, GlissScale::iwato, GlissScale::egyptian}));
    EXPECT_EQ(scales(GlissScaleFamily::minor).size(), 5u);
    EXPECT_EQ(scales(GlissScaleFamily::bluesSymmetric).front(), GlissScale::chromatic);
    EXPECT_EQ(label(GlissScaleFamily::bluesSymmetric), "Blues & Symmetric");
    EXPECT_EQ(ridgesPerNote(RidgeDensity::fine), 16);
    EXPECT_EQ(label(RidgeDensity::medium), "MED");
}

TEST(GlissScales, NoteNames) {
    EXPECT_EQ(midiNoteNameASCII(60), "C4");
    EXPECT_EQ(midiNoteNameASCII(61), "C#4");
    EXPECT_EQ(midiNoteNameASCII(0), "C-1");
    // The pitch class wraps below zero: -1 becomes 11, which is B.
    EXPECT_EQ(midiNoteNameASCII(-1), "B-1");
    EXPECT_EQ(midiNoteNameGlyph(70), "A\u266F4");
    EXPECT_EQ(midiNoteNameGlyph(61), "C\u266F4");
    EXPECT_EQ(midiOctave(11), -1);
    // The smallest 64-bit number cannot be negated, so the wrap has to work on the remainder.
    // -2^63 divided by 12 leaves -8, and -8 + 12 = 4 is E.
    EXPECT_EQ(midiPitchClassNameASCII(std::numeric_limits<std::int64_t>::min()), "E");
}

TEST(GlissGrids, PentatonicCoarseStrip) {
    // Five notes per octave over two octaves give 10 degrees, and four ridges per degree give 40
    // ridges.
    const GlissGrid grid(48, GlissScale::pentaMinor, 2, RidgeDensity::coarse);
    EXPECT_EQ(grid.degreeCount(), 10);
    Ints notes;
    // Runs to 10 inclusive, since the strip ends on the upper root, one degree past the count.
    for (int d = 0; d <= 10; ++d) {
        notes.push_back(grid.degreeMidi(d));
    }
    EXPECT_EQ(notes, (Ints{48, 51, 53, 55, 58, 60, 63, 65, 67, 70, 72}));
    EXPECT_EQ(grid.ridgeCount(), 40);
    EXPECT_EQ(grid.degreeAt(1.0), 10);
    EXPECT_EQ(grid.degreeAt(0.5), 5);
    EXPECT_EQ(grid.degreeAt(std::nan("")), 0);
    // Ridge 7 belongs to degree 7 / 4 = 1, which is 51.
    EXPECT_EQ(grid.pitchForRidge(7), 51);
    // Clamped to the last ridge, 39, whose degree is 39 / 4 = 9. The closing root 72 is therefore
    // reached through degreeAt(1.0) but not through a ridge.
    EXPECT_EQ(grid.pitchForRidge(1000), 70);
    EXPECT_TRUE(grid.isRootRidge(8));
    EXPECT_FALSE(grid.isRootRidge(9));
    EXPECT_TRUE(grid.isRootDegree(5));
    // Below zero the scale goes on an octave lower: its last interval, 10, from 36 gives 46.
    EXPECT_EQ(grid.degreeMidi(-1), 46);
    EXPECT_EQ(grid.ridgeIndex(1.0), 39);
    // Half of 24 semitones above 48 is 60, which is also degree 5, so both settings of the
    // theremin flag agree at this point.
    EXPECT_EQ(grid.continuousMidi(0.5), 60.0f);
    EXPECT_EQ(grid.thereminMidi(0.5, false), 60.0f);
    EXPECT_EQ(grid.thereminMidi(0.5, true), 60.0f);
    EXPECT_EQ(grid.thereminMidi(std::nan(""), false), 48.0f);

    const GlissGrid dorian(48, GlissScale::dorian, 2, RidgeDensity::medium);
    EXPECT_EQ(dorian.degreeCount(), 14);
    EXPECT_EQ(dorian.ridgeCount(), 112);
    EXPECT_EQ(dorian.degreeAt(0.5), 7);
    EXPECT_EQ(dorian.degreeMidi(7), 60);

    const GlissGrid oneEntry(48, GlissScale::major, 1, RidgeDensity::coarse, std::nullopt, Ints{0});
    EXPECT_FALSE(oneEntry.customIntervals); // dropped: the scale's own intervals apply
    EXPECT_EQ(oneEntry.degreeCount(), 7);
}

TEST(GlissGrids, OverridesAndDegenerateSpans) {
    // An explicit pitch list replaces root, scale and span. Three pitches bound two degrees, the
    // last one closing the strip.
    const GlissGrid tuned(48, GlissScale::major, 1, RidgeDensity::coarse, std::vector<float>{60, 61.5f, 63});
    EXPECT_EQ(tuned.degreeCount(), 2);
    // 61.5 rounds up to 62 here, while degreeMidiF keeps fractions and clamps degree 5 to the last
    // pitch.
    EXPECT_EQ(tuned.degreeMidi(1), 62);
    EXPECT_EQ(tuned.degreeMidiF(5), 63.0f);
    // 0.99 * 2 = 1.98 goes to the nearest degree, 2; cutting off the fraction would give 1.
    EXPECT_EQ(tuned.degreeAt(0.99), 2);
    EXPECT_TRUE(tuned.isRootDegree(2));

    EXPECT_EQ(GlissGrid::velocity(0), 35);
    // The sign is ignored, so a stroke in either direction counts. 124 is the ceiling, reached by
    // 20 and by infinity, and NaN falls to the floor of 35.
    EXPECT_EQ(GlissGrid::velocity(-10), 100);
    EXPECT_EQ(GlissGrid::velocity(20), 124);
    EXPECT_EQ(GlissGrid::velocity(std::nan("")), 35);
    EXPECT_EQ(GlissGrid::velocity(-std::numeric_limits<double>::infinity()), 124);

    // Zero and negative spans give an empty strip that still answers.
    for (std::int64_t span : {std::int64_t{0}, std::int64_t{-3}}) {
        const GlissGrid empty(48, GlissScale::dorian, span, RidgeDensity::fine);
        EXPECT_EQ(empty.degreeCount(), 0);
        EXPECT_EQ(empty.degreeAt(0.7), 0);
        EXPECT_EQ(empty.ridgeCount(), 0);
        EXPECT_EQ(empty.ridgeIndex(0.7), 0);
        EXPECT_EQ(empty.pitchForRidge(5), empty.degreeMidi(0));
        EXPECT_EQ(empty.continuousMidi(1.0), 48.0f);
    }
    // 2^40 octaves of 7 degrees with 16 ridges each come to about 1.2e14, far beyond 32 bits. The
    // checks ask just for results that have not wrapped below zero.
    const GlissGrid huge(48, GlissScale::dorian, std::int64_t{1} << 40, RidgeDensity::fine);
    EXPECT_GT(huge.ridgeCount(), 0);
    EXPECT_GE(huge.ridgeIndex(1.0), 0);
}

TEST(CustomScales, CleanReadAndSave) {
    auto suite = foundation::PreferenceSuite::inMemory("scales");
    CustomScaleStore store(suite);
    struct Case {
        nlohmann::json stored;
        Ints expected;
    };
    // Cleaning sorts, drops repeats and values outside 0 to 11, and adds the root. Fewer than two
    // remaining notes, a value that is not a list, or one fraction in it give the slot's default
    // instead.
    for (const Case& c : std::vector<Case>{{{7, 4, 4, 13, -2}, {0, 4, 7}},
                                           {{0}, {0, 3, 7, 10}},
                                           {nlohmann::json::array(), {0, 3, 7, 10}},
                                           {"0,3", {0, 3, 7, 10}},
                                           {{0, 3.5}, {0, 3, 7, 10}}}) {
        // The key counts from one while the store's slot counts from zero, so scale.custom.2 is
        // slot 1.
        suite->set("scale.custom.2", c.stored);
        EXPECT_EQ(store.intervals(1), c.expected) << c.stored.dump();
    }
    suite->remove("scale.custom.2");
    store.save({3, 3}, 1);
    EXPECT_EQ(suite->integers("scale.custom.2"), (Ints{0, 3}));
    // Four refusals: the root alone, notes that are all out of range, and a slot past each end.
    // The single key in the snapshot below shows that none of them wrote anything.
    store.save({0}, 1);
    store.save({12, 15}, 1);
    store.save({5}, 4);
    store.save({5}, -1);
    EXPECT_EQ(suite->integers("scale.custom.2"), (Ints{0, 3}));
    EXPECT_EQ(suite->snapshot().size(), 1u);
    EXPECT_EQ(store.intervals(4), (Ints{0, 2, 4, 7, 11}));
    EXPECT_EQ(store.intervals(-1), (Ints{0, 2, 4, 7, 11}));
    EXPECT_EQ(store.intervals(GlissScale::custom2), (Ints{0, 3}));
    EXPECT_FALSE(store.intervals(GlissScale::major));

    EXPECT_EQ(store.resolvedIntervals(GlissScale::custom2, Ints{5}), (Ints{0, 5}));
    // An override that does not survive cleaning is passed over in favour of the stored scale, not
    // of the default.
    EXPECT_EQ(store.resolvedIntervals(GlissScale::custom2, Ints{0}), (Ints{0, 3}));
    EXPECT_EQ(store.resolvedIntervals(GlissScale::custom2, std::nullopt), (Ints{0, 3}));
    // A built-in scale takes no override, even a usable one.
    EXPECT_FALSE(store.resolvedIntervals(GlissScale::major, Ints{5}));
    EXPECT_EQ(CustomScaleStore::sanitize({11, 11, 0, 5, 12}), (Ints{0, 5, 11}));
    EXPECT_FALSE(CustomScaleStore::sanitize({}));
}
