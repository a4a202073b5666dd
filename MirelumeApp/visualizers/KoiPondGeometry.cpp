/*
 * Turns a fish's joint chain into triangle strips, and a fish's index into a repeatable set of
 * patches. `build` runs `smooth` first, which fills the member arrays with displaced joints and
 * then with spine samples and half widths; body, fins and tail are all placed from those arrays.
 * They hold one fish at a time, so samples read afterwards belong to the last fish smoothed.
 * Vertices and ranges are appended to the caller's vectors, which are not cleared here. The
 * patches depend on no fish state and can be made separately.
 */
#include "visualizers/KoiPondGeometry.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

namespace {

// x is the place along the body, w the width there as a share of the shoulder's.
struct Knot {
    float x, w;
};
// The x values must rise from 0 to 1, since the search in `koiBodyWidthMul` walks them in order.
constexpr std::array<Knot, 9> kBodyKnots{{{0.0f, 0.55f},
                                          {0.04f, 0.80f},
                                          {0.10f, 0.94f},
                                          {0.20f, 0.93f},
                                          {0.34f, 1.00f},
                                          {0.55f, 0.78f},
                                          {0.72f, 0.54f},
                                          {0.86f, 0.26f},
                                          {1.00f, 0.15f}}};

KoiPoint add(KoiPoint a, KoiPoint b) { return {a.x + b.x, a.y + b.y}; }
KoiPoint sub(KoiPoint a, KoiPoint b) { return {a.x - b.x, a.y - b.y}; }
KoiPoint scale(float s, KoiPoint v) { return {s * v.x, s * v.y}; }
// A quarter turn that keeps the length: (1, 0) becomes (0, 1). The whole file takes this as the +1
// side of a tangent.
KoiPoint perp(KoiPoint v) { return {-v.y, v.x}; }
// The unit vector along v, or `fallback` when v is shorter than 1e-6.
KoiPoint normalizedOr(KoiPoint v, KoiPoint fallback) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // Joints or samples lying on top of each other would otherwise divide by nearly zero.
    if (length < 1e-6f) return fallback;
    return {v.x / length, v.y / length};
}

// `first` picks the block of draws, so orange and black patches of one fish do not repeat each
// other. With draws from 0 to 1, an orange patch is centred between 0.2 and 0.78 along the body
// and within 0.72 to either side.
KoiAnatomyPatch patchAt(float s, int first, int j, bool black) {
    const float jf = static_cast<float>(j);
    const auto offset = [s, first](int k) { return s + static_cast<float>(first + k); };
    const float a = koiDraw((offset(0) + jf) * 12.9898f + 78.233f);
    const float b = koiDraw((offset(1) + jf) * 12.9898f + 156.466f);
    const float c = koiDraw((offset(2) + jf) * 12.9898f + 234.699f);
    const float d = koiDraw((jf + offset(3)) * 12.9898f + 312.932f);
    if (black)
        return {0.22f + 0.55f * a, 0.75f * (2.0f * b - 1.0f), 0.08f + 0.08f * c, 0.35f + 0.40f * d, true};
    return {0.2f + 0.58f * a, 0.72f * (2.0f * b - 1.0f), 0.07f + 0.09f * c, 0.32f + 0.42f * d, false};
}

// The curve starts at b0 and ends at q2; q1 bends it without lying on it in general.
KoiPoint bezier(KoiPoint b0, KoiPoint q1, KoiPoint q2, float u) {
    const float om = 1.0f - u;
    return add(add(scale(om * om, b0), scale(2.0f * om * u, q1)), scale(u * u, q2));
}

} // namespace

float koiBodyWidthMul(float x) {
    x = std::min(std::max(x, 0.0f), 1.0f);
    // Stops at the last segment at the latest, so k + 1 stays a valid knot even at x = 1.
    std::size_t k = 0;
    while (k + 2 < kBodyKnots.size() && x > kBodyKnots[k + 1].x) ++k;
    const Knot k0 = kBodyKnots[k], k1 = kBodyKnots[k + 1];
    const float span = k1.x - k0.x;
    const float l = span <= 1e-6f ? 0.0f : (x - k0.x) / span;
    // The smooth step is flat at each knot, so the outline has no kinks there. At x = 0.445,
    // halfway between 0.34 and 0.55, the width is 0.89.
    return k0.w + (k1.w - k0.w) * (l * l) * (3.0f - 2.0f * l);
}

// Runs from p1 at t = 0 to p2 at t = 1; p0 and p3 shape the slopes, so neighbouring spans join
// smoothly.
KoiPoint koiCatmullRom(KoiPoint p0, KoiPoint p1, KoiPoint p2, KoiPoint p3, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    const auto axis = [&](float a0, float a1, float a2, float a3) {
        return 0.5f * (2.0f * a1 + (a2 - a0) * t + (2.0f * a0 - 5.0f * a1 + 4.0f * a2 - a3) * t2 +
                       (3.0f * a1 - a0 - 3.0f * a2 + a3) * t3);
    };
    return {axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)};
}

std::vector<KoiAnatomyPatch> koiAnatomy(int index) {
    // Draws reach at most 15 past s, so a spacing of 97 keeps the seeds of different fish apart.
    const float s = 97.0f * static_cast<float>(index) + 13.0f;
    const float r = koiDraw(12.9898f * s + 39.1165f);
    std::vector<KoiAnatomyPatch> patches;
    if (r >= 0.75f) {
        patches.push_back({0.13f, 0.0f, 0.085f, 0.5f, false}); // one spot on the head
        return patches;
    }
    const float countDraw = koiDraw((s + 1.0f) * 12.9898f + 78.233f);
    // r picks the pattern: below 0.45 two to four orange patches and no black, from there to 0.75
    // two or three orange with one or two black. A count draw of 0.7 gives four in the first case
    // and three in the second.
    const int orange =
        r < 0.45f ? 2 + static_cast<int>(3.0f * countDraw) : 2 + static_cast<int>(2.0f * countDraw);
    const int black = r < 0.45f ? 0 : 1 + static_cast<int>(2.0f * koiDraw((s + 10.0f) * 12.9898f + 78.233f));
    for (int j = 0; j < orange; ++j) patches.push_back(patchAt(s, 2, j, false));
    for (int j = 0; j < black; ++j) patches.push_back(patchAt(s, 11, j, true));
    // Three orange and two black make five; the last black one is dropped, because the buffer has
    // four slots per fish.
    if (patches.size() > 4) patches.resize(4);
    return patches;
}

KoiPatchBuffer koiPatchBuffer(const std::array<std::vector<KoiAnatomyPatch>, 5>& anatomy) {
    KoiPatchBuffer buffer{};
    for (std::size_t fish = 0; fish < anatomy.size(); ++fish) {
        const auto& patches = anatomy[fish];
        for (std::size_t slot = 0; slot < std::min<std::size_t>(patches.size(), 4); ++slot) {
            const KoiAnatomyPatch& p = patches[slot];
            // The sign of the last field carries the colour, so latR itself must be positive. Slot
            // 1 of fish 2 lands at index 9.
            buffer[fish * 4 + slot] = {p.t, p.lat, p.tR, p.black ? -p.latR : p.latR};
        }
    }
    return buffer;
}

void KoiFishGeometry::smooth(const KoiFish& fish, float vigorLevel, const KoiStyle& style) {
    const auto& joint = fish.chain.joints();
    // The floor leaves a resting fish a little movement, even when its bias is negative.
    const float vig = std::min(std::max(vigorLevel + fish.vigorBias, 0.02f), 1.1f);
    const float k = std::min(0.07f + 0.2f * vig, 0.35f);
    const float amp = 0.018f * fish.sizeScale;
    // The travelling wave: each joint pushed sideways, more toward the tail, later toward the tail.
    for (int j = 0; j < joints; ++j) {
        // Clamped at both ends, so the nose and the tail root take their direction from a single
        // neighbour.
        const KoiPoint ahead = joint[static_cast<std::size_t>(std::min(j + 1, joints - 1))];
        const KoiPoint behind = joint[static_cast<std::size_t>(std::max(j - 1, 0))];
        const KoiPoint t = normalizedOr(sub(ahead, behind), {1, 0});
        const float jf = static_cast<float>(j);
        // The power term is 0 at the nose, about 0.59 at joint 6 and 1 at joint 12, so the head
        // holds still while the tail swings. A lag of 0.55 per joint adds up to 6.6 radians,
        // slightly more than one full wave along the body.
        const float d = std::sin(fish.phase - 0.55f * jf) * std::pow(jf / 12.0f, 0.75f) *
                        std::max(fish.gaitEnv, 0.12f) * k * amp;
        const KoiPoint n = perp(t);
        const KoiPoint here = joint[static_cast<std::size_t>(j)];
        // Written to separate arrays because the next joint's direction still needs the
        // undisplaced position of this one.
        jX_[static_cast<std::size_t>(j)] = here.x + d * n.x;
        jY_[static_cast<std::size_t>(j)] = here.y + d * n.y;
    }
    const auto displaced = [this](int j) {
        return KoiPoint{jX_[static_cast<std::size_t>(j)], jY_[static_cast<std::size_t>(j)]};
    };
    const float shoulder = fish.sizeScale * style.shoulderHalfWidth;
    for (int a = 0; a < joints - 1; ++a) {
        for (int q = 0; q < 4; ++q) {
            const float u = 0.25f * static_cast<float>(q);
            // The end joints are repeated where a neighbour is lacking. Twelve spans of four steps
            // fill samples 0 to 47.
            const KoiPoint p = koiCatmullRom(displaced(std::max(a - 1, 0)), displaced(a), displaced(a + 1),
                                             displaced(std::min(a + 2, joints - 1)), u);
            const auto i = static_cast<std::size_t>(4 * a + q);
            smX_[i] = p.x;
            smY_[i] = p.y;
            smHW_[i] = shoulder * koiBodyWidthMul((static_cast<float>(a) + u) / 12.0f);
        }
    }
    // The loop ends three quarters of the way through the last span, so the tail root is set here
    // by itself.
    smX_[samples - 1] = jX_[joints - 1];
    smY_[samples - 1] = jY_[joints - 1];
    smHW_[samples - 1] = shoulder * koiBodyWidthMul(1.0f);
}

KoiSpineSample KoiFishGeometry::sampleSmoothed(float t) const {
    constexpr int n = samples;
    // t = 0.35 gives 16.8: sample 16 blended with 17 by 0.8. At t = 1 both indices are 48, so
    // nothing past the end is read.
    const float g = std::min(std::max(t * static_cast<float>(n - 1), 0.0f), static_cast<float>(n - 1));
    const int i0 = static_cast<int>(g);
    const float f = g - static_cast<float>(i0);
    const int i1 = std::min(i0 + 1, n - 1);
    const KoiPoint a = sample(i0), b = sample(i1);
    KoiSpineSample out;
    out.position = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
    out.halfWidth = smHW_[static_cast<std::size_t>(i0)] +
                    (smHW_[static_cast<std::size_t>(i1)] - smHW_[static_cast<std::size_t>(i0)]) * f;
    // Taken across the neighbours on both sides of the blended pair, which evens out small bends.
    out.tangent = normalizedOr(sub(sample(std::min(i1 + 1, n - 1)), sample(std::max(i0 - 1, 0))), {1, 0});
    return out;
}

void KoiFishGeometry::build(const KoiFish& fish, int fishIndex, float vigorLevel, const KoiStyle& style,
                            std::vector<KoiVertex>& vertices, std::vector<KoiDrawRange>& ranges) {
    smooth(fish, vigorLevel, style);
    const auto put = [&vertices](KoiPoint p, float along, float side) {
        vertices.push_back({p.x, p.y, along, side});
    };
    // Must be called after the strip's vertices are in, since the count is the growth since
    // `start`.
    const auto range = [&](std::uint32_t kind, std::size_t start) {
        ranges.push_back(
            {fishIndex, kind, static_cast<int>(start), static_cast<int>(vertices.size() - start)});
    };

    // Body: a rounded nose ahead of the first sample, then both edges of every sample.
    std::size_t start = vertices.size();
    // Points from the nose towards the tail, so subtracting along it moves ahead of the fish.
    const KoiPoint dir = normalizedOr(sub(sample(1), sample(0)), {1, 0});
    const float hw0 = smHW_[0];
    const KoiPoint nose = sub(sample(0), scale(0.9f * hw0, dir));
    const KoiPoint p = scale(0.42f * hw0, perp(dir));
    put(add(nose, p), 0, 1);
    put(sub(nose, p), 0, -1);
    for (int i = 0; i < samples; ++i) {
        const KoiPoint t =
            normalizedOr(sub(sample(std::min(i + 1, samples - 1)), sample(std::max(i - 1, 0))), {1, 0});
        const KoiPoint offset = scale(smHW_[static_cast<std::size_t>(i)], perp(t));
        const float along = static_cast<float>(i) / 48.0f;
        // The +1 side always comes before the -1 side; the strip relies on this alternation. With
        // the two nose vertices this makes 100.
        put(add(sample(i), offset), along, 1);
        put(sub(sample(i), offset), along, -1);
    }
    range(KoiDrawRange::body, start);
    if (style.abstract) return;

    // The same clamped vigour as in `smooth`, so fins and tail keep in step with the body's wave.
    const float vig = std::min(std::max(vigorLevel + fish.vigorBias, 0.02f), 1.1f);
    // Pectoral fins, sweeping back from the shoulders and fluttering with the gait.
    for (const float sigma : {1.0f, -1.0f}) {
        start = vertices.size();
        const KoiSpineSample at = sampleSmoothed(0.35f);
        const KoiPoint n = perp(at.tangent);
        const float alpha =
            style.finSweep + 0.16f * (vig + 0.3f) * std::sin(0.8f * fish.phase + fish.finPhase - 0.35f);
        const KoiPoint root = add(at.position, scale(1.02f * sigma * at.halfWidth, n));
        // alpha is measured from straight sideways towards the tail. sigma mirrors the sideways
        // part alone, so both fins sweep back.
        const KoiPoint d = add(scale(std::sin(alpha), at.tangent), scale(sigma * std::cos(alpha), n));
        const KoiPoint dp = perp(d);
        const float length = fish.sizeScale * style.finLength;
        const KoiPoint tip = add(root, scale(length, d));
        // The fin is 0.44 of its length wide at the root and tapers to 0.132 at the tip.
        put(sub(root, scale(0.22f * length, dp)), 0, -1);
        put(add(root, scale(0.22f * length, dp)), 0, 1);
        put(sub(tip, scale(0.066f * length, dp)), 1, -1);
        put(add(tip, scale(0.066f * length, dp)), 1, 1);
        range(KoiDrawRange::fin, start);
    }

    // Tail lobes along Bézier centre lines, spread wider at speed and swinging with the gait.
    const KoiSpineSample at = sampleSmoothed(1.0f);
    const KoiPoint n = perp(at.tangent);
    const float length = style.tailLength * fish.sizeScale;
    const float burst = (style.speedVigorGain * vig + style.speedBase) * style.burstSpeedMul;
    // 0 at the hover drift and 1 at this vigour's burst speed; the floor under the divisor covers
    // a style where the two meet.
    const float ratio =
        (fish.speedCurrent - style.hoverDriftSpeed) / std::max(burst - style.hoverDriftSpeed, 1e-4f);
    const float stretch = 1.0f + 0.35f * std::min(std::max(ratio, 0.0f), 1.0f);
    const float width = std::max(2.0f * at.halfWidth, 1e-5f) * 1.25f * stretch;
    // 6.6 is the wave's lag at the last joint (12 x 0.55), and the further 0.35 makes the tail
    // trail just behind the body.
    const float swing = 0.5f * length * (0.25f + 0.75f * fish.gaitEnv) * 0.45f * (vig + 0.4f) *
                        std::sin(fish.phase - 6.6f - 0.35f);
    struct Row {
        float u, a, b;
    };
    // a is the width share on the lobe's outer edge and b on its inner edge, so each lobe bulges
    // outwards. Five rows of two make the 10 lobe vertices.
    constexpr Row rows[] = {{0, 0.05f, 0.05f},
                            {0.25f, 0.55f, 0.28f},
                            {0.5f, 1.0f, 0.36f},
                            {0.75f, 0.82f, 0.28f},
                            {1.0f, 0.48f, 0.14f}};
    for (const float sigma : {1.0f, -1.0f}) {
        start = vertices.size();
        // Both lobes start at this one point and spread apart by sigma, ending two widths from
        // each other.
        const KoiPoint b0 = add(at.position, scale(swing, n));
        const KoiPoint q1 = add(add(at.position, scale(0.55f * length, at.tangent)),
                                scale(1.6f * swing + 0.55f * width * sigma, n));
        const KoiPoint q2 = add(add(at.position, scale(length, at.tangent)), scale(swing + width * sigma, n));
        for (const Row& row : rows) {
            const KoiPoint c = bezier(b0, q1, q2, row.u);
            // At the last row u is held at 1, so `ahead` equals c and the direction falls back to
            // the spine's tangent.
            const KoiPoint ahead = bezier(b0, q1, q2, std::min(row.u + 0.02f, 1.0f));
            const KoiPoint rowN = perp(normalizedOr(sub(ahead, c), at.tangent));
            put(add(c, scale(0.5f * row.a * width * sigma, rowN)), row.u, 1);
            put(sub(c, scale(0.5f * row.b * width * sigma, rowN)), row.u, -1);
        }
        range(KoiDrawRange::lobe, start);
    }
}

} // namespace MirelumeApp
