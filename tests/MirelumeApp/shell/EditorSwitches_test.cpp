// The developer switches through the view controller, as the plug-in opens it: the routing
// self-test on the fake clock with a host that applies every send to the engine (with the route
// log on and off), and the scripted auto-play switching the engine's player on.
#include "ShellFixture.h"

#include "model/RouterFixture.h"

#include <orvane.h>

#include <algorithm>
#include <string>
#include <vector>

namespace MirelumeTest {
namespace {

class EditorSwitches : public ShellTest {
protected:
    // Opens the editor and runs the self-test to its end on the fake clock.
    void runSelfTest() {
        environment["QV_D4_DRIVE"] = "1";
        make().open(nullptr);
        turn();
        advance(14.0);
    }
};

std::size_t indexOf(const std::vector<std::string>& lines, const std::string& text, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return i;
    return lines.size();
}

TEST_F(EditorSwitches, SelfTestPrintsItsStepsWithTheSweepsBracketsAndThreePassVerdicts) {
    RouteLogOn log;
    const std::vector<std::string> lines = printedLines([&] { runSelfTest(); });

    const std::size_t sweep = indexOf(lines, "[QV-D4-ROUTE] DRIVE sweep: all 17 automatable fields");
    ASSERT_LT(sweep, lines.size());
    EXPECT_LT(indexOf(lines, "[QV-D4-ROUTE] DRIVE start"),
              indexOf(lines, "[QV-D4-ROUTE] DRIVE baseline  handle=0x"));
    EXPECT_LT(indexOf(lines, "[QV-D4-ROUTE] DRIVE baseline  "), sweep);

    // One Begin/Send/End triple per changed host field, in field order, right after the sweep.
    std::vector<int> bracketed;
    for (std::size_t i = sweep + 1; i + 2 < lines.size(); i += 3) {
        if (lines[i].rfind("[QV-D4-ROUTE] ROUTE Begin idx=", 0) != 0) break;
        const int index = std::stoi(lines[i].substr(30));
        EXPECT_EQ(lines[i + 1].rfind("[QV-D4-ROUTE] ROUTE Send  idx=" + std::to_string(index) + " ", 0), 0u)
            << lines[i + 1];
        EXPECT_EQ(lines[i + 2].rfind("[QV-D4-ROUTE] ROUTE End   idx=" + std::to_string(index) + " ", 0), 0u)
            << lines[i + 2];
        bracketed.push_back(index);
    }
    EXPECT_GE(bracketed.size(), 15u);
    EXPECT_TRUE(std::is_sorted(bracketed.begin(), bracketed.end()));
    // The host saw the same brackets, each send applied to the engine.
    EXPECT_EQ(delegate->count("begin(7)"), delegate->count("end(7)"));

    std::size_t at = sweep;
    for (const char* line :
         {"[QV-D4-ROUTE] DRIVE after-sweep ",
          "[QV-D4-ROUTE] DRIVE UI-only: delay x6 + buffer length + head position",
          "[QV-D4-ROUTE] DRIVE freeze = true (engine-only, no patch field)",
          "[QV-D4-ROUTE] DRIVE RACE-RESULT patch.bloom=0.330 engine.bloom=0.330 -> RACE-PASS: the pending UI "
          "edit "
          "reached the host",
          "[QV-D4-ROUTE] DRIVE reseed-pending: token while gesture still open=",
          "-> HELD-PASS: no reseed landed on the panel under the finger",
          "[QV-D4-ROUTE] DRIVE RESEED-PENDING-RESULT before=",
          "-> RESEED-PENDING-PASS: the deferred reseed fired the instant the gesture closed",
          "[QV-D4-ROUTE] DRIVE done"}) {
        const std::size_t found = indexOf(lines, line, at);
        ASSERT_LT(found, lines.size()) << line;
        at = found;
    }
}

TEST_F(EditorSwitches, WithTheRouteLogOffTheSelfTestActsAndPrintsNothing) {
    RouteLogOn log(false);
    const std::vector<std::string> lines = printedLines([&] { runSelfTest(); });
    EXPECT_TRUE(lines.empty()) << lines.front();
    EXPECT_NEAR(orve_get_bloom(real.h()), 0.33f, 1e-3);
    EXPECT_TRUE(orve_get_cloud_freeze(real.h()));
    EXPECT_EQ(controller->facade()->dragDepth(), 0);
    EXPECT_GT(delegate->count("begin(12)"), 0);
}

TEST_F(EditorSwitches, ScriptedAutoPlaySwitchesTheEnginesPlayerOn) {
    environment["QV_AUTOPLAY"] = "1";
    const std::vector<std::string> lines = printedLines([&] {
        make().open(nullptr);
        turn();
        EXPECT_EQ(orve_auto_get_enabled(real.h()), 0);
        advance(1.5);
    });
    EXPECT_EQ(orve_auto_get_enabled(real.h()), 1);
    EXPECT_TRUE(controller->facade()->autoDriver().isOn());
    EXPECT_TRUE(controller->facade()->suppressAutoPersist());
    EXPECT_NE(indexOf(lines, "label=autoplay-on"), lines.size());
}

} // namespace
} // namespace MirelumeTest
