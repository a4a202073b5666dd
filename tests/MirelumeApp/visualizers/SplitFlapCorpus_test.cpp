// The word board's corpus against every rule its readers rely on, the fallback exclusions against
// the corpus, and the block list against the corpus (a blocked word inside a passage would keep
// that passage from ever completing).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "visualizers/SplitFlapBoard.h"
#include "visualizers/SplitFlapCorpus.h"
#include "visualizers/SplitFlapWordFilter.h"

using namespace MirelumeApp;

namespace {

// Reads the corpus tables as plain data and holds them to limits on length, letters, spacing and
// repetition, then compares them with the word filter's two lists. The function words cuts a text
// at each space into views of the original characters, so the text must outlive them; an empty
// text gives one empty word. It suits checks on whole words, while the block list is searched as
// raw substrings.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i <= text.size()) {
        const std::size_t end = std::min(text.find(' ', i), text.size());
        out.push_back(text.substr(i, end - i));
        i = end + 1;
    }
    return out;
}

bool upperAndSingleSpaces(std::string_view t) {
    // The test for empty comes first, since front and back are undefined on an empty view.
    if (t.empty() || t.front() == ' ' || t.back() == ' ' || t.find("  ") != std::string_view::npos)
        return false;
    for (char c : t)
        if (c != ' ' && (c < 'A' || c > 'Z')) return false;
    return true;
}

} // namespace

TEST(SplitFlapCorpus, PassagesKeepTheirForm) {
    std::set<std::string_view> seen;
    bool someLongWord = false;
    // Starts above the upper limit of 130, so the first passage replaces it.
    std::size_t shortest = 1000;
    for (std::int64_t i = 0; i < SplitFlapCorpus::count; ++i) {
        const std::string_view p = SplitFlapCorpus::passages[static_cast<std::size_t>(i)];
        SCOPED_TRACE(std::string(p));
        EXPECT_TRUE(upperAndSingleSpaces(p));
        EXPECT_GE(p.size(), 27u);
        EXPECT_LE(p.size(), 130u);
        const auto w = words(p);
        EXPECT_GE(w.size(), 6u);
        EXPECT_LE(w.size(), 22u);
        for (auto word : w) {
            EXPECT_GE(word.size(), 1u);
            EXPECT_LE(word.size(), 16u);
            someLongWord = someLongWord || word.size() >= 12;
        }
        // insert reports false for a text already in the set, so a repeated passage fails here.
        EXPECT_TRUE(seen.insert(p).second);
        shortest = std::min(shortest, p.size());
    }
    EXPECT_TRUE(someLongWord);
    EXPECT_EQ(shortest, 27u);
    // The board's code relies on the stated minimum, which must therefore match the length
    // measured above.
    EXPECT_EQ(SplitFlapCorpus::shortestPassage(), 27);
}

TEST(SplitFlapCorpus, AttributionsKeepTheirForm) {
    std::set<std::string_view> distinct;
    for (std::size_t i = 0; i < SplitFlapCorpus::attributions.size(); ++i) {
        const std::string_view a = SplitFlapCorpus::attributions[i];
        SCOPED_TRACE(std::string(a));
        EXPECT_TRUE(upperAndSingleSpaces(a));
        EXPECT_GE(a.size(), 5u);
        EXPECT_LE(a.size(), 18u);
        // Neighbours must differ; the bound i + 1 keeps the last entry from reading past the end.
        if (i + 1 < SplitFlapCorpus::attributions.size()) {
            EXPECT_NE(a, SplitFlapCorpus::attributions[i + 1]);
        }
        distinct.insert(a);
    }
    EXPECT_EQ(SplitFlapCorpus::attributions.size(), 370u);
    EXPECT_EQ(distinct.size(), 33u);
}

TEST(SplitFlapCorpus, IndicesWrapBothWays) {
    EXPECT_EQ(SplitFlapCorpus::passage(370), SplitFlapCorpus::passages[0]);
    EXPECT_EQ(SplitFlapCorpus::passage(-1), SplitFlapCorpus::passages[369]);
    // −371 + 2 × 370 = 369. A bare % would give −1 in C++, so negative indices need a wrap of
    // their own.
    EXPECT_EQ(SplitFlapCorpus::attribution(-371), SplitFlapCorpus::attributions[369]);
}

TEST(SplitFlapCorpus, ExclusionsAreRareCorpusWords) {
    const auto& exclusions = SplitFlapWordFilter::fallbackWordExclusions();
    EXPECT_EQ(exclusions.size(), 11u);
    for (const std::string_view word : exclusions) {
        SCOPED_TRACE(std::string(word));
        EXPECT_GE(word.size(), 5u);
        EXPECT_LE(word.size(), 13u);
        int passages = 0;
        for (const auto p : SplitFlapCorpus::passages) {
            const auto w = words(p);
            // Adds one for a passage however often the word occurs in it, and only for a whole
            // word.
            passages += std::find(w.begin(), w.end(), word) != w.end();
        }
        EXPECT_GE(passages, 1);
        EXPECT_LE(passages, 2);
    }
}

TEST(SplitFlapCorpus, NoBlockedWordStandsInAPassageOrAttribution) {
    for (const std::string& b : SplitFlapWordFilter::blocked()) {
        for (std::size_t i = 0; i < SplitFlapCorpus::passages.size(); ++i) {
            // A substring search is stricter than comparing words: it also catches an entry inside
            // a longer word or one that runs across a space.
            EXPECT_EQ(SplitFlapCorpus::passages[i].find(b), std::string_view::npos) << b;
            EXPECT_EQ(SplitFlapCorpus::attributions[i].find(b), std::string_view::npos) << b;
        }
    }
}
