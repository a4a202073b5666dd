// The studio layout's arrangement, its LAYOUTV2 and VIZMAX lines, the rate limiter and the chrome's
// idle clock on the fake uptime clock.
#include <gtest/gtest.h>

#include "model/QvChromeController.h"
#include "model/QvLayoutMode.h"
#include "model/QvRouteLog.h"

#include <foundation/MainQueue.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace MirelumeApp;

// Covers the studio layout from its size rule to the hiding of its chrome. Plain functions choose
// the arrangement and format its line, and a limiter given explicit times thins out repeated
// lines. QvChromeController joins these with an idle clock: appeared starts it, hovering and
// maximising count as activity, and disappeared stops it. The fixture's ManualDriver moves that
// time, so a test can stand just before and just after the three-second limit. The last test
// follows the route log's process-wide switch.
TEST(QvLayoutMode, ModeRule) {
    struct Case {
        double width;
        double height;
        bool maximized;
        QvLayoutMode mode;
    };
    // Both limits are inclusive, and both must be met: 1000 by 660 is full, while a width of 999
    // or a height of 659.9 gives compact. Maximised wins at any size, from 700 by 480 to 3000 by
    // 2000.
    const std::vector<Case> cases{
        {999, 900, false, QvLayoutMode::compact},    {1000, 660, false, QvLayoutMode::full},
        {1000, 659.9, false, QvLayoutMode::compact}, {1280, 760, false, QvLayoutMode::full},
        {700, 480, true, QvLayoutMode::maximized},   {3000, 2000, true, QvLayoutMode::maximized},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layoutModeFor(c.width, c.height, c.maximized), c.mode) << c.width << "x" << c.height;
    EXPECT_EQ(layoutLine(1280, 760, QvLayoutMode::full), "LAYOUTV2 size=(1280.0, 760.0) mode=full");
    EXPECT_EQ(rawValue(QvLayoutMode::maximized), "maximized");
}

TEST(QvRateLimiter, FiresAtMostOncePerInterval) {
    QvRateLimiter limiter{1.0, std::nullopt};
    std::vector<double> fired;
    // The first time fires because nothing has fired before. 0.4 is too early, 1.0 is exactly one
    // interval later and counts, and 1.9 is 0.9 after that, so it is refused.
    for (double t : {0.0, 0.4, 1.0, 1.9})
        if (limiter.shouldFire(t)) fired.push_back(t);
    EXPECT_EQ(fired, (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(limiter.lastFired, 1.0) << "a refusal changes nothing";
}

// Holds what a controller is built from: the clock, the preference suite, the printed lines and a
// `scripted` flag. The closures capture the fixture, so the flag is read when the controller asks
// for it, not when setup is called.
class ChromeTest : public ::testing::Test {
protected:
    foundation::ManualDriver driver;
    std::vector<std::string> lines;
    std::shared_ptr<foundation::PreferenceSuite> prefs = foundation::PreferenceSuite::inMemory("chrome");
    bool scripted = false;

    QvChromeController::Setup setup(bool routeLog = true) {
        return {prefs, QvRouteTrace{routeLog, [this](const std::string& l) { lines.push_back(l); }},
                [this] { return scripted; }};
    }
    bool visible(const QvChromeController& c) const { return c.chromeVisible.get(); }
};

TEST_F(ChromeTest, LayoutLineOnFirstShowAndOnEverySizeChange) {
    QvChromeController chrome(false, setup());
    EXPECT_EQ(chrome.layout(1280, 760), QvLayoutMode::full);
    EXPECT_EQ(chrome.layout(1280, 760), QvLayoutMode::full);
    EXPECT_EQ(chrome.layout(999, 900), QvLayoutMode::compact);
    // Three layout calls give two lines, because the second repeats the size of the first.
    EXPECT_EQ(lines, (std::vector<std::string>{"[QV-D4-ROUTE] LAYOUTV2 size=(1280.0, 760.0) mode=full",
                                               "[QV-D4-ROUTE] LAYOUTV2 size=(999.0, 900.0) mode=compact"}));

    QvChromeController quiet(false, setup(false));
    quiet.layout(1280, 760);
    EXPECT_EQ(lines.size(), 2u) << "route log off";
}

TEST_F(ChromeTest, FullArrangementNeverHides) {
    QvChromeController chrome(false, setup());
    chrome.appeared();
    driver.advance(600.0);
    EXPECT_TRUE(visible(chrome));
    EXPECT_FALSE(chrome.idleClockRunning()) << "the clock decided visible and ended";
    // Taken 600 s in, so a hover wrongly counted as activity would store a different time.
    const auto before = chrome.box()->state.lastActivity;
    chrome.hover(true); // hovering over a hero that is not maximised is not activity
    EXPECT_EQ(chrome.box()->state.lastActivity, before);
    EXPECT_TRUE(lines.empty());
}

TEST_F(ChromeTest, MaximisedChromeHidesThreeSecondsAfterTheLastHoverAndReturnsOnMovement) {
    QvChromeController chrome(false, setup());
    chrome.appeared();
    // This long wait must not count towards hiding: maximising begins a new three seconds, or the
    // chrome would vanish at once.
    driver.advance(300.0); // minutes in the full arrangement
    chrome.setHeroMaximized(true);
    EXPECT_EQ(prefs->boolean(QvChromeController::kMaximizedKey), true);
    driver.advance(1.0);
    chrome.hover(true);
    // The limit runs from the last hover, not from maximising: the chrome is still visible 3.99 s
    // after setHeroMaximized and hides at 3.01 s after the hover.
    driver.advance(2.99);
    EXPECT_TRUE(visible(chrome));
    driver.advance(0.02);
    EXPECT_FALSE(visible(chrome));
    // Hiding ends the clock, so the next hover has to start it again for the second hide below to
    // happen.
    EXPECT_FALSE(chrome.idleClockRunning());

    chrome.hover(false); // a hover that ended is no activity
    EXPECT_FALSE(visible(chrome));
    chrome.hover(true);
    EXPECT_TRUE(visible(chrome));
    driver.advance(1.5);
    // This hover puts the hide off: 2.99 s later, 4.49 s after the chrome came back, it is still
    // visible.
    chrome.hover(true); // still moving
    driver.advance(2.99);
    EXPECT_TRUE(visible(chrome));
    driver.advance(0.02);
    EXPECT_FALSE(visible(chrome));

    // The hover line comes before the SHOW it causes, and the ended hover prints nothing. The
    // hovers lie more than a second apart, so the limiter lets all three through.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[QV-D4-ROUTE] VIZMAX hover active (rate-limited 1/s)",
                         "[QV-D4-ROUTE] VIZMAX chrome HIDE",
                         "[QV-D4-ROUTE] VIZMAX hover active (rate-limited 1/s)",
                         "[QV-D4-ROUTE] VIZMAX chrome SHOW",
                         "[QV-D4-ROUTE] VIZMAX hover active (rate-limited 1/s)",
                         "[QV-D4-ROUTE] VIZMAX chrome HIDE",
                     }));
}

TEST_F(ChromeTest, MaximisedWithThePointerStillHidesAfterThreeSeconds) {
    QvChromeController chrome(false, setup());
    chrome.appeared();
    driver.advance(120.0);
    chrome.setHeroMaximized(true);
    driver.advance(2.99);
    EXPECT_TRUE(visible(chrome));
    driver.advance(0.02);
    EXPECT_FALSE(visible(chrome));
}

TEST_F(ChromeTest, RestoringShowsTheChromeAndKeepsIt) {
    // Starting with true means already maximised, so the chrome hides without any call to
    // setHeroMaximized.
    QvChromeController chrome(true, setup());
    chrome.appeared();
    driver.advance(4.0);
    EXPECT_FALSE(visible(chrome));
    chrome.setHeroMaximized(false);
    EXPECT_TRUE(visible(chrome));
    EXPECT_EQ(prefs->boolean(QvChromeController::kMaximizedKey), false);
    driver.advance(60.0);
    EXPECT_TRUE(visible(chrome));
}

TEST_F(ChromeTest, HoverLinesAreRateLimitedAndAScriptKeepsNoFlag) {
    // With a script running, maximising still takes effect but the preference key is not written
    // at all.
    scripted = true;
    QvChromeController chrome(false, setup());
    chrome.appeared();
    chrome.setHeroMaximized(true);
    EXPECT_FALSE(prefs->contains(QvChromeController::kMaximizedKey));
    // Twenty hovers 0.1 s apart span 1.9 s: one line at the start, one about a second later, and
    // the next would be due only after the loop.
    for (int i = 0; i < 20; ++i) {
        chrome.hover(true);
        driver.advance(0.1);
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[QV-D4-ROUTE] VIZMAX hover active (rate-limited 1/s)"),
              2);
}

TEST_F(ChromeTest, AGoneLayoutStopsItsClock) {
    QvChromeController chrome(true, setup());
    chrome.appeared();
    chrome.disappeared();
    driver.advance(10.0);
    // The chrome began maximised, so a clock still running would have hidden it and printed a line
    // within these ten seconds.
    EXPECT_TRUE(visible(chrome));
    EXPECT_TRUE(lines.empty());
}

TEST(QvRouteTrace, TheProcessTraceAsksTheRouteLogAtEveryLine) {
    // The switch belongs to the process, so its value is kept and put back for the tests that
    // follow.
    const bool was = QvRouteLog::enabled();
    const QvRouteTrace trace = QvRouteTrace::process();
    QvRouteLog::setEnabledForTesting(false);
    EXPECT_FALSE(trace.enabled());
    QvRouteLog::setEnabledForTesting(true);
    EXPECT_TRUE(trace.enabled());
    QvRouteLog::setEnabledForTesting(was);

    std::vector<std::string> lines;
    const QvRouteTrace off{false, [&lines](const std::string& l) { lines.push_back(l); }};
    off.line("LAYOUTV2");
    EXPECT_TRUE(lines.empty());

    // With nullopt the trace follows the process switch. The sink is taken before the switch
    // changes, so dropping "a" and printing "b" shows that it asks at each line.
    QvRouteTrace followed{std::nullopt, [&lines](const std::string& l) { lines.push_back(l); }};
    const auto sink = followed.printingSink();
    QvRouteLog::setEnabledForTesting(false);
    sink("CTLGEO a");
    QvRouteLog::setEnabledForTesting(true);
    sink("CTLGEO b");
    QvRouteLog::setEnabledForTesting(was);
    EXPECT_EQ(lines, std::vector<std::string>{"[QV-D4-ROUTE] CTLGEO b"});
}
