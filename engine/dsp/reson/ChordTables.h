#pragma once
// Chords of the sympathetic strings: per table and polyphony, rows of semitone offsets with one entry
// per string of a voice (8 / polyphony strings).
#include <cstdint>

namespace reson {

inline constexpr int32_t kMaxPartPolyphony = 4;
inline constexpr int32_t kStringsPerPart = 8;

// The chords of one table at one polyphony: `count` rows of `width` offsets each.
struct ChordSet {
    const float* rows;
    int32_t count;
    int32_t width;

    const float* Row(int32_t chord) const noexcept { return rows + chord * width; }
};

// Each indexed by polyphony - 1.
extern const ChordSet kChordsClassic[kMaxPartPolyphony];
extern const ChordSet kChordsExtended[kMaxPartPolyphony];
extern const ChordSet kChordsVoiced[kMaxPartPolyphony];
extern const int32_t kChordsVoicedCounts[kMaxPartPolyphony];

// Table 1 is the extended set, 2 the voiced set and any other value the classic set; the polyphony
// is held to 1..4 so that every caller gets a valid set.
const ChordSet& ChordSetFor(int32_t table, int32_t polyphony) noexcept;

} // namespace reson
