// The diagnostics clock, the audio-cost log and the visualizer diagnostics.
#include <gtest/gtest.h>

#include "model/QvPerfDiagnostics.h"
#include "model/QvVizDiagnostics.h"

#include "model/FakePluginPort.h"

#include <foundation/MainQueue.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace MirelumeApp;

TEST(QvDiagClock, StartIsFixedAtTheFirstRead) {
    // The first read fixes the value, so the two seconds that follow must not move it.
    const double start = QvDiagClock::start();
    foundation::ManualDriver driver;
    driver.advance(2.0);
    EXPECT_EQ(QvDiagClock::start(), start);
    EXPECT_EQ(diagStamp(1.005), "t=1.00s"); // printf rounding of the binary value
    EXPECT_EQ(diagStamp(12.345678), "t=12.35s");
}

TEST(QvPerfDiagnostics, PercentilesTakeTheCeilingRank) {
    std::vector<std::uint32_t> ten{10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    EXPECT_EQ(QvPerfDiagnostics::percentile(ten, 0.50), 50u);
    EXPECT_EQ(QvPerfDiagnostics::percentile(ten, 0.80), 80u);
    EXPECT_EQ(QvPerfDiagnostics::percentile(ten, 0.99), 100u);
    EXPECT_EQ(QvPerfDiagnostics::percentile(ten, 0.0), 10u) << "kept within the list";
    // An empty list has no rank to take and reads 0.
    EXPECT_EQ(QvPerfDiagnostics::percentile({}, 0.5), 0u);
    const std::vector<std::uint32_t> one{7};
    EXPECT_EQ(QvPerfDiagnostics::percentile(one, 0.99), 7u);
}

// Costs are in microseconds. A block of 512 frames at 48000 Hz lasts about 10667 of them, and the
// share is taken from the p80: 2133 / 10667 is 20.0 percent. The main-thread gap goes in as
// seconds and comes out as milliseconds, so 0.0187 prints 18.7.
TEST(QvPerfDiagnostics, LineCarriesTheBudgetShare) {
    const QvPerfBlockStats stats{1234, 5, 48000.0, 512};
    std::vector<std::uint32_t> costs(10, 1000);
    costs[7] = 2133; // the 8th value is the p80
    costs[8] = costs[9] = 3000;
    EXPECT_EQ(QvPerfDiagnostics::line(3.456, stats, costs, 0.0187),
              "QVAUDIODIAG t=3.46s blocks=1234 sr=48000 frames=512 p50=1000 p80=2133 p99=3000 max=3000 "
              "budget%=20.0 over=5 mainGapMs=18.7");
    // With a sample rate and frame count of zero there is no block length to divide by, and the
    // share must print as 0.0.
    EXPECT_EQ(QvPerfDiagnostics::line(0.0, QvPerfBlockStats{}, {}, 0.0),
              "QVAUDIODIAG t=0.00s blocks=0 sr=0 frames=0 p50=0 p80=0 p99=0 max=0 budget%=0.0 over=0 "
              "mainGapMs=0.0");
}

// Time moves in these tests when they advance the driver. The closures below hold a pointer to the
// fixture, so diagnostics made from them must not outlive it; the tests keep theirs in a local
// variable.
class PerfDiagnosticsTest : public ::testing::Test {
protected:
    foundation::ManualDriver driver;
    std::vector<std::string> lines;
    bool timingOn = true;
    std::vector<std::int32_t> ring; // the plug-in's costs, read from a cursor
    QvPerfBlockStats stats{0, 0, 48000.0, 512};

    // The closures read the fixture's fields at the time of the call, so a test can change the
    // timing flag, the stats or the ring after the diagnostics were made.
    QvPerfSource source() {
        return QvPerfSource{[this] { return timingOn; }, [this] { return stats; },
                            [this](std::uint64_t& cursor, std::span<std::int32_t> into) {
                                int n = 0;
                                // The cursor moves past a cost as it is copied. When the buffer
                                // fills first, the remaining costs stay in the ring for the next
                                // call, and none is read twice.
                                while (cursor < ring.size() && static_cast<std::size_t>(n) < into.size())
                                    into[static_cast<std::size_t>(n++)] = ring[cursor++];
                                return n;
                            }};
    }
    QvDiagOutput output() {
        return QvDiagOutput{[this](const std::string& line) { lines.push_back(line); }, 0.0};
    }
};

TEST_F(PerfDiagnosticsTest, WithoutThePluginsTimingThereIsNothing) {
    timingOn = false;
    EXPECT_EQ(QvPerfDiagnostics::make(source(), output()), nullptr);
    // A default source has no closures set, and make must refuse it too.
    EXPECT_EQ(QvPerfDiagnostics::make(QvPerfSource{}, output()), nullptr);
    driver.advance(3.0);
    EXPECT_TRUE(lines.empty());
}

TEST_F(PerfDiagnosticsTest, EverySecondDrainsOnlyTheNewCosts) {
    auto diag = QvPerfDiagnostics::make(source(), output());
    ASSERT_NE(diag, nullptr);
    // The ring holds 1000 down to 100. Sorted, the 5th, 8th and 10th values are 500, 800 and 1000,
    // which the line must show; ranks taken in order of arrival would give other numbers.
    for (int i = 10; i >= 1; --i) ring.push_back(i * 100); // unsorted on arrival
    stats.blocks = 10;
    driver.advance(1.0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("t=1.00s blocks=10 sr=48000 frames=512 p50=500 p80=800 p99=1000 max=1000"),
              std::string::npos)
        << lines[0];
    // With nothing holding the main thread, the largest gap is one tick at sixty a second, 1000 /
    // 60 or 16.7 ms.
    EXPECT_NE(lines[0].find("mainGapMs=16.7"), std::string::npos) << lines[0];

    // The earlier costs were already drained, so the percentiles fall to zero, but a line is still
    // written for the second.
    driver.advance(1.0); // no new blocks
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("p50=0 p80=0 p99=0 max=0 budget%=0.0"), std::string::npos) << lines[1];

    // The object is still alive here, so the silence that follows comes from invalidate and not
    // from its destruction.
    diag->invalidate();
    driver.advance(3.0);
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(PerfDiagnosticsTest, MoreThanOneDrainOfCostsWaitsForTheNextSecond) {
    auto diag = QvPerfDiagnostics::make(source(), output());
    // One drain takes 4096 costs. The 99 is the last of 5000, so it falls among the 904 left for
    // the second line.
    ring.assign(5000, 10);
    ring.back() = 99;
    driver.advance(1.0);
    // The space after the number is part of the search, since "max=10" alone would also match 100
    // or 1000.
    EXPECT_NE(lines.at(0).find("max=10 "), std::string::npos) << "4096 of them this second";
    driver.advance(1.0);
    EXPECT_NE(lines.at(1).find("max=99 "), std::string::npos) << "the rest the next";
}

TEST_F(PerfDiagnosticsTest, AStalledMainThreadShowsAsTheSecondsLargestGap) {
    auto diag = QvPerfDiagnostics::make(source(), output());
    driver.advance(0.5);
    // A job that holds the main thread for 0.3 s.
    foundation::MainQueue::main().post([this] { driver.advance(0.3); });
    // The posted job runs during this advance and moves the clock by another 0.3 s while it still
    // occupies the queue. The gap is therefore 300.0 ms and not one tick.
    driver.advance(0.5);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("mainGapMs=300.0"), std::string::npos) << lines[0];
    driver.advance(1.0);
    EXPECT_NE(lines.at(1).find("mainGapMs=16.7"), std::string::npos) << "the gap is per second: " << lines[1];
}

TEST(QvPerfDiagnostics, ReadsThePluginsTimingThroughThePort) {
    foundation::ManualDriver driver;
    MirelumeTest::FakePluginPort port;
    // Just the address of this variable is used, as a plug-in pointer that is not null.
    int plugin = 0;
    std::vector<std::string> lines;
    const QvDiagOutput output{[&lines](const std::string& l) { lines.push_back(l); }, 0.0};
    // Timing has to be switched on before make, which returns null here although the port and the
    // pointer are both valid.
    EXPECT_EQ(QvPerfDiagnostics::make(QvPerfSource::ofPlugin(port, &plugin), output), nullptr)
        << "timing off";
    port.setPerfDiag(true);
    EXPECT_EQ(QvPerfDiagnostics::make(QvPerfSource::ofPlugin(port, nullptr), output), nullptr)
        << "no plug-in";

    auto diag = QvPerfDiagnostics::make(QvPerfSource::ofPlugin(port, &plugin), output);
    ASSERT_NE(diag, nullptr);
    port.setBlockStats(10, 1, 48000.0, 512);
    // The costs are in ascending order, so the ranks can be read off: the 5th is 1300, the 8th
    // 2133 and the 10th 4000. The share is again 2133 of about 10667, or 20.0 percent.
    for (std::int32_t cost : {900, 1000, 1100, 1200, 1300, 1400, 1500, 2133, 2500, 4000})
        port.addBlockCost(cost);
    driver.advance(1.0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "QVAUDIODIAG t=1.00s blocks=10 sr=48000 frames=512 p50=1300 p80=2133 p99=4000 max=4000 "
              "budget%=20.0 over=1 mainGapMs=16.7");
}

// The value is compared as exact text, so a trailing space or a leading zero leaves the
// diagnostics off, as does an absent variable.
TEST(QvVizDiagnostics, OnlyExactlyOneSwitchesItOn) {
    EXPECT_TRUE(QvVizDiagnostics::enabledIn({{"QV_VIZ_DIAG", "1"}}));
    for (const char* value : {"true", "01", "", "1 "})
        EXPECT_FALSE(QvVizDiagnostics::enabledIn({{"QV_VIZ_DIAG", value}}));
    EXPECT_FALSE(QvVizDiagnostics::enabledIn({}));
}

TEST(QvVizDiagnostics, OverlayTextGrowsWithFailuresAndPause) {
    foundation::ManualDriver driver;
    QvVizDiagnostics diag(false);
    // The number after b is the renderer build count, and cloud is the skin name before one is
    // set.
    EXPECT_EQ(diag.overlayText(), "frame 0  draw 0  cloud b0");
    diag.frameCount = 120;
    diag.drawCallCount = 118;
    diag.rendererBuildCount = 1;
    diag.occlusionPaused = true;
    EXPECT_EQ(diag.overlayText(), "frame 120  draw 118  cloud b1  PAUSED");
    // The failure part appears once the count is above zero and goes before PAUSED, which stays
    // last.
    diag.skinFailureCount = 2;
    diag.skinName = "frost";
    EXPECT_EQ(diag.overlayText(), "frame 120  draw 118  frost b1  fail 2  PAUSED");
}

TEST(QvVizDiagnostics, LogsEverySecondWhileTheHostDraws) {
    foundation::ManualDriver driver;
    std::vector<std::string> lines;
    std::vector<std::string> overlays;
    QvVizDiagnostics diag(true, QvDiagOutput{[&lines](const std::string& l) { lines.push_back(l); }, 0.0});
    // The overlay closure is set after construction and is still used by the first tick, one
    // second later.
    diag.overlay = [&overlays](const std::string& t) { overlays.push_back(t); };
    EXPECT_TRUE(diag.logging());
    diag.frameCount = 3;
    driver.advance(1.0);
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // The prefix stops at rss because the resident size is that of the running test process and
    // changes from run to run.
    EXPECT_EQ(
        lines[0].rfind("QVVIZDIAG t=1.00s frame=3 draw=0 paused=0 skin=cloud change=0 build=0 teardown=0 "
                       "fail=0 rss=",
                       0),
        0u)
        << lines[0];
    EXPECT_NE(lines[0].find("MB gpu=0.0MB covered=0"), std::string::npos) << "no device closure: gpu 0";
    EXPECT_EQ(overlays, std::vector<std::string>{"frame 3  draw 0  cloud b0"});

    diag.suspend(); // drawing stopped
    driver.advance(3.0);
    EXPECT_EQ(lines.size(), 1u);
    diag.resume();
    diag.resume(); // one timer only
    // Had the second resume started another timer, this second would add two lines and the count
    // would be 3.
    driver.advance(1.0);
    EXPECT_EQ(lines.size(), 2u);
}

TEST(QvVizDiagnostics, LineReportsMemoryInMebibytes) {
    foundation::ManualDriver driver;
    QvVizDiagnostics diag(false, QvDiagOutput{{}, 0.0});
    // Three shifted left by 20 is three times 1048576 bytes, printed as 3.0MB.
    diag.deviceAllocatedBytes = [] { return std::uint64_t{3} << 20; };
    diag.covered = true;
    diag.skinChangeCount = 4;
    // Five shifted left by 19 is 2621440 bytes, or 2.5 times 1048576. Dividing by a million would
    // print 2.6 instead.
    EXPECT_EQ(
        diag.logLine(std::uint64_t{5} << 19),
        "QVVIZDIAG t=0.00s frame=0 draw=0 paused=0 skin=cloud change=4 build=0 teardown=0 fail=0 rss=2.5MB "
        "gpu=3.0MB covered=1");
    // An unreadable resident size prints as 0.0 and keeps its place in the line.
    EXPECT_NE(diag.logLine(std::nullopt).find("rss=0.0MB"), std::string::npos);
    EXPECT_FALSE(diag.logging()) << "off: no timer";
    const auto rss = QvVizDiagnostics::residentBytes();
    ASSERT_TRUE(rss.has_value());
    EXPECT_GT(*rss, 0u);
}
