/*
 * Checks the envelope as a plain gate: silent until Start, a 10 ms linear rise to full level, then
 * held there until Init resets it.
 */
#include "granular/ADSREnvelope.h"

#include <gtest/gtest.h>

namespace {

using Daradazadod::ADSREnvelope;

TEST(ADSREnvelope, IdleGateIsSilent) {
    ADSREnvelope gate;
    gate.Init(48000.0f);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(gate.Process(), 0.0f);
}

TEST(ADSREnvelope, GateRampsLinearlyToFullOverTenMillisecondsAndStays) {
    for (float rate : {48000.0f, 96000.0f}) {
        ADSREnvelope gate;
        gate.Init(rate);
        gate.Start();
        const int rampSamples = static_cast<int>(0.01f * rate);
        const float step = 1.0f / (0.01f * rate);
        // Stops short of the top, after 478 of 480 steps at 48 kHz; the three calls below absorb
        // rounding in where the ramp ends.
        for (int i = 1; i < rampSamples - 1; ++i)
            ASSERT_NEAR(gate.Process(), step * static_cast<float>(i), 1e-4f);
        float level = 0.0f;
        for (int i = 0; i < 3; ++i) level = gate.Process();
        EXPECT_EQ(level, 1.0f) << rate;
        for (int i = 0; i < 10000; ++i) ASSERT_EQ(gate.Process(), 1.0f);
        EXPECT_EQ(gate.CurrentStage(), ADSREnvelope::Stage::Sustain);
    }
}

TEST(ADSREnvelope, InitDropsTheGateBackToIdle) {
    ADSREnvelope gate;
    gate.Init(48000.0f);
    gate.Start();
    // Longer than the 480-sample ramp, so Init has a fully open gate to close.
    for (int i = 0; i < 1000; ++i) gate.Process();
    gate.Init(44100.0f);
    EXPECT_EQ(gate.Level(), 0.0f);
    EXPECT_EQ(gate.Process(), 0.0f);
}

} // namespace
