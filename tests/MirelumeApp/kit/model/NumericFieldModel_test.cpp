// The numeric field's mapping: linear ranges and the kit's exciter time curves, clamping, the empty
// range and the value text (halves away from zero, the unit appended, undefined values at a bound).
#include "kit/model/NumericFieldModel.h"

#include "OrvaneKit/KnobCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using MirelumeApp::NumericFieldModel;

// A stage of the exciter contour in display units: milliseconds (sustain: percent).
struct Curve {
    const char* name;
    float lower, upper;
    std::string unit;
    std::function<float(float)> toNormalized, fromNormalized;
};

std::vector<Curve> exciterCurves() {
    using namespace OrvaneKit;
    auto ms = [](float (*seconds)(float)) { return [seconds](float n) { return seconds(n) * 1000.0f; }; };
    auto fromMs = [](float (*normalized)(float)) {
        return [normalized](float v) { return normalized(v / 1000.0f); };
    };
    return {
        {"delay", 0, 2000, "ms", fromMs(exciterDelayNormalized), ms(exciterDelaySeconds)},
        {"attack", 1, 4000, "ms", fromMs(exciterAttackNormalized), ms(exciterAttackSeconds)},
        {"decay", 1, 8000, "ms", fromMs(exciterDecayNormalized), ms(exciterDecaySeconds)},
        {"release", 1, 8000, "ms", fromMs(exciterReleaseNormalized), ms(exciterReleaseSeconds)},
        {"sustain", 0, 100, "%", [](float v) { return v / 100.0f; }, [](float n) { return n * 100.0f; }},
    };
}

NumericFieldModel fieldOf(const Curve& c) {
    return NumericFieldModel(c.lower, c.upper, c.unit, c.toNormalized, c.fromNormalized);
}

TEST(NumericFieldModel, ExciterCurvesAtTheEndsAndTheMiddle) {
    struct Expect {
        const char* name;
        std::string atZero, atHalf, atOne;
        float storedAtHalf;
    };
    const std::vector<Expect> expected = {
        {"delay", "0ms", "45ms", "2000ms", 44.72136f},  {"attack", "1ms", "63ms", "4000ms", 63.245553f},
        {"decay", "1ms", "89ms", "8000ms", 89.442719f}, {"release", "1ms", "89ms", "8000ms", 89.442719f},
        {"sustain", "0%", "50%", "100%", 50.0f},
    };
    const auto curves = exciterCurves();
    for (std::size_t i = 0; i < curves.size(); ++i) {
        SCOPED_TRACE(curves[i].name);
        const NumericFieldModel field = fieldOf(curves[i]);
        EXPECT_EQ(field.valueText(0), expected[i].atZero);
        EXPECT_EQ(field.valueText(0.5f), expected[i].atHalf);
        EXPECT_EQ(field.valueText(1), expected[i].atOne);
        // What a reset to the fader's default 0.5 stores: the geometric middle of a time curve.
        EXPECT_NEAR(field.storedValue(0.5f), expected[i].storedAtHalf, 1e-3);
        // Stored values round-trip through the fader position.
        for (float n : {0.1f, 0.37f, 0.5f, 0.9f})
            EXPECT_NEAR(field.position(field.storedValue(n)), n, 1e-5) << n;
    }
}

TEST(NumericFieldModel, LinearRangesAndRounding) {
    struct Case {
        float lower, upper;
        float stored;
        float position;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, 100, 12.5f, 0.125f, "13ms"},
        {-10, 10, -2.5f, 0.375f, "-3ms"},
        {-10, 10, -0.4f, 0.48f, "0ms"}, // no minus sign on a zero
        {-10, 10, 0, 0.5f, "0ms"},
        {0, 100, 150, 1, "100ms"}, // shown clamped
        {0, 100, -3, 0, "0ms"},
        {0, 100, std::numeric_limits<float>::quiet_NaN(), 0, "0ms"},
        {5, 5, 5, 0, "5ms"}, // an empty range sits at 0
        {5, 5, 9, 0, "5ms"},
        {10, 0, 2.5f, 0.25f, "3ms"}, // a range given upside down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lower << ".." << c.upper << " " << c.stored);
        const NumericFieldModel field(c.lower, c.upper, "ms");
        const float n = field.position(c.stored);
        EXPECT_NEAR(n, c.position, 1e-6);
        EXPECT_EQ(field.valueText(n), c.text);
    }
}

TEST(NumericFieldModel, WritesAreClampedToTheRange) {
    // A conversion that overshoots the range is clamped before it is stored.
    const NumericFieldModel overshoot(
        1, 4000, "ms", [](float v) { return v / 4000.0f; }, [](float n) { return n * 9000.0f - 100.0f; });
    EXPECT_EQ(overshoot.storedValue(1), 4000.0f);
    EXPECT_EQ(overshoot.storedValue(0), 1.0f);
    EXPECT_EQ(overshoot.storedValue(2), 4000.0f); // positions are clamped to 0…1 first
    // An empty range stores its bound whatever the move.
    const NumericFieldModel empty(5, 5, "ms");
    for (float n : {0.0f, 0.3f, 1.0f}) EXPECT_EQ(empty.storedValue(n), 5.0f);
    // A conversion reading outside 0…1 is clamped for the fader.
    const NumericFieldModel wild(
        0, 10, "%", [](float) { return 3.0f; }, [](float n) { return n; });
    EXPECT_EQ(wild.position(5), 1.0f);
    const NumericFieldModel nan(
        0, 10, "%", [](float) { return std::nanf(""); }, [](float n) { return n; });
    EXPECT_EQ(nan.position(5), 0.0f);
}

TEST(NumericFieldModel, DisplayValuesWithoutAWholeNumberShowTheNearestBound) {
    const NumericFieldModel field(-20, 4000, "Hz");
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, std::string>> cases = {
        {std::nan(""), "-20Hz"},
        {inf, "4000Hz"},
        {-inf, "-20Hz"},
        {1e300, "4000Hz"},
        {-1e300, "-20Hz"},
        {9007199254740992.0, "9007199254740992Hz"},
        {2.5, "3Hz"},
        {-2.5, "-3Hz"},
        {0.49999997, "0Hz"},
    };
    for (const auto& [display, text] : cases) EXPECT_EQ(field.textOfDisplayValue(display), text) << display;
    // A conversion producing infinity at the top.
    const NumericFieldModel blowUp(0, 100, "%", {}, [](float n) { return n >= 1 ? INFINITY : n * 100; });
    EXPECT_EQ(blowUp.valueText(1), "100%");
    EXPECT_EQ(blowUp.storedValue(1), 100.0f);
}

} // namespace
