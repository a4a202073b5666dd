/*
 * Runs two text functions over tables of input and expected output. nfc() decomposes, orders marks
 * by combining class and recomposes what the tables allow, while normalise() goes further and
 * settles on one spelling per sound. The two differ on nasal vowels: nfc() joins a and U+0303 into
 * U+00E3, and normalise() leaves them apart.
 */
#include "phonetics/ipa/Nfc.h"

#include <gtest/gtest.h>

#include <string>

#include "phonetics/ipa/Spelling.h"

namespace vocalith::ipa {
namespace {

// Shared by both suites. The name becomes part of the test name, so it must be unique within its
// suite and hold characters GoogleTest accepts there.
struct Case {
    const char* name;
    std::string in;
    std::string out;
};

class NfcCases : public ::testing::TestWithParam<Case> {};

// The reordering has to be stable: after x, marks of classes 230, 220, 230, 220 come out as 220,
// 220, 230, 230, with each pair in its input order.
TEST_P(NfcCases, Normalises) { EXPECT_EQ(nfc(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Texts, NfcCases,
    ::testing::Values(
        Case{"Empty", "", ""}, Case{"PlainUnchanged", "abc t\u0283a \u0250", "abc t\u0283a \u0250"},
        Case{"NasalComposes", "a\u0303", "\u00E3"},
        // 220 before 230; e + dot below composes, the acute cannot join the composite.
        Case{"ReorderThenCompose", "e\u0301\u0323", "\u1EB9\u0301"},
        Case{"PrecomposedKeepsLaterMark", "\u00E9\u0323", "\u00E9\u0323"},
        Case{"UppercaseBaseStaysDecomposed", "E\u0301", "E\u0301"}, Case{"AngstromSign", "\u212B", "A\u030A"},
        Case{"NonStarterDecomposition", "\u0283\u0344", "\u0283\u0308\u0301"},
        Case{"SingletonThenComposes", "a\u0340", "\u00E0"},
        Case{"EqualClassesKeepOrder", "x\u0301\u0323\u0300\u0324", "x\u0323\u0324\u0301\u0300"},
        Case{"LeadingMarksStay", "\u0301\u0300e\u0301", "\u0301\u0300\u00E9"},
        Case{"SecondMarkOfSameClassBlocked", "x\u0301a\u0301\u0301", "x\u0301\u00E1\u0301"},
        Case{"EqualClassMarkBlocks", "a\u0310\u0301", "a\u0310\u0301"},
        Case{"LowerClassMarkDoesNotBlock", "a\u0316\u0301", "\u00E1\u0316"},
        Case{"CompositeComposesAgain", "c\u0327\u0301", "\u1E09"}, Case{"EzhCaron", "\u0292\u030C", "\u01EF"},
        Case{"TieBarBlocksNothing", "t\u0361\u0283a", "t\u0361\u0283a"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

class NormaliseCases : public ::testing::TestWithParam<Case> {};

// Tie bars vanish, ligatures become letter pairs, and composed nasal vowels split into the vowel
// and U+0303, the form in which the tokenizer reads the mark.
TEST_P(NormaliseCases, CleansSpelling) { EXPECT_EQ(normalise(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Texts, NormaliseCases,
    ::testing::Values(Case{"TiedAffricate", "t\u0361\u0283a", "t\u0283a"},
                      Case{"TiedVoiced", "d\u0361\u0292", "d\u0292"},
                      Case{"TiedTs", "t\u0361s d\u0361z", "ts dz"}, Case{"LigatureTesh", "\u02A7", "t\u0283"},
                      Case{"LigatureDezh", "\u02A4", "d\u0292"}, Case{"ScriptG", "\u0261a", "ga"},
                      Case{"VoicelessR", "r\u0325", "r"},
                      Case{"NonSyllabicTurnedA", "\u0250\u032F", "\u0250"},
                      Case{"NasalVowelSplitAgain", "a\u0303", "a\u0303"},
                      Case{"PrecomposedNasals", "\u00E3\u00F5\u1EBD\u0129\u0169\u1EF9",
                           "a\u0303o\u0303e\u0303i\u0303u\u0303y\u0303"},
                      Case{"BreathyU", "u\u0324", "u\u0324"}, Case{"TieBelowRemoved", "k\u035Cp", "kp"},
                      Case{"StrayTieRemoved", "\u0361a", "a"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vocalith::ipa
