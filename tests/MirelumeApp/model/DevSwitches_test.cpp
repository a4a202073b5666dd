// What the developer switches ask for, and the routing self-test's verdict lines.
#include <gtest/gtest.h>

#include "model/QvDevSwitches.h"

#include <string>
#include <vector>

using namespace MirelumeApp;

TEST(QvDevSwitches, OnlyExactOnesCountAndTheGeometryIntervalIsBounded) {
    // Without the variable there is no geometry switch at all. This differs from a variable with
    // an unusable value, which turns the switch on without a repeat interval.
    EXPECT_EQ(QvDevSwitches::fromEnvironment({}).ctlGeo, std::nullopt);
    struct Case {
        const char* value;
        std::optional<double> repeatEvery;
    };
    // Positive finite numbers are held between 0.05 and 86400: 1e-9 is raised to the lower bound
    // and 1e12 is cut to the upper one. Zero, negative, infinite, empty and non-numeric values
    // give no interval instead of a clamped one.
    const std::vector<Case> cases{{"0.5", 0.5},          {"x", std::nullopt}, {"0", std::nullopt},
                                  {"-1", std::nullopt},  {"1e-9", 0.05},      {"1e12", 86400.0},
                                  {"inf", std::nullopt}, {"", std::nullopt}};
    for (const Case& c : cases) {
        const auto geo = QvDevSwitches::fromEnvironment({{"QV_D4_CTL_GEO", c.value}}).ctlGeo;
        // Asserted, because the next line dereferences the optional.
        ASSERT_TRUE(geo.has_value()) << c.value;
        EXPECT_EQ(geo->repeatEvery, c.repeatEvery) << c.value;
    }

    const auto on = QvDevSwitches::fromEnvironment(
        {{"QV_D4_AUTO", "1"}, {"QV_D4_DRIVE", "1"}, {"QV_D4_PERF_PROBE", "1"}, {"QV_UI_SCRIPT", "mark:a"}});
    EXPECT_TRUE(on.autoPlay && on.drive && on.perfProbe && on.scriptedStart);
    // Near misses such as "true", "01" and a leading space must leave the switches off, since the
    // comparison is with the exact text "1".
    const auto off = QvDevSwitches::fromEnvironment(
        {{"QV_D4_AUTO", "true"}, {"QV_D4_DRIVE", "01"}, {"QV_D4_PERF_PROBE", " 1"}, {"QV_AUTOPLAY", "yes"}});
    EXPECT_FALSE(off.autoPlay || off.drive || off.perfProbe || off.scriptedStart);
}

TEST(QvDriveLines, Verdicts) {
    // The patch value comes first and the engine value second. Both are printed with three
    // decimals, and a pair that agrees passes.
    EXPECT_EQ(QvDriveLines::raceResult(0.33, 0.33), "DRIVE RACE-RESULT patch.bloom=0.330 engine.bloom=0.330 "
                                                    "-> RACE-PASS: the pending UI edit reached the "
                                                    "host");
    EXPECT_EQ(QvDriveLines::raceResult(0.33, 0.81),
              "DRIVE RACE-RESULT patch.bloom=0.330 engine.bloom=0.810 -> RACE-FAIL: the pending UI edit was "
              "SWALLOWED");
    // The arguments are the token before and the token while the gesture is open. An unchanged
    // token, 4 and 4, means that the reseed waited.
    EXPECT_EQ(
        QvDriveLines::held(4, 4),
        "DRIVE reseed-pending: token while gesture still open=4 -> HELD-PASS: no reseed landed on the panel "
        "under the finger");
    EXPECT_EQ(
        QvDriveLines::held(4, 5),
        "DRIVE reseed-pending: token while gesture still open=5 -> HELD-FAIL: reseed fired WHILE the gesture "
        "was still open");
    // The three tokens are before, while open and after close. Going 4, 4, 5 passes, because the
    // token moved once the gesture had closed; 4, 4, 4 fails.
    EXPECT_EQ(QvDriveLines::reseedResult(4, 4, 5), "DRIVE RESEED-PENDING-RESULT before=4 while-open=4 "
                                                   "after-close=5 -> RESEED-PENDING-PASS: the deferred "
                                                   "reseed fired the instant the gesture closed");
    EXPECT_EQ(
        QvDriveLines::reseedResult(4, 4, 4),
        "DRIVE RESEED-PENDING-RESULT before=4 while-open=4 after-close=4 -> RESEED-PENDING-FAIL: the reseed "
        "was dropped, not deferred");
    // The escaped bytes are the UTF-8 form of an em dash.
    EXPECT_EQ(QvDriveLines::headEnable({true, false, true}),
              "DRIVE head-enable UNTOUCHED \xE2\x80\x94 patch says [true, false, true]");
}
