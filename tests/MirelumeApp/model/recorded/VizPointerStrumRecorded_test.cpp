// The pointer strum's engine calls against the recording fake: where a press strikes, when a drag
// strikes again and how hard, the release, the exciters per skin, the probe line and the scripted
// drive. The clock is the test's.
#include "model/QvVizPointerStrum.h"

#include "FlatRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace MirelumeApp;
using S = OrvaneKit::VisualizerSkinID;
using Texts = std::vector<std::string>;

namespace {

// The strum reads its time through a lambda over `now`, so a test moves the clock by assigning to
// that member. `now` is declared before the strum and is therefore set before the lambda can read
// it.
struct StrumFixture : ::testing::Test {
    void SetUp() override { flat_recorder::reset(); }
    double now = 10.0;
    QvVizPointerStrum strum{flat_recorder::dummyHandle(), [this] { return now; }};
    // Strikes and releases in the order they were made. Exciter pushes and reads are left out, so
    // they can't disturb the comparisons.
    Texts strums() {
        Texts out;
        for (const auto& c : flat_recorder::calls())
            if (c.name == "orve_visual_strum" || c.name == "orve_visual_strum_release")
                out.push_back(c.text());
        return out;
    }
};

TEST_F(StrumFixture, PressAtTheCornersStrikesAtTheEdgesWithSixTenths) {
    // Qt's origin is the top left: no flip.
    strum.press(QvVizPointerStrum::unitPosition(0, 0, 400, 200));
    EXPECT_EQ(strum.touch().uv, (VizFloatPair{0.0f, 0.0f}));
    EXPECT_TRUE(strum.touch().active);
    // The touch's strength is separate from the strike's: a press sets it to 1 while the engine
    // gets 0.6.
    EXPECT_EQ(strum.touch().strength, 1.0f);
    EXPECT_EQ(strum.touch().generation, 1u);
    strum.release();
    strum.press(QvVizPointerStrum::unitPosition(400, 200, 400, 200));
    EXPECT_EQ(strum.touch().uv, (VizFloatPair{1.0f, 1.0f}));
    // Each press raises the generation by one; the release in between doesn't count.
    EXPECT_EQ(strum.touch().generation, 2u);
    EXPECT_EQ(strums(), (Texts{"orve_visual_strum(h, 0.6, 0)", "orve_visual_strum_release(h)",
                               "orve_visual_strum(h, 0.6, 1)"}));
}

TEST(QvVizPointerStrum, PositionsOutsideTheViewAreClampedAndAZeroSizeDividesByOne) {
    // -5 / 400 is below 0 and becomes 0; 900 / 200 is 4.5 and becomes 1.
    EXPECT_EQ(QvVizPointerStrum::unitPosition(-5, 900, 400, 200), (VizFloatPair{0.0f, 1.0f}));
    EXPECT_EQ(QvVizPointerStrum::unitPosition(0.5, 0.25, 0, 0), (VizFloatPair{0.5f, 0.25f}));
    EXPECT_EQ(QvVizPointerStrum::unitPosition(100, 50, 400, 200), (VizFloatPair{0.25f, 0.25f}));
}

TEST_F(StrumFixture, ADragStrikesAgainOnlyPastFourPercentAndFortyMilliseconds) {
    struct Case {
        float travel;   // share of the width
        double elapsed; // seconds since the press
        bool strikes;
    };
    // The cases lie on either side of both limits, 4 % of the width and 40 ms, and a drag has to
    // pass both. The case that is too short has plenty of time, so only the distance can hold it
    // back.
    const std::vector<Case> cases{
        {0.03f, 0.100, false}, // not far enough
        {0.05f, 0.020, false}, // far enough, too soon
        {0.05f, 0.050, true},  // far enough, late enough
    };
    for (const Case& c : cases) {
        flat_recorder::reset();
        // A new strum for each case, so the position and time of an earlier strike can't carry
        // over. It hides nothing of the clock: it reads the same `now`, which is set back to 10
        // before the press.
        QvVizPointerStrum s(flat_recorder::dummyHandle(), [this] { return now; });
        now = 10.0;
        s.press({0.5f, 0.5f});
        now += c.elapsed;
        s.drag({0.5f + c.travel, 0.5f});
        // The press accounts for one strike, so a second one can only come from the drag.
        EXPECT_EQ(flat_recorder::callsTo("orve_visual_strum").size(), c.strikes ? 2u : 1u)
            << c.travel << " after " << c.elapsed;
    }
}

TEST_F(StrumFixture, FastDragsStrikeFullAndSlowOnesAtThreeTenths) {
    strum.press({0.1f, 0.5f});
    now += 0.05;
    // 1.6 NDC in 0.05 s is 32 per second, which is cut to 1. The slow drag makes 0.1 / 2 = 0.05
    // per second, which is raised to 0.3.
    strum.drag({0.9f, 0.5f}); // 1.6 NDC in 50 ms: far above 1
    now += 2.0;
    strum.drag({0.95f, 0.5f}); // 0.1 NDC in 2 s: far below 0.3
    EXPECT_EQ(strums(), (Texts{"orve_visual_strum(h, 0.6, 0.1)", "orve_visual_strum(h, 1, 0.9)",
                               "orve_visual_strum(h, 0.3, 0.95)"}));
    // The drag moved the touch: delta, speed per 1/60 s, strength kept at least 0.8.
    EXPECT_FLOAT_EQ(strum.touch().delta.first, 0.05f);
    // The touch's speed is the last delta times 60, here 3, although two seconds passed on the
    // clock. Only the strike's strength uses the elapsed time.
    EXPECT_FLOAT_EQ(strum.touch().speed, 0.05f * 60.0f);
    EXPECT_EQ(strum.touch().strength, 1.0f);
}

TEST_F(StrumFixture, ReleaseEndsTheStrumOnceAndTheTouchFadesAtTwoPerSecond) {
    strum.press({0.3f, 0.3f});
    strum.release();
    strum.release(); // nothing more to end
    EXPECT_EQ(flat_recorder::callsTo("orve_visual_strum_release").size(), 1u);
    EXPECT_FALSE(strum.touch().active);
    // The release leaves the strength at 1; only decay lowers it.
    EXPECT_EQ(strum.touch().strength, 1.0f);
    // 0.25 s at two per second takes off 0.5. The next step would take off 2 and stops at 0
    // instead of going negative.
    strum.decay(0.25f);
    EXPECT_FLOAT_EQ(strum.touch().strength, 0.5f);
    strum.decay(1.0f);
    EXPECT_EQ(strum.touch().strength, 0.0f);
}

TEST(QvVizPointerStrum, WithoutAnEngineOnlyTheTouchMoves) {
    flat_recorder::reset();
    // A null handle switches off the engine side only: the position still follows the drag, and
    // the generation stays 1 because a drag doesn't start a new touch.
    QvVizPointerStrum strum(nullptr, [] { return 1.0; });
    strum.pushExciter(S::clothMesh);
    strum.press({0.2f, 0.7f});
    strum.drag({0.9f, 0.7f});
    strum.release();
    EXPECT_TRUE(flat_recorder::calls().empty());
    EXPECT_EQ(strum.touch().uv, (VizFloatPair{0.9f, 0.7f}));
    EXPECT_EQ(strum.touch().generation, 1u);
    EXPECT_FALSE(strum.probeLine().has_value());
    // -1 means no exciter has been pushed. Without an engine the push isn't remembered either.
    EXPECT_EQ(strum.pushedVisualExciter(), -1);
}

TEST_F(StrumFixture, EachSkinPushesItsExciter) {
    const std::vector<std::pair<S, int>> cases{
        {S::harmonograph, 1}, {S::clothMesh, 2},       {S::newtonBasins, 3}, {S::cloud, 3},
        {S::signalBench, 1},  {S::guillocheSpiral, 2}, {S::inkMagma, 3},     {S::veilChoir, 1}};
    for (const auto& [skin, exciter] : cases) {
        EXPECT_EQ(QvVizStrumExciters::exciterFor(skin), exciter) << OrvaneKit::rawValue(skin);
        strum.pushExciter(skin);
        // The log isn't reset between skins, so the latest call is the one to compare.
        EXPECT_EQ(flat_recorder::calls().back().text(),
                  "orve_set_visual_strum_exciter(h, " + std::to_string(exciter) + ")");
        EXPECT_EQ(strum.pushedVisualExciter(), exciter);
    }
}

TEST_F(StrumFixture, TheProbeLineReadsTheEngineAndCountsItsTicks) {
    flat_recorder::setAnswer("orve_layer_last_strum_note", 60.5);
    flat_recorder::setAnswer("orve_layer_last_strum_velocity", 76);
    flat_recorder::setAnswer("orve_get_active_voices", 2);
    // The tick count starts at 1 and goes up with each line read. The note is printed with four
    // decimals, and the exciter reads "unset" until one has been pushed.
    EXPECT_EQ(strum.probeLine(), "[QV-D4-STRUM] probe t=1 note=60.5000 vel=76 voices=2 exciter=unset");
    strum.pushExciter(S::cloud);
    EXPECT_EQ(strum.probeLine(), "[QV-D4-STRUM] probe t=2 note=60.5000 vel=76 voices=2 exciter=3");
}

TEST_F(StrumFixture, TheDrivePlaysOneGestureWithoutTouchingTheTouch) {
    Texts lines;
    bool finished = false;
    // One gesture takes eight ticks: down, five sweeps, up and done. The bound ends the loop even
    // if the drive never reports that it has finished.
    for (int i = 0; i < 8 && !finished; ++i) {
        now += 0.25;
        const auto tick = strum.driveTick();
        lines.push_back(tick.line);
        finished = tick.finished;
    }
    EXPECT_EQ(lines, (Texts{"[QV-D4-STRUM] DRIVE down x=0.20", "[QV-D4-STRUM] DRIVE sweep x=0.32",
                            "[QV-D4-STRUM] DRIVE sweep x=0.44", "[QV-D4-STRUM] DRIVE sweep x=0.56",
                            "[QV-D4-STRUM] DRIVE sweep x=0.68", "[QV-D4-STRUM] DRIVE sweep x=0.80",
                            "[QV-D4-STRUM] DRIVE up", "[QV-D4-STRUM] DRIVE done"}));
    EXPECT_TRUE(finished);
    // One strike at 0.2 and one per sweep step (each 12 % and 250 ms on), then the release.
    EXPECT_EQ(flat_recorder::callsTo("orve_visual_strum").size(), 6u);
    EXPECT_EQ(flat_recorder::callsTo("orve_visual_strum_release").size(), 1u);
    // The drive strikes the engine without going through the touch, which must still equal a
    // default one.
    EXPECT_EQ(strum.touch(), VizTouchState{});
    // Started again after the gesture, it only says it is done.
    EXPECT_EQ(strum.driveTick().line, "[QV-D4-STRUM] DRIVE done");
}

} // namespace
