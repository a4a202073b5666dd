// The voice block's model over a real engine and a patch, with a generated corpus of 370
// upper-case passages: visibility, the sends written then sent together, the sung voice's output
// with each send, the passage index of any integer, Push words on and off, NEXT PASSAGE visiting
// every passage once in 370 presses, and the switch following the engine when the sheet opens.
#include "panels/voice/model/VoiceBlockModel.h"

#include "model/RealEngine.h"

#include "OrvaneKit/OrvanePatch.h"

#include <orvane.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;

// Passage i is "PASSAGE" followed by i spelled in letters, so its words are known.
class GeneratedCorpus final : public PassageCorpus {
public:
    // Must equal the 370 that passageIndex wraps by, or an index could name a passage the corpus
    // does not have.
    std::int64_t count() const override { return 370; }
    std::string passage(std::int64_t i) const override { return "SING PASSAGE " + letters(i); }
    std::string attribution(std::int64_t i) const override { return "SOURCE " + letters(i % 33); }
    // Writes i in base 26 with the lowest digit first: 369 = 14 * 26 + 5 gives "FO". The loop body
    // runs before the test, so 0 still gives "A", and different numbers give different words.
    static std::string letters(std::int64_t i) {
        std::string s;
        do {
            s += static_cast<char>('A' + i % 26);
            i /= 26;
        } while (i > 0);
        return s;
    }
};

class VoiceBlock : public ::testing::Test {
protected:
    MirelumeTest::RealEngine real;
    OrvaneKit::OrvanePatch patch;
    std::int64_t passage = 0;
    // Declared last because it holds pointers to the engine and the patch and its callbacks use
    // `passage`; it is built after them and destroyed before them.
    VoiceBlockModel model{&real.engine,
                          &patch,
                          {[this] { return passage; }, [this](std::int64_t p) { passage = p; }},
                          std::make_shared<GeneratedCorpus>()};
};

TEST_F(VoiceBlock, ShowsOnlyWhileTheSungVoiceIsTheExciter) {
    struct Case {
        bool vocalSynth;
        std::int64_t mode;
        bool visible;
    };
    // Both conditions are needed: mode 6 without the sung voice stays hidden, and so do its
    // neighbours 5 and 7 with it.
    for (const Case& c :
         std::vector<Case>{{true, 5, false}, {false, 6, false}, {true, 6, true}, {true, 7, false}}) {
        patch.edit([&](OrvaneKit::OrvanePresetParams& p) {
            p.vocalSynth = c.vocalSynth;
            p.exciterMode = c.mode;
        });
        EXPECT_EQ(model.visible(), c.visible) << c.vocalSynth << " " << c.mode;
    }
}

TEST_F(VoiceBlock, PassageIndexOfAnyInteger) {
    EXPECT_EQ(VoiceBlockModel::passageIndex(-1), 369);
    EXPECT_EQ(VoiceBlockModel::passageIndex(370), 0);
    // C++ remainders keep the sign: -741 % 370 is -1, and adding 370 gives 369.
    EXPECT_EQ(VoiceBlockModel::passageIndex(-741), 369);
    EXPECT_EQ(VoiceBlockModel::passageIndex(std::numeric_limits<std::int64_t>::min()),
              ((std::numeric_limits<std::int64_t>::min() % 370) + 370) % 370);
    passage = -1;
    EXPECT_EQ(model.currentIndex(), 369);
    EXPECT_EQ(model.currentPassage(), "SING PASSAGE " + GeneratedCorpus::letters(369));
}

TEST_F(VoiceBlock, NextPassageStepsSevenAndVisitsEveryPassageOnce) {
    passage = 365;
    // The switch has to be on for the step to send words; the engine's words are checked after it.
    model.setWordsOn(true);
    model.nextPassage();
    // 365 + 7 = 372, which wraps to 2.
    EXPECT_EQ(passage, 2);
    EXPECT_EQ(real.engine.vocalWords(),
              (std::vector<std::string>{"SING", "PASSAGE", GeneratedCorpus::letters(2)}));
    std::set<std::int64_t> seen;
    // 7 shares no factor with 370 = 2 * 5 * 37, so steps of 7 meet every index once before
    // repeating.
    for (int i = 0; i < 370; ++i) {
        model.nextPassage();
        seen.insert(passage);
    }
    EXPECT_EQ(seen.size(), 370u);
    EXPECT_EQ(passage, 2) << "a whole round returns to the start";
}

TEST_F(VoiceBlock, TheSwitchSendsThePassageOrClearsIt) {
    passage = 40;
    model.setWordsOn(true);
    EXPECT_EQ(real.engine.vocalWords().size(), 3u);
    // The words must also arrive as syllables in the voice simulation, not only in the engine's
    // own list.
    EXPECT_GT(orve_voice_sim_words_syllables(real.h()), 0);
    model.setWordsOn(false);
    EXPECT_TRUE(real.engine.vocalWords().empty());
    EXPECT_EQ(orve_voice_sim_words_syllables(real.h()), 0);
}

TEST_F(VoiceBlock, OpeningTheSheetFollowsTheEngine) {
    // The engine is already singing words the model did not send, so the model has to learn the
    // switch's state from the engine when the sheet appears.
    real.engine.setVocalWords("SOMETHING ELSE");
    passage = 12;
    model.sheetAppeared();
    EXPECT_TRUE(model.wordsOn());
    EXPECT_EQ(real.engine.vocalWords(),
              (std::vector<std::string>{"SING", "PASSAGE", GeneratedCorpus::letters(12)}))
        << "the current passage is sent again";
    real.engine.setVocalWords(std::nullopt);
    model.sheetAppeared();
    EXPECT_FALSE(model.wordsOn());
}

TEST_F(VoiceBlock, WithoutACorpusNothingIsSung) {
    // The empty setter is allowed here because no step to another passage is made.
    VoiceBlockModel bare(&real.engine, &patch, {[] { return std::int64_t{5}; }, {}}, nullptr);
    // Words already in the engine show that switching on with no passage clears them and does not
    // leave them singing.
    real.engine.setVocalWords("KEEP");
    bare.setWordsOn(true);
    EXPECT_TRUE(real.engine.vocalWords().empty());
    EXPECT_EQ(bare.currentPassage(), "");
}

// The sung voice's share of the output: with the texture, delay and reverb silent, it sounds only
// through its sends.
std::vector<float> singA4(float toResonator, float direct) {
    MirelumeTest::RealEngine real;
    OrvaneKit::OrvanePatch patch;
    VoiceBlockModel model(&real.engine, &patch, {[] { return std::int64_t{0}; }, {}}, nullptr);
    orve_set_texture_mix(real.h(), 0);
    orve_set_delay_mix(real.h(), 0);
    orve_set_reverb_mix(real.h(), 0);
    real.engine.setVocalSynth(true);
    // Exciter mode 6 together with the sung voice is the pairing under which the model calls
    // itself visible.
    orve_set_exciter_mode(real.h(), 6);
    model.setToResonator(toResonator);
    model.setDirect(direct);
    orve_note_on(real.h(), 69, 110);
    std::vector<float> out;
    std::vector<float> left(512), right(512);
    for (int b = 0; b < 40; ++b) {
        orve_render(real.h(), nullptr, left.data(), right.data(), 512);
        out.insert(out.end(), left.begin(), left.end());
        out.insert(out.end(), right.begin(), right.end());
    }
    return out;
}

TEST(VoiceBlockSends, TheSungVoiceSoundsOnlyThroughItsSends) {
    const auto peak = [](const std::vector<float>& v) {
        float m = 0;
        for (float x : v) m = std::max(m, std::abs(x));
        return m;
    };
    // Compared with exactly zero: with both sends closed not even a faint remainder may get
    // through.
    EXPECT_EQ(peak(singA4(0, 0)), 0.0f);
    EXPECT_GT(peak(singA4(0, 1)), 0.0f);
    EXPECT_GT(peak(singA4(1, 0)), 0.0f);
}

} // namespace
