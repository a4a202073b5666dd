// The real `mirelume` program with the editor's developer switches: the routing self-test, a UI
// script and scripted auto-play, each read from its standard output, then closed as a session
// manager closes it.
#include "AppProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// How long a step of the program may take on a loaded machine before the test gives up on it;
// the waits end as soon as the line comes.
constexpr auto kPatience = 90s;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Index of the first line at or after `from` that contains `text`, or none.
std::optional<std::size_t> findLine(const std::vector<std::string>& lines, const std::string& text,
                                    std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return i;
    return std::nullopt;
}

// The seconds of a "QVPHASE t=<s>s label=<label>" line.
std::optional<double> phaseTime(const std::vector<std::string>& lines, const std::string& label) {
    const auto at = findLine(lines, "QVPHASE t=");
    for (std::size_t i = at.value_or(lines.size()); i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("QVPHASE t=", 0) != 0 || !line.ends_with(" label=" + label)) continue;
        return std::stod(line.substr(10, line.find('s', 10) - 10));
    }
    return std::nullopt;
}

class AppEditorSwitches : public ::testing::Test {
protected:
    // Asks the program to close and expects it to end cleanly.
    void closeCleanly() {
        app.terminate();
        const app_testing::Outcome run = app.wait(kPatience);
        EXPECT_EQ(run.status, std::optional(0)) << run.errors;
    }

    app_testing::AppProcess app;
};

TEST_F(AppEditorSwitches, RoutingSelfTestPassesItsThreeVerdictsAndTheProgramClosesCleanly) {
    app.environment = {{"QV_D4_DRIVE", "1"}, {"QV_D4_ROUTE_LOG", "1"}};
    app.start({"--no-io"});
    ASSERT_TRUE(app.waitForOutput("[QV-D4-ROUTE] DRIVE done", kPatience)) << app.output();

    const std::vector<std::string> lines = linesOf(app.output());
    // The steps in their order, the sweep's host brackets right after its line.
    std::size_t at = 0;
    for (const char* step :
         {"[QV-D4-ROUTE] DRIVE start", "[QV-D4-ROUTE] DRIVE baseline  handle=0x",
          "[QV-D4-ROUTE] DRIVE sweep: all 17 automatable fields",
          "[QV-D4-ROUTE] ROUTE Begin idx=0 (resonatorModel)", "[QV-D4-ROUTE] ROUTE End   idx=16 (textureMix)",
          "[QV-D4-ROUTE] DRIVE after-sweep ",
          "[QV-D4-ROUTE] DRIVE UI-only: delay x6 + buffer length + head position",
          "[QV-D4-ROUTE] DRIVE freeze = true (engine-only, no patch field)",
          "[QV-D4-ROUTE] DRIVE RACE-RESULT patch.bloom=0.330 engine.bloom=0.330 -> RACE-PASS: the pending UI "
          "edit "
          "reached the host",
          "-> HELD-PASS: no reseed landed on the panel under the finger",
          "-> RESEED-PENDING-PASS: the deferred reseed fired the instant the gesture closed",
          "[QV-D4-ROUTE] DRIVE done"}) {
        const auto found = findLine(lines, step, at);
        ASSERT_TRUE(found) << "missing after line " << at << ": " << step << "\n" << app.output();
        at = *found + 1;
    }
    EXPECT_FALSE(findLine(lines, "FAIL")) << app.output();
    closeCleanly();
}

TEST_F(AppEditorSwitches, UIScriptMarksItsPhasesHalfASecondApart) {
    app.environment = {{"QV_UI_SCRIPT", "mark:a;wait:0.5;mark:b"}};
    app.start({"--no-io"});
    ASSERT_TRUE(app.waitForOutput("label=script-end", kPatience)) << app.output();

    const std::vector<std::string> lines = linesOf(app.output());
    const auto start = findLine(lines, "label=script-start");
    const auto a = findLine(lines, "label=a");
    const auto b = findLine(lines, "label=b");
    const auto end = findLine(lines, "label=script-end");
    ASSERT_TRUE(start && a && b && end) << app.output();
    EXPECT_LT(*start, *a);
    EXPECT_LT(*a, *b);
    EXPECT_LT(*b, *end);
    const auto ta = phaseTime(lines, "a");
    const auto tb = phaseTime(lines, "b");
    ASSERT_TRUE(ta && tb) << app.output();
    // The wait never ends early. How late it ends is the machine's load, not the script's doing.
    EXPECT_GE(*tb - *ta, 0.45) << app.output();
    closeCleanly();
}

TEST_F(AppEditorSwitches, BigResizesTheEditorsWindowInsideTheScreen) {
    app.environment = {{"QV_UI_SCRIPT", "big;mark:after-big"}};
    app.start({"--no-io"});
    ASSERT_TRUE(app.waitForOutput("label=script-end", kPatience)) << app.output();
    const std::vector<std::string> lines = linesOf(app.output());
    // Qt's offscreen screen is 800 × 800 with all of it free.
    const auto window = findLine(lines, "QVWINDOW t=");
    ASSERT_TRUE(window) << app.output();
    EXPECT_TRUE(lines[*window].ends_with(" screen=800x800")) << lines[*window];
    EXPECT_LT(*window, *findLine(lines, "label=after-big"));
    closeCleanly();
}

TEST_F(AppEditorSwitches, ScriptedAutoPlayIsMarked) {
    app.environment = {{"QV_AUTOPLAY", "1"}};
    app.start({"--no-io"});
    ASSERT_TRUE(app.waitForOutput("label=autoplay-on", kPatience)) << app.output();
    closeCleanly();
}

} // namespace
