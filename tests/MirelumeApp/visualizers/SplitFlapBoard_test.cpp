// The word board's state and frame update: sizing, flips, strums, taps, the three vocal modes,
// reveal pacing and hold, the cell records and a replay.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "visualizers/SplitFlapBoard.h"
#include "visualizers/SplitFlapCorpus.h"

using namespace MirelumeApp;

namespace {

// Drives a split-flap word board through its public calls and checks the state left behind. Some
// tests place single cards with setCard and advance them with step or writeCells; the others call
// update with hand-made frames, where sizing, choice of passage, reveal and vocal link work
// together. Time comes only from each frame's time and dt, so a test sets its own pace. The boards
// here share the address of this one empty list, which lives as long as the program, so the
// blocked-word guard never moves a card on while flips are being counted.
const std::vector<std::string> kBoardWithoutBlocks;

// Drawable and view get the same size, so 1280 × 760 yields the 21 × 7 board. time and dt are
// independent here; the caller keeps them in step where a test needs it.
VizFrameInput boardFrameAt(double time, float dt, double w = 1280, double h = 760) {
    VizFrameInput f;
    f.time = time;
    f.dt = dt;
    f.drawableSize = {w, h};
    f.viewSize = {w, h};
    return f;
}

// A 21 × 7 board with one reserved row at each end, its first passage chosen.
SplitFlapBoard sizedBoard(std::int64_t first = 0) {
    SplitFlapBoard board(first, &kBoardWithoutBlocks);
    // A dt of 0 lets this frame size the board and choose a passage while no letter is revealed
    // yet.
    board.update(boardFrameAt(0.0, 0.0f));
    return board;
}

int countSpinning(const SplitFlapBoard& b) {
    int n = 0;
    // The comparison adds 1 or 0, so a card counts until its spin is exactly 0.
    for (float s : b.spin()) n += s > 0.0f;
    return n;
}

} // namespace

TEST(SplitFlapBoard, SizesFromViewAndDrawable) {
    struct Case {
        double w, h, viewW, viewH;
        int cols, rows, top, bottom;
    };
    // In the second and third cases the view is half the drawable, and the board follows the view:
    // 1800 pixels shown in 900 points give the same 21 columns as 1280 in 1280.
    const Case cases[] = {
        {1280, 760, 1280, 760, 21, 7, 1, 1},
        {1800, 1000, 900, 500, 21, 7, 1, 1},
        {600, 400, 300, 200, 11, 4, 2, 1},
        {800, 400, 0, 0, 11, 3, 1, 1}, // no view size: half the drawable, 200 pt high
    };
    for (const Case& c : cases) {
        SplitFlapBoard board(0, &kBoardWithoutBlocks);
        // The view size goes in first, because sizeToDrawable works from it and falls back to half
        // the drawable when it is 0.
        board.setViewSize(c.viewW, c.viewH);
        board.sizeToDrawable(c.w, c.h);
        SCOPED_TRACE(c.w);
        EXPECT_EQ(board.cols(), c.cols);
        EXPECT_EQ(board.rows(), c.rows);
        EXPECT_EQ(board.topReserve(), c.top);
        EXPECT_EQ(board.bottomReserve(), c.bottom);
    }
    SplitFlapBoard board(0, &kBoardWithoutBlocks);
    board.setViewSize(1280, 760);
    board.sizeToDrawable(1280, 760);
    // Card width over card height: (1280 / 21) / (760 / 7) = 60.952 / 108.571.
    EXPECT_NEAR(board.cardAspect(), 0.5614035f, 1e-6f);
    EXPECT_EQ(board.usableRows(), 5);
    // Five usable rows count 20 characters each, one fewer than the 21 columns, so the capacity is
    // 100 and not 105.
    EXPECT_EQ(board.capacity(), 100);
}

TEST(SplitFlapBoard, BrokenSizesCountAsOneAndBoardsKeepTheirMinimum) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& [w, h] : {std::pair{nan, nan}, std::pair{-5.0, 0.0}, std::pair{inf, inf}}) {
        SplitFlapBoard board(0, &kBoardWithoutBlocks);
        board.setViewSize(nan, inf);
        board.sizeToDrawable(w, h);
        // Sizing from a drawable stops at 11 columns, however small or broken the width is.
        EXPECT_EQ(board.cols(), 11);
        EXPECT_GE(board.rows(), 2);
        EXPECT_TRUE(std::isfinite(board.cardAspect()));
    }
    SplitFlapBoard board(0, &kBoardWithoutBlocks);
    // A size given directly has a lower floor than one derived from a drawable: 3 columns by 2
    // rows, hence 6 cards.
    board.resizeBoard(1, 0);
    EXPECT_EQ(board.cols(), 3);
    EXPECT_EQ(board.rows(), 2);
    EXPECT_EQ(board.cur().size(), 6u);
    EXPECT_EQ(board.flipClock(), std::vector<float>(6, SplitFlapBoard::idleClock));
}

TEST(SplitFlapBoard, CardsFlipForwardToTheirTargets) {
    // Cards make 13 flips a second. The extra 0.01 % keeps rounding from leaving a step just short
    // of its flip.
    const float flip = 1.0f / 13.0f * 1.0001f;
    SplitFlapBoard board(0, &kBoardWithoutBlocks);
    board.setCard(0, 25, 0); // "Y" to the blank: "Z", then the blank
    // Glyph 0 is the blank and 1 to 26 are the letters. Cards never turn back, so 2 to 1 takes 24
    // flips to "Z", one to the blank and one to "A".
    board.setCard(1, 2, 1);  // "B" to "A": all the way round
    board.step(flip);
    EXPECT_EQ(board.cur()[0], 26);
    board.step(flip);
    EXPECT_EQ(board.cur()[0], 0);
    // Two steps are already done, so these 23 bring the total to 25.
    for (int i = 2; i < 25; ++i) board.step(flip);
    EXPECT_EQ(board.cur()[1], 0); // 25 flips: through "Z" to the blank
    board.step(flip);
    EXPECT_EQ(board.cur()[1], 1); // the 26th lands on "A"
    // A card on its target takes no further flip and keeps no leftover phase, even when time goes
    // on.
    board.step(flip);
    EXPECT_EQ(board.cur()[1], 1);
    EXPECT_EQ(board.phase()[1], 0.0f);
}

TEST(SplitFlapBoard, LongFramesLandOnTheTargetAndBrokenDtStandsStill) {
    SplitFlapBoard board(0, &kBoardWithoutBlocks);
    board.setCard(0, 1, 3);
    board.step(10.0f); // 130 flips due, but only two lie between
    EXPECT_EQ(board.cur()[0], 3);
    // Caught halfway through a flip, off its target and spinning, this card would show a movement
    // of any kind in its glyph, phase or spin.
    board.setCard(1, 1, 5, 0.5f, 10.0f);
    for (float dt :
         {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        board.step(dt);
        EXPECT_EQ(board.cur()[1], 1);
        EXPECT_EQ(board.phase()[1], 0.5f);
        EXPECT_EQ(board.spin()[1], 10.0f);
    }
}

TEST(SplitFlapBoard, SwipeSpinsTheCardsItCrossesAndFrictionStopsThem) {
    SplitFlapBoard board = sizedBoard();
    VizTouchState touch;
    touch.active = true;
    // The swipe ends at uv and started at uv minus delta, so it runs from 0.4 to 0.6 of the width:
    // columns 8.4 to 12.6 of 21, all in one row.
    touch.uv = {0.6f, 0.5f};
    touch.delta = {0.2f, 0.0f};
    touch.speed = 10.0f;
    board.applyStrum(touch);
    EXPECT_EQ(countSpinning(board), 5); // six samples, 0.84 columns apart: columns 8, 9, 10, 10, 11, 12
    // Column 10 is sampled twice and still has the same spin as the others.
    for (float s : board.spin()) EXPECT_TRUE(s == 0.0f || s == 45.0f);
    board.step(1.0f);
    // Friction leaves 8 % of the spin after one second: 45 × 0.08 = 3.6.
    for (float s : board.spin()) EXPECT_TRUE(s == 0.0f || std::abs(s - 3.6f) < 1e-4f);
    // Decay alone would leave a tiny remainder after these 10 seconds, so the count reaches 0 only
    // because a slow spin is cut off to exactly 0. The bound of 100 ends the loop if that fails.
    for (int i = 0; i < 100 && countSpinning(board) > 0; ++i) board.step(0.1f);
    EXPECT_EQ(countSpinning(board), 0);

    touch.speed = 0.04f; // too slow to strum
    board.applyStrum(touch);
    EXPECT_EQ(countSpinning(board), 0);
}

TEST(SplitFlapBoard, ShortStillPressesAreTaps) {
    struct Case {
        double duration;
        float moved;
        bool tap;
    };
    // The first case stays under both limits, the second is held too long and the third moves too
    // far; either one is enough to rule out a tap.
    for (const Case c : {Case{0.3, 0.02f, true}, Case{0.4, 0.0f, false}, Case{0.1, 0.05f, false}}) {
        SplitFlapBoard board(0, &kBoardWithoutBlocks);
        VizTouchState t;
        t.active = true;
        t.uv = {0.5f, 0.5f};
        EXPECT_FALSE(board.detectTap(t, 1.0));
        t.uv = {0.5f + c.moved, 0.5f};
        // The movement is reported while the touch is still down, as detectTap gathers it from
        // call to call.
        EXPECT_FALSE(board.detectTap(t, 1.0 + c.duration / 2));
        t.active = false;
        EXPECT_EQ(board.detectTap(t, 1.0 + c.duration), c.tap) << c.duration << " " << c.moved;
        // A release is reported once; a later call without a touch finds no press to end.
        EXPECT_FALSE(board.detectTap(t, 2.0 + c.duration));
    }
}

TEST(SplitFlapBoard, OnsetsRevealInBundlesAndSilenceRevealsSlowly) {
    SplitFlapBoard board = sizedBoard();
    ASSERT_FALSE(board.letters().empty());
    EXPECT_EQ(board.revealed(), 0u);
    auto withOnset = [](double time, float dt) {
        VizFrameInput f = boardFrameAt(time, dt);
        f.noteOnsets.push_back({0, 60.0f, 1.0f, 4});
        return f;
    };
    board.update(withOnset(0.02, 0.02f));
    EXPECT_EQ(board.revealed(), 4u);
    // This onset comes 0.05 s after the last reveal, too soon for another bundle. It is not made
    // up later: the onset at 0.10 s, 0.08 s after that reveal, brings the total to 8, not 12.
    board.update(withOnset(0.07, 0.05f));
    EXPECT_EQ(board.revealed(), 4u);
    board.update(withOnset(0.10, 0.03f));
    EXPECT_EQ(board.revealed(), 8u);

    // These frames add up to 0.75 s without an onset, which reveals nothing. The fourth makes it a
    // full second, and a single letter follows.
    for (int i = 1; i <= 3; ++i) board.update(boardFrameAt(0.1 + 0.25 * i, 0.25f));
    EXPECT_EQ(board.revealed(), 8u);
    board.update(boardFrameAt(1.1, 0.25f));
    EXPECT_EQ(board.revealed(), 9u);
}

TEST(SplitFlapBoard, FullPassageHoldsFifteenSecondsPausedBySpinning) {
    SplitFlapBoard board = sizedBoard();
    const auto first = board.passageIndex();
    double time = 0.0;
    // The guard count ends the loop if the reveal stalls, and the assertion after it then reports
    // the failure.
    for (int guard = 0; guard < 1000 && board.revealed() < board.letters().size(); ++guard) {
        VizFrameInput f = boardFrameAt(time += 0.1, 0.1f);
        f.noteOnsets.push_back({0, 60.0f, 1.0f, 4});
        board.update(f);
    }
    ASSERT_EQ(board.revealed(), board.letters().size());
    board.setCard(0, 1, 1, 0.0f, 40.0f); // a spinning card pauses the hold clock
    board.update(boardFrameAt(time += 0.1, 0.1f));
    EXPECT_EQ(board.holdTimer(), 0.0f);
    for (int guard = 0; guard < 100 && countSpinning(board) > 0; ++guard)
        board.update(boardFrameAt(time += 0.1, 0.1f));
    // 149 frames of 0.1 s make 14.9 s, just short of the hold. Two more frames follow, not one, so
    // that rounding in the summed dt cannot decide the result.
    for (int i = 0; i < 149; ++i) board.update(boardFrameAt(time += 0.1, 0.1f));
    EXPECT_EQ(board.passageIndex(), first);
    board.update(boardFrameAt(time += 0.1, 0.1f));
    board.update(boardFrameAt(time += 0.1, 0.1f));
    EXPECT_NE(board.passageIndex(), first);
    EXPECT_EQ(board.revealed(), 0u);
}

TEST(SplitFlapBoard, PhraseModeShowsTheSungPassageAndLightsTheSungWord) {
    SplitFlapBoard board = sizedBoard();
    auto link = std::make_shared<VizVocalLink>();
    link->active = true;
    link->phraseMode = true;
    // 372 − 370 = 2, the index expected below.
    link->passage = 372; // taken modulo the corpus
    link->sungWord = 2;
    int chose = 0;
    link->onBoardChose = [&](std::int64_t) { ++chose; };
    VizFrameInput f = boardFrameAt(0.1, 0.02f);
    f.vocal = link;
    board.update(f);
    EXPECT_EQ(board.vocalMode(), SplitFlapBoard::VocalMode::phrase);
    EXPECT_EQ(board.passageIndex(), 2);
    EXPECT_EQ(board.revealed(), 3u);
    // Following the passage named by the link is no choice of the board's own, so the callback
    // stays silent.
    EXPECT_EQ(chose, 0);
    ASSERT_GT(board.wordCells().size(), 2u);
    const auto& word = board.wordCells()[2];
    EXPECT_EQ(board.litCells(), std::unordered_set<std::int64_t>(word.begin(), word.end()));
    // Each letter's clock starts 0.035 s behind the one before it, letter 3 at −0.105 s, so the
    // word turns over from left to right.
    for (std::size_t j = 0; j < word.size(); ++j)
        EXPECT_FLOAT_EQ(board.flipClock()[static_cast<std::size_t>(word[j])],
                        -0.035f * static_cast<float>(j));

    // The frame holds the same shared link, so a change made here is seen by the next update.
    link->sungWord = -1;
    board.update(f);
    EXPECT_TRUE(board.litCells().empty());

    link->advanceRequested = true;
    std::int64_t reported = -1;
    // The new callback goes on counting in chose, which is still 0, so the final 1 proves a single
    // report for the request.
    link->onBoardChose = [&](std::int64_t p) {
        ++chose;
        reported = p;
    };
    board.update(f);
    EXPECT_FALSE(link->advanceRequested);
    EXPECT_NE(board.passageIndex(), 2);
    EXPECT_EQ(link->passage, board.passageIndex());
    EXPECT_EQ(reported, board.passageIndex());
    EXPECT_EQ(chose, 1);
}

TEST(SplitFlapBoard, WordFlipTurnsALeafOverOnCardsAtRest) {
    SplitFlapBoard board = sizedBoard();
    auto link = std::make_shared<VizVocalLink>();
    link->active = true;
    link->phraseMode = true;
    link->passage = 5;
    link->sungWord = 0;
    VizFrameInput f = boardFrameAt(0.1, 0.02f);
    f.vocal = link;
    board.update(f);
    const auto cell = static_cast<std::size_t>(board.wordCells()[0][0]);
    // Glyph and target are equal, so the card is at rest and only the clock started by the sung
    // word can move it.
    board.setCard(static_cast<std::int64_t>(cell), 7, 7);
    std::vector<SplitFlapCell> cells(board.cur().size());
    board.writeCells(0.05f, cells.data());
    EXPECT_EQ(cells[cell].glyphShown, 7.0f);
    EXPECT_EQ(cells[cell].glyphNext, 7.0f); // the same letter again
    // The leaf takes 1/7 s, so 0.05 s × 7 = 0.35 of the way.
    EXPECT_NEAR(cells[cell].phase, 0.35f, 1e-6f);
    // A lit card is marked 2; an unlit one with a letter is marked 1.
    EXPECT_EQ(cells[cell].present, 2.0f);
    board.writeCells(0.1f, cells.data()); // 0.15 s: past 1/7 s
    EXPECT_EQ(board.flipClock()[cell], SplitFlapBoard::idleClock);
    board.writeCells(0.1f, cells.data());
    // With the clock idle, the record names the following glyph again, as for an ordinary flip.
    EXPECT_EQ(cells[cell].glyphNext, 8.0f);
    EXPECT_EQ(cells[cell].phase, 0.0f);
}

TEST(SplitFlapBoard, CellRecordsDrawOnlyCardsWithALetter) {
    SplitFlapBoard board(0, &kBoardWithoutBlocks);
    board.setCard(0, 0, 0);
    board.setCard(1, 0, 5);
    board.setCard(2, 26, 0, 0.25f);
    // writeCells fills one record for each card through a bare pointer, so the buffer must be as
    // long as cur().
    std::vector<SplitFlapCell> cells(board.cur().size());
    board.writeCells(0.02f, cells.data());
    EXPECT_EQ(cells[0].present, 0.0f);
    // A blank card on its way to a letter is drawn too; only a blank that stays blank is left out.
    EXPECT_EQ(cells[1].present, 1.0f);
    EXPECT_EQ(cells[1].glyphNext, 1.0f);
    EXPECT_EQ(cells[2].present, 1.0f);
    EXPECT_EQ(cells[2].glyphNext, 0.0f); // "Z" flips to the blank
    EXPECT_EQ(cells[2].phase, 0.25f);
}

TEST(SplitFlapBoard, TickerWritesSyllablesAlongTheRowsAndClearsWhenFull) {
    SplitFlapBoard board = sizedBoard();
    auto link = std::make_shared<VizVocalLink>();
    link->active = true;
    link->phraseMode = false;
    VizFrameInput f = boardFrameAt(0.1, 0.02f);
    f.vocal = link;
    link->sungText = std::string(22, 'a'); // longer than the 21 columns
    // A changed serial marks a new note. This one is taken in, but its text is too wide for a row
    // and nothing is written.
    link->noteSerial = 1;
    board.update(f);
    EXPECT_EQ(board.vocalMode(), SplitFlapBoard::VocalMode::ticker);
    EXPECT_TRUE(board.wordCells().empty());
    EXPECT_TRUE(board.litCells().empty());

    link->sungText = "la";
    link->noteSerial = 2;
    board.update(f);
    ASSERT_EQ(board.wordCells().size(), 1u);
    // Row 1 is the first below the top reserve, so its cells start at 21. The small "l" lands as
    // glyph 12, "L".
    EXPECT_EQ(board.wordCells()[0], (std::vector<std::int64_t>{21, 22}));
    EXPECT_EQ(board.tgt()[21], 12);
    EXPECT_EQ(board.litCells().size(), 2u);
    board.update(f); // no new note: the last word stays lit
    EXPECT_EQ(board.litCells().size(), 2u);

    link->sungText = "n\xC3\xA9"; // "né": two characters, the accented one off the cards
    link->noteSerial = 20;
    board.update(f);
    // After "la" and one free column the word starts at column 3, cell 24. The accented character
    // takes column 4 without a cell, and the next free column leaves the cursor at 6.
    EXPECT_EQ(board.wordCells().back(), (std::vector<std::int64_t>{24}));
    EXPECT_EQ(board.tickerCol(), 6);

    link->sungText = std::string(20, 'o'); // one row each from here
    // Serial 3 follows 20 and still counts as new, as only a change matters. From column 6 the 20
    // letters do not fit, so the four notes fill rows 2 to 5.
    for (std::uint32_t s = 3; s < 7; ++s) {
        link->noteSerial = s;
        board.update(f);
    }
    EXPECT_EQ(board.tickerRow(), 5);
    link->noteSerial = 7;
    board.update(f); // past the last usable row: the board clears
    EXPECT_EQ(board.tickerRow(), 1);
    EXPECT_EQ(board.wordCells().size(), 1u);
    // The first cell of row 5 held an "o" before the clear and now heads for the blank.
    EXPECT_EQ(board.tgt()[5 * 21], 0);
}

TEST(SplitFlapBoard, AFixedStartAndTheSameFramesReplayTheSameBoard) {
    auto run = [] {
        SplitFlapBoard board(123, &kBoardWithoutBlocks);
        for (int i = 0; i < 400; ++i) {
            VizFrameInput f = boardFrameAt(i / 60.0, 1.0f / 60.0f);
            if (i % 7 == 0) f.noteOnsets.push_back({0, 60.0f, 1.0f, 1 + i % 3});
            if (i > 100 && i < 110) {
                f.touch.active = true;
                f.touch.uv = {0.1f * static_cast<float>(i - 100), 0.4f};
                f.touch.delta = {0.1f, 0.01f};
                f.touch.speed = 3.0f;
            }
            board.update(f);
        }
        // The tuple copies the state out, because the board ends with the lambda.
        return std::tuple{board.cur(), board.tgt(), board.phase(), board.letters(), board.passageIndex()};
    };
    EXPECT_EQ(run(), run());
}
