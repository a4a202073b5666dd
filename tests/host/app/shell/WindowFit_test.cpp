// Where the main window goes on its screen: its frame inside the available area, the client as
// large as it asks where that fits, and a minimum the screen cannot hold giving way to the screen.
#include "WindowFit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using mirelume::app::FitWindow;
using mirelume::app::WindowFitRequest;

// openbox's frame around a client: a one-pixel border, a 20-pixel title bar above and a handle
// below.
const QMargins kOpenbox(1, 20, 1, 5);
// The editor (1280 × 760, at least 1100 × 700) under a 24-pixel menu bar.
const QSize kWanted(1280, 784), kMinimum(1100, 724);

TEST(WindowFit, TheFrameStaysInsideTheAvailableArea) {
    struct Case {
        std::string name;
        QRect available;
        QMargins frame;
        std::optional<QPoint> at;
        QRect client;
        QSize minimum;
    };
    const Case cases[] = {
        {"a large screen holds the editor's size, centred", QRect(0, 0, 1600, 1000), kOpenbox, std::nullopt,
         QRect(160, 115, 1280, 784), kMinimum},
        {"1280 x 800 with openbox: shorter and narrower by the frame", QRect(0, 0, 1280, 800), kOpenbox,
         std::nullopt, QRect(1, 20, 1278, 775), kMinimum},
        {"not framed yet: the client alone fits", QRect(0, 0, 1280, 800), QMargins(), std::nullopt,
         QRect(0, 8, 1280, 784), kMinimum},
        {"a panel at the top: the area starts below it", QRect(0, 28, 1280, 772), kOpenbox, std::nullopt,
         QRect(1, 48, 1278, 747), kMinimum},
        {"a place where it fits is kept", QRect(0, 0, 1600, 1000), kOpenbox, QPoint(40, 60),
         QRect(40, 60, 1280, 784), kMinimum},
        {"a place hanging off the bottom right moves in just enough", QRect(0, 0, 1600, 1000), kOpenbox,
         QPoint(500, 400), QRect(319, 211, 1280, 784), kMinimum},
        {"a place above the area moves down below the title bar", QRect(0, 0, 1280, 800), kOpenbox,
         QPoint(1, 10), QRect(1, 20, 1278, 775), kMinimum},
        {"a screen smaller than the minimum: the screen wins", QRect(0, 0, 1024, 600), kOpenbox, std::nullopt,
         QRect(1, 20, 1022, 575), QSize(1022, 575)},
        {"a second screen to the right", QRect(1920, 0, 1280, 800), kOpenbox, std::nullopt,
         QRect(1921, 20, 1278, 775), kMinimum},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fit = FitWindow({c.available, c.frame, kWanted, kMinimum}, c.at);
        EXPECT_EQ(fit.client, c.client);
        EXPECT_EQ(fit.minimum, c.minimum);
        EXPECT_TRUE(c.available.contains(fit.client.marginsAdded(c.frame)));
    }
}

TEST(WindowFit, AWindowSmallerThanItsMinimumGrowsToIt) {
    const auto fit = FitWindow({QRect(0, 0, 1600, 1000), kOpenbox, QSize(800, 500), kMinimum});
    EXPECT_EQ(fit.client.size(), kMinimum);
}

} // namespace
