/*
 * Turns a position from 0 to 1, a scale degree or a ridge number into a MIDI pitch. Positions
 * become degrees through degreeAt, or ridges through ridgeIndex, and a ridge is reduced to its
 * degree before the pitch is looked up. Degrees come from a repeating scale above the root or,
 * when one was supplied, from an explicit ladder of pitches; continuousMidi and degreeMidiLegacy
 * ignore the ladder. The counts are derived on each call from what the constructor stored.
 */
#include "GlissGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qvbrain {

namespace {

// Arithmetic runs in 64 bits so absurd octave counts or degrees cannot overflow; results
// handed out saturate to the int range.
int saturate(int64_t v) {
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Clamp that tolerates an empty range (hi < lo) by answering lo.
int64_t clampLow(int64_t v, int64_t lo, int64_t hi) { return std::max(lo, std::min(v, hi)); }

// NaN needs its own test because the position is later cast to an integer, which is undefined for
// NaN. Infinities go to the nearest end.
double unitPosition(double x) { return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0); }

// C++ division truncates toward zero, but degrees below the root belong to the octave beneath: -1
// over 7 must give -1, not 0.
int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

// Each result must stay a power of two, because isRootRidge uses it as a bit mask.
int ridgesPerNote(RidgeDensity density) {
    switch (density) {
        case RidgeDensity::Coarse:
            return 4;
        case RidgeDensity::Fine:
            return 16;
        default:
            return 8;
    }
}

GlissGrid::GlissGrid(int root, GlissScale scale, int octaves, RidgeDensity density,
                     std::vector<float>&& ladder)
    : root_(root), scale_(scale), octaves_(octaves), density_(density) {
    // A ladder needs two pitches to span one degree. A shorter one is dropped, and from then on an
    // empty ladder_ means that the scale is used.
    if (ladder.size() >= 2) ladder_ = std::move(ladder);
}

// Counts steps, not notes, so the highest degree is itself valid: seven notes over two octaves
// give 14, with degrees 0 to 14.
int64_t GlissGrid::degreeCount64() const {
    if (!ladder_.empty()) return static_cast<int64_t>(ladder_.size()) - 1;
    return static_cast<int64_t>(intervals(scale_).size()) * octaves_;
}

int64_t GlissGrid::ridgeCount64() const { return degreeCount64() * ridgesPerNote(density_); }

int64_t GlissGrid::scaleNote(int64_t k) const {
    const std::vector<int>& steps = intervals(scale_);
    const auto n = static_cast<int64_t>(steps.size());
    // The remainder of a negative k is negative, hence the second addition. With root 60 and a
    // major scale, k = -1 gives index 6, so 11 + 60 - 12 = 59.
    const int64_t index = ((k % n) + n) % n;
    return steps[static_cast<size_t>(index)] + static_cast<int64_t>(root_) + 12 * floorDiv(k, n);
}

int GlissGrid::degreeCount() const { return saturate(degreeCount64()); }

int GlissGrid::degreesPerRoot() const {
    if (ladder_.empty()) return static_cast<int>(intervals(scale_).size());
    // Both lower limits of 1 prevent a division by zero, here for the octaves and in isRootDegree
    // for the result. A ladder of 25 pitches over two octaves gives 12.
    const int64_t perRoot = degreeCount64() / std::max(1, octaves_);
    return saturate(std::max<int64_t>(1, perRoot));
}

float GlissGrid::degreeMidiF(int k) const {
    if (ladder_.empty()) return static_cast<float>(scaleNote(k));
    // A ladder stops at its end pitches, whereas the scale branch continues past either end.
    return ladder_[static_cast<size_t>(clampLow(k, 0, degreeCount64()))];
}

int GlissGrid::degreeMidi(int k) const {
    if (ladder_.empty()) return saturate(scaleNote(k));
    return saturate(std::lround(ladder_[static_cast<size_t>(clampLow(k, 0, degreeCount64()))]));
}

int GlissGrid::degreeMidiLegacy(int k) const { return saturate(scaleNote(k)); }

int GlissGrid::degreeAt(double x) const {
    const int64_t d = degreeCount64();
    // The range is split into one equal cell per note. With d = 14, 0.5 gives floor(7.5) = 7,
    // while 1.0 gives 15 and is clamped to 14.
    const double cell = std::floor(static_cast<double>(d + 1) * unitPosition(x));
    return saturate(clampLow(static_cast<int64_t>(cell), 0, d));
}

float GlissGrid::continuousMidi(double x) const {
    const float span = 12.0f * static_cast<float>(octaves_);
    return span * static_cast<float>(unitPosition(x)) + static_cast<float>(root_);
}

float GlissGrid::thereminMidi(double x, bool quantize) const {
    return quantize ? degreeMidiF(degreeAt(x)) : continuousMidi(x);
}

int GlissGrid::ridgeCount() const { return saturate(ridgeCount64()); }

int GlissGrid::ridgeIndex(double x) const {
    const int64_t count = ridgeCount64();
    if (count <= 0) return -1;
    // Position 1.0 lands one past the last ridge, so it is clamped back: of 112 ridges it selects
    // 111.
    const double ridge = std::trunc(static_cast<double>(count) * unitPosition(x));
    return saturate(clampLow(static_cast<int64_t>(ridge), 0, count - 1));
}

int64_t GlissGrid::ridgeDegree(int r) const {
    // Without ridges the inverted range makes clampLow answer 0, so the result is degree 0. With
    // 14 degrees of 8 ridges, the last ridge, 111, belongs to degree 13.
    return clampLow(r, 0, ridgeCount64() - 1) / ridgesPerNote(density_);
}

int GlissGrid::pitchForRidge(int r) const { return degreeMidi(saturate(ridgeDegree(r))); }

float GlissGrid::pitchForRidgeF(int r) const { return degreeMidiF(saturate(ridgeDegree(r))); }

bool GlissGrid::isRootRidge(int r) const { return (r & (ridgesPerNote(density_) - 1)) == 0; }

bool GlissGrid::isRootDegree(int k) const { return k % degreesPerRoot() == 0; }

int GlissGrid::velocity(double y) {
    // The sign of y is ignored. A speed of 1 gives 6 and so velocity 41; large values stop at 35 +
    // 89 = 124, and NaN gives 30.
    const double scaled = 6.5 * std::fabs(y);
    // Clamped before truncation so huge or infinite input saturates instead of overflowing.
    const double step = std::isnan(scaled) ? -5.0 : std::clamp(std::trunc(scaled), -5.0, 89.0);
    return 35 + static_cast<int>(step);
}

} // namespace qvbrain
