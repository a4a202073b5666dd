/*
 * Pins how an export's state becomes the values a progress chip displays. exportChipFace takes the
 * whole state and returns visibility, bar fraction, texts and cancel state together, so each test
 * builds a state and checks the face it yields. The first test varies progress with no cancel
 * pressed; the second holds progress still and presses cancel.
 */
#include "export/model/QvExportChipFace.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace MirelumeApp;

namespace {

TEST(QvExportChipFace, ShownOnlyWhileExportingWithTheProgressClamped) {
    // The percent is the fraction rounded to a whole number, halves going up: 0.125 is 12.5 and
    // reads 13%. NaN and infinity both rest at 0, so infinity does not clamp to a full bar the way
    // 1.7 does.
    const struct {
        QvExportChipState state;
        bool visible;
        double fraction;
        const char* percent;
        const char* accessible;
    } cases[] = {
        {{false, 0.0, false}, false, 0.0, "0%", "Export in progress, 0%"},
        {{true, 0.0, false}, true, 0.0, "0%", "Export in progress, 0%"},
        {{true, 0.125, false}, true, 0.125, "13%", "Export in progress, 13%"},
        {{true, 1.0, false}, true, 1.0, "100%", "Export in progress, 100%"},
        // A wild clock never draws the bar past its ends nor prints a nonsense figure.
        {{true, 1.7, false}, true, 1.0, "100%", "Export in progress, 100%"},
        {{true, -0.2, false}, true, 0.0, "0%", "Export in progress, 0%"},
        {{true, NAN, false}, true, 0.0, "0%", "Export in progress, 0%"},
        {{true, INFINITY, false}, true, 0.0, "0%", "Export in progress, 0%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state.progress);
        const QvExportChipFace face = exportChipFace(c.state);
        EXPECT_EQ(face.visible, c.visible);
        EXPECT_DOUBLE_EQ(face.fraction, c.fraction);
        EXPECT_EQ(face.percent, c.percent);
        EXPECT_EQ(face.accessibleLabel, c.accessible);
        // No row has a cancel pressed, so the button is enabled exactly when the chip is visible.
        EXPECT_EQ(face.cancelEnabled, c.visible);
    }
    EXPECT_EQ(exportChipFace({true, 0.42, false}).help, "Exporting video \u2014 42%");
}

TEST(QvExportChipFace, ACancelPressedWaitsForTheExportToEnd) {
    const QvExportChipFace face = exportChipFace({true, 0.6, true});
    EXPECT_TRUE(face.visible) << "the chip stays until the export has ended";
    EXPECT_FALSE(face.cancelEnabled) << "one cancel is enough";
    EXPECT_EQ(face.help, "Cancelling the export\u2026");
    EXPECT_EQ(face.accessibleLabel, "Cancelling the export");
    EXPECT_EQ(face.cancelLabel, "Cancel export");
    // Cancelling swaps the texts but keeps the bar at the progress reached.
    EXPECT_DOUBLE_EQ(face.fraction, 0.6);
}

} // namespace
