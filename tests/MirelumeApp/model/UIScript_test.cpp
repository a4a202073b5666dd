// UI scripts: the language, the runner on the main queue, "big"'s window rule and the scripted start.
#include <gtest/gtest.h>

#include "model/QvScriptedStart.h"
#include "model/QvUIScriptRunner.h"

#include <foundation/MainQueue.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace MirelumeApp;
using Phase = QvUIScriptPhase;
using PhaseKind = QvUIScriptPhase::Kind;

// Each row compares the whole phase list, so a rejected piece has to vanish without stopping the
// pieces after it. The first row has five pieces between semicolons and yields four phases, the
// blank one being dropped.
TEST(QvUIScript, ParsesWhatItCanAndDropsTheRest) {
    struct Case {
        const char* text;
        std::vector<Phase> phases;
    };
    // The rows pin these rules: names are case-sensitive, so "Maximize" is dropped; a phase that
    // takes no argument is refused once a colon follows it, as in "big:"; a wait has to be a
    // finite number of zero or more with nothing trailing, and 1e400 overflows a double, so it
    // goes the way of inf. Spaces and tabs around a name or number are trimmed, but a newline is
    // payload, which is why "mark:\n" survives and "mark:" does not. The first colon splits the
    // piece, so "a:b" stays whole as a mark.
    const std::vector<Case> cases{
        {"wait: 0.5 ;skin:ink;;mark:shot1;big",
         {Phase::wait(0.5), Phase::skin("ink"), Phase::mark("shot1"), Phase::plain(PhaseKind::big)}},
        {"wait:-1;mark:;restore:x;Maximize;zoom", {}},
        {"wait:0", {Phase::wait(0.0)}},
        {"wait:inf;wait:nan;wait:;wait;wait:1x;wait:1e400", {}},
        {"\twait\t:\t2\t", {Phase::wait(2.0)}},
        {"big:;restore:", {}},
        {"mark:a\nb;mark:c", {Phase::mark("a\nb"), Phase::mark("c")}},
        {"mark:\n", {Phase::mark("\n")}},
        {"mark:a:b", {Phase::mark("a:b")}},
        {"mod-open;mod-close;exciter-open;exciter-close;maximize;restore",
         {Phase::plain(PhaseKind::modOpen), Phase::plain(PhaseKind::modClose),
          Phase::plain(PhaseKind::exciterOpen), Phase::plain(PhaseKind::exciterClose),
          Phase::plain(PhaseKind::maximize), Phase::plain(PhaseKind::restore)}},
        {"", {}},
        {";;; ;", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(QvUIScript::parse(c.text), c.phases) << c.text;
}

// The list comparisons in the other tests rest on this equality. The skin and the mark both carry
// "ink", so that pair can differ by kind alone.
TEST(QvUIScript, PhasesCompareByCaseAndPayload) {
    EXPECT_EQ(Phase::wait(0.5), Phase::wait(0.5));
    EXPECT_NE(Phase::wait(0.5), Phase::wait(0.25));
    EXPECT_NE(Phase::skin("ink"), Phase::mark("ink"));
    EXPECT_NE(Phase::mark("a"), Phase::mark("b"));
    EXPECT_EQ(Phase::plain(PhaseKind::big), Phase::plain(PhaseKind::big));
}

// Declaration order matters here. The driver comes first so that it outlives the runner whose
// timers it fires, and the subscription comes last so that it is dropped before the vector its
// callback writes to.
class UIScriptRunnerTest : public ::testing::Test {
protected:
    foundation::ManualDriver driver;
    std::vector<std::string> lines;
    // With 0.0 as the second argument, t= in a line shows the seconds the driver has been
    // advanced.
    QvDiagOutput output{[this](const std::string& line) { lines.push_back(line); }, 0.0};
    QvUIScriptRunner runner{output};
    std::vector<Phase> published;
    foundation::Subscription sub =
        runner.phases().subscribe([this](const Phase& p) { published.push_back(p); });
};

TEST_F(UIScriptRunnerTest, MarksAndWaitsRunOnTheMainQueue) {
    // start() runs phases at once until it meets a wait, so the first mark is already written
    // before the driver moves.
    EXPECT_TRUE(runner.start("mark:a;wait:0.5;mark:b"));
    EXPECT_EQ(lines,
              (std::vector<std::string>{"QVPHASE t=0.00s label=script-start", "QVPHASE t=0.00s label=a"}));
    driver.advance(0.49);
    EXPECT_EQ(lines.size(), 2u);
    driver.advance(0.01);
    // Once the wait is over the rest runs in one go: the last mark and script-end carry the same
    // time. The script-start and script-end lines are output only and do not appear among the
    // published phases.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"QVPHASE t=0.00s label=script-start", "QVPHASE t=0.00s label=a",
                                        "QVPHASE t=0.50s label=b", "QVPHASE t=0.50s label=script-end"}));
    EXPECT_EQ(published, (std::vector<Phase>{Phase::mark("a"), Phase::mark("b")}))
        << "waits are not published";
    driver.advance(2.0);
    EXPECT_EQ(lines.size(), 4u) << "the wait fired once";
}

// A script that parses to nothing does not use up the runner, so the later "mark:x" is still
// accepted. That one finishes inside start(), and the runner refuses another script even then. The
// three lines are script-start, x and script-end, which shows that the refused "mark:y" wrote
// nothing.
TEST_F(UIScriptRunnerTest, NothingToRunIsRefusedSilently) {
    EXPECT_FALSE(runner.start("wait:-1;mark:;restore:x;Maximize;zoom"));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(runner.started());
    EXPECT_TRUE(runner.start("mark:x"));
    EXPECT_FALSE(runner.start("mark:y")) << "one script per runner";
    EXPECT_EQ(lines.back(), "QVPHASE t=0.00s label=script-end");
    EXPECT_EQ(lines.size(), 3u);
}

// The parser accepts any finite wait of zero or more; the runner then holds it within limits.
// "wait:0" becomes 1 ms, so even that mark is not run inside start(), and "wait:1e9" becomes 86400
// s.
TEST_F(UIScriptRunnerTest, WaitsAreHeldBetweenOneMillisecondAndOneDay) {
    EXPECT_TRUE(runner.start("wait:0;mark:soon;wait:1e9;mark:late"));
    EXPECT_EQ(lines.size(), 1u);
    driver.advance(0.0009);
    EXPECT_EQ(lines.size(), 1u);
    // 0.0009 + 0.0001 reaches the 1 ms minimum. The line still says t=0.00 because times are
    // printed with two decimals.
    driver.advance(0.0001);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "QVPHASE t=0.00s label=soon");
    // 86399 s is one second short of the day; the next advance completes it and brings both "late"
    // and script-end, making four lines.
    driver.advance(86399.0);
    EXPECT_EQ(lines.size(), 2u);
    driver.advance(1.0);
    EXPECT_EQ(lines.size(), 4u);
}

// A skin phase is published but writes no line of its own, so only script-start is there until the
// timer fires. script-end has to wait for a trailing wait even though no phase follows it.
TEST_F(UIScriptRunnerTest, AScriptEndingWithAWaitEndsWhenItsTimerFires) {
    EXPECT_TRUE(runner.start("skin:ink;wait:2"));
    EXPECT_EQ(published, std::vector<Phase>{Phase::skin("ink")});
    EXPECT_EQ(lines.size(), 1u);
    driver.advance(2.0);
    EXPECT_EQ(lines.back(), "QVPHASE t=2.00s label=script-end");
    EXPECT_EQ(runner.remainingCount(), 0u);
}

// The two lines expected from the first runner are script-start and script-end. Without a resize
// callback "big" has no effect beyond being published, and the script carries on to "maximize".
TEST_F(UIScriptRunnerTest, BigResizesThroughTheShellOrNothingAndIsPublishedEitherWay) {
    EXPECT_TRUE(runner.start("big;maximize"));
    EXPECT_EQ(published,
              (std::vector<Phase>{Phase::plain(PhaseKind::big), Phase::plain(PhaseKind::maximize)}));
    EXPECT_EQ(lines.size(), 2u) << "no window line without a window to resize";

    QvUIScriptRunner app{output};
    int resized = 0;
    // The callback has to be set before start(), because "big" is the first phase and runs inside
    // that call.
    app.setBigWindowResize([&resized] { ++resized; });
    EXPECT_TRUE(app.start("big"));
    EXPECT_EQ(resized, 1);
}

// The runner is destroyed while its wait is pending. The output and its line list outlive it, so a
// timer that still fired would show up as an extra line after the advance.
TEST_F(UIScriptRunnerTest, AGoneRunnerLeavesNoTimerBehind) {
    {
        QvUIScriptRunner brief{output};
        EXPECT_TRUE(brief.start("wait:1;mark:never"));
    }
    driver.advance(2.0);
    EXPECT_EQ(lines, std::vector<std::string>{"QVPHASE t=0.00s label=script-start"});
}

// Each axis takes the smaller of the visible size and 2400x1500, and what is left over is split
// evenly. For 3008x1667 that gives x = (3008 - 2400) / 2 = 304 and y = (1667 - 1500) / 2 = 83.5.
// The 800x2000 row shows the axes are independent: full width, but y = (2000 - 1500) / 2 = 250.
// The visible area's own origin is kept, as in the 20, 30 row, and without a visible area the full
// size sits at the origin.
TEST(QvBigWindow, FillsSmallAreasAndCentresTheLargeSize) {
    struct Case {
        std::optional<QvWindowFrame> visible;
        QvWindowFrame expected;
    };
    const std::vector<Case> cases{
        {QvWindowFrame{0, 0, 1440, 875}, {0, 0, 1440, 875}},
        {QvWindowFrame{20, 30, 1440, 875}, {20, 30, 1440, 875}},
        {QvWindowFrame{0, 0, 3008, 1667}, {304, 83.5, 2400, 1500}},
        {QvWindowFrame{0, 0, 800, 2000}, {0, 250, 800, 1500}},
        {std::nullopt, {0, 0, 2400, 1500}},
    };
    for (const Case& c : cases) EXPECT_EQ(QvBigWindow::frameIn(c.visible), c.expected);
}

// line() returns the text instead of writing it, so an output without a callback is enough. The
// time is taken from the driver's clock, not passed in.
TEST(QvBigWindow, WindowLine) {
    foundation::ManualDriver driver;
    driver.advance(1.5);
    EXPECT_EQ(QvBigWindow::line(QvDiagOutput{{}, 0.0}, 2400, 1500, 3008, 1667),
              "QVWINDOW t=1.50s w=2400 h=1500 screen=3008x1667");
}

// The callbacks given to the start only record what they were asked to do, so no real preset,
// player or script runner is involved.
class ScriptedStartTest : public ::testing::Test {
protected:
    foundation::ManualDriver driver;
    std::vector<std::string> lines;
    std::vector<std::string> loaded;
    bool decodes = true;
    int autoPlays = 0;
    std::vector<std::string> scripts;
    // One folder per test and process: test programs run side by side.
    std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                   ("qv-scripted-start-" + std::to_string(::getpid()) + "-" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());

    // fileOf() needs this folder to exist, since opening an ofstream does not create directories.
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The callbacks read the fixture when they are called, so a test can change `decodes` between
    // runs. The script text arrives as a view and is copied, as the view need not stay valid after
    // the call.
    QvScriptedStart start(bool hosted = false) {
        return QvScriptedStart{hosted,
                               [this](const std::string& doc) {
                                   loaded.push_back(doc);
                                   return decodes;
                               },
                               [this] { ++autoPlays; },
                               [this](std::string_view text) {
                                   scripts.emplace_back(text);
                                   return true;
                               },
                               QvDiagOutput{[this](const std::string& line) { lines.push_back(line); }, 0.0}};
    }

    // The content is not valid JSON and need not be: the load callback answers with `decodes`
    // whatever it gets. The temporary stream closes at the end of its statement, so all bytes are
    // written before the path is returned.
    std::string fileOf(std::size_t bytes) {
        const auto path = folder / ("preset-" + std::to_string(bytes) + ".json");
        std::ofstream(path, std::ios::binary) << std::string(bytes, '{');
        return path.string();
    }
};

// The size limit is inclusive: 1,048,576 bytes load, and one more byte fails before the load
// callback is reached. /dev/zero has no end, so a read without a bound would not return.
// `reachesFacade` tells a file refused early from one that was read but did not decode, since both
// give the same mark. When hosted, even a good file is skipped.
TEST_F(ScriptedStartTest, PresetFileOutcomes) {
    struct Case {
        std::string path;
        bool hosted;
        bool decodes;
        const char* mark;
        bool reachesFacade;
    };
    const std::vector<Case> cases{
        {(folder / "missing.json").string(), false, true, "preset-FAILED", false},
        {folder.string(), false, true, "preset-FAILED", false},
        {"/dev/zero", false, true, "preset-FAILED", false},
        {fileOf(1'048'577), false, true, "preset-FAILED", false},
        {fileOf(1'048'576), false, true, "preset-loaded", true},
        {fileOf(12), false, false, "preset-FAILED", true},
        {fileOf(12), true, true, "preset-skipped-hosted", false},
    };
    // Only the lines and loaded documents are cleared for each row. The auto-play count and the
    // scripts pile up, so the two checks after the loop cover all rows.
    for (const Case& c : cases) {
        lines.clear();
        loaded.clear();
        decodes = c.decodes;
        start(c.hosted).run({{"QV_PRESET_FILE", c.path}});
        EXPECT_EQ(lines, std::vector<std::string>{std::string("QVPHASE t=0.00s label=") + c.mark}) << c.path;
        EXPECT_EQ(loaded.size(), c.reachesFacade ? 1u : 0u) << c.path;
    }
    EXPECT_EQ(autoPlays, 0);
    EXPECT_TRUE(scripts.empty());
}

// The preset's mark comes before the auto-play mark. The script is handed on as unparsed text, and
// the recording callback does not run it, so no "a" line appears.
TEST_F(ScriptedStartTest, AutoPlayAndUIScriptFollowThePreset) {
    const QvEnvironment env{{"QV_PRESET_FILE", fileOf(3)}, {"QV_AUTOPLAY", "1"}, {"QV_UI_SCRIPT", "mark:a"}};
    EXPECT_TRUE(QvScriptedStart::requested(env));
    start().run(env);
    EXPECT_EQ(lines, (std::vector<std::string>{"QVPHASE t=0.00s label=preset-loaded",
                                               "QVPHASE t=0.00s label=autoplay-on"}));
    EXPECT_EQ(autoPlays, 1);
    EXPECT_EQ(scripts, std::vector<std::string>{"mark:a"});
}

// Auto-play needs the value "1" exactly; neither "true" nor "01" is read as on.
TEST_F(ScriptedStartTest, OnlyExactSwitchesAskForAStart) {
    EXPECT_FALSE(QvScriptedStart::requested({}));
    EXPECT_FALSE(QvScriptedStart::requested({{"QV_AUTOPLAY", "true"}}));
    EXPECT_TRUE(QvScriptedStart::requested({{"QV_UI_SCRIPT", ""}}));
    start().run({{"QV_AUTOPLAY", "01"}});
    EXPECT_EQ(autoPlays, 0);
    EXPECT_TRUE(lines.empty());
}

// The line reports the size the callback returns, not the one asked for: the frame is 1500 high,
// but 1472 is printed. When the callback returns nothing, the requested size is printed instead,
// and without a visible area that size also stands in for the screen.
TEST(QvBigWindow, ResizeAppliesTheFrameAndReportsTheContentSize) {
    foundation::ManualDriver driver;
    std::vector<std::string> lines;
    const QvDiagOutput output{[&lines](const std::string& l) { lines.push_back(l); }, 0.0};
    QvWindowFrame applied;
    QvBigWindow::resize(
        QvWindowFrame{0, 0, 3008, 1667},
        [&applied](const QvWindowFrame& f) {
            applied = f;
            return std::optional(std::pair{2400.0, 1472.0}); // a title bar takes its share
        },
        output);
    EXPECT_EQ(applied, (QvWindowFrame{304, 83.5, 2400, 1500}));
    QvBigWindow::resize(
        std::nullopt, [](const QvWindowFrame&) { return std::optional<std::pair<double, double>>(); },
        output);
    EXPECT_EQ(lines, (std::vector<std::string>{"QVWINDOW t=0.00s w=2400 h=1472 screen=3008x1667",
                                               "QVWINDOW t=0.00s w=2400 h=1500 screen=2400x1500"}));
}
