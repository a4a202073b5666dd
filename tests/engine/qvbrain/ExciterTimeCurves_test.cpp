// Knob-to-time curves of the exciter envelope rows.
#include "ExciterTimeCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace qvbrain;

using Curve = float (*)(float);

struct CurveCase {
    const char* name;
    Curve curve;
    float top;    // seconds at the top of the knob, just under the round maximum
    float bottom; // seconds at the bottom of the knob
};

const CurveCase kCurves[] = {
    {"attack", exciterAttackSeconds, 3.9999998f, 0.001f},
    {"decay", exciterDecaySeconds, 7.9999995f, 0.001f},
    {"onset delay", exciterOnsetDelaySeconds, 1.9999999f, 0.0f},
    {"spread", exciterSpreadSeconds, 0.49999997f, 0.0f},
};

TEST(ExciterTimeCurves, EndsOfTheKnob) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const CurveCase& c : kCurves) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.curve(1.0f), c.top);
        EXPECT_LT(c.curve(1.0f), std::round(c.curve(1.0f) * 2.0f) / 2.0f);
        EXPECT_EQ(c.curve(0.0f), c.bottom);
        // Beyond the knob, and a NaN, stay on the knob's ends.
        EXPECT_EQ(c.curve(7.0f), c.top);
        EXPECT_EQ(c.curve(-3.0f), c.bottom);
        EXPECT_EQ(c.curve(nan), c.bottom);
    }
}

TEST(ExciterTimeCurves, RiseSteadilyFromOneMillisecond) {
    for (const CurveCase& c : kCurves) {
        SCOPED_TRACE(c.name);
        // Just above the bottom every curve starts at a millisecond, delay and spread included.
        EXPECT_NEAR(c.curve(1e-6f), 0.001f, 1e-7f);
        float previous = c.curve(0.0f);
        for (int i = 1; i <= 100; ++i) {
            const float t = c.curve(static_cast<float>(i) / 100.0f);
            EXPECT_GT(t, previous) << i;
            previous = t;
        }
        // Exponential: the middle of the knob is the geometric middle of the range.
        EXPECT_NEAR(c.curve(0.5f), std::sqrt(0.001f * c.top), 1e-6f);
    }
}

TEST(ExciterTimeCurves, DefaultKnobPositionsGiveTheDefaultEnvelope) {
    EXPECT_NEAR(exciterAttackSeconds(0.08357162f), 0.002f, 1e-8f);
    EXPECT_NEAR(exciterDecaySeconds(0.51241452f), 0.1f, 1e-7f);
    EXPECT_NEAR(exciterDecaySeconds(0.25620726f), 0.01f, 1e-8f);
}

} // namespace
