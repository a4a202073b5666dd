#pragma once
// The split-flap word board without its GPU objects: a grid of flip cards that travel forward
// through the alphabet to their targets, passages revealed letter by letter as notes are played,
// swipes that set cards spinning, taps, and the sung voice's two ways of writing on the board.
// The renderer owns one board, feeds it every frame and copies its cell records to the GPU; the
// board itself is plain C++ so every rule of it can be tested without a device.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// The record one card hands to the GPU (16 bytes, board index order).
struct SplitFlapCell {
    float glyphShown = 0.0f; // the glyph the card shows now
    float glyphNext = 0.0f;  // the glyph its flip leads to
    float phase = 0.0f;      // progress of the flip, 0 at rest
    float present = 0.0f;    // 0 not drawn, 1 drawn, 2 drawn lit
};
static_assert(sizeof(SplitFlapCell) == 16);

class SplitFlapBoard {
public:
    enum class VocalMode { none = 0, phrase = 1, ticker = 2 };

    struct Letter {
        std::int64_t cell = 0;
        int glyph = 0;
        bool operator==(const Letter&) const = default;
    };

    // The blank followed by "A" to "Z"; a glyph is a position in it.
    static constexpr std::string_view alphabet = " ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static constexpr int glyphCount = 27;
    // The glyph of a character, or none when it is not on the cards.
    static std::optional<int> glyphOf(char c);

    // A uniform draw over the corpus, from the system's random source: the board's first passage.
    static std::int64_t randomFirstPassage();

    // `blocked` is the list the transit guard enforces (the process's list unless a test gives
    // its own); it must outlive the board.
    explicit SplitFlapBoard(std::int64_t firstPassage, const std::vector<std::string>* blocked = nullptr);

    // Frame steps 1 to 8: sizing, the vocal mode, taps, the mode's handling, strum, reveal and
    // hold, card dynamics and the transit guard.
    void update(const VizFrameInput& frame);
    // Frame step 9: the cell records, which also advances the word-flip clocks by dt. `out` holds
    // cols × rows records.
    void writeCells(float dt, SplitFlapCell* out);

    // Board sizing from a drawable size in pixels (and the stored view size in points).
    void sizeToDrawable(double width, double height);
    void setViewSize(double widthPt, double heightPt);
    void resizeBoard(int columns, int rowCount);
    void reset();
    void clearBoard();
    void revealNextLetter();
    void step(float dt);
    void applyStrum(const VizTouchState& touch);
    bool detectTap(const VizTouchState& touch, double time);
    void tickTicker(VizVocalLink& link);
    void guardTransit();

    // Passages and layout.
    void choosePassage();
    void showPassage(std::int64_t index);
    void chooseWord();
    static std::optional<std::string> fallbackWord(std::string_view passage, int columns);
    std::optional<std::vector<Letter>> layOut(const std::vector<std::string_view>& words);
    std::int64_t capacity() const;
    int usableRows() const { return rows_ - topReserve_ - bottomReserve_; }

    // State, read by the renderer and by tests.
    int cols() const { return cols_; }
    int rows() const { return rows_; }
    int topReserve() const { return topReserve_; }
    int bottomReserve() const { return bottomReserve_; }
    float cardAspect() const { return cardAspect_; }
    bool wordMode() const { return wordMode_; }
    const std::vector<int>& cur() const { return cur_; }
    const std::vector<int>& tgt() const { return tgt_; }
    const std::vector<float>& phase() const { return phase_; }
    const std::vector<float>& spin() const { return spin_; }
    const std::vector<float>& flipClock() const { return flipClock_; }
    const std::vector<Letter>& letters() const { return letters_; }
    std::size_t revealed() const { return revealed_; }
    std::int64_t passageIndex() const { return passageIndex_; }
    VocalMode vocalMode() const { return vocalMode_; }
    const std::vector<std::vector<std::int64_t>>& wordCells() const { return wordCells_; }
    const std::unordered_set<std::int64_t>& litCells() const { return litCells_; }
    float holdTimer() const { return holdTimer_; }
    const std::string& lastAttribution() const { return lastAttribution_; }
    int tickerRow() const { return tickerRow_; }
    int tickerCol() const { return tickerCol_; }
    // The text a row shows now (cur), the blank as a space.
    std::string rowText(int row) const;

    // Test hooks: put a card in a given state, or the board at a given passage index.
    void setCard(std::int64_t cell, int cur, int tgt, float phase = 0.0f, float spin = 0.0f);
    void setPassageIndex(std::int64_t index) { passageIndex_ = index; }
    void setReserves(int top, int bottom);
    void setLastAttribution(std::string a) { lastAttribution_ = std::move(a); }

    static constexpr float flipRate = 13.0f;
    static constexpr float revealEvery = 0.07f;
    static constexpr float idleReveal = 0.8f;
    static constexpr float passageHold = 15.0f;
    static constexpr float strumGain = 14.0f;
    static constexpr float strumMaxSpin = 45.0f;
    static constexpr float strumFriction = 0.08f;
    static constexpr float strumMinSpeed = 0.05f;
    static constexpr float strumStopSpin = 0.5f;
    static constexpr float wordFlipRate = 7.0f;
    static constexpr float wordFlipStagger = 0.035f;
    static constexpr float idleClock = -1000.0f;

private:
    void setVocalMode(VocalMode mode);
    void handlePhrase(VizVocalLink& link, bool tap);
    void revealAndHold(const VizFrameInput& frame, float dt);
    void reportChoice(VizVocalLink& link);
    void advance(std::size_t card, double flips);
    bool onBoard(std::int64_t cell) const {
        return cell >= 0 && cell < static_cast<std::int64_t>(cur_.size());
    }

    const std::vector<std::string>* blocked_;
    int cols_ = 21;
    double viewWidthPt_ = 0.0;
    double viewHeightPt_ = 0.0;
    int topReserve_ = 1;
    int bottomReserve_ = 1;
    bool wordMode_ = false;
    int rows_ = 8;
    std::vector<int> cur_, tgt_;
    std::vector<float> phase_, spin_;
    std::vector<Letter> letters_;
    std::size_t revealed_ = 0;
    std::int64_t passageIndex_ = 0;
    VocalMode vocalMode_ = VocalMode::none;
    std::vector<std::vector<std::int64_t>> wordCells_;
    std::unordered_set<std::int64_t> litCells_;
    std::vector<float> flipClock_;
    std::int64_t flippedWord_ = -1;
    int tickerRow_ = 0;
    int tickerCol_ = 0;
    std::uint32_t lastVocalSerial_ = 0;
    bool touchWasActive_ = false;
    VizFloatPair touchStartUV_{0.0f, 0.0f};
    double touchStartTime_ = 0.0;
    float touchMoved_ = 0.0f;
    float holdTimer_ = 0.0f;
    std::string lastAttribution_;
    float revealCooldown_ = 0.0f;
    float idleTimer_ = 0.0f;
    float cardAspect_ = 0.58f;
    std::string rowScratch_; // the guard's row text, kept to spare an allocation per row
};

} // namespace MirelumeApp
