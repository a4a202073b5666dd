/*
 * Turns a position from 0 to 1, or a ridge number, into a MIDI pitch on a grid of scale degrees. A
 * constant table supplies the label, family and semitone intervals of each scale. A grid takes its
 * pitches from its note override if it has one, otherwise from its own custom intervals, otherwise
 * from the table. Positions become a degree or a ridge first, ridges are divided down to degrees,
 * and the degree is then looked up as a pitch. Positions and degrees are clamped on the way, so
 * input beyond the ends lands on an end or a bounded degree.
 */
#include "OrvaneKit/GlissGrid.h"
#include "OrvaneKit/GlissScale.h"
#include "OrvaneKit/MidiNoteNames.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace OrvaneKit {

namespace {

// The intervals are semitones above the base note, rising from 0 and staying below 12; the octave
// arithmetic in degreeMidi builds on that.
struct ScaleRow {
    std::string_view label;
    GlissScaleFamily family;
    std::vector<std::int64_t> intervals;
};

// Rows are found by the raw value of GlissScale, so their order must match the enum. A missing row
// would not fail to compile but leave an empty one at the end. The static table is built once, on
// the first call, and references into it stay valid afterwards.
const std::array<ScaleRow, 27>& scaleTable() {
    using F = GlissScaleFamily;
    const std::vector<std::int64_t> majorIntervals{0, 2, 4, 5, 7, 9, 11};
    static const std::array<ScaleRow, 27> table{{
        {"Pent\u2212", F::pentatonic, {0, 3, 5, 7, 10}},
        {"Pent+", F::pentatonic, {0, 2, 4, 7, 9}},
        {"Maj", F::majorModes, majorIntervals},
        {"Min", F::minor, {0, 2, 3, 5, 7, 8, 10}},
        {"Chrom", F::bluesSymmetric, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"Dorian", F::majorModes, {0, 2, 3, 5, 7, 9, 10}},
        {"Phrygian", F::majorModes, {0, 1, 3, 5, 7, 8, 10}},
        {"Lydian", F::majorModes, {0, 2, 4, 6, 7, 9, 11}},
        {"Mixolyd", F::majorModes, {0, 2, 4, 5, 7, 9, 10}},
        {"Locrian", F::majorModes, {0, 1, 3, 5, 6, 8, 10}},
        {"Harm min", F::minor, {0, 2, 3, 5, 7, 8, 11}},
        {"Mel min", F::minor, {0, 2, 3, 5, 7, 9, 11}},
        {"Blues\u2212", F::bluesSymmetric, {0, 3, 5, 6, 7, 10}},
        {"Blues+", F::bluesSymmetric, {0, 2, 3, 4, 7, 9}},
        {"Whole", F::bluesSymmetric, {0, 2, 4, 6, 8, 10}},
        {"Dim", F::bluesSymmetric, {0, 2, 3, 5, 6, 8, 9, 11}},
        {"Aug", F::bluesSymmetric, {0, 3, 4, 7, 8, 11}},
        {"Hirajoshi", F::pentatonic, {0, 2, 3, 7, 8}},
        {"In-sen", F::pentatonic, {0, 1, 5, 7, 10}},
        {"Iwato", F::pentatonic, {0, 1, 5, 6, 10}},
        {"Egyptian", F::pentatonic, {0, 2, 5, 7, 10}},
        {"Hung min", F::minor, {0, 2, 3, 6, 7, 8, 11}},
        {"Phryg dom", F::minor, {0, 1, 4, 5, 7, 8, 10}},
        {"CUSTOM 1", F::custom, majorIntervals},
        {"CUSTOM 2", F::custom, majorIntervals},
        {"CUSTOM 3", F::custom, majorIntervals},
        {"CUSTOM 4", F::custom, majorIntervals},
    }};
    return table;
}

// The raw value must be a row number from 0 to 26, since the indexing does not check it.
const ScaleRow& row(GlissScale scale) { return scaleTable()[static_cast<std::size_t>(rawValue(scale))]; }

std::size_t pitchClass(std::int64_t note) {
    // The remainder takes the sign of the note, so -1 gives -1 here and is moved up to 11.
    const std::int64_t r = note % 12;
    return static_cast<std::size_t>(r < 0 ? r + 12 : r);
}

// Degrees and spans beyond these can only come from broken settings; limiting them keeps every
// product below inside 64 bits (intervals < 12, ridges per note <= 16).
constexpr std::int64_t kMaxSpanOctaves = std::int64_t{1} << 24;
constexpr std::int64_t kMaxDegree = std::int64_t{1} << 40;

// Rounds towards minus infinity where plain division rounds towards zero: -1 / 7 is 0, but
// floorDiv(-1, 7) is -1. That puts degrees below the base note in the octave beneath it.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// NaN needs its own branch because clamp would hand it on, and the callers cast the result to an
// integer.
double unitPosition(double x) { return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0); }

} // namespace

std::string_view label(GlissScaleFamily family) {
    constexpr std::array<std::string_view, 5> labels{"Pentatonic", "Major & Modes", "Minor",
                                                     "Blues & Symmetric", "Custom"};
    return labels[static_cast<std::size_t>(rawValue(family))];
}

std::string_view label(GlissScale scale) { return row(scale).label; }
GlissScaleFamily family(GlissScale scale) { return row(scale).family; }
const std::vector<std::int64_t>& intervals(GlissScale scale) { return row(scale).intervals; }

// Slots count from 0, so custom1 gives 0. This relies on the custom scales having the highest raw
// values.
std::optional<int> customSlot(GlissScale scale) {
    const int raw = rawValue(scale);
    return raw >= rawValue(GlissScale::custom1) ? std::optional<int>(raw - rawValue(GlissScale::custom1))
                                                : std::nullopt;
}

std::vector<GlissScale> scales(GlissScaleFamily in) {
    std::vector<GlissScale> out;
    for (GlissScale s : allCases<GlissScale>()) {
        if (family(s) == in) {
            out.push_back(s);
        }
    }
    return out;
}

// Note 60 gives 60 / 12 - 1 = 4, so note 0 lies in octave -1.
std::int64_t midiOctave(std::int64_t note) { return note / 12 - 1; }
std::string_view midiPitchClassNameASCII(std::int64_t note) {
    return midiPitchClassNamesASCII[pitchClass(note)];
}
std::string_view midiPitchClassNameGlyph(std::int64_t note) {
    return midiPitchClassNamesGlyph[pitchClass(note)];
}
std::string midiNoteNameASCII(std::int64_t note) {
    return std::string(midiPitchClassNameASCII(note)) + std::to_string(midiOctave(note));
}
std::string midiNoteNameGlyph(std::int64_t note) {
    return std::string(midiPitchClassNameGlyph(note)) + std::to_string(midiOctave(note));
}

// An override or a custom interval list with fewer than two entries is dropped, and the grid then
// falls back to the next source of pitches. The size is tested before the move, so the check sees
// the full list.
GlissGrid::GlissGrid(std::int64_t baseNote_, GlissScale scale_, std::int64_t spanOctaves_,
                     RidgeDensity density_, std::optional<std::vector<float>> noteOverride_,
                     std::optional<std::vector<std::int64_t>> customIntervals_)
    : baseNote(baseNote_), scale(scale_), spanOctaves(spanOctaves_), density(density_),
      noteOverride(noteOverride_ && noteOverride_->size() >= 2 ? std::move(noteOverride_) : std::nullopt),
      customIntervals(customIntervals_ && customIntervals_->size() >= 2 ? std::move(customIntervals_)
                                                                        : std::nullopt) {}

// The reference points either into this grid or into the static table, so it must not outlive the
// grid.
const std::vector<std::int64_t>& GlissGrid::gridIntervals() const {
    return customIntervals && !customIntervals->empty() ? *customIntervals : intervals(scale);
}

std::int64_t GlissGrid::span() const { return std::clamp<std::int64_t>(spanOctaves, 0, kMaxSpanOctaves); }

// Seven intervals over two octaves give 14 steps. A span of zero or less gives none.
std::int64_t GlissGrid::steps() const { return static_cast<std::int64_t>(gridIntervals().size()) * span(); }

// This is the number of the top degree, not the number of notes: degrees run from 0 up to and
// including it. An override of 15 notes therefore gives 14.
std::int64_t GlissGrid::degreeCount() const {
    if (noteOverride && !noteOverride->empty()) {
        return static_cast<std::int64_t>(noteOverride->size()) - 1;
    }
    return steps();
}

// With an override, fractional pitches are kept and degrees beyond either end repeat the end note.
// Without one, the result is the whole-number pitch from degreeMidi.
float GlissGrid::degreeMidiF(std::int64_t degree) const {
    if (noteOverride && !noteOverride->empty()) {
        const auto last = static_cast<std::int64_t>(noteOverride->size()) - 1;
        return (*noteOverride)[static_cast<std::size_t>(std::clamp<std::int64_t>(degree, 0, last))];
    }
    return static_cast<float>(degreeMidi(degree));
}

// Splits the degree into an octave and a place in the scale. With base 60 and the major intervals,
// degree 9 is octave 1, place 2, so 60 + 4 + 12 = 76. Degree -1 is octave -1, place 6, so 60 + 11
// - 12 = 59.
std::int64_t GlissGrid::degreeMidi(std::int64_t degree) const {
    if (noteOverride && !noteOverride->empty()) {
        const float f = degreeMidiF(degree);
        // A NaN or infinite override entry falls back to the base note, as casting it to an
        // integer would be undefined.
        return std::isfinite(f) ? static_cast<std::int64_t>(std::round(static_cast<double>(f))) : baseNote;
    }
    const auto& iv = gridIntervals();
    const auto k = static_cast<std::int64_t>(iv.size());
    const std::int64_t d = std::clamp(degree, -kMaxDegree, kMaxDegree);
    const std::int64_t octave = floorDiv(d, k);
    const std::int64_t j = d - octave * k;
    // Wrapping rather than overflowing for a base note near the ends of 64 bits.
    return static_cast<std::int64_t>(
        static_cast<std::uint64_t>(baseNote) +
        static_cast<std::uint64_t>(iv[static_cast<std::size_t>(j)] + 12 * octave));
}

// Divides the range into equal bands, one per degree including the top. With 14 as the top there
// are 15 bands, so 0.5 gives 7.5 and degree 7. Position 1 gives 15, which the clamp brings back to
// 14.
std::int64_t GlissGrid::degreeAt(double x) const {
    const std::int64_t top = degreeCount();
    const std::int64_t bands = top + 1;
    const double d = std::floor(static_cast<double>(bands) * unitPosition(x));
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(d), 0, std::max<std::int64_t>(top, 0));
}

float GlissGrid::continuousMidi(double x) const {
    return static_cast<float>(static_cast<double>(baseNote) +
                              12.0 * static_cast<double>(span()) * unitPosition(x));
}

// Ridges fill the steps between degrees, so 14 steps with 4 ridges each make 56. The last ridge
// belongs to the degree just below the top one.
std::int64_t GlissGrid::ridgeCount() const {
    return std::max<std::int64_t>(degreeCount(), 0) * ridgesPerNote(density);
}

std::int64_t GlissGrid::ridgeIndex(double x) const {
    const std::int64_t count = ridgeCount();
    // Without ridges the upper clamp bound below would be -1, under the lower bound, which clamp
    // does not allow.
    if (count <= 0) {
        return 0;
    }
    const double r = std::floor(static_cast<double>(count) * unitPosition(x));
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(r), 0, count - 1);
}

// Integer division gives neighbouring ridges the same note: at 4 ridges per note, ridges 4 to 7
// all play degree 1.
std::int64_t GlissGrid::pitchForRidge(std::int64_t ridge) const {
    const std::int64_t r = std::clamp<std::int64_t>(ridge, 0, std::max<std::int64_t>(ridgeCount() - 1, 0));
    return degreeMidi(r / ridgesPerNote(density));
}

float GlissGrid::pitchForRidgeF(std::int64_t ridge) const {
    const std::int64_t r = std::clamp<std::int64_t>(ridge, 0, std::max<std::int64_t>(ridgeCount() - 1, 0));
    return degreeMidiF(r / ridgesPerNote(density));
}

// True for the first ridge of every note, not only for notes on the scale's root.
bool GlissGrid::isRootRidge(std::int64_t ridge) const { return ridge % ridgesPerNote(density) == 0; }

// The root returns after one octave's worth of degrees. An override has no interval list to count,
// so its steps are shared evenly over the span: 15 notes over two octaves give 14 / 2 = 7, marking
// degrees 0, 7 and 14. The inner and outer minimum of 1 prevent division by zero.
bool GlissGrid::isRootDegree(std::int64_t degree) const {
    std::int64_t p = static_cast<std::int64_t>(gridIntervals().size());
    if (noteOverride && !noteOverride->empty()) {
        p = std::max<std::int64_t>((static_cast<std::int64_t>(noteOverride->size()) - 1) /
                                       std::max<std::int64_t>(spanOctaves, 1),
                                   1);
    }
    return degree % p == 0;
}

float GlissGrid::thereminMidi(double y, bool quantized) const {
    const double v = unitPosition(y);
    if (quantized) {
        return degreeMidiF(degreeAt(v));
    }
    return static_cast<float>(static_cast<double>(baseNote) + 12.0 * static_cast<double>(span()) * v);
}

// The direction of movement does not matter: a speed of 4 or -4 gives 35 + 26 = 61. The cap on the
// speed keeps infinity out of the arithmetic, and fast movement levels off at 124.
std::int64_t GlissGrid::velocity(double forSpeed) {
    if (std::isnan(forSpeed)) {
        return 35;
    }
    const double v = 35.0 + std::trunc(6.5 * std::min(std::fabs(forSpeed), 1e6));
    return static_cast<std::int64_t>(std::clamp(v, 30.0, 124.0));
}

} // namespace OrvaneKit
