#pragma once
// Everything a voice can sing is planned when the voice is created, so a note on the audio
// thread only copies a ready gesture list: the four lists of each built-in syllable and
// the three lists of each lyric syllable, with the lead times an onset needs.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "BuiltinSyllables.h"
#include "control/score/Gesture.h"
#include "phonetics/syllables/Segment.h"

namespace vocalith {
class English;
}

namespace vocalith_ffi {

using GestureList = std::vector<vocalith::Gesture>;

// Release groups of a sung syllable: its articulation, its pitch and vibrato, and its note-off
// tail (which keeps sounding until the next onset cuts it).
inline constexpr double kNoteGroup = 100.0;
inline constexpr double kNotePitchGroup = 101.0;
inline constexpr double kOffGroup = 102.0;

// Whether a nucleus is sung as written: a vowel, or a diphthong of two parts.
bool sung_as_written(std::string_view nucleus, double female, double child);

struct BuiltinLists {
    GestureList on;
    GestureList off;
    GestureList legato;
    GestureList resume;
};

struct Lyric {
    GestureList on;
    GestureList legato;
    GestureList off;
    float lead_legato_ms = 0.0f;
    float lead_ms = 0.0f;
    uint32_t word = 0;
};

// Reads a short IPA text into consonant segments; absent when nothing was read or any
// segment is not an inventory consonant.
std::optional<std::vector<vocalith::Segment>> segs(std::string_view ipa, double female, double child);

// Drops gestures that address no articulator, aspiration, closure or lung drive, and clears
// pitch and vibrato targets: the pitch comes from the source settings.
void tail_filter(GestureList& list);

// Filters and adjusts a planned note-on list by a syllable's retiming numbers.
GestureList retime(GestureList list, const Retiming& parameters);

// Adds the glide from the held vowel toward the first articulation of the syllable's tail.
GestureList with_glide(GestureList on, const GestureList& tail);

// A legato onset keeps the breath flowing: lung-drive gestures start at once and rise fast.
GestureList lungdrive_transform(GestureList on);

// The smallest onset of a held vowel gesture; the largest double when there is none.
double vowel_start(const GestureList& list) noexcept;

std::array<BuiltinLists, kBuiltinCount> plan_builtin_syllables(double female, double child);

// Description of built-in row `row`: bit 0 when its onset reads as consonants, bit 1 when its
// nucleus is sung as written, the count of its note-on gestures from bit 2 up.
uint32_t syllable_info(std::size_t row, const std::array<BuiltinLists, kBuiltinCount>& lists, double female,
                       double child);

// At most this many lyric syllables are sung.
inline constexpr std::size_t kMaxLyrics = 256;

// The lyric table of `words` (UTF-8); empty when they give no sung syllable.
std::vector<Lyric> build_lyric_table(std::string_view words, double female, double child);

// The English reader every lyric table uses, with its dictionary loaded once per process.
const vocalith::English& shared_english();

} // namespace vocalith_ffi
