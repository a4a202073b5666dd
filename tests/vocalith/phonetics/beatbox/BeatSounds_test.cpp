/*
 * Compares the beat sound table with a hand-written copy, looks rows up by symbol, and runs the
 * row generators for several bodies and lengths. The tests read the same constant table: lookup
 * gives a row or null, and a row's generator appends gestures to a list that the caller owns.
 */
#include "phonetics/beatbox/BeatSounds.h"

#include "control/articulators/ControlVector.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

namespace vocalith::beatbox {
namespace {

TEST(BeatSounds, RowsKeepTheirSymbolsOffsetsAndClassesInOrder) {
    struct Row {
        std::string_view symbol;
        std::string_view name;
        double offset;
        std::uint8_t family;
        std::uint8_t airstream;
    };
    // Sized by kBeatSoundCount: one row too many does not compile, and one too few leaves an empty
    // last row, which fails to match the symbol of a newly added sound.
    const std::array<Row, kBeatSoundCount> expected = {{
        {"B", "Kick", 0.01, 0, 1},
        {"t", "Hi-hat", -0.005, 2, 0},
        {"tss", "Open hat", -0.005, 2, 0},
        {"Pf", "Snare", 0.018, 1, 0},
        {"K", "Rimshot", -0.0165, 1, 1},
        {"^K", "Inward snare", -0.014, 1, 3},
        {"!", "Tongue click", -0.007, 3, 2},
        {"P!", "Lip pop", -0.001, 3, 2},
        {"kch", "Crash", -0.013, 2, 0},
        {"m", "Hum", 0.0056, 4, 4},
    }};
    for (std::size_t i = 0; i < kBeatSoundCount; ++i) {
        SCOPED_TRACE(expected[i].symbol);
        EXPECT_EQ(BEAT_SOUNDS[i].symbol, expected[i].symbol);
        EXPECT_EQ(BEAT_SOUNDS[i].name, expected[i].name);
        EXPECT_EQ(BEAT_SOUNDS[i].offset, expected[i].offset);
        EXPECT_EQ(BEAT_SOUNDS[i].family, expected[i].family);
        EXPECT_EQ(BEAT_SOUNDS[i].airstream, expected[i].airstream);
        EXPECT_FALSE(BEAT_SOUNDS[i].description.empty());
        EXPECT_NE(BEAT_SOUNDS[i].generator, nullptr);
    }
}

TEST(BeatSounds, LookupMatchesWholeSymbolsOnly) {
    ASSERT_NE(find_beat_sound("tss"), nullptr);
    EXPECT_EQ(find_beat_sound("tss")->name, "Open hat");
    EXPECT_EQ(find_beat_sound("^K")->name, "Inward snare");
    EXPECT_EQ(find_beat_sound("t")->name, "Hi-hat");
    // Near misses: "ts" is a prefix of "tss", "P" of "Pf" and "P!", "b" and "k" differ from table
    // symbols in case, and "B " has a trailing space.
    for (std::string_view unknown : {"Q", "", "ts", "b", "k", "B ", "P"}) {
        EXPECT_EQ(find_beat_sound(unknown), nullptr) << unknown;
    }
}

// What every sound must respect, for several bodies and lengths: its own label on every
// gesture, no release group, earlier list entries untouched, and room in the player's list.
TEST(BeatSounds, EveryGeneratorAppendsLabelledUngroupedGestures) {
    const std::array<std::array<double, 2>, 4> bodies = {{{0, 0}, {1, 0}, {0, 1}, {0.5, 0.3}}};
    for (const BeatSound& row : BEAT_SOUNDS) {
        for (const auto& body : bodies) {
            for (double duration : {0.01, 0.125, 2.0}) {
                SCOPED_TRACE(std::string(row.symbol));
                // The list starts with one labelled entry, so a generator that clears it or writes
                // over its front fails the "keep" check.
                std::vector<Gesture> out(1);
                out[0].label = Label("keep");
                row.generator({82.41, duration, 1.0}, out, body[0], body[1]);
                // The size includes the entry put in beforehand: more than 2 means at least two
                // new gestures, and the next line allows up to 16.
                ASSERT_GT(out.size(), 2u);
                EXPECT_LE(out.size() - 1, 16u);
                EXPECT_EQ(out[0].label->view(), "keep");
                for (std::size_t i = 1; i < out.size(); ++i) {
                    ASSERT_TRUE(out[i].label.has_value());
                    EXPECT_EQ(out[i].label->view(), row.symbol);
                    EXPECT_FALSE(out[i].group.has_value());
                    // Equal times pass here and on the next line; only a step backwards fails.
                    EXPECT_LE(out[i].start(), out[i].onset);
                    EXPECT_LE(out[i].onset, out[i].releaseAt);
                }
            }
        }
    }
}

} // namespace
} // namespace vocalith::beatbox
