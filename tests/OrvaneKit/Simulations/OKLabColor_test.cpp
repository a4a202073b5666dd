// OKLab colour and the Julia bloom palettes. Conversions of given components are exact single
// precision; colours built from a hue go through the platform's sine and cosine, so they are
// compared within a few ulps.
#include "OrvaneKit/Simulations/OKLabColor.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

using OrvaneKit::JuliaBloomPaletteCombo;
using OrvaneKit::OKLabColor;
namespace JuliaBloomPalette = OrvaneKit::JuliaBloomPalette;

namespace {

// Each component must match within an absolute 1e-7, which is about 13 ulps near 0.1 but less than
// two near 0.9, so lightness gets almost no slack. EXPECT_NEAR reports the line inside this
// helper, so the label is what tells which stop failed.
void expectNear(const OKLabColor& actual, const OKLabColor& expected, const char* what) {
    EXPECT_NEAR(actual.l, expected.l, 1e-7f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-7f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-7f) << what;
}

// A colour given as lightness, chroma and hue in degrees becomes a = c * cos(h) and b = c *
// sin(h), with lightness passed through untouched. For 0.13 at 70 degrees that is 0.13 * 0.342 =
// 0.0445 and 0.13 * 0.940 = 0.1222.
TEST(OKLabColor, FromLightnessChromaHue) {
    struct Row {
        float l, c, h;
        OKLabColor expected;
    };
    // The hues include zero, a negative one and one past a full turn: 400 degrees must land where
    // 40 does. At 180 and -90 degrees the component that would be zero on paper keeps a tiny
    // residue, because pi has no exact float value.
    const Row rows[] = {
        {0.62f, 0.13f, 70, {0.62f, 0.04446260258555412f, 0.12216003984212875f}},
        {0.5f, 0.1f, 0, {0.5f, 0.1f, 0.0f}},
        {0.7f, 0.2f, 180, {0.7f, -0.2f, -1.7484556025237907e-08f}},
        {0.3f, 0.05f, -90, {0.3f, -2.1855695031547384e-09f, -0.05f}},
        {0.8f, 0.12f, 400, {0.8f, 0.09192533046007156f, 0.07713451236486435f}},
    };
    for (const auto& row : rows) {
        const auto color = OKLabColor::fromLCh(row.l, row.c, row.h);
        EXPECT_EQ(color.l, row.l);
        // EXPECT_FLOAT_EQ allows four ulps of the compared values, which is next to nothing for a
        // residue such as -1.7e-8. Adding 1 to both sides moves the comparison up near 1, where
        // the same rule tolerates a few 1e-7 whatever sine and cosine the platform has.
        EXPECT_FLOAT_EQ(color.a + 1.0f, row.expected.a + 1.0f) << row.h;
        EXPECT_FLOAT_EQ(color.b + 1.0f, row.expected.b + 1.0f) << row.h;
        // Chroma is the length of (a, b), so it must return the input whatever the hue was.
        EXPECT_FLOAT_EQ(color.chroma(), row.c) << row.h;
    }
    // The four-decimal values checked here, 0.0445 and 0.1222, are the ones the linear sRGB table
    // uses as literal components for its amber row.
    const auto amber = OKLabColor::fromLCh(0.62f, 0.13f, 70);
    EXPECT_NEAR(amber.a, 0.0445f, 1e-4f);
    EXPECT_NEAR(amber.b, 0.1222f, 1e-4f);
}

// With a and b at zero the linear channels are the cube of the lightness: 0.5 gives 0.125. The hex
// string is made from the gamma-encoded channels, so 0.125 becomes about 0.389, times 255 is 99,
// which is 0x63.
TEST(OKLabColor, LinearSRGBAndHex) {
    struct Row {
        OKLabColor color;
        std::array<float, 3> linear;
        const char* hex;
    };
    const Row rows[] = {
        {{1, 0, 0}, {1.0f, 1.0f, 0.9999999403953552f}, "#ffffff"},
        {{0.5f, 0, 0}, {0.125f, 0.125f, 0.1249999925494194f}, "#636363"},
        {{0, 0, 0}, {0, 0, 0}, "#000000"},
        {{0.62f, 0.0445f, 0.1222f},
         {0.4741567373275757f, 0.18092146515846252f, 0.00533139705657959f},
         "#b77610"},
        {{0.7f, -0.1f, 0.05f}, {0.1235637217760086f, 0.448893666267395f, 0.2066466212272644f}, "#63b37d"},
        // Out of gamut: each channel is clamped on its own (green would be -0.080).
        {{0.45f, 0.2f, -0.3f}, {0.23828093707561493f, 0.0f, 0.8762835264205933f}, "#8600f1"},
        // Red would be 3.19, green and blue negative.
        {{0.9f, 0.3f, 0.3f}, {1.0f, 0.0f, 0.0f}, "#ff0000"},
        {{0.3f, -0.05f, -0.12f}, {0.0f, 0.02602020651102066f, 0.1439930647611618f}, "#002d6a"},
    };
    for (const auto& row : rows) {
        // Exact comparison works here because the components are literals and no sine or cosine
        // takes part. A reordering of the float arithmetic in the conversion can change a last bit
        // and fail this line while the hex strings still agree.
        EXPECT_EQ(row.color.linearSRGB(), row.linear) << row.hex;
        EXPECT_EQ(row.color.hexString(), row.hex);
    }
}

// Infinities can turn into NaN on the way, since the conversion subtracts channels from each
// other. The result must still be a '#' with two digits for each of three channels, seven
// characters in all.
TEST(OKLabColor, NonFiniteComponentsGiveAValidHexString) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const OKLabColor& color :
         {OKLabColor{nan, 0, 0}, OKLabColor{inf, 0, 0}, OKLabColor{0.5f, -inf, nan}}) {
        const auto hex = color.hexString();
        EXPECT_EQ(hex.size(), 7u) << hex;
        for (float channel : color.linearSRGB()) {
            // Both comparisons are false for NaN, so a NaN that slips through the clamp fails here
            // too.
            EXPECT_TRUE(channel >= 0.0f && channel <= 1.0f);
        }
    }
}

TEST(OKLabColor, LerpIsUnclamped) {
    const OKLabColor from{0.2f, -0.1f, 0.05f};
    const OKLabColor to{0.6f, 0.1f, -0.15f};
    // The end points are compared exactly. At 0 the difference is multiplied away; at 1 the sum
    // happens to round back to the target for these numbers, which is not so for every pair.
    EXPECT_EQ(OKLabColor::lerp(from, to, 0.0f), from);
    EXPECT_EQ(OKLabColor::lerp(from, to, 1.0f), to);
    // A factor of 1.5 goes half the distance past the target: l = 0.2 + 0.4 * 1.5 = 0.8, a = -0.1
    // + 0.2 * 1.5 = 0.2 and b = 0.05 - 0.2 * 1.5 = -0.25.
    const auto beyond = OKLabColor::lerp(from, to, 1.5f);
    EXPECT_FLOAT_EQ(beyond.l, 0.8f);
    EXPECT_FLOAT_EQ(beyond.a, 0.2f);
    EXPECT_FLOAT_EQ(beyond.b, -0.25f);
}

TEST(JuliaBloomPalette, SixCombosInOrder) {
    // The rows are filled by position: name, near, mid, high, peak, interior, glow. Reordering the
    // members of the struct would silently move these values to other stops. The stops come from
    // hues; Teal Ember's high stop, for instance, is the 0.62, 0.13, 70 degree colour of the first
    // conversion test.
    const JuliaBloomPaletteCombo expected[] = {
        {"Teal Ember",
         {0.029999999329447746f, -0.018793851137161255f, -0.006840402726083994f},
         {0.30000001192092896f, -0.08457233756780624f, -0.030781814828515053f},
         {0.6200000047683716f, 0.04446260258555412f, 0.12216003984212875f},
         {0.8799999952316284f, 0.03749999776482582f, 0.06495191156864166f},
         {0.05000000074505806f, 0.02298133261501789f, 0.019283628091216087f},
         {0.3499999940395355f, 0.09899494796991348f, 0.09899494796991348f}},
        {"Indigo Dawn",
         {0.029999999329447746f, 0.0034729724284261465f, -0.019696153700351715f},
         {0.3199999928474426f, 0.019101349636912346f, -0.10832884162664413f},
         {0.6800000071525574f, 0.09848078340291977f, -0.017364798113703728f},
         {0.8999999761581421f, 0.03758770227432251f, 0.013680805452167988f},
         {0.05000000074505806f, 0.015000010840594769f, -0.02598075568675995f},
         {0.4000000059604645f, 0.09192535281181335f, -0.07713448256254196f}},
        {"Moss Gold",
         {0.029999999329447746f, -0.015320892445743084f, 0.012855748645961285f},
         {0.30000001192092896f, -0.06894401460886002f, 0.057850874960422516f},
         {0.6800000071525574f, -5.245366363482162e-09f, 0.11999999731779099f},
         {0.8799999952316284f, 0.006536685395985842f, 0.07471460849046707f},
         {0.05000000074505806f, -0.010000000707805157f, 0.017320508137345314f},
         {0.3799999952316284f, -0.01736482046544552f, 0.09848077595233917f}},
        {"Violet Ice",
         {0.029999999329447746f, 0.006840401794761419f, -0.018793851137161255f},
         {0.2800000011920929f, 0.034202009439468384f, -0.09396926313638687f},
         {0.6200000047683716f, -0.0766044482588768f, -0.06427875906229019f},
         {0.9399999976158142f, -0.046984631568193436f, -0.01710100844502449f},
         {0.05000000074505806f, 0.015000010840594769f, -0.02598075568675995f},
         {0.3499999940395355f, 0.060000043362379074f, -0.1039230227470398f}},
        {"Copper Verdigris",
         {0.029999999329447746f, 0.015320888720452785f, 0.012855752371251583f},
         {0.3400000035762787f, 0.08426488935947418f, 0.07070664316415787f},
         {0.6600000262260437f, -0.1033661961555481f, 0.037622202187776566f},
         {0.9200000166893005f, -0.07878461480140686f, 0.013891863636672497f},
         {0.05000000074505806f, -0.018793852999806404f, 0.00684039993211627f},
         {0.36000001430511475f, -0.10625184327363968f, 0.028470082208514214f}},
        {"Aurora",
         {0.029999999329447746f, -0.018793852999806404f, 0.00684039993211627f},
         {0.30000001192092896f, -0.09396927058696747f, 0.03420200198888779f},
         {0.6200000047683716f, 1.3117368302673071e-09f, -0.10999999940395355f},
         {0.8799999952316284f, 0.013680803589522839f, -0.03758770227432251f},
         {0.05000000074505806f, -0.01026060152798891f, -0.02819078043103218f},
         {0.36000001430511475f, 1.4309856632976903e-09f, -0.11999999731779099f}},
    };
    const auto& combos = JuliaBloomPalette::combos();
    // A wrong size has to end the test here, as the loop below indexes six entries regardless.
    ASSERT_EQ(combos.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& got = combos[i];
        const auto& want = expected[i];
        EXPECT_EQ(got.name, want.name);
        expectNear(got.stopNear, want.stopNear, "stopNear");
        expectNear(got.stopMid, want.stopMid, "stopMid");
        expectNear(got.stopHigh, want.stopHigh, "stopHigh");
        expectNear(got.stopPeak, want.stopPeak, "stopPeak");
        expectNear(got.interior, want.interior, "interior");
        expectNear(got.glow, want.glow, "glow");
    }
    // Stepping the index modulo 6 comes back to the first palette.
    EXPECT_EQ(combos[(5 + 1) % combos.size()].name, "Teal Ember");
}

TEST(JuliaBloomPalette, BlendSwitchesNameAtHalfway) {
    const auto& combos = JuliaBloomPalette::combos();
    const auto& from = combos[0];
    const auto& to = combos[3];
    // Whole-struct equality covers the name and the stops together: at 0 each difference is
    // multiplied by zero, so nothing is lost to rounding.
    EXPECT_EQ(JuliaBloomPalette::blend(from, to, 0.0f), from);
    EXPECT_EQ(JuliaBloomPalette::blend(from, to, 0.49f).name, from.name);
    const auto half = JuliaBloomPalette::blend(from, to, 0.5f);
    EXPECT_EQ(half.name, to.name);
    // This ties the blend to OKLabColor::lerp bit for bit. The lines after it check other stops
    // against a plain average instead, so they do not depend on lerp: stopNear.a is (-0.0188 +
    // 0.0068) / 2, about -0.0060.
    EXPECT_EQ(half.stopPeak, OKLabColor::lerp(from.stopPeak, to.stopPeak, 0.5f));
    EXPECT_FLOAT_EQ(half.glow.l, (from.glow.l + to.glow.l) / 2);
    EXPECT_FLOAT_EQ(half.interior.b, (from.interior.b + to.interior.b) / 2);
    EXPECT_FLOAT_EQ(half.stopNear.a, (from.stopNear.a + to.stopNear.a) / 2);
    // from + (to - from) * 1 need not round back to `to` exactly; only the name is certain.
    EXPECT_EQ(JuliaBloomPalette::blend(from, to, 1.0f).name, to.name);
}

} // namespace
