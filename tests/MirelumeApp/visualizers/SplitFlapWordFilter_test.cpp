// The word board's block list (reading its text, the built-in list) and the transit guard that
// keeps every blocked word off the board.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "visualizers/SplitFlapBoard.h"
#include "visualizers/SplitFlapWordFilter.h"

using namespace MirelumeApp;
using SplitFlapWordFilter::loadBlocklist;

using Lines = std::vector<std::string>;

// Follows blocked words from their source to the cards. loadBlocklist turns text into lines,
// loadBlocklistFile does the same for a file, and the built-in list passes through the same
// parser. A board is then given such a list by address, and guardTransit looks for its entries in
// the glyphs now showing and turns a card on where it finds one. It has to run after step, since
// flips are what bring a word together.
TEST(SplitFlapWordFilter, SplitsAtEveryLineEndAndTrimsUnicodeSpace) {
    struct Case {
        std::string text;
        Lines lines;
    };
    // The second text is written as two literals because a hex escape takes in every hex digit
    // after it, and the "F" would become part of \x85. One bad sequence anywhere empties the whole
    // list, so "GOOD" is lost along with it.
    const Case cases[] = {
        {" WORD \r\n\r\nOTHER\u2028", {"WORD", "OTHER"}},
        {"A\nB\vC\fD\rE\xC2\x85"
         "F\u2029G",
         {"A", "B", "C", "D", "E", "F", "G"}},
        {"\t\u00A0\u3000TWO WORDS\u2003 \n", {"TWO WORDS"}},
        {"word\n", {"word"}},                         // no case change
        {"\xEF\xBB\xBFSTART", {"\xEF\xBB\xBFSTART"}}, // a byte-order mark is not white space
        {"", {}},
        {" \n\t\r\n", {}},
        {"GOOD\n\xFF\n", {}},     // not UTF-8
        {"GOOD\n\xE2\x80", {}},   // truncated sequence
        {"\xC0\xAF", {}},         // overlong form
        {"\xED\xA0\x80", {}},     // surrogate
        {"\xF4\x90\x80\x80", {}}, // above U+10FFFF
        {"\xF0\x9F\x8E\xB5 NOTE", {"\xF0\x9F\x8E\xB5 NOTE"}},
    };
    for (const Case& c : cases) EXPECT_EQ(loadBlocklist(c.text), c.lines) << c.text;
}

TEST(SplitFlapWordFilter, FilesThatCannotBeReadGiveNoList) {
    // The process id keeps test runs at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("flap_filter_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(SplitFlapWordFilter::loadBlocklistFile(dir / "missing.txt").empty());
    EXPECT_TRUE(SplitFlapWordFilter::loadBlocklistFile(dir).empty());
    {
        // Each stream is a temporary, closed at the end of its statement, so the files are
        // complete before they are read. Binary mode keeps the \r\n as written.
        std::ofstream(dir / "bad.txt", std::ios::binary) << "WORD\n\xFE\xFF";
        std::ofstream(dir / "good.txt", std::ios::binary) << "WORD\r\nOTHER";
    }
    EXPECT_TRUE(SplitFlapWordFilter::loadBlocklistFile(dir / "bad.txt").empty());
    EXPECT_EQ(SplitFlapWordFilter::loadBlocklistFile(dir / "good.txt"), (Lines{"WORD", "OTHER"}));
    std::filesystem::remove_all(dir);
}

TEST(SplitFlapWordFilter, BuiltInListIsUpperCaseWordsOfThreeLettersOrMore) {
    const Lines& list = SplitFlapWordFilter::blocked();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list, loadBlocklist(SplitFlapWordFilter::builtInBlocklistText()));
    for (const std::string& w : list) {
        EXPECT_GE(w.size(), 3u) << w;
        for (char c : w) EXPECT_TRUE(c >= 'A' && c <= 'Z') << w;
    }
}

TEST(SplitFlapWordFilter, GuardBreaksTheFirstOccurrenceEachFrame) {
    const Lines blocked = {"CAT", "cat", "O D"};
    SplitFlapBoard board(0, &blocked);
    auto write = [&](std::int64_t row, std::string_view text) {
        for (std::size_t c = 0; c < text.size(); ++c) {
            const int g = *SplitFlapBoard::glyphOf(text[c]);
            // Glyph and target are the same, so only the guard can change these cards, and the
            // phase of 0.4 shows which ones it touched.
            board.setCard(row * board.cols() + static_cast<std::int64_t>(c), g, g, 0.4f);
        }
    };
    write(2, "CAT CAT");
    write(4, "GO DOWN");
    board.guardTransit();
    // The first card of the match goes one glyph on, "C" to "D", and its phase restarts at 0. The
    // second "CAT", at column 4, keeps its glyph and phase until the next call.
    EXPECT_EQ(board.rowText(2).substr(0, 7), "DAT CAT");
    EXPECT_EQ(board.phase()[2 * 21], 0.0f);
    EXPECT_EQ(board.phase()[2 * 21 + 4], 0.4f);
    EXPECT_EQ(board.rowText(4).substr(0, 7), "GP DOWN"); // an entry spanning the blank
    board.guardTransit();
    EXPECT_EQ(board.rowText(2).substr(0, 7), "DAT DAT");
    board.guardTransit();
    EXPECT_EQ(board.rowText(2).substr(0, 7), "DAT DAT"); // nothing left to break; "cat" never matches

    // An empty list leaves the cards alone.
    const Lines none;
    SplitFlapBoard open(0, &none);
    open.setCard(0, 3, 3);
    open.guardTransit();
    EXPECT_EQ(open.cur()[0], 3);
}

TEST(SplitFlapWordFilter, ABlockedTargetNeverCompletes) {
    const Lines blocked = {"CAT"};
    SplitFlapBoard board(0, &blocked);
    const char* word = "CAT";
    // All three cards start at the blank; "T" needs the most flips, 20, about 1.5 s at 13 a
    // second.
    for (int c = 0; c < 3; ++c) board.setCard(c, 0, *SplitFlapBoard::glyphOf(word[c]));
    for (int frame = 0; frame < 2000; ++frame) {
        board.step(1.0f / 60.0f);
        // The guard runs between the step and the check. When it turns "C" to "D", that card needs
        // 26 flips, 2 s, to come round again, so 2000 frames, some 33 s, cover many such rounds.
        board.guardTransit();
        ASSERT_EQ(board.rowText(0).find("CAT"), std::string::npos) << frame;
    }
}
