/*
 * Checks how a BodyMix with a female and a child axis becomes one BodyPreset. The axes are first
 * cleaned to 0 … 1, then turned into three weights that sum to one, and those weights blend the
 * numeric columns of kBodyPresets. A name cannot be blended, so it is taken from the heaviest
 * body, with ties going to the earlier row. The tests follow that path from the table to the
 * finished preset.
 */
#include "anatomy/human/BodyPreset.h"
#include "vocalith/VocalithTestValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vocalith {
namespace {

using vocalith_test::kInf;
using vocalith_test::kNaN;

// Compares exactly, without a tolerance, so a preset for a single body may not pick up even a
// rounding error on its way through the blend.
void expect_same_preset(const BodyPreset& a, const BodyPreset& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.scale, b.scale);
    EXPECT_EQ(a.pharynxScale, b.pharynxScale);
    EXPECT_EQ(a.tongueRadius, b.tongueRadius);
    EXPECT_EQ(a.lipWidthMax, b.lipWidthMax);
}

TEST(BodyPresetTable, HoldsTheThreeBuiltInBodies) {
    struct Row {
        const char* name;
        double scale, pharynx, tongue, lips;
    } rows[] = {{"Adult male", 1.0, 1.0, 2.25, 4.6},
                {"Adult female", 0.9, 0.88, 2.2, 4.4},
                {"Child", 0.74, 0.8, 2.15, 4.0}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].name);
        expect_same_preset(kBodyPresets[i],
                           {rows[i].name, rows[i].scale, rows[i].pharynx, rows[i].tongue, rows[i].lips});
    }
}

TEST(BodyMix, CleansNonFiniteAndOutOfRangeWeights) {
    struct Case {
        double in, out;
    } cases[] = {{kNaN, 0.0}, {kInf, 0.0}, {-kInf, 0.0}, {-0.3, 0.0}, {1.7, 1.0}, {0.25, 0.25}, {1.0, 1.0}};
    // An infinite weight becomes 0, not the nearer limit, whereas a finite 1.7 is clamped to 1.
    // The 0.5 on the other axis must come through unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ((BodyMix{c.in, 0.5}.cleaned().female), c.out);
        EXPECT_EQ((BodyMix{0.5, c.in}.cleaned().child), c.out);
        EXPECT_EQ((BodyMix{0.5, c.in}.cleaned().female), 0.5);
    }
}

TEST(BodyMix, BlendWeightsFollowTheTwoAxesAndSumToOne) {
    struct Case {
        double female, child, male_w, female_w, child_w;
    } cases[] = {{0, 0, 1, 0, 0},       {1, 0, 0, 1, 0},       {0, 1, 0, 0, 1},
                 {1, 1, 0, 0, 1},       {0.5, 0, 0.5, 0.5, 0}, {0.25, 0.5, 0.375, 0.125, 0.5},
                 {kNaN, kInf, 1, 0, 0}, {-2, 3, 0, 0, 1},      {0.3, 0.2, 0.56, 0.24, 0.2}};
    // The child weight is taken first and the female axis splits what is left. For 0.3 and 0.2 the
    // adults share 0.8, giving 0.8 * 0.7 = 0.56 male and 0.8 * 0.3 = 0.24 female.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.female << "," << c.child);
        const BodyWeights w = BodyMix{c.female, c.child}.blend_weights();
        EXPECT_NEAR(w.male, c.male_w, 1e-15);
        EXPECT_NEAR(w.female, c.female_w, 1e-15);
        EXPECT_NEAR(w.child, c.child_w, 1e-15);
        EXPECT_NEAR(w.male + w.female + w.child, 1.0, 1e-15);
    }
}

TEST(BodyPreset, SingleBodiesReturnTheirRowsUnchanged) {
    struct Case {
        BodyMix mix;
        BodyKind kind;
    } cases[] = {{{0, 0}, BodyKind::AdultMale},     {{1, 0}, BodyKind::AdultFemale},
                 {{0, 1}, BodyKind::Child},         {{0.6, 1}, BodyKind::Child},
                 {{kNaN, -1}, BodyKind::AdultMale}, {{5, kNaN}, BodyKind::AdultFemale},
                 {{-kInf, 2}, BodyKind::Child}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mix.female << "," << c.mix.child);
        // The enum value serves as the row index, so BodyKind and kBodyPresets must keep the same
        // order. With child at 1 the adult share is 0, which is why a female weight of 0.6 leaves
        // no trace.
        expect_same_preset(body_preset(c.mix), kBodyPresets[static_cast<std::size_t>(c.kind)]);
    }
}

TEST(BodyPreset, BlendsEveryNumberByTheBlendWeights) {
    // The blended scale works out as 0.56 + 0.216 + 0.148 = 0.924, yet the name stays that of the
    // male row, which has the largest weight.
    const BodyMix mix{0.3, 0.2}; // weights 0.56, 0.24, 0.2
    const BodyPreset p = body_preset(mix);
    EXPECT_NEAR(p.scale, 0.56 * 1.0 + 0.24 * 0.9 + 0.2 * 0.74, 1e-12);
    EXPECT_NEAR(p.pharynxScale, 0.56 * 1.0 + 0.24 * 0.88 + 0.2 * 0.8, 1e-12);
    EXPECT_NEAR(p.tongueRadius, 0.56 * 2.25 + 0.24 * 2.2 + 0.2 * 2.15, 1e-12);
    EXPECT_NEAR(p.lipWidthMax, 0.56 * 4.6 + 0.24 * 4.4 + 0.2 * 4.0, 1e-12);
    EXPECT_EQ(p.name, "Adult male");

    const BodyPreset half = body_preset({0.5, 0});
    EXPECT_EQ(half.name, "Adult male"); // the adult tie goes to the male body
    EXPECT_NEAR(half.scale, 0.95, 1e-15);
    EXPECT_NEAR(half.lipWidthMax, 4.5, 1e-15);
}

TEST(BodyPreset, NamesTheHeaviestBody) {
    struct Case {
        BodyMix mix;
        const char* name;
    } cases[] = {
        {{0.4, 0}, "Adult male"},     {{0.6, 0}, "Adult female"},
        {{0.5, 0.2}, "Adult male"},   // 0.4 / 0.4 / 0.2: adult tie
        {{0.8, 0.3}, "Adult female"}, // 0.14 / 0.56 / 0.3
        {{0, 0.5}, "Adult male"},     // child only ties the male body: not strictly heavier
        {{0, 0.51}, "Child"},         {{1, 0.5}, "Adult female"}, // child ties the female body
        {{1, 0.6}, "Child"},          {{0.5, 0.34}, "Child"},     // 0.33 / 0.33 / 0.34
    };
    // A later body takes the name only when it is strictly heavier. At child 0.5 with female 0 the
    // weights are 0.5 / 0 / 0.5 and the male name stays; 0.51 is enough to change it.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mix.female << "," << c.mix.child);
        EXPECT_EQ(body_preset(c.mix).name, c.name);
    }
}

} // namespace
} // namespace vocalith
