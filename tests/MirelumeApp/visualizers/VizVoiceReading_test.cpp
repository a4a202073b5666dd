// Note onsets from generation changes, and the sung-voice link read from the voice's telemetry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "visualizers/VizVoiceReading.h"

using namespace MirelumeApp;

namespace {
OrvaneVoiceSnapshotC readingVoice(int slot, unsigned generation, float note, float energy) {
    return OrvaneVoiceSnapshotC{slot, generation, note, energy, 1};
}
} // namespace

TEST(VizVoiceOnsetTracker, FirstSnapshotPrimesThenEachChangedGenerationIsOneOnset) {
    VizVoiceOnsetTracker tracker;
    std::vector<OrvaneKit::VizVoice> voices;
    std::vector<VizNoteOnset> onsets;
    const std::vector<OrvaneVoiceSnapshotC> first{readingVoice(0, 3, 60, 0.8f), readingVoice(1, 1, 64, 0.8f)};
    tracker.observe(first, voices, onsets);
    // Until this call the tracker learns generations without reporting them. From here on, a
    // changed generation or an unknown slot counts as an onset.
    tracker.markPrimed();
    EXPECT_EQ(voices.size(), 2u);
    EXPECT_TRUE(onsets.empty()) << "sounding notes are learnt, not reported";

    struct Case {
        std::vector<OrvaneVoiceSnapshotC> snapshot;
        std::vector<VizNoteOnset> onsets;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows share one tracker, so their order matters: each is judged against the generations
    // left by the rows before it. In the second, slot 0 goes from 3 to 4 and its energy 0.05 is
    // raised to 0.2. In the third, slot 0 stays at 4 and is silent despite its new energy, while
    // slot 1 goes from 1 to 2 and 1.7 is cut to 1.0. A NaN energy also gives 0.2.
    const std::vector<Case> cases{
        {{readingVoice(0, 3, 60, 0.8f), readingVoice(1, 1, 64, 0.8f)}, {}},
        {{readingVoice(0, 4, 62, 0.05f), readingVoice(1, 1, 64, 0.8f)}, {{0, 62, 0.2f, 1}}},
        {{readingVoice(0, 4, 62, 0.5f), readingVoice(1, 2, 65, 1.7f)}, {{1, 65, 1.0f, 1}}},
        {{readingVoice(2, 0, 70, 0.6f)}, {{2, 70, 0.6f, 1}}}, // a slot never seen before
        {{readingVoice(0, 5, 48, nan)}, {{0, 48, 0.2f, 1}}},
    };
    for (const Case& c : cases) {
        // Emptied so that the comparisons below see this row's results alone.
        voices.clear();
        onsets.clear();
        tracker.observe(c.snapshot, voices, onsets);
        EXPECT_EQ(onsets, c.onsets);
        EXPECT_EQ(voices.size(), c.snapshot.size());
    }
}

TEST(VizVocalLinkRefresh, CodesGiveSyllablesVowelsWordsOrNothing) {
    struct Case {
        float active, wordFlag, code, vowel, serial;
        bool ok, words;
        bool expActive, expPhrase;
        std::int64_t expWord;
        std::string expText;
        std::uint32_t expSerial;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Serials are truncated, 7.9 to 7, and negative, non-finite or too large ones give 0. Code
    // 1003 is word 3, which the callback turns into 103, but only with the word flag set.
    // Out-of-range vowels go to the nearest end, 99 to OH and -5 to AH.
    const std::vector<Case> cases{
        {1, 0, 2, 0, 7.9f, true, false, true, false, -1, "DO", 7},
        {1, 0, -1, 3, 8, true, true, true, true, -1, "EH", 8},
        {1, 0, 40, 99, 8, true, false, true, false, -1, "OH", 8},
        {1, 0, 40, -5, 8, true, false, true, false, -1, "AH", 8},
        {1, 1, 1003, 0, 9, true, true, true, true, 103, "", 9},
        {1, 0, 1003, 0, 9, true, true, true, true, -1, "", 9},
        {0, 0, 0, 0, -4, false, true, false, false, -1, "LA", 0},
        {1, 0, nan, 0, nan, true, false, true, false, -1, "", 0},
        {1, 0, 3e9f, 0, 5e9f, true, false, true, false, -1, "", 0},
        {1, 0, 1, nan, inf, true, false, true, false, -1, "DA", 0},
        {1, 0, -7, nan, 1, true, false, true, false, -1, "AH", 1},
    };
    for (const Case& c : cases) {
        std::vector<float> values(336, 0.0f);
        values[0] = c.active;
        values[9] = c.wordFlag;
        values[10] = c.code;
        values[11] = c.vowel;
        values[12] = c.serial;
        VizVocalLink link;
        // Old text left in place shows that rows expecting an empty string really have it cleared.
        link.sungText = "stale";
        refreshVocalLink(link, values, c.ok, c.words, [](std::int64_t s) { return s + 100; });
        EXPECT_EQ(link.active, c.expActive) << c.code;
        EXPECT_EQ(link.phraseMode, c.expPhrase) << c.code;
        EXPECT_EQ(link.sungWord, c.expWord) << c.code;
        EXPECT_EQ(link.sungText, c.expText) << c.code;
        EXPECT_EQ(link.noteSerial, c.expSerial) << c.code;
    }
}
