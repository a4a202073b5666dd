#pragma once
// What the koi pond draws of a fish: its coloured patches (fixed per fish index), the smoothed,
// undulating spine built from its chain, and the triangle strips of body, pectoral fins and tail
// lobes written as vertices in pond coordinates.
#include <array>
#include <vector>

#include "visualizers/KoiPondTypes.h"

namespace MirelumeApp {

// The body's half width along its length, as a share of the shoulder's: x from nose (0) to tail
// root (1), clamped; smooth steps between fixed knots.
float koiBodyWidthMul(float x);
KoiPoint koiCatmullRom(KoiPoint p0, KoiPoint p1, KoiPoint p2, KoiPoint p3, float t);
// The patches of fish `index`: up to four, orange first, then black.
std::vector<KoiAnatomyPatch> koiAnatomy(int index);
// Per fish four slots at 16 bytes each; a black patch stores −latR, slots without a patch zeros.
KoiPatchBuffer koiPatchBuffer(const std::array<std::vector<KoiAnatomyPatch>, 5>& anatomy);

struct KoiSpineSample {
    KoiPoint position;
    KoiPoint tangent;
    float halfWidth = 0;
};

// The strips of one fish at a time; its scratch (13 displaced joints, 49 smoothed samples) is
// reused for every fish, so building a frame allocates nothing.
class KoiFishGeometry {
public:
    static constexpr int joints = 13;
    static constexpr int samples = 49;
    static constexpr int bodyVertices = 100;
    static constexpr int finVertices = 4;
    static constexpr int lobeVertices = 10;
    static constexpr int verticesPerFish = bodyVertices + 2 * finVertices + 2 * lobeVertices;

    // Appends the fish's vertices to `vertices` and its ranges (body, fin +1, fin −1, lobe +1,
    // lobe −1; the body only when abstract) to `ranges`. The chain must have 13 joints or more.
    void build(const KoiFish& fish, int fishIndex, float vigorLevel, const KoiStyle& style,
               std::vector<KoiVertex>& vertices, std::vector<KoiDrawRange>& ranges);

    // The smoothed spine at t (0 nose, 1 tail root) after `build` or `smooth`.
    KoiSpineSample sampleSmoothed(float t) const;
    // Displaces the chain by the travelling wave and smooths it into 49 samples.
    void smooth(const KoiFish& fish, float vigorLevel, const KoiStyle& style);
    KoiPoint sample(int i) const { return {smX_[i], smY_[i]}; }
    float sampleHalfWidth(int i) const { return smHW_[i]; }

private:
    std::array<float, samples> smX_{}, smY_{}, smHW_{};
    std::array<float, joints> jX_{}, jY_{};
};

} // namespace MirelumeApp
