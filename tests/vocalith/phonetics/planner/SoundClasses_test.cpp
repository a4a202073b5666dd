/*
 * Checks the small symbol lookups that the planner builds on: splitting a symbol into simpler
 * vowels, telling vowels from other sounds, and ranking places of articulation from front to back.
 * Symbols are matched whole, and an unknown one gives an empty result or false, not an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "phonetics/planner/Expand.h"
#include "phonetics/planner/IsVowel.h"
#include "phonetics/planner/PlaceRank.h"

namespace {

using namespace vocalith::planner;

// Flattens the optional result so that a symbol with no expansion shows up as an empty list.
std::vector<std::string> parts(std::string_view symbol) {
    std::vector<std::string> out;
    if (const auto p = expand(symbol)) {
        for (std::string_view s : *p) out.emplace_back(s);
    }
    return out;
}

// The second half is not always the written glide: "eɪ" and "oʊ" end in "i" and "u", while "aɪ"
// and "aʊ" keep "ɪ" and "ʊ". Near misses such as "aɪɪ" must not match on a prefix.
TEST(Expand, SplitsDiphthongsAndRhoticSchwaOnly) {
    EXPECT_EQ(parts("aɪ"), (std::vector<std::string>{"a", "ɪ"}));
    EXPECT_EQ(parts("aʊ"), (std::vector<std::string>{"a", "ʊ"}));
    EXPECT_EQ(parts("eɪ"), (std::vector<std::string>{"e", "i"}));
    EXPECT_EQ(parts("oʊ"), (std::vector<std::string>{"o", "u"}));
    EXPECT_EQ(parts("ɔɪ"), (std::vector<std::string>{"ɔ", "ɪ"}));
    EXPECT_EQ(parts("ɚ"), (std::vector<std::string>{"ɝ"}));
    for (const char* other : {"a", "ɝ", "p", "", "aɪɪ", "a ɪ"}) EXPECT_FALSE(expand(other)) << other;
}

// Diphthongs and "ɚ" count as vowels although they have to be expanded first, so a true result
// does not promise a vowel target.
TEST(IsVowel, TableVowelsDiphthongsAndRhoticSchwa) {
    for (const char* v : {"a", "i", "ɤ", "y", "ɐ", "ɚ", "aɪ", "oʊ", "ɝ"}) EXPECT_TRUE(is_vowel(v, 0, 0)) << v;
    for (const char* c : {"p", "s", "_", "", "ts", "aa"}) EXPECT_FALSE(is_vowel(c, 0, 0)) << c;
}

// The body weights must not change the answer, even when they are NaN, negative or above one.
TEST(IsVowel, AnyBodyMixSeesTheSameVowels) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto [female, child] :
         std::vector<std::pair<double, double>>{{1, 0}, {0, 1}, {0.5, 0.5}, {nan, 7}, {-1, 0}}) {
        EXPECT_TRUE(is_vowel("ø", female, child));
        EXPECT_FALSE(is_vowel("m", female, child));
    }
}

// Places outside this ordering give no rank at all, so the result must be tested before it is
// compared.
TEST(PlaceRank, OrdersPlacesFromTheLipsBackwards) {
    EXPECT_EQ(place_rank("bilabial"), 0);
    EXPECT_EQ(place_rank("alveolar"), 3);
    EXPECT_EQ(place_rank("uvular"), 8);
    EXPECT_GT(*place_rank("postalveolar"), *place_rank("alveolar"));
    EXPECT_LT(*place_rank("palatal"), *place_rank("velar"));
    for (const char* p : {"alveolo-palatal", "glottal", "pharyngeal", "labial-velar", ""}) {
        EXPECT_FALSE(place_rank(p)) << p;
    }
}

} // namespace
