/*
 * Covers the vowel articulation data from JSON text to blended result. The parser turns text into
 * a table of bodies, each mapping vowel symbols to an articulation patch and formants. The built
 * table is shared and created once, and the lookups read from it, either for one body by index or
 * for a mix given by female and child weights. Lookups drop the tongue-tip position for non-rhotic
 * vowels, so they return fewer fields than the raw entries hold.
 */
#include "phonetics/planner/VowelTargets.h"

#include <algorithm>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "AllocationCounter.h"

namespace vocalith::planner {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The raw table must hold exactly these 22 symbols for each body. Diphthongs and "ɚ" are left out
// on purpose, since they have no entry of their own.
const char* const kVowels[] = {"i", "ɪ", "e", "ɛ", "æ", "a", "ɑ", "ɒ", "ɔ", "o", "ʊ",
                               "u", "ʌ", "ə", "ɐ", "ɝ", "y", "ø", "œ", "ɨ", "ɯ", "ɤ"};

// Fields a vowel target never sets.
const std::size_t kNeverSet[] = {Slot::labiodental, Slot::velum,   Slot::epilarynx,
                                 Slot::ventricular, Slot::lateral, Slot::dorsum};

// The bodies must agree on symbols and on fields, because blending combines them field by field.
// The raw entries still include ttX and ttY, which brings the count to eleven.
TEST(VowelTable, EveryBodyHoldsTheSameVowelsWithElevenArticulators) {
    const VowelTable& table = vowel_table();
    ASSERT_EQ(table.size(), 3u);
    for (const char* body : {"male", "female", "child"}) {
        ASSERT_TRUE(table.contains(body)) << body;
        const VowelMap& map = table.at(body);
        EXPECT_EQ(map.size(), std::size(kVowels)) << body;
        for (const char* v : kVowels) {
            ASSERT_TRUE(map.contains(v)) << body << " " << v;
            const ArticPatch& a = map.at(v).artic;
            EXPECT_EQ(a.count(), 11u) << body << " " << v;
            for (std::size_t f : kNeverSet) EXPECT_FALSE(a[f].has_value()) << body << " " << v;
        }
    }
    EXPECT_EQ(&vowel_table(), &table); // built once
}

// The casts matter where char is signed: the lead bytes of symbols such as "æ" would then be
// negative and sort before "a". Compared as unsigned bytes, the ASCII symbols come first.
TEST(VowelTable, KeysAreInByteOrder) {
    std::vector<std::string> keys;
    for (const auto& [symbol, target] : vowel_table().at("male")) keys.push_back(symbol);
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    });
    EXPECT_EQ(keys, sorted);
    EXPECT_EQ(keys.front(), "a");
    EXPECT_EQ(keys.back(), "ʌ"); // U+028C sorts after every other vowel here
}

// Exact comparison is fine here because the numbers are read from the table without any
// arithmetic.
TEST(VowelTable, MaleIKeepsItsFormants) {
    const VowelTarget& i = vowel_table().at("male").at("i");
    EXPECT_EQ(i.formants, (std::vector<double>{337, 2225, 2901, 3909}));
    EXPECT_EQ(i.artic.ttX, 6.545);
    EXPECT_EQ(i.artic.larynx, 0.798);
}

// An index outside 0 to 2 answers false here, whereas preset_vowel_artic falls back to the male
// body for the same index.
TEST(VowelTable, KeyTestPerBody) {
    for (int body = 0; body < 3; ++body) {
        EXPECT_TRUE(has_vowel_target("ɝ", body));
        EXPECT_FALSE(has_vowel_target("ɚ", body));
        EXPECT_FALSE(has_vowel_target("s", body));
        EXPECT_FALSE(has_vowel_target("", body));
    }
    EXPECT_FALSE(has_vowel_target("a", 3));
    EXPECT_FALSE(has_vowel_target("a", -1));
}

// Weights 0, 0 mean purely male. Dropping ttX and ttY leaves nine of the eleven fields; ttCurl
// stays, even though it is zero.
TEST(VowelArtic, MaleAIsTheMaleEntryWithoutTongueTip) {
    const std::optional<ArticPatch> a = vowel_artic("a", 0, 0);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->jaw, 1.649);
    EXPECT_EQ(a->tbX, 2.292);
    EXPECT_EQ(a->tbY, 5.667);
    EXPECT_EQ(a->ttCurl, 0.0);
    EXPECT_EQ(a->root, -0.373);
    EXPECT_EQ(a->lipAp, 2.0);
    EXPECT_EQ(a->lipProt, 0.0);
    EXPECT_EQ(a->lipWidth, 1.0);
    EXPECT_EQ(a->larynx, 0.37);
    EXPECT_FALSE(a->ttX.has_value());
    EXPECT_FALSE(a->ttY.has_value());
    EXPECT_EQ(a->count(), 9u);
}

// For tbX the male value is 2.292 and the mean 2.2415, which puts the female value at 2.191.
TEST(VowelArtic, HalfFemaleIsTheMeanOfMaleAndFemale) {
    const std::optional<ArticPatch> a = vowel_artic("a", 0.5, 0);
    const std::optional<ArticPatch> m = preset_vowel_artic("a", 0);
    const std::optional<ArticPatch> f = preset_vowel_artic("a", 1);
    ASSERT_TRUE(a && m && f);
    EXPECT_NEAR(*a->tbX, 2.2415, 1e-12);
    EXPECT_NEAR(*a->larynx, 0.5055, 1e-12);
    for (std::size_t i = 0; i < ArticPatch::kFieldCount; ++i) {
        // A field must be set in the blend exactly when it is set in the male preset; a field
        // present on one side alone would have no partner to average with.
        ASSERT_EQ(a->operator[](i).has_value(), m->operator[](i).has_value()) << i;
        if (m->operator[](i)) {
            EXPECT_NEAR(*(*a)[i], 0.5 * (*(*m)[i] + *(*f)[i]), 1e-12) << kSlotNames[i];
        }
    }
}

// The child weight is applied first, and the female weight divides what is left between female and
// male. For 0.5 and 0.5 that gives male 0.25, female 0.25 and child 0.5, so the jaw is 0.41225 +
// 0.40925 + 0.908 = 1.7295.
TEST(VowelArtic, WeightsSelectOrBlendBodies) {
    struct Case {
        double female, child;
        double jaw; // of "a"
    };
    // Finite weights are clamped to the range 0 to 1, so 7 and 2 act as 1 and -1 acts as 0. NaN
    // and infinity count as 0 instead: an infinite child weight gives the male jaw, not the
    // child's.
    const Case cases[] = {
        {0, 1, 1.816},
        {1, 0, 1.637},
        {1, 1, 1.816}, // female 1 with child 1: the child alone
        {kNaN, 2, 1.816},
        {-1, kInf, 1.649},
        {7, 0, 1.637},
        {kInf, kNaN, 1.649},
        {0.5, 0.5, 0.25 * 1.649 + 0.25 * 1.637 + 0.5 * 1.816},
    };
    for (const Case& c : cases) {
        const std::optional<ArticPatch> a = vowel_artic("a", c.female, c.child);
        ASSERT_TRUE(a.has_value());
        EXPECT_NEAR(*a->jaw, c.jaw, 1e-12) << c.female << " " << c.child;
    }
    const std::optional<ArticPatch> child = vowel_artic("a", kNaN, 2);
    EXPECT_EQ(child->lipProt, 0.042);
    EXPECT_EQ(child->larynx, -0.092);
    // Exact equality shows that a full child weight brings in no trace of the other bodies, and
    // that the NaN female weight does not leak through a product with zero.
    EXPECT_EQ(child, preset_vowel_artic("a", 2));
}

// The tip position is kept for a vowel whose curl is above a threshold, and "ɝ" with curl 1.0 is
// the one that passes. Testing for curl above zero would wrongly let the child "i" through.
TEST(VowelArtic, OnlyTheRhoticVowelPositionsTheTongueTip) {
    const std::optional<ArticPatch> r = vowel_artic("ɝ", 0, 0);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->ttX, 5.642);
    EXPECT_EQ(r->ttY, 8.632);
    EXPECT_EQ(r->ttCurl, 1.0);
    EXPECT_EQ(r->count(), 11u);

    // Child "i" has a trace of curl (0.001): still below the rhotic threshold.
    for (int body = 0; body < 3; ++body) {
        for (const char* v : kVowels) {
            // The conversion to std::string makes this compare characters; comparing the two
            // pointers would not.
            if (std::string(v) == "ɝ") continue;
            const std::optional<ArticPatch> p = preset_vowel_artic(v, body);
            ASSERT_TRUE(p.has_value()) << v;
            EXPECT_FALSE(p->ttX.has_value() || p->ttY.has_value()) << v << " body " << body;
            for (std::size_t f : kNeverSet) EXPECT_FALSE((*p)[f].has_value());
        }
    }
    // The tip survives blending as well: halfway between 8.632 and 8.898 is 8.765.
    EXPECT_NEAR(*vowel_artic("ɝ", 0.5, 0)->ttY, 0.5 * (8.632 + 8.898), 1e-12);
}

// "ɚ" and "aɪ" are absent although is_vowel accepts them, so they must go through expand first,
// whose parts do have targets. The second call uses a real mix, so the blending path has to report
// a missing symbol too.
TEST(VowelArtic, NonVowelsAreAbsent) {
    for (const char* symbol : {"ɚ", "aɪ", "s", "p", "", "aa", "a "}) {
        EXPECT_FALSE(vowel_artic(symbol, 0, 0).has_value()) << symbol;
        EXPECT_FALSE(vowel_artic(symbol, 0.3, 0.3).has_value()) << symbol;
        EXPECT_FALSE(preset_vowel_artic(symbol, 2).has_value()) << symbol;
    }
}

// The fallback returns the whole male entry and not an empty result, so a bad index goes unnoticed
// by the caller.
TEST(PresetVowelArtic, UnknownBodyFallsBackToMale) {
    for (int body : {3, -1}) EXPECT_EQ(preset_vowel_artic("o", body), preset_vowel_artic("o", 0)) << body;
    EXPECT_EQ(preset_vowel_artic("o", 1)->lipProt, 1.4);
}

// The table is built before counting starts, because its construction allocates and would
// otherwise be charged to the first lookup. "ɚ" is included so that a failed lookup is measured as
// well.
TEST(VowelArtic, AllocatesNothingOnceTheTableExists) {
    (void)vowel_table();
    testing_support::AllocationScope scope;
    double sum = 0.0;
    for (const char* v : {"a", "ɝ", "ø", "ɚ"}) {
        if (const std::optional<ArticPatch> p = vowel_artic(v, 0.3, 0.2)) sum += *p->jaw;
        if (const std::optional<ArticPatch> p = preset_vowel_artic(v, 1)) sum += *p->jaw;
        sum += has_vowel_target(v, 2) ? 1.0 : 0.0;
    }
    EXPECT_EQ(scope.Count(), 0);
    EXPECT_GT(sum, 0.0);
}

// Unknown keys are ignored both in the entry and inside "artic", whatever their type, and a
// skipped key such as "target" may even appear twice. Formants may be missing, and "artic" may be
// empty.
TEST(VowelTargetsParse, ReadsArticAndFormantsAndSkipsTheRest) {
    const VowelTable t = parse_vowel_targets(R"({"male": {
        "a": {"artic": {"jaw": 1.5, "unknown": 2}, "formants": [700, 1200, 2500], "target": [1], "err": [0],
              "target": [2], "note": "x"},
        "o": {"artic": {}}}})");
    ASSERT_EQ(t.size(), 1u);
    const VowelTarget& a = t.at("male").at("a");
    EXPECT_EQ(a.artic.jaw, 1.5);
    EXPECT_EQ(a.artic.count(), 1u);
    EXPECT_EQ(a.formants, (std::vector<double>{700, 1200, 2500}));
    EXPECT_TRUE(t.at("male").at("o").formants.empty());
    EXPECT_TRUE(t.at("male").at("o").artic.empty());
}

// "artic" is required, and the two keys that are read may not be repeated in an entry. Numbers in
// quotes are refused, not converted. The check accepts any exception type, so it fixes that
// parsing fails but not how.
TEST(VowelTargetsParse, RejectsMalformedEntries) {
    const char* bad[] = {
        R"({"male": {"a": {"formants": [1]}}})",                               // no artic
        R"({"male": {"a": {"artic": {"jaw": 1}, "artic": {"jaw": 2}}}})",      // artic repeated
        R"({"male": {"a": {"artic": {}, "formants": [1], "formants": [2]}}})", // formants repeated
        R"({"male": {"a": {"artic": {"jaw": "1"}}}})",                         // not a number
        R"({"male": {"a": {"artic": [1]}}})",                                  // artic not an object
        R"({"male": {"a": {"artic": {}, "formants": 700}}})",                  // formants not a list
        R"({"male": {"a": {"artic": {}, "formants": ["700"]}}})",              // formant not a number
        R"({"male": {"a": 1}})",                                               // entry not an object
        R"({"male": []})",                                                     // body not an object
        R"([])",
        R"({"male": {"a": {"artic": {}})", // bad JSON
    };
    for (const char* text : bad) EXPECT_ANY_THROW(parse_vowel_targets(text)) << text;
}

// Repeats are treated differently one level down: a second "artic" is an error, but a second "jaw"
// inside it simply replaces the first, so 1 then 2 gives 2.
TEST(VowelTargetsParse, RepeatedKeysInsideTheArticulationKeepTheLast) {
    const VowelTable t = parse_vowel_targets(R"({"male": {"a": {"artic": {"jaw": 1, "jaw": 2}}}})");
    EXPECT_EQ(t.at("male").at("a").artic.jaw, 2.0);
}

} // namespace
} // namespace vocalith::planner
