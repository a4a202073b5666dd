#pragma once
// Maps a position on a performance strip (0 at one end, 1 at the other) to scale degrees,
// MIDI notes, ridges (the tactile steps of a strum strip) and a velocity. Degrees come either
// from a named scale repeated over some octaves from a root, or from a ready-made ladder of
// fractional MIDI notes (microtonal tunings). Plain value type; every query recomputes.
#include "GlissScale.h"

#include <cstdint>
#include <vector>

namespace qvbrain {

enum class RidgeDensity : int32_t { Coarse = 0, Medium = 1, Fine = 2 };

// Ridges per note: 4 coarse, 16 fine, 8 for medium and anything else.
int ridgesPerNote(RidgeDensity density);

class GlissGrid {
public:
    // A ladder (ascending fractional MIDI notes, top end included) of two or more entries is
    // moved into the grid; a shorter one is ignored and left with the caller.
    GlissGrid(int root, GlissScale scale, int octaves, RidgeDensity density,
              std::vector<float>&& ladder = {});

    int root() const { return root_; }
    GlissScale scale() const { return scale_; }
    int octaves() const { return octaves_; }
    RidgeDensity density() const { return density_; }
    const std::vector<float>& ladder() const { return ladder_; }

    // D: ladder entries - 1, else scale size x octaves (negative octaves give a negative count).
    int degreeCount() const;
    // Degrees from one root to the next.
    int degreesPerRoot() const;

    // Pitch of degree k; with a ladder, k is clamped to it.
    float degreeMidiF(int k) const;
    // As degreeMidiF, ladder pitches rounded to the nearest note (halves away from zero).
    int degreeMidi(int k) const;
    // The named scale's note of degree k, ignoring any ladder. Negative degrees fall below the root.
    int degreeMidiLegacy(int k) const;

    // The strip is cut into D + 1 equal cells; x outside 0..1 is clamped, NaN counts as 0.
    int degreeAt(double x) const;
    // Unquantised pitch across the octaves, ignoring scale and ladder.
    float continuousMidi(double x) const;
    float thereminMidi(double x, bool quantize) const;

    int ridgeCount() const;
    // -1 when the grid has no ridges.
    int ridgeIndex(double x) const;
    // Pitch of the degree a ridge lies in.
    int pitchForRidge(int r) const;
    float pitchForRidgeF(int r) const;
    // The ridge sits on a note (first ridge of its degree).
    bool isRootRidge(int r) const;
    bool isRootDegree(int k) const;

    // 35 + 6.5 |y|, saturating at 124; NaN gives 30.
    static int velocity(double y);

private:
    int64_t degreeCount64() const;
    int64_t ridgeCount64() const;
    int64_t scaleNote(int64_t k) const;
    int64_t ridgeDegree(int r) const;

    int32_t root_;
    GlissScale scale_;
    int32_t octaves_;
    RidgeDensity density_;
    std::vector<float> ladder_;
};

} // namespace qvbrain
