// The auto-player host driver: configuration and note tables arrive in the engine's auto-player
// as pushed, and empty or degenerate tables never reach it.
#include "AutoDriver.h"

#include "OrvaneEngineImpl.h"
#include "orve_handle.h"
#include "../EngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace qvbrain;
using Orvane::AutoSequencer;

// The reference points into the engine behind the handle, so it is valid just as long as the
// EnginePtr lives.
AutoSequencer& player(const EnginePtr& engine) { return Orvane::FromHandle(engine.get())->autoSequencer; }

// The table the auto-player plays once the audio thread has taken what was pushed.
std::vector<float> table(const EnginePtr& engine) {
    // A push leaves the table waiting; taking it here, in the audio thread's place, puts it in
    // play. Without this step the loop would read the table from before the push. With nothing
    // waiting the current table stays, which the "before" comparisons rely on.
    player(engine).takeNoteTable();
    std::vector<float> notes;
    for (int i = 0; i < player(engine).tableCount(); ++i) notes.push_back(player(engine).tableEntry(i));
    return notes;
}

// A fresh engine per call keeps one case's table from showing up in the next. The result is a
// copy, so it outlives the engine.
std::vector<float> pushed(const GlissGrid& grid) {
    EnginePtr engine = MakeEngine();
    AutoDriver{}.pushNoteTable(engine.get(), grid);
    return table(engine);
}

GlissGrid grid(int root, GlissScale scale, int octaves) {
    return GlissGrid(root, scale, octaves, RidgeDensity::Medium);
}

// The twelve values all differ, so two settings swapped on the way to the engine would fail here.
TEST(AutoDriver, PushConfigReachesEverySetting) {
    EnginePtr engine = MakeEngine();
    AutoConfig config;
    config.mode = 5;
    config.steps = 12;
    config.octaves = 3;
    config.lock = 0.4f;
    config.gateLock = 0.3f;
    config.range = 0.6f;
    config.restProb = 0.25f;
    config.baseVelocity = 90;
    config.velocityJitter = 7;
    config.gateFraction = 0.35;
    config.stepSeconds = 1.25;
    config.probability = 0.7f;
    AutoDriver{}.pushConfig(engine.get(), config);

    const AutoSequencer& a = player(engine);
    EXPECT_EQ(a.mode.load(), 5);
    EXPECT_EQ(a.turingLength.load(), 12);
    EXPECT_EQ(a.octaves.load(), 3);
    EXPECT_EQ(a.lock.load(), 0.4f);
    EXPECT_EQ(a.gateLock.load(), 0.3f);
    EXPECT_EQ(a.turingRange.load(), 0.6f);
    EXPECT_EQ(a.restProb.load(), 0.25f);
    EXPECT_EQ(a.baseVelocity.load(), 90);
    EXPECT_EQ(a.velocityJitter.load(), 7);
    EXPECT_EQ(a.gateFraction.load(), 0.35f);
    EXPECT_EQ(a.stepSeconds.load(), 1.25f);
    EXPECT_EQ(a.probability.load(), 0.7f);
}

TEST(AutoDriver, PushConfigLeavesClampingToTheEngine) {
    EnginePtr engine = MakeEngine();
    AutoConfig config;
    // NaN compares false with every number, so an ordinary range check can let it through; it
    // needs a rule of its own.
    config.gateLock = std::numeric_limits<float>::quiet_NaN();
    config.steps = 99;
    config.baseVelocity = 500;
    AutoDriver{}.pushConfig(engine.get(), config);
    EXPECT_EQ(player(engine).gateLock.load(), 1.0f); // the engine's NaN rule
    EXPECT_EQ(player(engine).turingLength.load(), 16);
    EXPECT_EQ(player(engine).baseVelocity.load(), 127);
}

// The table runs from the root up through the closing root: two octaves of Dorian give 2 * 7 + 1 =
// 15 notes, and zero octaves give the root alone. Pinned notes are not merged: Major from 120
// reaches 129, 131 and 132, which all become 127, and the table still has eight entries.
TEST(AutoDriver, NoteTableFromAGrid) {
    const struct {
        int root;
        GlissScale scale;
        int octaves;
        std::vector<float> notes;
    } cases[] = {
        {48, GlissScale::Dorian, 2, {48, 50, 51, 53, 55, 57, 58, 60, 62, 63, 65, 67, 69, 70, 72}},
        {48, GlissScale::Dorian, 0, {48}},
        // Notes beyond MIDI's range are pinned to its ends.
        {120, GlissScale::Major, 1, {120, 122, 124, 125, 127, 127, 127, 127}},
        {-5, GlissScale::PentaMajor, 1, {0, 0, 0, 2, 4, 7}},
    };
    for (const auto& c : cases) EXPECT_EQ(pushed(grid(c.root, c.scale, c.octaves)), c.notes) << c.root;
}

TEST(AutoDriver, NoteTableKeepsTheLowestNotesTheEngineHolds) {
    const std::vector<float> notes = pushed(grid(0, GlissScale::Chromatic, 8)); // 97 degrees
    // Fatal on a wrong size, because the loop below indexes 64 entries.
    ASSERT_EQ(notes.size(), 64u);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(notes[i], static_cast<float>(i));
    // A grid of absurdly many octaves costs no more than the 64 notes that are kept.
    EXPECT_EQ(pushed(grid(0, GlissScale::Chromatic, 1 << 20)).size(), 64u);
}

TEST(AutoDriver, GridWithoutDegreesSendsNothing) {
    EnginePtr engine = MakeEngine();
    AutoDriver driver;
    driver.pushNoteTable(engine.get(), grid(60, GlissScale::Major, 1));
    const std::vector<float> before = table(engine);
    // Minus two octaves yields no degrees at all, unlike zero octaves, which yields one. Root and
    // scale differ from the first push, so a table that did get through would show.
    driver.pushNoteTable(engine.get(), grid(48, GlissScale::Dorian, -2));
    EXPECT_EQ(table(engine), before);
}

TEST(AutoDriver, TunedNoteTableSendsTheTuningsNotes) {
    EnginePtr engine = MakeEngine();
    OrvaneTuning tuning;
    tuning.selectEqualTemperament(19);
    AutoDriver{}.pushNoteTableTuned(engine.get(), tuning, 48, GlissScale::Dorian, 1);
    // The expectation comes from the tuning itself, so this checks that the driver passes its
    // notes on unchanged, fractions included, and not the tuning's arithmetic.
    const std::vector<float> want = tuning.noteTable(48, GlissScale::Dorian, 1);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(table(engine), want);
    EXPECT_NE(want[1] - want[0], 1.0f) << "19 tones per octave are not semitones";
}

TEST(AutoDriver, TunedNoteTableKeepsTheLowestNotesTheEngineHolds) {
    EnginePtr engine = MakeEngine();
    OrvaneTuning tuning;
    const std::vector<float> all = tuning.noteTable(0, GlissScale::Chromatic, 8);
    // Guards the begin() + 64 below and makes sure there is something to cut off.
    ASSERT_GT(all.size(), 64u);
    AutoDriver{}.pushNoteTableTuned(engine.get(), tuning, 0, GlissScale::Chromatic, 8);
    EXPECT_EQ(table(engine), std::vector<float>(all.begin(), all.begin() + 64));
}

// A table of no entries must not be read at all: a zero-size allocation flags any read under ASan.
TEST(AutoDriver, EngineIgnoresEmptyTablesWithoutReadingThem) {
    EnginePtr engine = MakeEngine();
    AutoDriver{}.pushNoteTable(engine.get(), grid(60, GlissScale::Major, 1));
    const std::vector<float> before = table(engine);
    // new T[0] returns a non-null pointer, so a null check alone cannot turn these calls away; the
    // count has to.
    std::unique_ptr<uint8_t[]> noBytes(new uint8_t[0]);
    std::unique_ptr<float[]> noFloats(new float[0]);
    // The smallest int is included because it has no positive counterpart: negating it overflows.
    for (int count : {0, -1, std::numeric_limits<int>::min()}) {
        orve_auto_set_note_table(engine.get(), noBytes.get(), count);
        orve_auto_set_freq_table(engine.get(), noFloats.get(), count);
    }
    // The reverse case: a plausible count with no data behind it.
    orve_auto_set_note_table(engine.get(), nullptr, 4);
    orve_auto_set_freq_table(engine.get(), nullptr, 4);
    EXPECT_EQ(table(engine), before);
}

TEST(AutoDriver, EnableAndReseed) {
    EnginePtr engine = MakeEngine();
    AutoDriver driver;
    driver.setEnabled(engine.get(), true);
    EXPECT_EQ(orve_auto_get_enabled(engine.get()), 1);
    driver.setEnabled(engine.get(), false);
    EXPECT_EQ(orve_auto_get_enabled(engine.get()), 0);
    // The two 32-bit halves differ, so a seed cut to 32 bits on the way would be noticed.
    driver.reseed(engine.get(), 0xFEEDFACECAFEBEEFull);
    EXPECT_TRUE(player(engine).reseedPending.load());
    EXPECT_EQ(player(engine).reseedValue.load(), 0xFEEDFACECAFEBEEFull);
}

// There is nothing to assert: the test passes if no call dereferences the null handle. The grid
// has degrees, so an empty table cannot be the reason for returning early.
TEST(AutoDriver, NullEngineIsIgnored) {
    AutoDriver driver;
    OrvaneTuning tuning;
    driver.pushConfig(nullptr, AutoConfig{});
    driver.pushNoteTable(nullptr, grid(48, GlissScale::Dorian, 2));
    driver.pushNoteTableTuned(nullptr, tuning, 48, GlissScale::Dorian, 2);
    driver.setEnabled(nullptr, true);
    driver.reseed(nullptr, 1);
}

} // namespace
