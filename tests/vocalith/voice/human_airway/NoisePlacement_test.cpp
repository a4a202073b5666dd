/*
 * Checks where noise sources are placed along the pharynx and oral runs, and how strong they are,
 * from plain arrays of open areas without building an airway. Each test starts from a uniform
 * tract of area 2.0, narrows sections by one index that runs through the pharynx and on into the
 * oral run, and places the sources. Slot 0 is aspiration at the glottis, followed by frication at
 * the narrowest section and then a teeth source when the incisors lie a suitable distance ahead.
 * Junction numbers are worked out by hand from the layout.
 */
#include "voice/human_airway/NoisePlacement.h"

#include "AirwayFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using vocalith::NoiseInputs;
using vocalith::NoiseLayout;
using vocalith::NoiseSpec;

namespace {

// Adult male at 48 kHz: 13 trachea, 18 pharynx and 18 oral segments.
struct Placement {
    NoiseLayout layout;
    std::vector<double> pharynx = std::vector<double>(18, 2.0);
    std::vector<double> oral = std::vector<double>(18, 2.0);
    double la = 8.8, lb = 8.3, incisor = 16.3;
    std::array<NoiseSpec, 3> out{};

    Placement() {
        // The values are tube index, segments, first segment and first internal junction. A run of
        // n segments has n − 1 internal junctions, so the pharynx starts at segment 13 and
        // junction 12, and the oral run at segment 13 + 18 = 31 and junction 12 + 17 = 29.
        layout.trachea = {0, 13, 0, 0};
        layout.pharynx = {1, 18, 13, 12};
        layout.oral = {2, 18, 31, 29};
        layout.glottis_branch = 70;
        layout.s = 1.0;
    }
    // Sets the open area of sequence index g (pharynx first, then oral).
    void narrow(std::size_t g, double area) {
        // With 18 pharynx sections, index 24 is oral section 6. An index of 36 or more would write
        // past the oral array.
        if (g < pharynx.size())
            pharynx[g] = area;
        else
            oral[g - pharynx.size()] = area;
    }
    // Distance from the glottis to the middle of section g in cm; for g = 24 it is 8.8 +
    // 6.5·8.3/18 ≈ 11.80.
    double centre(std::size_t g) const {
        const std::size_t na = pharynx.size();
        return g < na ? (g + 0.5) * la / na : la + (g - na + 0.5) * lb / oral.size();
    }
    // Returns how many entries of out are in use; those from that index on must not be read.
    std::size_t place() {
        const NoiseInputs in{pharynx, oral, la, lb, incisor};
        return vocalith::place_noise_sources(layout, in, out);
    }
};

using vocalith::airway_fixture::S;

} // namespace

TEST(NoisePlacement, AspirationAlwaysSitsAboveTheGlottis) {
    Placement p;
    std::fill(p.pharynx.begin(), p.pharynx.end(), 0.0);
    std::fill(p.oral.begin(), p.oral.end(), 0.0);
    ASSERT_EQ(p.place(), 1u); // all closed: aspiration only
    EXPECT_EQ(p.out[0].branch, 70u);
    EXPECT_EQ(p.out[0].forward, 12u + 1u);  // second junction above the glottis
    EXPECT_EQ(p.out[0].backward, 0u + 11u); // trachea's last internal junction
    EXPECT_DOUBLE_EQ(p.out[0].gain, 3.2e-6);
    EXPECT_DOUBLE_EQ(p.out[0].lowpass_hz, 3500.0);
    EXPECT_DOUBLE_EQ(p.out[0].highpass_hz, 300.0);

    // A two-segment pharynx only has its first junction.
    p.pharynx.assign(2, 0.0);
    // The layout's segment count has to shrink with the area array, since the junction limit
    // follows from it: two segments leave junction 12 alone.
    p.layout.pharynx.segments = 2;
    ASSERT_EQ(p.place(), 1u);
    EXPECT_EQ(p.out[0].forward, 12u);
}

TEST(NoisePlacement, FricationGrowsAsTheNarrowestSectionCloses) {
    // Strength is 1 − S((q − 0.35)/0.55): full up to 0.35 and gone from 0.9. For q = 0.625 the
    // argument is 0.5, S gives 0.5, and the gain is 1.1e-6.
    struct Case {
        double q, strength;
    } cases[] = {{1.5, 0.0}, {0.9, 0.0}, {0.8, 1.0 - S(0.45 / 0.55)}, {0.625, 0.5}, {0.35, 1.0}, {0.05, 1.0}};
    for (const auto& c : cases) {
        Placement p;
        p.narrow(24, c.q);
        p.incisor = p.centre(24); // no teeth source
        const std::size_t n = p.place();
        // At zero strength the source is left out altogether instead of being placed with no gain.
        if (c.strength == 0.0) {
            EXPECT_EQ(n, 1u) << c.q;
            continue;
        }
        ASSERT_EQ(n, 2u) << c.q;
        EXPECT_NEAR(p.out[1].gain, 2.2e-6 * c.strength, 1e-18) << c.q;
        EXPECT_DOUBLE_EQ(p.out[1].lowpass_hz, 2600.0);
        EXPECT_DOUBLE_EQ(p.out[1].highpass_hz, 350.0);
    }
}

TEST(NoisePlacement, FricationSpansAboutNinePercentOfACentimetreEachWay) {
    // Oral sections are 8.3/18 ≈ 0.461 cm: spread ⌊0.9/0.461 + 0.5⌋ = 2; pharynx ones 0.489 cm: 2.
    struct Case {
        // Pharynx index c maps to junction 12 + c and oral index c to 29 + (c − 18), each capped
        // at the run's last junction. Index 18 has none, and a source that needs it for any of its
        // three junctions is dropped.
        std::size_t c;
        bool placed;
        std::size_t branch, forward, backward;
    } cases[] = {
        {24, true, 29 + 6, 29 + 8, 29 + 4},
        {0, true, 12, 12 + 2, 12},
        {35, true, 29 + 16, 29 + 16, 29 + 15}, // last section: clamped to the last junction
        {18, false, 0, 0, 0},                  // at the start of the oral run: no junction
        {16, false, 0, 0, 0},                  // spread reaches the junction-less index from below
        {20, false, 0, 0, 0},                  // ... or from above
        {17, true, 12 + 16, 29 + 1, 12 + 15},
    };
    for (const auto& c : cases) {
        Placement p;
        p.narrow(c.c, 0.1);
        // The tie matters near the run boundary: for c = 17, picking the equal section 18 instead
        // would lose the source.
        if (c.c + 1 < 36) p.narrow(c.c + 1, 0.1); // a tie later on keeps the first
        p.incisor = p.centre(c.c);
        const std::size_t n = p.place();
        ASSERT_EQ(n, c.placed ? 2u : 1u) << c.c;
        if (!c.placed) continue;
        EXPECT_EQ(p.out[1].branch, c.branch) << c.c;
        EXPECT_EQ(p.out[1].forward, c.forward) << c.c;
        EXPECT_EQ(p.out[1].backward, c.backward) << c.c;
    }
}

TEST(NoisePlacement, TeethSourceForANarrowingJustBehindTheIncisors) {
    Placement p;
    const std::size_t c = 28; // oral section 10
    p.narrow(c, 0.1);
    p.incisor = p.centre(c) + 1.5;
    ASSERT_EQ(p.place(), 3u);
    // The incisors' distance into the oral run in sections, rounded: 10.5 + 1.5/0.461 ≈ 13.75
    // gives 14, so the forward junction is 43.
    const std::size_t t = static_cast<std::size_t>(std::floor((p.incisor - p.la) / (p.lb / 18) + 0.5));
    EXPECT_EQ(t, 14u);
    EXPECT_EQ(p.out[2].forward, 29u + t);
    EXPECT_EQ(p.out[2].branch, p.out[1].branch);
    EXPECT_EQ(p.out[2].backward, p.out[1].backward);
    EXPECT_DOUBLE_EQ(p.out[2].gain, 3e-6);
    EXPECT_DOUBLE_EQ(p.out[2].lowpass_hz, 5000.0);
    EXPECT_DOUBLE_EQ(p.out[2].highpass_hz, 1200.0);

    struct Case {
        const char* what;
        double behind, q;
        std::size_t count;
    } cases[] = {
        {"right at the teeth", 0.1, 0.1, 2},
        {"far behind the teeth", 4.5, 0.1, 2},
        {"too wide a constriction", 1.5, 0.5, 2},
        {"ramping in", 0.3, 0.1, 3},
    };
    // The frication source is present in each case, so a count of 2 means that only the teeth
    // source is missing.
    for (const auto& k : cases) {
        Placement q;
        q.narrow(c, k.q);
        q.incisor = q.centre(c) + k.behind;
        EXPECT_EQ(q.place(), k.count) << k.what;
    }

    // Incisors inside the first oral section: no teeth source.
    Placement f;
    // Section 15 is centred about 1.32 cm behind these incisors, a distance that would suit a
    // teeth source. It is missing because the incisor position rounds to oral index 0, which has
    // no junction.
    f.narrow(15, 0.1);
    f.incisor = f.la + 0.1;
    ASSERT_EQ(f.place(), 2u);
}

TEST(NoisePlacement, DegenerateRunLengthsStillNameRealJunctions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero, negative and NaN lengths spoil the section size used as a divisor, and converting a
    // NaN or infinite quotient to an index is undefined in C++.
    struct Case {
        double la, lb, incisor;
    } cases[] = {{8.8, 0.0, 16.0}, {nan, 8.3, 16.0}, {8.8, nan, nan}, {0.0, 0.0, 0.0}, {8.8, -3.0, 9.0}};
    for (const auto& c : cases) {
        // One narrowing in each run, so that both section sizes are exercised.
        for (std::size_t g : {3u, 24u}) {
            Placement p;
            p.la = c.la;
            p.lb = c.lb;
            p.incisor = c.incisor;
            p.narrow(g, 0.1);
            const std::size_t n = p.place();
            ASSERT_GE(n, 1u);
            ASSERT_LE(n, 3u);
            // Starts at 1 because aspiration uses trachea junction 11 and the glottis branch 70,
            // outside the range 12 to 45 that the pharynx and oral runs cover.
            for (std::size_t i = 1; i < n; ++i) {
                for (std::size_t j : {p.out[i].branch, p.out[i].forward, p.out[i].backward}) {
                    EXPECT_GE(j, 12u);
                    EXPECT_LE(j, 29u + 16u);
                }
            }
        }
    }
}
