// The developer switches the facade starts, over a real engine and the fake clock.
#include <gtest/gtest.h>

#include "model/QvEnvHooks.h"

#include "orvane.h"

#include <foundation/MainQueue.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace MirelumeApp;

namespace {

// Starts QvEnvHooks over a real engine and steps a ManualDriver by hand, so each test can give a
// map of switches, call start and see what ran by a chosen second. The fixture's setup wraps the
// map in closures that write back into the fixture: printed lines, geometry lines, the installed
// sink and a count of scripted starts. The hooks are locals of a test body, so they go before the
// engine they were given. Calling invalidate or pluginDetached part way shows what stops while the
// clock goes on.
class EnvHooksTest : public ::testing::Test {
protected:
    foundation::ManualDriver driver;
    OrvaneEngine* engine = orve_create(512, 48000);
    std::vector<std::string> lines;
    std::vector<std::string> geometrySent;
    std::function<void(const std::string&)> installedSink;
    int scriptedStarts = 0;

    // Runs after the test body has destroyed its hooks, so no hook still holds the engine when it
    // goes.
    ~EnvHooksTest() override { orve_destroy(engine); }

    QvEnvHooksSetup setup(QvEnvironment env, bool routeLog = true) {
        QvEnvHooksSetup s;
        s.env = std::move(env);
        // The trace and the diagnostics output share one vector, so an empty `lines` speaks for
        // both; tests tell them apart by prefix.
        s.trace = QvRouteTrace{routeLog, [this](const std::string& l) { lines.push_back(l); }};
        s.output = QvDiagOutput{[this](const std::string& l) { lines.push_back(l); }, 0.0};
        s.engine = engine;
        s.installProbeSinks = [this](std::function<void(const std::string&)> sink) { installedSink = sink; };
        // Each dump gives two lines, so the number of dumps is half of geometrySent.size().
        s.geometryLines = [] { return std::vector<std::string>{"CTLGEO a", "CTLWIN w"}; };
        s.sendGeometryLine = [this](const std::string& l) { geometrySent.push_back(l); };
        s.scriptedStart = [this] { ++scriptedStarts; };
        return s;
    }
    std::size_t count(const std::string& prefix) const {
        return static_cast<std::size_t>(
            std::ranges::count_if(lines, [&prefix](const std::string& l) { return l.starts_with(prefix); }));
    }
};

TEST_F(EnvHooksTest, NothingAskedNothingStarted) {
    QvEnvHooks hooks(setup({}, false));
    hooks.start();
    EXPECT_FALSE(installedSink);
    EXPECT_EQ(hooks.driver(), nullptr);
    EXPECT_EQ(hooks.perfDiagnostics(), nullptr);
    EXPECT_FALSE(hooks.perfProbeRunning() || hooks.ctlGeoRunning());
    driver.advance(5.0);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(geometrySent.empty());
    EXPECT_EQ(scriptedStarts, 0);
    EXPECT_EQ(orve_auto_get_enabled(engine), 0);
}

TEST_F(EnvHooksTest, TheRouteLogInstallsAPrintingSink) {
    QvEnvHooks hooks(setup({}));
    hooks.start();
    ASSERT_TRUE(installedSink);
    installedSink("CTLROUTE x");
    EXPECT_EQ(lines, std::vector<std::string>{"[QV-D4-ROUTE] CTLROUTE x"});
}

TEST_F(EnvHooksTest, GeometryDumpRepeatsOrRunsOnce) {
    {
        QvEnvHooks hooks(setup({{"QV_D4_CTL_GEO", "0.5"}}));
        hooks.start();
        driver.advance(1.0);
        // With a period of 0.5 s, one second holds two dumps of two lines each, which makes four.
        EXPECT_EQ(geometrySent.size(), 4u) << "twice a second";
    }
    // Text, zero and a negative number give no usable period, and each falls back to a single dump
    // at 1.5 s.
    for (const char* once : {"x", "0", "-1"}) {
        // The vector belongs to the fixture and still holds the previous round's lines.
        geometrySent.clear();
        QvEnvHooks hooks(setup({{"QV_D4_CTL_GEO", once}}));
        hooks.start();
        driver.advance(1.49);
        EXPECT_TRUE(geometrySent.empty()) << once;
        driver.advance(0.01);
        EXPECT_EQ(geometrySent, (std::vector<std::string>{"CTLGEO a", "CTLWIN w"})) << once;
        driver.advance(10.0);
        EXPECT_EQ(geometrySent.size(), 2u) << once;
    }
}

TEST_F(EnvHooksTest, AutoSwitchTurnsTheEnginesAutoPlayerOn) {
    QvEnvHooks hooks(setup({{"QV_D4_AUTO", "1"}}));
    hooks.start();
    EXPECT_EQ(orve_auto_get_enabled(engine), 1);
    EXPECT_EQ(lines, std::vector<std::string>{"[QV-D4-ROUTE] AUTO enabled (QV_D4_AUTO=1)"});
}

TEST_F(EnvHooksTest, PerfProbeReadsFourTimesASecondAndPrintsOnlyWithTheTrace) {
    QvEnvHooks hooks(setup({{"QV_D4_PERF_PROBE", "1"}}));
    hooks.start();
    driver.advance(1.0);
    EXPECT_EQ(count("[QV-D4-ROUTE] PERF voices=0 headPos=["), 4u);
    QvEnvHooks quiet(setup({{"QV_D4_PERF_PROBE", "1"}}, false));
    quiet.start();
    driver.advance(1.0);
    EXPECT_TRUE(quiet.perfProbeRunning());
    // The first hooks print four lines in each of two seconds, 4 + 4 = 8; the quiet ones run in
    // the second of them and add none.
    EXPECT_EQ(count("[QV-D4-ROUTE] PERF"), 8u) << "only the first hooks print";
    // The quiet hooks keep running on the same clock, so a count that stays at 8 shows both that
    // these stopped and that those still print nothing.
    hooks.invalidate();
    driver.advance(1.0);
    EXPECT_EQ(count("[QV-D4-ROUTE] PERF"), 8u);
}

TEST_F(EnvHooksTest, ScriptedStartRunsOnceAfterOneAndAHalfSeconds) {
    QvEnvHooks hooks(setup({{"QV_AUTOPLAY", "1"}}));
    hooks.start();
    driver.advance(1.49);
    EXPECT_EQ(scriptedStarts, 0);
    driver.advance(0.01);
    EXPECT_EQ(scriptedStarts, 1);
    driver.advance(5.0);
    EXPECT_EQ(scriptedStarts, 1);

    // The counter still holds 1 from the first hooks, so the same 1 after 2.0 s, past the 1.5 s
    // delay, means these hooks started nothing.
    QvEnvHooks gone(setup({{"QV_UI_SCRIPT", "mark:a"}}));
    gone.start();
    gone.invalidate(); // the facade went first
    driver.advance(2.0);
    EXPECT_EQ(scriptedStarts, 1);
}

TEST_F(EnvHooksTest, DriveAndAudioCostLogAreKeptByTheHooks) {
    auto s = setup({{"QV_D4_DRIVE", "1"}});
    s.perfSource = QvPerfSource{[] { return true; }, [] { return QvPerfBlockStats{}; },
                                [](std::uint64_t&, std::span<std::int32_t>) { return 0; }};
    QvEnvHooks hooks(std::move(s));
    hooks.start();
    ASSERT_NE(hooks.driver(), nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"[QV-D4-ROUTE] DRIVE start"});
    ASSERT_NE(hooks.perfDiagnostics(), nullptr);
    // Detaching stops the cost log but keeps its object, so perfDiagnostics() can still be asked
    // whether it runs.
    hooks.pluginDetached();
    EXPECT_FALSE(hooks.perfDiagnostics()->running());
    driver.advance(1.0);
    EXPECT_FALSE(hooks.driver()->running()) << "no target: the first tick stops it";
    EXPECT_EQ(count("QVAUDIODIAG"), 0u);
}

} // namespace
