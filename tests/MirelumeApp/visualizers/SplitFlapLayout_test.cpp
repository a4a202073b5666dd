// How the word board chooses passages and lays them out: goal lines, rows, indents, reveal order,
// attribution, the single-word fallback and the attribution rule of the choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "visualizers/SplitFlapBoard.h"
#include "visualizers/SplitFlapCorpus.h"
#include "visualizers/SplitFlapWordFilter.h"

using namespace MirelumeApp;

namespace {

// Fixes how words become cells on the board. layOut returns the letters in the order they are
// revealed, while wordCells keeps each word's cells in reading order; choosePassage and
// showPassage build on the same layout and store its result in the board. A cell number is row ×
// columns + column throughout, which is how the tests turn cells back into rows and indents. The
// passage index steers line count, indents and reveal order, so it is set before each layout.
const std::vector<std::string> kNoBlocks;

// 21 × 7 with one reserved row at each end: five usable rows, capacity 100.
SplitFlapBoard board21x7(std::int64_t index) {
    SplitFlapBoard board(0, &kNoBlocks);
    board.setViewSize(1280, 760);
    board.sizeToDrawable(1280, 760);
    board.setPassageIndex(index);
    return board;
}

// Collects the distinct rows that hold letters. The last row is left out because it carries the
// attribution, which would otherwise count as a line.
std::set<std::int64_t> rowsOf(const std::vector<SplitFlapBoard::Letter>& letters, int cols, int lastRow) {
    std::set<std::int64_t> rows;
    for (const auto& l : letters)
        if (l.cell / cols != lastRow) rows.insert(l.cell / cols);
    return rows;
}

} // namespace

TEST(SplitFlapLayout, GoalLinesFollowTheParityOfTheIndex) {
    // 70 characters: eight words of six letters and one of fourteen.
    const std::vector<std::string_view> words = {"ABCDEF", "ABCDEF", "ABCDEF", "ABCDEF",        "ABCDEF",
                                                 "ABCDEF", "ABCDEF", "ABCDEF", "ABCDEFGHIJKLMN"};
    // Starts with the 8 spaces between nine words; the letters add 8 × 6 + 14 = 62.
    std::size_t chars = words.size() - 1;
    for (auto w : words) chars += w.size();
    ASSERT_EQ(chars, 70u);
    // Even indices spread the text over all five usable rows. Odd ones use four, the fewest
    // possible: three lines hold at most 63 characters, and 70 less the two spaces lost at the
    // line ends is 68.
    for (const auto& [index, lines] :
         {std::pair{0, 5u}, std::pair{1, 4u}, std::pair{2, 5u}, std::pair{3, 4u}}) {
        SplitFlapBoard board = board21x7(index);
        const auto list = board.layOut(words);
        ASSERT_TRUE(list);
        EXPECT_EQ(board.wordCells().size(), words.size());
        EXPECT_EQ(rowsOf(*list, 21, 6).size(), lines) << index;
    }
}

TEST(SplitFlapLayout, TwoLinesStandOnTheFirstAndLastUsableRows) {
    SplitFlapBoard board = board21x7(4);
    // Both words would fit on one line, 8 + 1 + 8 = 17 of 21 columns, yet they are set apart with
    // the rows between them empty.
    const auto list = board.layOut({"ABCDEFGH", "IJKLMNOP"});
    ASSERT_TRUE(list);
    EXPECT_EQ(rowsOf(*list, 21, 6), (std::set<std::int64_t>{1, 5}));
}

TEST(SplitFlapLayout, IndexZeroGivesKnownIndentsAndRevealOrder) {
    SplitFlapBoard board = board21x7(0);
    // Five lines of eleven characters each leave ten free columns per line.
    const std::vector<std::string_view> words = {"ABCDE", "FGHIJ", "KLMNO", "PQRST", "UVWXY",
                                                 "ZABCD", "EFGHI", "JKLMN", "OPQRS", "TUVWX"};
    const auto list = board.layOut(words);
    ASSERT_TRUE(list);
    ASSERT_EQ(board.wordCells().size(), 10u);
    for (int k = 0; k < 5; ++k) {
        // Each line takes two words, so word 2k opens line k.
        const auto firstCell = board.wordCells()[static_cast<std::size_t>(2 * k)][0];
        EXPECT_EQ(firstCell / 21, 1 + k);
        // The indents step through the ten free columns: 0, 2, 4, 6, 8.
        EXPECT_EQ(firstCell % 21, 2 * k) << k;
    }

    const auto five = board.layOut({"HELLO"});
    ASSERT_TRUE(five);
    // Taken after the second layOut, which replaced the cells of the first.
    const auto& cells = board.wordCells()[0];
    // Positions within the word by order of reveal: the "O" comes first and the "H" last.
    const std::size_t order[] = {4, 2, 3, 1, 0};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ((*five)[i].cell, cells[order[i]]) << i;
    // The attribution follows, right-aligned on the bottom row, in reading order.
    const std::string_view a = SplitFlapCorpus::attribution(0);
    // The attribution has an entry for each character, its spaces included, unlike the passage,
    // whose spaces get none.
    ASSERT_EQ(five->size(), 5 + a.size());
    for (std::size_t q = 0; q < a.size(); ++q) {
        // Row 6 starts at cell 126, and the last character lands on cell 146, the board's final
        // one.
        EXPECT_EQ((*five)[5 + q].cell,
                  6 * 21 + 21 - static_cast<std::int64_t>(a.size()) + static_cast<std::int64_t>(q));
        EXPECT_EQ((*five)[5 + q].glyph, *SplitFlapBoard::glyphOf(a[q]));
    }
}

TEST(SplitFlapLayout, WordsLongerThanTheBoardCannotBeLaidOut) {
    SplitFlapBoard board = board21x7(0);
    // The first word has 22 letters for 21 columns. Words are not split, so there is no layout at
    // all.
    EXPECT_FALSE(board.layOut({"ABCDEFGHIJKLMNOPQRSTUV", "AB"}));
    // 3 + 4 takes all seven rows.
    board.setReserves(3, 4); // no usable row
    EXPECT_FALSE(board.layOut({"AB", "CD"}));
}

TEST(SplitFlapLayout, SmallBoardsShowOneCentredWord) {
    SplitFlapBoard board(10, &kNoBlocks);
    board.resizeBoard(14, 4);
    board.setReserves(1, 1);
    // Two usable rows × 13 = 26, one below the shortest passage of 27, so no passage fits and the
    // board must fall back to a word.
    ASSERT_EQ(board.capacity(), 26);
    board.choosePassage();
    EXPECT_TRUE(board.wordMode());
    ASSERT_FALSE(board.letters().empty());
    const auto word = SplitFlapBoard::fallbackWord(SplitFlapCorpus::passage(board.passageIndex()), 14);
    ASSERT_TRUE(word);
    ASSERT_EQ(board.letters().size(), word->size());
    // An odd remainder is rounded down: a word of five letters starts at column (14 − 5) / 2 = 4,
    // with four free columns before it and five after.
    const std::int64_t start = (14 - static_cast<std::int64_t>(word->size())) / 2;
    for (std::size_t e = 0; e < word->size(); ++e) {
        EXPECT_EQ(board.letters()[e].cell, 2 * 14 + start + static_cast<std::int64_t>(e));
        EXPECT_EQ(board.letters()[e].glyph, *SplitFlapBoard::glyphOf((*word)[e]));
    }
}

TEST(SplitFlapLayout, FallbackWordIsTheLongestFittingWordNotExcluded) {
    // "MURDER" is longer but excluded, so the next longest word wins.
    EXPECT_EQ(SplitFlapBoard::fallbackWord("AN OLD MURDER MOST FOUL OF KINGS", 21), "KINGS");
    // "CDE" and "FGH" are equally long; the first one stays.
    EXPECT_EQ(SplitFlapBoard::fallbackWord("AB CDE FGH IJ", 21), "CDE");
    // Both words have 12 letters and the board 11 columns, so nothing is left to show.
    EXPECT_EQ(SplitFlapBoard::fallbackWord("ABCDEFGHIJKL MNOPQRSTUVWX", 11), std::nullopt);
    EXPECT_EQ(SplitFlapBoard::fallbackWord("MURDER DESPAIR", 21), std::nullopt);
}

TEST(SplitFlapLayout, ChoiceSkipsTheLastAuthorOnTheFirstPass) {
    // A start whose first two candidates have different authors and fit the board.
    std::int64_t start = 0;
    // The search needs both conditions: equal authors would make the second candidate fall to the
    // author rule too, and a text above the capacity of 100 would be passed over for its length
    // instead.
    while (SplitFlapCorpus::attribution(start + 7) == SplitFlapCorpus::attribution(start + 15) ||
           SplitFlapCorpus::passage(start + 7).size() > 100 ||
           SplitFlapCorpus::passage(start + 15).size() > 100)
        ++start;
    SplitFlapBoard board = board21x7(start);
    board.choosePassage();
    EXPECT_EQ(board.passageIndex(), start + 7);
    EXPECT_EQ(board.lastAttribution(), SplitFlapCorpus::attribution(start + 7));
    EXPECT_FALSE(board.wordMode());

    SplitFlapBoard again = board21x7(start);
    // With this author marked as the last one shown, the candidate at start + 7 is skipped and the
    // next, 8 further on, is taken.
    again.setLastAttribution(std::string(SplitFlapCorpus::attribution(start + 7)));
    again.choosePassage();
    EXPECT_EQ(again.passageIndex(), start + 7 + 8);
    // Letters of the passage without spaces, plus the attribution with them.
    EXPECT_EQ(again.letters().size(), [&] {
        std::size_t n = SplitFlapCorpus::attribution(start + 15).size();
        for (char c : SplitFlapCorpus::passage(start + 15)) n += c != ' ';
        return n;
    }());
}

TEST(SplitFlapLayout, ShowPassageFallsBackToAChoiceWhenItCannotFit) {
    SplitFlapBoard board = board21x7(0);
    board.showPassage(3);
    EXPECT_EQ(board.passageIndex(), 3);
    EXPECT_EQ(board.lastAttribution(), SplitFlapCorpus::attribution(3));

    // At 11 columns a passage with a word of twelve or more letters cannot stand.
    std::int64_t longWord = -1;
    for (std::int64_t i = 0; i < SplitFlapCorpus::count && longWord < 0; ++i) {
        const auto p = SplitFlapCorpus::passage(i);
        std::size_t run = 0, longest = 0;
        // run counts the letters since the last space and is assigned inside the call, so longest
        // sees its new value.
        for (char c : p) longest = std::max(longest, run = c == ' ' ? 0 : run + 1);
        // The limit of 40 leaves the long word as the only obstacle: six usable rows × 10 give a
        // capacity of 60.
        if (longest >= 12 && p.size() <= 40) longWord = i;
    }
    ASSERT_GE(longWord, 0);
    SplitFlapBoard narrow(0, &kNoBlocks);
    narrow.resizeBoard(11, 8);
    narrow.setReserves(1, 1);
    narrow.showPassage(longWord);
    // The board must end on another passage that does have letters, not stay empty.
    EXPECT_NE(narrow.passageIndex(), longWord);
    EXPECT_FALSE(narrow.letters().empty());
}
