// Where notes drop their ink, and the gusts that stir the basin.
#include "OrvaneKit/Simulations/InkNoteScatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using OrvaneKit::InkNoteScatter;
using OrvaneKit::Point2;

namespace {

// In radians, about 137.5 degrees. Multiplied by the event counter, it gives the direction in
// which a repeat is expected to scatter.
constexpr float kGoldenAngle = 2.3999631f;

// Holds one call's input and its expected result. When scattered is set, x and y are placeholders
// that are never read, because the position is worked out from the event counter instead.
struct Note {
    float midi;
    double time;
    // Expected:
    float x, y, dye, repEnv;
    bool scattered;
};

// Each row plays its notes in order into one fresh scatter, so row, repetition and counter carry
// over from note to note. The expected dye follows 1 - 0.7 * repEnv: 0.2 gives 0.86 and 0.4 gives
// 0.72.
TEST(InkNoteScatter, PhrasesRowsRepeatsAndMoves) {
    const float row1 = 0.39617187f; // the row of a phrase opened by MIDI 60 at 1 s
    const struct {
        const char* name;
        std::vector<Note> notes;
    } rows[] = {
        {"same pitch 0.5 s apart scatters the second",
         {{60, 1.0, 0.5f, row1, 1.0f, 0.0f, false}, {60, 1.5, 0, 0, 0.86f, 0.2f, true}}},
        {"a gap above 0.6 s starts a new row",
         {{60, 1.0, 0.5f, row1, 1.0f, 0.0f, false},
          {60, 1.3, 0, 0, 0.86f, 0.2f, true},
          {60, 1.91, 0.5f, 0.39703125f, 1.0f, 0.0f, false}}},
        {"semitone steps never scatter and drain the repetition",
         {{60, 1.0, 0.5f, row1, 1.0f, 0.0f, false},
          {60, 1.1, 0, 0, 0.86f, 0.2f, true},
          {60, 1.2, 0, 0, 0.72f, 0.4f, true},
          {61, 1.3, 25.0f / 48.0f, row1, 1.0f, 0.0f, false},
          {60, 1.4, 0.5f, row1, 1.0f, 0.0f, false},
          {61, 1.5, 25.0f / 48.0f, row1, 1.0f, 0.0f, false}}},
        {"pitches beyond the keyboard stay on the canvas",
         {{20, 0.0, 0.06f, 0.61692381f, 1.0f, 0.0f, false},
          {100, 0.1, 0.94f, 0.61692381f, 1.0f, 0.0f, false}}},
    };
    for (const auto& row : rows) {
        InkNoteScatter scatter;
        for (std::size_t i = 0; i < row.notes.size(); ++i) {
            const auto& n = row.notes[i];
            // Must be read before note(), which advances the counter by one: the scatter angle
            // uses the value from before the call.
            const std::uint32_t counter = scatter.eventCounter();
            // The pitch maps to (midi - 36) / 48, so 60 lands at 0.5, while 20 would give -0.33
            // and is held at 0.06. The blot row is read early too, which suits repeats because
            // they stay on the phrase's row.
            const Point2 base{std::fmin(std::fmax((n.midi - 36) / 48, 0.06f), 0.94f), scatter.blotY()};
            const auto blot = scatter.note(n.midi, 0.7f, n.time);
            EXPECT_FLOAT_EQ(blot.dyeScale, n.dye) << row.name << " #" << i;
            EXPECT_FLOAT_EQ(scatter.repEnv(), n.repEnv) << row.name << " #" << i;
            EXPECT_EQ(scatter.eventCounter(), counter + 1);
            if (!n.scattered) {
                EXPECT_FLOAT_EQ(blot.position.x, n.x) << row.name << " #" << i;
                EXPECT_NEAR(blot.position.y, n.y, 2e-6f) << row.name << " #" << i;
                EXPECT_EQ(blot.stirVel, (Point2{0, 0})) << row.name << " #" << i;
                continue;
            }
            // On the golden-angle spiral around the pitch's spot, pushing outwards.
            const float phi = static_cast<float>(counter) * kGoldenAngle;
            // The first repeat has repEnv 0.2, so it is pushed at 60 * 0.2 = 12 and lands 0.15 *
            // 0.2 = 0.03 from the pitch's spot.
            const float stir = 60.0f * n.repEnv;
            EXPECT_NEAR(blot.stirVel.x, stir * std::cos(phi), 1e-5f) << row.name << " #" << i;
            EXPECT_NEAR(blot.stirVel.y, stir * std::sin(phi), 1e-5f) << row.name << " #" << i;
            EXPECT_NEAR(blot.position.x, base.x + 0.15f * n.repEnv * std::cos(phi), 1e-6f) << row.name;
            EXPECT_NEAR(blot.position.y, base.y + 0.15f * n.repEnv * std::sin(phi), 1e-6f) << row.name;
        }
    }
}

// The second note sees counter 1, so its angle is exactly one golden angle, which is below pi and
// comes back from atan2 unwrapped. The second argument drops from 1.0 to 0.1, yet the speed stays
// 12: the push comes from the repetition.
TEST(InkNoteScatter, StirOfTheFirstRepeat) {
    InkNoteScatter scatter;
    scatter.note(64, 1.0f, 3.0);
    const auto blot = scatter.note(64, 0.1f, 3.5);
    EXPECT_FLOAT_EQ(std::hypot(blot.stirVel.x, blot.stirVel.y), 12.0f);
    EXPECT_FLOAT_EQ(std::atan2(blot.stirVel.y, blot.stirVel.x), kGoldenAngle);
}

TEST(InkNoteScatter, SettingsChangeTheScatter) {
    InkNoteScatter scatter;
    scatter.repStep = 0.5f;
    scatter.dyeBackoff = 1.0f;
    scatter.stirGain = 10.0f;
    // The notes below lie up to 4 s apart, which would open a new phrase each time under the
    // default gap of 0.6 s.
    scatter.phraseGap = 5.0;
    scatter.moveThresholdSemitones = 3.0f;
    scatter.note(60, 1, 0.0);
    const auto second = scatter.note(62, 1, 4.0); // within the phrase, and two semitones is no move
    EXPECT_FLOAT_EQ(second.dyeScale, 0.5f);
    EXPECT_FLOAT_EQ(std::hypot(second.stirVel.x, second.stirVel.y), 5.0f);
    // Two steps of 0.5 bring the repetition to 1, and with a backoff of 1 the dye falls to 1 - 1 =
    // 0.
    const auto third = scatter.note(62, 1, 8.0);
    EXPECT_FLOAT_EQ(third.dyeScale, 0.0f);
    EXPECT_FLOAT_EQ(scatter.repEnv(), 1.0f);
    // Repeats far off the canvas are pulled back onto it.
    scatter.scatterRadiusMax = 10.0f;
    const auto far = scatter.note(62, 1, 9.0);
    EXPECT_GE(far.position.x, 0.06f);
    EXPECT_LE(far.position.x, 0.94f);
    EXPECT_GE(far.position.y, 0.06f);
    EXPECT_LE(far.position.y, 0.94f);
}

TEST(InkNoteScatter, GustsCircleTheCentreOnSevenRings) {
    InkNoteScatter scatter;
    scatter.energySmoothing = 1.0f;
    for (int call = 0; call < 40; ++call) {
        // Read before the call, since the two gusts returned use this number and the next one.
        const std::uint32_t first = scatter.gustCounter();
        const auto gusts = scatter.gusts(0.5f, call);
        ASSERT_EQ(gusts.size(), 2u);
        for (std::size_t i = 0; i < gusts.size(); ++i) {
            const float k = static_cast<float>(first + i);
            // Radii run from 0.15 to 0.15 + 0.3 * 6 / 7, about 0.407, and k = 8 shares the ring of
            // k = 1. Even the widest ring stays inside 0.05 to 0.95, so the bounds below never
            // shift a gust off its ring.
            const float r = 0.15f + 0.3f * std::fmod(k, 7.0f) / 7.0f;
            const auto& g = gusts[i];
            EXPECT_NEAR(std::hypot(g.position.x - 0.5f, g.position.y - 0.5f), r, 1e-6f);
            EXPECT_GE(g.position.x, 0.05f);
            EXPECT_LE(g.position.x, 0.95f);
            EXPECT_GE(g.position.y, 0.05f);
            EXPECT_LE(g.position.y, 0.95f);
            EXPECT_NEAR(std::hypot(g.velocity.x, g.velocity.y), 60.0f, 1e-4f);
            // Outwards from the centre.
            EXPECT_GT(g.velocity.x * (g.position.x - 0.5f) + g.velocity.y * (g.position.y - 0.5f), 0.0f);
        }
    }
    EXPECT_EQ(scatter.gustCounter(), 80u);
}

// Smoothing 1 loads the energy 0.5 in a single call, then 0.15 lets it fade. Keeping 0.85 per
// silent call leaves about 0.0228 after 19 calls and 0.0194 after 20, so the expected count pins
// the floor between those values.
TEST(InkNoteScatter, GustsFadeWithSilence) {
    InkNoteScatter scatter;
    scatter.energySmoothing = 1.0f;
    scatter.gusts(0.5f, 0);
    scatter.energySmoothing = 0.15f;
    int calls = 0;
    while (!scatter.gusts(0.0f, 0).empty()) {
        ++calls;
        // Ends the test if the gusts never run dry, which would otherwise loop for ever.
        ASSERT_LT(calls, 100);
    }
    // The loop counts only calls that returned gusts, so the empty one that ended it is added
    // here.
    EXPECT_EQ(calls + 1, 20) << "the 20th call finds the smoothed energy below the floor";

    InkNoteScatter none;
    none.gustCount = 0;
    EXPECT_TRUE(none.gusts(1.0f, 0).empty());
    EXPECT_EQ(none.gustCounter(), 0u);
}

// A NaN or infinity kept in the smoothed energy would spoil every later blend, even with smoothing
// 1, since 0 times either is NaN. The bad call must therefore leave 0 behind, and the next good
// one must give gusts at once.
TEST(InkNoteScatter, DamagedEnergyDoesNotStopTheGustsForGood) {
    InkNoteScatter scatter;
    scatter.energySmoothing = 1.0f;
    for (float damaged : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_TRUE(scatter.gusts(damaged, 0).empty());
        EXPECT_EQ(scatter.smoothedEnergy(), 0.0f);
        const auto gusts = scatter.gusts(0.5f, 0);
        ASSERT_EQ(gusts.size(), 2u);
        EXPECT_TRUE(std::isfinite(gusts[0].velocity.x));
    }
}

} // namespace
