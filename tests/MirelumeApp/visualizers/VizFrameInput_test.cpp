// The frame records: the onset reduction, the schematic's label set and the neutral values.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "visualizers/VizFrameInput.h"

using namespace MirelumeApp;

TEST(VizNoteOnset, CoalescedKeepsTheFirstLoudestAndCountsAll) {
    struct Case {
        std::vector<VizNoteOnset> onsets;
        std::optional<VizNoteOnset> expected;
    };
    const std::vector<Case> cases{
        {{}, std::nullopt},
        {{{2, 61.5f, 0.4f, 3}}, VizNoteOnset{2, 61.5f, 0.4f, 3}},
        {{{0, 60, 0.5f, 1}, {1, 64, 0.9f, 1}, {2, 67, 0.9f, 1}}, VizNoteOnset{1, 64, 0.9f, 3}},
        {{{0, 60, 0.9f, 1}, {1, 64, 0.2f, 1}}, VizNoteOnset{0, 60, 0.9f, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VizNoteOnset::coalesced(c.onsets), c.expected);
    }
}

TEST(VizExciterChain, AllSlotLabelsAreTheThirteenSchematicLabels) {
    const std::vector<std::string> expected{"CLASSIC", "MALLET",   "PLUCK",          "PARTICLES", "FLOW",
                                            "NOISE",   "EXT",      "MORPH",          "S&H",       "EXT/VOICE",
                                            "OFF",     "PLECTRUM", "EXT \u00B7 OPEN"};
    EXPECT_EQ(VizExciterChain::allSlotLabels(), expected);
}

TEST(VizExciterChain, EqualityIsMemberwiseWithOptionals) {
    VizExciterChain a{.slotAName = "Mallet", .slotBName = std::nullopt, .filterCutoff = 0.4f};
    VizExciterChain b = a;
    EXPECT_EQ(a, b);
    b.slotBName = "Noise";
    EXPECT_NE(a, b);
    b = a;
    b.filterCutoff.reset();
    EXPECT_NE(a, b);
}

TEST(VizNeutralValues, IdleTouchNeutralPatchAndFreshVocalLink) {
    EXPECT_EQ(VizTouchState::idle.uv, (VizFloatPair{0.5f, 0.5f}));
    EXPECT_FALSE(VizTouchState::idle.active);
    EXPECT_EQ(VizTouchState::idle.generation, 0u);

    const VizPatchState& n = VizPatchState::neutral;
    EXPECT_EQ(n.structure, 0.3f);
    EXPECT_EQ(n.bloom, 0.46f);
    EXPECT_EQ(n.textureMix, 0.65f);
    EXPECT_EQ(n.cloudDensity, 0.6f);
    EXPECT_EQ(n.cloudSpread, 0.7f);
    EXPECT_EQ(n.reverbMix, 0.3f);
    EXPECT_FALSE(n.freeze);
    EXPECT_FALSE(n.exciterChain.has_value());

    VizVocalLink link;
    EXPECT_EQ(link.sungWord, -1);
    EXPECT_TRUE(link.sungText.empty());
    EXPECT_FALSE(link.onBoardChose);
    EXPECT_EQ(VizVocalLink::vowelNames(), (std::vector<std::string>{"AH", "EE", "OO", "EH", "OH"}));
    EXPECT_EQ(VizVocalLink::syllableNames().size(), 16u);

    const VizFrameInput frame;
    EXPECT_EQ(frame.patch, VizPatchState::neutral);
    EXPECT_EQ(frame.touch, VizTouchState::idle);
    EXPECT_EQ(frame.vocal, nullptr);
}
