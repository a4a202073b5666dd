/*
 * Checks how far a section's area may move in one control tick: a target within the limit is
 * reached exactly, and a farther one is approached by the rate that the section's size allows.
 */
#include "voice/human_airway/SectionSlew.h"

#include "AirwayFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vocalith::airway_fixture::S;

} // namespace

TEST(SectionSlew, OpeningIsLimitedByTheNewSizeClosingByTheOld) {
    const double dt = 64.0 / 48000.0; // one control tick at 48 kHz
    // The body scale enters squared and on the 45 term: 40 + 45 · 0.5476 = 64.6, which opens 0.086
    // per tick instead of 0.113.
    const double child = 0.74;
    struct Case {
        const char* what;
        double target, previous, s, expected;
    } cases[] = {
        {"open 0 to 1", 1.0, 0.0, 1.0, (40.0 * 1.0 + 45.0) * dt},
        {"open within the limit", 1.05, 1.0, 1.0, 1.05},
        {"open on a child body", 1.0, 0.0, child, (40.0 + 45.0 * child * child) * dt},
        {"close below a0", 0.0, 0.02, 1.0, 0.02 - (40.0 * 0.02 + 5.0 * std::sqrt(0.02 / 0.03)) * dt},
        {"close from a0", 0.0, 0.03, 1.0, 0.03 - (40.0 * 0.03 + 5.0) * dt},
        {"close between the knees", 0.0, 0.2, 1.0, 0.2 - (40.0 * 0.2 + 5.0 + 40.0 * S(0.17 / 0.37)) * dt},
        {"close from wide open", 0.0, 1.0, 1.0, 1.0 - (40.0 + 45.0) * dt},
        {"closed stays closed", 0.0, 0.0, 1.0, 0.0},
        {"close within the limit", 0.95, 1.0, 1.0, 0.95},
        {"unchanged", 0.5, 0.5, 1.0, 0.5},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(vocalith::limit_section_slew(c.target, c.previous, dt, c.s), c.expected, 1e-12) << c.what;
    // 85 / 750 = 0.113, so the table's steps of 0.05 near x = 1 fit in one tick.
    EXPECT_NEAR((40.0 + 45.0) * dt, 0.11, 0.005); // about 0.11 cm² per tick for x = 1
}
