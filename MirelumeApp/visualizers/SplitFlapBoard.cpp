/*
 * Simulates a grid of flap cards that turn forward, glyph by glyph, from the one shown (cur_) to a
 * target (tgt_). update() runs a frame: it sizes the grid, settles the vocal mode, lets that mode
 * set targets and lit cells, applies strums and reveals, steps the cards and checks the shown
 * rows; writeCells() then turns the result into GPU records. The card arrays share one index, row
 * × cols_ + column. An empty letters_ means that no passage is laid out, so code that drops the
 * layout just clears it.
 */
#include "visualizers/SplitFlapBoard.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "visualizers/SplitFlapCorpus.h"
#include "visualizers/SplitFlapWordFilter.h"

namespace MirelumeApp {
namespace {

// A host may hand a stalled, negative or broken dt; the board then stands still for the frame
// instead of growing spins or freezing cards at a NaN phase.
float usableDt(float dt) { return std::isfinite(dt) && dt > 0.0f ? dt : 0.0f; }

// Sizes become integers below; anything a float→int conversion could not take counts as 1.
double usableSize(double v) { return std::isfinite(v) && v > 0.0 ? v : 1.0; }

// Rounds halves away from zero and brings the result into lo..hi before it becomes an int.
int roundedWithin(double v, int lo, int hi) {
    const double r = std::round(v);
    // The negated test also catches NaN, which gives lo.
    if (!(r >= lo)) return lo;
    if (r > hi) return hi;
    return static_cast<int>(r);
}

// Far more rows than any screen holds; a drawable of absurd proportions stops here instead of
// asking for billions of cards.
constexpr int kMaxRows = 1024;

} // namespace

// "A" is 1 and "Z" is 26. Lower case has no card, so callers must convert it first.
std::optional<int> SplitFlapBoard::glyphOf(char c) {
    if (c == ' ') return 0;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
    return std::nullopt;
}

std::int64_t SplitFlapBoard::randomFirstPassage() {
    std::random_device source;
    // Both bounds are inclusive, hence the − 1.
    std::uniform_int_distribution<std::int64_t> draw(0, SplitFlapCorpus::count - 1);
    return draw(source);
}

// Only the pointer to the blocked list is kept, so a list passed in must outlive the board. Any
// passage number is accepted: −1 wraps to the last one.
SplitFlapBoard::SplitFlapBoard(std::int64_t firstPassage, const std::vector<std::string>* blocked)
    : blocked_(blocked ? blocked : &SplitFlapWordFilter::blocked()) {
    passageIndex_ =
        ((firstPassage % SplitFlapCorpus::count) + SplitFlapCorpus::count) % SplitFlapCorpus::count;
    resizeBoard(21, 8);
}

// Blanks every card at once and drops the layout, whose cell numbers hold for the old width only.
void SplitFlapBoard::resizeBoard(int columns, int rowCount) {
    cols_ = std::max(columns, 3);
    rows_ = std::max(rowCount, 2);
    const auto n = static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_);
    cur_.assign(n, 0);
    tgt_.assign(n, 0);
    phase_.assign(n, 0.0f);
    spin_.assign(n, 0.0f);
    flipClock_.assign(n, idleClock);
    letters_.clear();
    revealed_ = 0;
}

void SplitFlapBoard::setViewSize(double widthPt, double heightPt) {
    viewWidthPt_ = widthPt;
    viewHeightPt_ = heightPt;
}

// Derives the grid from the view's width in points and the drawable's shape. A view of 400 × 800
// points on 800 × 1600 pixels gives round(11.1) = 11 columns and 11 × 0.58 × 2 = 12.76, so 13
// rows. A row is then 61.5 points high, and the reserves are 2 rows at the top and 1 at the
// bottom.
void SplitFlapBoard::sizeToDrawable(double width, double height) {
    const double w = usableSize(width);
    const double h = usableSize(height);
    // Until a real view size is known, a point is taken as two pixels.
    const double widthPt = viewWidthPt_ > 1.0 ? viewWidthPt_ : 0.5 * w;
    const double c = std::round(widthPt / 36.0);
    // Keeps the count within 11 to 21, with NaN falling to 11.
    const int columns = !(c >= 12.0) ? 11 : (c > 21.0 ? 21 : static_cast<int>(c));
    // Chosen so that a card comes out about 0.58 times as wide as it is high.
    const float rowsF = static_cast<float>(columns) * 0.58f * static_cast<float>(std::max(1.0, h)) /
                        static_cast<float>(std::max(1.0, w));
    const int rowCount = roundedWithin(rowsF, 2, kMaxRows);
    // Only on a real change, because resizing wipes the board and this runs every frame.
    if (columns != cols_ || rowCount != rows_) resizeBoard(columns, rowCount);

    const double heightPt = viewHeightPt_ > 1.0 ? viewHeightPt_ : 0.5 * h;
    const double rowHeight = std::max(heightPt / rows_, 1.0);
    const int top = std::max(1, roundedWithin(std::ceil(64.0 / rowHeight), 1, kMaxRows));
    const int bottom = std::max(1, roundedWithin(std::ceil(44.0 / rowHeight), 1, kMaxRows));
    if (top != topReserve_ || bottom != bottomReserve_) setReserves(top, bottom);
    // Worked out on every call, since the drawable can change shape without changing the grid.
    cardAspect_ = (static_cast<float>(w) / static_cast<float>(cols_)) /
                  (static_cast<float>(h) / static_cast<float>(rows_));
}

// A laid-out passage was placed for the old reserves, so it is dropped and must be laid out again.
void SplitFlapBoard::setReserves(int top, int bottom) {
    topReserve_ = top;
    bottomReserve_ = bottom;
    letters_.clear();
    revealed_ = 0;
}

// Blanks the cards at once, unlike clearBoard(), and leaves the passage number and the vocal mode
// alone.
void SplitFlapBoard::reset() {
    std::fill(cur_.begin(), cur_.end(), 0);
    std::fill(tgt_.begin(), tgt_.end(), 0);
    std::fill(phase_.begin(), phase_.end(), 0.0f);
    std::fill(spin_.begin(), spin_.end(), 0.0f);
    letters_.clear();
    revealed_ = 0;
    holdTimer_ = 0.0f;
    revealCooldown_ = 0.0f;
    idleTimer_ = 0.0f;
}

// Changes only the targets, so the letters flip on through the alphabet until they reach the
// blank.
void SplitFlapBoard::clearBoard() { std::fill(tgt_.begin(), tgt_.end(), 0); }

void SplitFlapBoard::revealNextLetter() {
    if (revealed_ >= letters_.size()) return;
    const Letter& l = letters_[revealed_];
    if (onBoard(l.cell)) tgt_[static_cast<std::size_t>(l.cell)] = l.glyph;
    // Counts a letter that lies off the board too, or the reveal would never finish.
    ++revealed_;
}

void SplitFlapBoard::setCard(std::int64_t cell, int cur, int tgt, float phase, float spin) {
    if (!onBoard(cell)) return;
    const auto i = static_cast<std::size_t>(cell);
    // Glyph numbers of any sign are wrapped on to the alphabet.
    cur_[i] = ((cur % glyphCount) + glyphCount) % glyphCount;
    tgt_[i] = ((tgt % glyphCount) + glyphCount) % glyphCount;
    phase_[i] = phase;
    spin_[i] = spin;
}

void SplitFlapBoard::advance(std::size_t card, double flips) {
    // The remainder is taken before the conversion, so a huge number of flips cannot overflow the
    // int.
    const int n = static_cast<int>(std::fmod(flips, static_cast<double>(glyphCount)));
    cur_[card] = (cur_[card] + n) % glyphCount;
}

// Each card is in one of three states: spinning from a strum, at rest on its target, or flipping
// towards it. Spin comes first and ignores the target; when it ends, the card flips on from
// wherever it stopped.
void SplitFlapBoard::step(float rawDt) {
    const float dt = usableDt(rawDt);
    // Friction is a factor per second, so spins die away alike at any frame rate; a dt of 0 gives
    // 1 and changes nothing.
    const float friction = std::pow(strumFriction, dt);
    for (std::size_t i = 0; i < cur_.size(); ++i) {
        if (spin_[i] > 0.0f) {
            phase_[i] += spin_[i] * dt;
            // The whole part of the phase counts finished flips: 2.3 moves the card two glyphs on
            // and keeps 0.3.
            if (phase_[i] >= 1.0f) {
                const double whole = std::floor(static_cast<double>(phase_[i]));
                phase_[i] = static_cast<float>(static_cast<double>(phase_[i]) - whole);
                advance(i, whole);
            }
            spin_[i] *= friction;
            // Decay alone would take very long to reach 0, and revealAndHold() waits for every
            // spin to be exactly 0.
            if (spin_[i] < strumStopSpin) spin_[i] = 0.0f;
        } else if (cur_[i] == tgt_[i]) {
            // Removes the fraction a spin leaves behind; writeCells() starts a word flip only at a
            // phase of exactly 0.
            phase_[i] = 0.0f;
        } else {
            phase_[i] += flipRate * dt;
            if (phase_[i] >= 1.0f) {
                // A long frame lands the card on its target rather than carrying it past and
                // around the alphabet once more.
                const double whole = std::floor(static_cast<double>(phase_[i]));
                // Cards turn forward only, so the distance wraps. With 2 flips left, a phase of
                // 2.4 lands on the target; with 3 left, it moves two and keeps 0.4.
                const int distance = (tgt_[i] - cur_[i] + glyphCount) % glyphCount;
                if (whole >= distance) {
                    cur_[i] = tgt_[i];
                    phase_[i] = 0.0f;
                } else {
                    phase_[i] = static_cast<float>(static_cast<double>(phase_[i]) - whole);
                    advance(i, whole);
                }
            }
        }
    }
}

// Spins the cards under the pointer's path since the last frame, which runs from uv − delta to uv.
// The negated comparisons also turn away NaN.
void SplitFlapBoard::applyStrum(const VizTouchState& touch) {
    if (!touch.active || !(touch.speed > strumMinSpeed) || cols_ < 1 || rows_ < 1) return;
    const double dx = touch.delta.first, dy = touch.delta.second;
    if (!(std::sqrt(dx * dx + dy * dy) > 0.0001)) return;
    const float s = std::min(touch.speed * strumGain, strumMaxSpin);
    // A slower spin would be cut to 0 by step() straight away.
    if (!(s >= strumStopSpin)) return;
    // Takes about one sample for each card crossed, up to 64 steps: 21 columns and a move of 0.1
    // sideways give ceil(2.1) = 3 steps, so 4 samples.
    const double steps = std::ceil(cols_ * std::abs(dx) + rows_ * std::abs(dy));
    const int n = !(steps >= 1.0) ? 1 : (steps > 64.0 ? 64 : static_cast<int>(steps));
    const double sx = touch.uv.first - dx, sy = touch.uv.second - dy;
    for (int i = 0; i <= n; ++i) {
        const double t = static_cast<double>(i) / n;
        const double col = cols_ * (sx + dx * t);
        const double row = rows_ * (sy + dy * t);
        // Truncation towards zero: anything above −1 and below the edge lands on a card.
        if (!(col > -1.0 && col < cols_ && row > -1.0 && row < rows_)) continue;
        const auto cell = static_cast<std::size_t>(static_cast<int>(row)) * static_cast<std::size_t>(cols_) +
                          static_cast<std::size_t>(static_cast<int>(col));
        // The maximum, not the sum, so several samples on one card do not pile up and a faster
        // spin is not slowed.
        spin_[cell] = std::max(spin_[cell], s);
    }
}

// Reports a tap in the frame of the release. It must see every frame, because it compares the
// touch with the one before.
bool SplitFlapBoard::detectTap(const VizTouchState& touch, double time) {
    bool tap = false;
    if (touch.active) {
        if (!touchWasActive_) {
            touchStartUV_ = touch.uv;
            touchStartTime_ = time;
            touchMoved_ = 0.0f;
        } else {
            const float mx = touch.uv.first - touchStartUV_.first;
            const float my = touch.uv.second - touchStartUV_.second;
            // Keeps the farthest distance reached, so a drag that returns to its start is not a
            // tap.
            touchMoved_ = std::max(touchMoved_, std::sqrt(mx * mx + my * my));
        }
    } else if (touchWasActive_) {
        tap = time - touchStartTime_ < 0.35 && touchMoved_ < 0.03f;
    }
    touchWasActive_ = touch.active;
    return tap;
}

void SplitFlapBoard::setVocalMode(VocalMode mode) {
    // update() calls this every frame; without the early return the board would be cleared each
    // time.
    if (mode == vocalMode_) return;
    clearBoard();
    letters_.clear();
    revealed_ = 0;
    holdTimer_ = 0.0f;
    wordCells_.clear();
    tickerRow_ = topReserve_;
    tickerCol_ = 0;
    vocalMode_ = mode;
}

void SplitFlapBoard::reportChoice(VizVocalLink& link) {
    // Written back so that the next handlePhrase() finds the board and the link in agreement.
    link.passage = passageIndex_;
    if (link.onBoardChose) link.onBoardChose(passageIndex_);
}

// Either the board picks a passage, after a tap or a request, and tells the link, or it follows
// the passage the link names. Then it lights the word being sung.
void SplitFlapBoard::handlePhrase(VizVocalLink& link, bool tap) {
    if (tap || link.advanceRequested) {
        // The request is used up here; left set, it would pick a new passage every frame.
        link.advanceRequested = false;
        clearBoard();
        choosePassage();
        reportChoice(link);
    } else {
        const std::int64_t t =
            ((link.passage % SplitFlapCorpus::count) + SplitFlapCorpus::count) % SplitFlapCorpus::count;
        // The empty case lays out the same passage again after a resize or a change of mode.
        if (letters_.empty() || t != passageIndex_) {
            clearBoard();
            showPassage(t);
            // If the board ended up on another passage, the link must learn of it, or the next
            // frame would see a mismatch and start over.
            if (passageIndex_ != t) reportChoice(link);
        }
    }
    const std::int64_t w = link.sungWord;
    if (w >= 0 && w < static_cast<std::int64_t>(wordCells_.size())) {
        const auto& cells = wordCells_[static_cast<std::size_t>(w)];
        litCells_.insert(cells.begin(), cells.end());
        // A held word stays lit but flips once. Each letter's clock starts one stagger further
        // below zero than the one before, so the flips run along the word.
        if (w != flippedWord_) {
            for (std::size_t j = 0; j < cells.size(); ++j)
                if (onBoard(cells[j]))
                    flipClock_[static_cast<std::size_t>(cells[j])] = -wordFlipStagger * static_cast<float>(j);
        }
    }
    // Stored even when no word is sung, so the same word flips again after a pause.
    flippedWord_ = w;
}

void SplitFlapBoard::tickTicker(VizVocalLink& link) {
    const int avail = usableRows();
    // With no new serial the last word is lit again, because update() clears the lit cells every
    // frame.
    if (avail <= 0 || link.noteSerial == lastVocalSerial_) {
        if (!wordCells_.empty()) litCells_.insert(wordCells_.back().begin(), wordCells_.back().end());
        return;
    }
    lastVocalSerial_ = link.noteSerial;
    // One character per code point of the UTF-8 text: ASCII upper-cased, anything else a
    // character off the cards (it keeps its column).
    std::string text;
    for (const char c : link.sungText) {
        const auto byte = static_cast<unsigned char>(c);
        // Skips UTF-8 continuation bytes, so a two-byte "é" takes one column.
        if ((byte & 0xC0u) == 0x80u) continue;
        text.push_back(byte >= 0x80u ? '\0' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    }
    // The serial is already noted, so a word too long for a row is dropped and not tried again.
    if (text.empty() || text.size() > static_cast<std::size_t>(cols_)) return;
    const int length = static_cast<int>(text.size());
    tickerRow_ = std::max(tickerRow_, topReserve_);
    // Words are not split: with 11 columns, "HELLO" leaves the column at 6 and "WORLD" just fits,
    // as 6 + 5 = 11; the next word starts a new row.
    if (tickerCol_ + length > cols_) {
        ++tickerRow_;
        tickerCol_ = 0;
    }
    // When the usable rows are full, the board is cleared and writing starts again at the top.
    if (tickerRow_ >= topReserve_ + avail) {
        clearBoard();
        wordCells_.clear();
        tickerRow_ = topReserve_;
        tickerCol_ = 0;
    }
    std::vector<std::int64_t> cells;
    for (int i = 0; i < length; ++i) {
        const std::int64_t cell = static_cast<std::int64_t>(tickerRow_) * cols_ + tickerCol_ + i;
        const auto glyph = glyphOf(text[static_cast<std::size_t>(i)]);
        if (!onBoard(cell) || !glyph) continue;
        tgt_[static_cast<std::size_t>(cell)] = *glyph;
        cells.push_back(cell);
    }
    // The extra column is the space between words.
    tickerCol_ += length + 1;
    // Must come before the move below, which empties `cells`.
    litCells_.insert(cells.begin(), cells.end());
    wordCells_.push_back(std::move(cells));
}

void SplitFlapBoard::revealAndHold(const VizFrameInput& frame, float dt) {
    if (revealed_ >= letters_.size()) {
        const bool spinning = std::any_of(spin_.begin(), spin_.end(), [](float s) { return s > 0.0f; });
        // Cards still spinning from a strum hold the clock, so the passage stays until they
        // settle.
        if (!spinning) holdTimer_ += dt;
        // In phrase mode the link or a tap decides when to move on, not this timer.
        if (vocalMode_ == VocalMode::none && holdTimer_ > passageHold) {
            clearBoard();
            choosePassage();
        }
        return;
    }
    if (vocalMode_ == VocalMode::phrase) {
        for (int k = 0; k < 3; ++k) revealNextLetter();
        return;
    }
    idleTimer_ += dt;
    const auto onset = VizNoteOnset::coalesced(frame.noteOnsets);
    // A group of onsets reveals one to four letters and starts the cooldown. Onsets during the
    // cooldown are not saved up, though the idle timer can still reveal a letter.
    if (onset && revealCooldown_ <= 0.0f) {
        const auto k = std::clamp<std::int64_t>(onset->count, 1, 4);
        for (std::int64_t i = 0; i < k; ++i) revealNextLetter();
        revealCooldown_ = revealEvery;
        idleTimer_ = 0.0f;
    } else if (idleTimer_ >= idleReveal) {
        revealNextLetter();
        idleTimer_ = 0.0f;
    }
}

void SplitFlapBoard::update(const VizFrameInput& frame) {
    const float dt = usableDt(frame.dt);
    setViewSize(frame.viewSize.width, frame.viewSize.height);
    // Sizing comes first because everything below uses the grid and its reserves.
    sizeToDrawable(frame.drawableSize.width, frame.drawableSize.height);
    revealCooldown_ = std::max(revealCooldown_ - dt, 0.0f);

    VizVocalLink* link = frame.vocal.get();
    const VocalMode mode =
        !link || !link->active ? VocalMode::none : (link->phraseMode ? VocalMode::phrase : VocalMode::ticker);
    setVocalMode(mode);
    const bool tap = detectTap(frame.touch, frame.time);
    // Cleared before the mode's handler, which lights this frame's cells for writeCells().
    litCells_.clear();

    switch (mode) {
        case VocalMode::phrase:
            handlePhrase(*link, tap);
            break;
        case VocalMode::ticker:
            tickTicker(*link);
            applyStrum(frame.touch);
            break;
        case VocalMode::none:
            if (letters_.empty()) choosePassage();
            break;
    }
    if (mode != VocalMode::ticker) {
        applyStrum(frame.touch);
        revealAndHold(frame, dt);
    }
    step(dt);
    // Runs after the step because it looks at the glyphs now showing, not at the targets.
    guardTransit();
}

// `out` needs room for one record per card. The call also moves the word-flip clocks on by dt, so
// it belongs once in a frame, after update().
void SplitFlapBoard::writeCells(float rawDt, SplitFlapCell* out) {
    const float dt = usableDt(rawDt);
    for (std::size_t j = 0; j < cur_.size(); ++j) {
        SplitFlapCell& cell = out[j];
        int next = (cur_[j] + 1) % glyphCount;
        float phase = phase_[j];
        if (flipClock_[j] > idleClock) {
            flipClock_[j] += dt;
            const float o = wordFlipRate * flipClock_[j];
            // A clock below zero is still waiting for its turn; at 1 the leaf has gone over and
            // the clock goes idle.
            if (o >= 1.0f) {
                flipClock_[j] = idleClock;
            } else if (o > 0.0f && phase_[j] == 0.0f && cur_[j] == tgt_[j]) {
                // The card turns a leaf over and shows its own letter again.
                next = cur_[j];
                phase = o;
            }
        }
        cell.glyphShown = static_cast<float>(cur_[j]);
        cell.glyphNext = static_cast<float>(next);
        cell.phase = phase;
        // A card on its way to or from the blank is still drawn; 0 means not drawn, 1 plain and 2
        // lit.
        const bool drawn = cur_[j] != 0 || tgt_[j] != 0;
        cell.present = !drawn ? 0.0f : (litCells_.count(static_cast<std::int64_t>(j)) ? 2.0f : 1.0f);
    }
}

std::string SplitFlapBoard::rowText(int row) const {
    std::string text(static_cast<std::size_t>(cols_), ' ');
    if (row < 0 || row >= rows_) return text;
    const auto base = static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_);
    for (std::size_t c = 0; c < text.size(); ++c)
        text[c] = alphabet[static_cast<std::size_t>(cur_[base + c])];
    return text;
}

// Looks for listed words in what each row shows, including those that form by chance as the cards
// turn, and moves the first letter of a match one glyph on. If that card was on its target, step()
// then takes it round the alphabet back to it.
void SplitFlapBoard::guardTransit() {
    if (blocked_->empty()) return;
    for (int row = 0; row < rows_; ++row) {
        // The text as it stood at the start of the row: a word broken here does not hide another.
        std::string& text = rowScratch_;
        text.assign(static_cast<std::size_t>(cols_), ' ');
        const auto base = static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_);
        for (std::size_t c = 0; c < text.size(); ++c)
            text[c] = alphabet[static_cast<std::size_t>(cur_[base + c])];
        for (const std::string& word : *blocked_) {
            const auto at = text.find(word);
            // An empty entry would match at column 0 in every row, so it is skipped.
            if (word.empty() || at == std::string::npos) continue;
            const std::size_t i = base + at;
            cur_[i] = (cur_[i] + 1) % glyphCount;
            phase_[i] = 0.0f;
        }
    }
}

} // namespace MirelumeApp
