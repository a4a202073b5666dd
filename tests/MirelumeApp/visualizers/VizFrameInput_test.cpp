// The frame records: the onset reduction, the schematic's label set, the neutral values and the
// starting values of a frame and its parts.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneKit/OrvaneEngine.h"
#include "visualizers/VizFrameInput.h"

using namespace MirelumeApp;

// The reduction returns one onset: voice, pitch and velocity come from the loudest, and the count
// is the sum over the list. An empty list gives no onset at all, not one with a count of 0.
TEST(VizNoteOnset, CoalescedKeepsTheFirstLoudestAndCountsAll) {
    struct Case {
        std::vector<VizNoteOnset> onsets;
        std::optional<VizNoteOnset> expected;
    };
    // In the third row two onsets tie at 0.9 and the earlier one wins, so only a strictly louder
    // onset may replace the one held. Its count becomes 1 + 1 + 1 = 3. The second row shows that a
    // count already above 1 is kept, not reset.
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

// Vectors compare element by element, so the order of the labels is fixed along with their
// spelling.
TEST(VizExciterChain, AllSlotLabelsAreTheThirteenSchematicLabels) {
    const std::vector<std::string> expected{"CLASSIC", "MALLET",   "PLUCK",          "PARTICLES", "FLOW",
                                            "NOISE",   "EXT",      "MORPH",          "S&H",       "EXT/VOICE",
                                            "OFF",     "PLECTRUM", "EXT \u00B7 OPEN"};
    EXPECT_EQ(VizExciterChain::allSlotLabels(), expected);
}

// An optional that holds a value never equals an empty one, so arming slot B or dropping the
// cutoff is enough to make two chains differ.
TEST(VizExciterChain, EqualityIsMemberwiseWithOptionals) {
    VizExciterChain a{.slotAName = "Mallet", .slotBName = std::nullopt, .filterCutoff = 0.4f};
    VizExciterChain b = a;
    EXPECT_EQ(a, b);
    b.slotBName = "Noise";
    EXPECT_NE(a, b);
    // Put back to equal first, so the next difference comes from the cutoff alone.
    b = a;
    b.filterCutoff.reset();
    EXPECT_NE(a, b);
}

// A default frame starts from these shared values: the neutral patch and the idle touch, which
// rests at the centre, inactive, with generation 0.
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
    // -1 stands for no word, because 0 would be a valid index.
    EXPECT_EQ(link.sungWord, -1);
    EXPECT_TRUE(link.sungText.empty());
    EXPECT_FALSE(link.onBoardChose);
    EXPECT_EQ(VizVocalLink::vowelNames(), (std::vector<std::string>{"AH", "EE", "OO", "EH", "OH"}));
    EXPECT_EQ(VizVocalLink::syllableNames().size(), 16u);

    const VizFrameInput frame;
    EXPECT_EQ(frame.patch, VizPatchState::neutral);
    EXPECT_EQ(frame.touch, VizTouchState::idle);
    // The link is a pointer that starts null, so code reading a frame must check it before use.
    EXPECT_EQ(frame.vocal, nullptr);
}

// With the count left out of the braces the member's default of 1 applies. A default of 0 would
// make the summed count lose such onsets.
TEST(VizNoteOnset, BuiltWithoutACountCountsOne) {
    const VizNoteOnset onset{3, 62.25f, 0.7f};
    EXPECT_EQ(onset.count, 1);
    EXPECT_EQ(VizNoteOnset::coalesced({onset})->count, 1);
}

// Comparing the whole struct also covers the fields that the neutral-value test above does not
// name.
TEST(VizPatchState, NeutralIsTheTabledPatchFieldByField) {
    // All 24 fields given in declaration order: a reordered or missing field fails to compile or
    // to compare.
    const VizPatchState tabled{0,     0.3f, 0.5f, 0.5f, 0.5f, 0.46f, 0.65f, 0.5f,
                               0.6f,  0.5f, 0.7f, 0.0f, 0.3f, 0.0f,  0.5f,  0.5f,
                               false, 0.5f, 0.5f, 0.5f, 0.0f, 0,     false, std::nullopt};
    // Exact float equality holds because both sides come from the same literals with no arithmetic
    // between them.
    EXPECT_EQ(VizPatchState::neutral, tabled);
}

// Naming slot A sets nothing else. A chain filled in by hand has no second slot and no cutoff
// until they are assigned.
TEST(VizExciterChain, SecondSlotAndFilterCutoffStartAbsent) {
    VizExciterChain chain;
    chain.slotAName = "Mallet";
    EXPECT_FALSE(chain.slotBName.has_value());
    EXPECT_FALSE(chain.filterCutoff.has_value());
}

// Copying a frame copies the pointer, not the link. A link therefore outlives the frames that
// carry it, and a write through one holder is seen by the others at once.
TEST(VizVocalLink, StartsSilentWithTheKitsNamesAndIsSharedByReference) {
    const auto link = std::make_shared<VizVocalLink>();
    EXPECT_FALSE(link->active);
    EXPECT_FALSE(link->phraseMode);
    EXPECT_FALSE(link->advanceRequested);
    EXPECT_EQ(link->noteSerial, 0u);
    EXPECT_EQ(link->passage, 0);

    const auto& kitVowels = OrvaneKit::OrvaneEngine::vocalVowelNames;
    const auto& kitSyllables = OrvaneKit::OrvaneEngine::vocalSyllableNames;
    // The name lists must match the engine's tables entry for entry, in order, because an index
    // means the same vowel or syllable on both sides.
    EXPECT_EQ(VizVocalLink::vowelNames(), (std::vector<std::string>(kitVowels.begin(), kitVowels.end())));
    EXPECT_EQ(VizVocalLink::syllableNames(),
              (std::vector<std::string>(kitSyllables.begin(), kitSyllables.end())));

    // A frame holds the creator's link itself: what the feed writes, the word board reads.
    VizFrameInput frame;
    frame.vocal = link;
    // The copy is made before the writes below, so their values can reach it only through the
    // shared link. The const covers the frame and its pointer, not the link behind it.
    const VizFrameInput copy = frame;
    link->sungText = "OO";
    link->passage = 12;
    // Asserted so that the reads below do not go through a null pointer if sharing fails.
    ASSERT_EQ(copy.vocal.get(), link.get());
    EXPECT_EQ(copy.vocal->sungText, "OO");
    EXPECT_EQ(copy.vocal->passage, 12);
}

// The second half fills a frame by position, so adding, removing or moving a field shifts the
// values after it. That is meant to be noticed here before it reaches code that builds frames the
// same way.
TEST(VizFrameInput, StartingValuesAndTheTwentyFieldsInOrder) {
    const VizFrameInput fresh;
    EXPECT_EQ(fresh.viewSize, (VizSize{0.0, 0.0}));
    EXPECT_TRUE(fresh.noteOnsets.empty());
    EXPECT_TRUE(fresh.scopeExciter.empty());
    EXPECT_TRUE(fresh.scopeResA.empty());
    EXPECT_TRUE(fresh.scopeResB.empty());
    EXPECT_TRUE(fresh.scopeCloud.empty());
    EXPECT_TRUE(fresh.scopeReverb.empty());
    EXPECT_EQ(fresh.feedbackLevel, 0.0f);
    EXPECT_EQ(fresh.vocal, nullptr);

    // Memberwise, in declaration order, sizes as two doubles.
    const auto link = std::make_shared<VizVocalLink>();
    // The drawable size comes before the view size, and the two differ so that a swap shows. The
    // five single-channel scopes hold 0.1 to 0.5 in order; finding 0.5 in the reverb scope
    // confirms it is the last of them.
    const VizFrameInput frame{2.5,
                              1.0f / 60.0f,
                              VizSize{2560.0, 1520.0},
                              VizSize{1280.0, 760.0},
                              OrvaneKit::VizQuality::high,
                              {},
                              {},
                              {},
                              {VizNoteOnset{1, 60.0f, 0.8f}},
                              {VizFloatPair{0.1f, -0.1f}},
                              {VizFloatPair{0.2f, -0.2f}},
                              {0.1f},
                              {0.2f},
                              {0.3f},
                              {0.4f},
                              {0.5f},
                              0.25f,
                              VizPatchState::neutral,
                              VizTouchState::idle,
                              link};
    EXPECT_EQ(frame.time, 2.5);
    EXPECT_EQ(frame.viewSize.width, 1280.0);
    EXPECT_EQ(frame.drawableSize.height, 1520.0);
    // This onset was built without a count, so 1 is its default.
    EXPECT_EQ(frame.noteOnsets.front().count, 1);
    EXPECT_EQ(frame.scopeDry.front().first, 0.2f);
    EXPECT_EQ(frame.scopeReverb, (std::vector<float>{0.5f}));
    EXPECT_EQ(frame.feedbackLevel, 0.25f);
    EXPECT_EQ(frame.vocal, link);
}
