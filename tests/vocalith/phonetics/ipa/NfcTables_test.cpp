/*
 * Checks the Unicode data behind normalisation: combining classes held as sorted ranges,
 * decompositions held per character, and compositions looked up by a pair of characters. The range
 * test guards the ordering of the class table, and the others probe single entries, the edges and
 * the deliberate gaps. The exact table sizes make an added or lost entry show up even if no probe
 * hits it.
 */
#include "phonetics/ipa/NfcTables.h"

#include <gtest/gtest.h>

#include <vector>

namespace vocalith::ipa {
namespace {

TEST(NfcTables, ClassRangesAscendWithoutOverlapAndSkipTheDecomposedMarks) {
    const NfcTables& t = nfc_tables();
    ASSERT_FALSE(t.combining_classes.empty());
    for (std::size_t i = 0; i < t.combining_classes.size(); ++i) {
        const auto& r = t.combining_classes[i];
        EXPECT_LE(r.first, r.last);
        // Zero is what the lookup returns for a character outside the ranges, so a stored zero
        // would say nothing.
        EXPECT_NE(r.combining_class, 0);
        if (i > 0) {
            EXPECT_LT(t.combining_classes[i - 1].last, r.first);
        }
    }
    // Unicode gives these marks a nonzero class, but this table leaves them out. U+0340 and
    // U+0344, for example, decompose into marks that do have entries, such as U+0300 with class
    // 230.
    for (char32_t c : {0x0340, 0x0341, 0x0343, 0x0344})
        EXPECT_EQ(t.combining_class(c), 0) << std::hex << unsigned(c);
}

TEST(NfcTables, ClassLookup) {
    const NfcTables& t = nfc_tables();
    EXPECT_EQ(t.combining_class(U'a'), 0);
    EXPECT_EQ(t.combining_class(0x0300), 230); // first of the first range
    EXPECT_EQ(t.combining_class(0x0301), 230);
    EXPECT_EQ(t.combining_class(0x0323), 220);
    EXPECT_EQ(t.combining_class(0x031B), 216);
    EXPECT_EQ(t.combining_class(0x0361), 234);
    EXPECT_EQ(t.combining_class(0x1D165), 216);
    EXPECT_EQ(t.combining_class(0x10FFFF), 0); // beyond the last range
    EXPECT_EQ(t.combining_class(0), 0);
}

TEST(NfcTables, Decompositions) {
    const NfcTables& t = nfc_tables();
    EXPECT_EQ(t.decompositions.size(), 118u);
    struct Row {
        char32_t from;
        std::vector<char32_t> to;
    };
    for (const Row& row :
         {Row{0x0344, {0x0308, 0x0301}}, Row{0x2126, {0x03A9}}, Row{0x212B, {0x0041, 0x030A}},
          Row{0x0340, {0x0300}}, Row{0x1D160, {0x1D158, 0x1D165, 0x1D16E}}}) {
        const auto* parts = t.decomposition(row.from);
        // A null result means the character stays as it is, so it must be ruled out before the
        // parts are read.
        ASSERT_NE(parts, nullptr) << std::hex << unsigned(row.from);
        EXPECT_EQ(*parts, row.to) << std::hex << unsigned(row.from);
    }
    // Characters composition still forms, and the CJK compatibility ideographs, stay whole.
    for (char32_t c : {0x00E9, 0x00C5, 0x1EB9, 0xF900, 0x2F800, 0x61}) {
        EXPECT_EQ(t.decomposition(c), nullptr) << std::hex << unsigned(c);
    }
}

TEST(NfcTables, CompositionsOnlyOntoLowercaseLatinBases) {
    const NfcTables& t = nfc_tables();
    EXPECT_EQ(t.compositions.size(), 194u);
    EXPECT_EQ(t.composition(0x0065, 0x0301), char32_t{0x00E9});
    // U+00E7 is itself a composed letter yet is accepted as a first character, unlike U+1EB9
    // below.
    EXPECT_EQ(t.composition(0x00E7, 0x0301), char32_t{0x1E09});
    EXPECT_EQ(t.composition(0x0292, 0x030C), char32_t{0x01EF});
    EXPECT_EQ(t.composition(0x00E6, 0x0301), char32_t{0x01FD});
    EXPECT_EQ(t.composition(0x00F8, 0x0301), char32_t{0x01FF});
    EXPECT_EQ(t.composition(0x0065, 0x0323), char32_t{0x1EB9});
    EXPECT_FALSE(t.composition(0x0045, 0x0301)); // uppercase base
    EXPECT_FALSE(t.composition(0x0041, 0x030A));
    EXPECT_FALSE(t.composition(0x1EB9, 0x0301)); // composites are no first characters here
    EXPECT_FALSE(t.composition(0x00E9, 0x0323));
    EXPECT_FALSE(t.composition(0x0301, 0x0065)); // order matters
}

} // namespace
} // namespace vocalith::ipa
