#pragma once
// Follows the played pitch: jumps with a new note, smooths small wobbles with a median of four and an
// adaptive lag, and remembers recent settled pitches so a voice being left can keep its note.
#include <array>
#include <cstddef>
#include <cstdint>

namespace reson {

class NoteFilter {
public:
    static constexpr int32_t kHistoryLength = 16;
    static constexpr int32_t kLag = 8;
    // A change larger than this (semitones) is a new note rather than a bend or vibrato.
    static constexpr float kJumpThreshold = 0.4f;

    // fast: lag coefficient right after a jump; slow: what it relaxes to, and the stable note's
    // coefficient after a jump.
    void Init(float fastCoefficient, float slowCoefficient) noexcept;

    // One update per block. A strike always restarts the filter at the note.
    void Process(float note, bool strum) noexcept;

    float filteredNote() const noexcept { return filteredNote_; }
    float stableNote() const noexcept { return stableNote_; }
    float coefficient() const noexcept { return coefficient_; }
    // The stable note as it was kLag updates ago.
    float LaggedStableNote() const noexcept {
        return history_[static_cast<std::size_t>((writeIndex_ + kLag) % kHistoryLength)];
    }

private:
    static constexpr float kInitialNote = 69.0f;
    static constexpr float kRecoveryCoefficient = 0.01f;
    static constexpr float kSettledStableCoefficient = 0.01f;

    std::array<float, 4> previousValues_{};
    float filteredNote_ = kInitialNote;
    float stableNote_ = kInitialNote;
    std::array<float, kHistoryLength> history_{};
    int32_t writeIndex_ = 0;
    float coefficient_ = 0.5f;
    float stableCoefficient_ = 0.05f;
    float fastCoefficient_ = 0.5f;
    float slowCoefficient_ = 0.05f;
};

} // namespace reson
