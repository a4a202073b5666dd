/*
 * Pins what the kit's enumerations promise to interface code and to the engine: raw values, label
 * texts, and the rules that tie one enumeration to another. Raw numbers go through fromRaw, which
 * gives an empty result for a number without a case, and rawValue goes the other way. The label
 * and rule helpers are free functions overloaded on the enumeration. The tests share no state; the
 * last one also asks the engine itself for names to compare with.
 */
#include "OrvaneKit/OrvaneKit.h"

#include <gtest/gtest.h>

#include <string>

using namespace OrvaneKit;
using KitEngine = OrvaneKit::OrvaneEngine;

TEST(KitEnumerations, ExciterSlotKindSkipsTheEngineCodesOneAndTwo) {
    EXPECT_FALSE(fromRaw<ExciterSlotKind>(1));
    EXPECT_FALSE(fromRaw<ExciterSlotKind>(2));
    EXPECT_FALSE(fromRaw<ExciterSlotKind>(11));
    EXPECT_FALSE(fromRaw<ExciterSlotKind>(-1));
    EXPECT_EQ(fromRaw<ExciterSlotKind>(3), ExciterSlotKind::morph);
    EXPECT_EQ(rawValue(ExciterSlotKind::mallet), 5);
    // Nine cases with 1 and 2 refused means that a raw value is not a position in allCases.
    EXPECT_EQ(allCases<ExciterSlotKind>().size(), 9u);
}

TEST(KitEnumerations, ExciterSlotKindTextsUseTheMiddleDot) {
    // C2 B7 is the UTF-8 form of the middle dot. A hex escape swallows every hex digit that
    // follows it, so a text going on with a letter from A to F would need the literal split.
    EXPECT_EQ(perVoiceMenuLabel(ExciterSlotKind::mallet), "Mallet \xC2\xB7 per-voice");
    EXPECT_EQ(displayName(ExciterSlotKind::noise), "Noise\xC2\xB7V");
    EXPECT_EQ(perVoiceMenuLabel(ExciterSlotKind::sampleHold), "S&H");
    EXPECT_EQ(flatMenuName(ExciterSlotKind::plectrum), "Plectrum");
    EXPECT_FALSE(perVoiceWord(ExciterSlotKind::externalVoice));
    EXPECT_EQ(frictionKnobLabel(ExciterSlotKind::flow), "COLOR");
    EXPECT_EQ(hardnessKnobLabel(ExciterSlotKind::morph), "WIDTH");
    EXPECT_TRUE(ignoresShaping(ExciterSlotKind::off));
    EXPECT_TRUE(isOneShot(ExciterSlotKind::plectrum));
    EXPECT_FALSE(isOneShot(ExciterSlotKind::particles));
}

TEST(KitEnumerations, StringSynthModelsRefuseThePhysicalOnlyExciterModes) {
    EXPECT_EQ(effective(ExciterMode::morph, ResonatorModel::ssChorus), ExciterMode::classic);
    // stringReverb is not a string synth model despite its name, so morph survives here, while
    // ssChorus turns it into classic.
    EXPECT_EQ(effective(ExciterMode::morph, ResonatorModel::stringReverb), ExciterMode::morph);
    EXPECT_TRUE(isAvailable(ExciterMode::particles, ResonatorModel::ssReverb2));
    EXPECT_FALSE(isAvailable(ExciterMode::externalVoice, ResonatorModel::ssFormant));
    EXPECT_FALSE(isAvailable(ExciterMode::sampleHold, ResonatorModel::ssFormant));
    EXPECT_TRUE(usesStringSynth(ResonatorModel::ssFormant));
    EXPECT_FALSE(usesStringSynth(ResonatorModel::stringReverb));
    EXPECT_EQ(displayName(ExciterMode::plectrum), "Pluck");
    EXPECT_EQ(frictionKnobLabel(ExciterMode::sampleHold), "RATE");
}

TEST(KitEnumerations, ChordFromStructureRoundsHalfAwayAndClamps) {
    const struct {
        float structure;
        ResonatorChord chord;
    } cases[] = {{0.04f, ResonatorChord::octave}, {0.06f, ResonatorChord::fifth},
                 {0.96f, ResonatorChord::major},  {-3.0f, ResonatorChord::octave},
                 {2.0f, ResonatorChord::major},   {0.25f, ResonatorChord::minor}};
    for (const auto& c : cases) {
        EXPECT_EQ(resonatorChordFrom(c.structure), c.chord) << c.structure;
    }
    // NaN passes through ordinary range comparisons as false and has no defined integer
    // conversion, so it needs an answer of its own: the first chord.
    EXPECT_EQ(resonatorChordFrom(std::numeric_limits<float>::quiet_NaN()), ResonatorChord::octave);
    EXPECT_EQ(displayName(ResonatorChord::sixNine), "69");
}

TEST(KitEnumerations, TamerSetAndTextureMode) {
    // The extra parentheses keep the comma inside the braces from splitting the macro's argument.
    EXPECT_EQ((KitEngine::ResonanceTamer{KitEngine::ResonanceTamer::multiband(),
                                         KitEngine::ResonanceTamer::spectral()})
                  .rawValue,
              6);
    KitEngine::ResonanceTamer t;
    t.insert(KitEngine::ResonanceTamer::spectral());
    EXPECT_TRUE(t.contains(KitEngine::ResonanceTamer::spectral()));
    EXPECT_TRUE(t.isDisjoint(KitEngine::ResonanceTamer::multiband()));
    t.remove(KitEngine::ResonanceTamer::spectral());
    EXPECT_TRUE(t.isEmpty());
    EXPECT_FALSE(fromRaw<TextureMode>(4));
    EXPECT_EQ(icon(TextureMode::stretch), "arrow.left.and.right");
    EXPECT_EQ(KitEngine::cloudVoiceCount(KitEngine::CloudEngineMode::spectral), 1);
    EXPECT_EQ(KitEngine::cloudVoiceCount(KitEngine::CloudEngineMode::loopingDelay), 3);
}

TEST(KitEnumerations, EveryModTargetNameIsTheEnginesKey) {
    ASSERT_EQ(allCases<OrvaneModTarget>().size(), 52u);
    for (OrvaneModTarget t : allCases<OrvaneModTarget>()) {
        const char* engineName = orve_mod_target_stable_name(rawValue(t));
        // Building a std::string from a null pointer is undefined, so a missing name has to end
        // the test here.
        ASSERT_NE(engineName, nullptr) << rawValue(t);
        EXPECT_EQ(stableName(t), std::string(engineName)) << rawValue(t);
    }
    EXPECT_FALSE(fromRaw<OrvaneModTarget>(52));
    EXPECT_EQ(displayName(OrvaneModTarget::head2LoopLength), "H2 LOOP");
}
