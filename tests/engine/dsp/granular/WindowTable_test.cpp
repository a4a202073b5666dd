/*
 * Compares a table-driven grain window with the exact Hann formula, first plain, then bent by a
 * shape value, then scaled by an amplitude. The table is a shared instance that the tests only
 * read, so their order does not matter.
 */
#include "granular/WindowTable.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

namespace {

using Daradazadod::GetEnvelopeForWindow;
using Daradazadod::WindowTable;

double Hann(double phase) { return 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * phase)); }

TEST(WindowTable, PlainLookupIsAHannWindowThatStartsAndEndsSilent) {
    const WindowTable& table = WindowTable::Instance();
    EXPECT_EQ(table.Lookup(0.0f), 0.0f);
    EXPECT_EQ(table.Lookup(1.0f), 0.0f);
    for (float phase : {0.01f, 0.1f, 0.25f, 0.5f, 0.77f, 0.999f})
        EXPECT_NEAR(table.Lookup(phase), Hann(phase), 2e-6) << phase;
    // Out-of-range phases are clamped; NaN reads as the end of the window.
    EXPECT_EQ(table.Lookup(-0.5f), 0.0f);
    EXPECT_EQ(table.Lookup(3.0f), 0.0f);
    EXPECT_EQ(table.Lookup(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(WindowTable, LookupInterpolatesBetweenTablePoints) {
    const WindowTable& table = WindowTable::Instance();
    // Phases in steps of 1 / 4095 land on table points, so 100.5 / 4095 lies midway between two of
    // them.
    const float a = table.Lookup(100.0f / 4095.0f);
    const float b = table.Lookup(101.0f / 4095.0f);
    EXPECT_NEAR(table.Lookup(100.5f / 4095.0f), 0.5f * (a + b), 1e-7f);
}

TEST(WindowTable, ShapeWidensAboveAHalfAndNarrowsBelow) {
    const WindowTable& table = WindowTable::Instance();
    struct Case {
        float shape;
        // Maps the exact Hann value to the shaped one; lambdas without captures convert to this
        // plain pointer.
        double (*expected)(double hann);
    };
    // Above a half the window is lifted towards 1, by 0.7 of the gap at shape 1 and 0.35 at 0.75;
    // below, it is raised to a power.
    const Case cases[] = {
        {1.0f, [](double h) { return 0.7 + 0.3 * h; }},
        {0.75f, [](double h) { return h + (1.0 - h) * 0.35; }},
        {0.0f, [](double h) { return h * h * h; }},
        {0.25f, [](double h) { return h * h; }},
        {0.505f, [](double h) { return h; }}, // within 0.01 of a half: plain Hann
    };
    for (const Case& c : cases) {
        for (float phase : {0.0f, 0.1f, 0.3f, 0.5f, 0.9f, 1.0f}) {
            EXPECT_NEAR(table.GetShaped(phase, c.shape), c.expected(Hann(phase)), 3e-6)
                << c.shape << " at " << phase;
        }
    }
}

TEST(WindowTable, EnvelopeScalesTheWindowByTheAmplitude) {
    EXPECT_NEAR(GetEnvelopeForWindow(0.5f, 0.5f, false, 1.0f), 0.5f, 1e-6f); // shaping off
    // At phase 0 shape 1 leaves 0.7, times amplitude 2 gives 1.4.
    EXPECT_NEAR(GetEnvelopeForWindow(0.0f, 2.0f, true, 1.0f), 1.4f, 1e-6f);
}

} // namespace
