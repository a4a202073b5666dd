// The exciter contour: display ranges and readouts from the kit's curves, the display binding, the
// plot geometry, and the four-handle drag (picking, ties, kept handle, moot, separate decay and
// sustain commits, degenerate plots, clamped values).
#include "kit/model/ExciterContour.h"
#include "OrvaneKit/OrvanePresetParams.h"

#include "OrvaneKit/KnobCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace MirelumeApp;
using Stage = ExciterContourStage;
using Handle = ExciterContourHandle;

// Positions and sizes are written out as literals, so adding, removing or moving an entry shows up
// here.
TEST(ExciterContour, CaseOrders) {
    EXPECT_EQ(kExciterContourStages.front(), Stage::delay);
    EXPECT_EQ(kExciterContourStages[3], Stage::sustain);
    EXPECT_EQ(kExciterContourHandles[2], Handle::decayAndSustain);
    EXPECT_EQ(kExciterPanelControls.size(), 20u);
    EXPECT_EQ(kExciterPanelControls[4], ExciterPanelControl::contourGraphic);
    EXPECT_EQ(kExciterPanelControls[10], ExciterPanelControl::contourRelease);
    EXPECT_EQ(kExciterPanelControls.back(), ExciterPanelControl::voiceWidth);
    EXPECT_EQ(kExciterSheetGroups.size(), 5u);
    EXPECT_EQ(kExciterSheetGroups.front(), ExciterSheetGroup::contourFine);
    EXPECT_EQ(kExciterSheetGroups.back(), ExciterSheetGroup::diagnostic);
}

// Timed stages are displayed in milliseconds and sustain in percent. Delay can be 0, while the
// other three times start at 1 ms, so a knob at 0 doesn't mean no time for them.
TEST(ExciterContour, DisplayRanges) {
    struct Case {
        Stage stage;
        float lower, upper;
    };
    for (const Case& c : std::vector<Case>{{Stage::delay, 0, 2000},
                                           {Stage::attack, 1, 4000},
                                           {Stage::decay, 1, 8000},
                                           {Stage::sustain, 0, 100},
                                           {Stage::release, 1, 8000}}) {
        SCOPED_TRACE(static_cast<int>(c.stage));
        EXPECT_FLOAT_EQ(displayRange(c.stage).lower, c.lower);
        EXPECT_FLOAT_EQ(displayRange(c.stage).upper, c.upper);
    }
}

// The knob goes through its stage's curve before it becomes text, which is why the middle of the
// attack reads 63ms and not half of 4 s. Times turn to seconds with two decimals from 1000 ms on.
TEST(ExciterContour, Readouts) {
    struct Case {
        Stage stage;
        float normalized;
        const char* text;
    };
    const std::vector<Case> cases{
        {Stage::delay, 0, "0ms"},
        {Stage::delay, 0.5f, "45ms"},
        {Stage::delay, 1, "2.00s"},
        {Stage::attack, 0, "1ms"},
        {Stage::attack, 1, "4.00s"},
        {Stage::attack, 0.5f, "63ms"},
        {Stage::decay, 0.5f, "89ms"},
        {Stage::decay, 1, "8.00s"},
        {Stage::release, 0.5f, "89ms"},
        {Stage::sustain, 1, "100%"},
        {Stage::sustain, 0.5f, "50%"},
        {Stage::sustain, 0, "0%"},
        // Out of range values read at the curve's ends.
        {Stage::attack, 2, "4.00s"},
        {Stage::attack, -1, "1ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.stage) << " " << c.normalized);
        EXPECT_EQ(exciterContourReadout(c.stage, c.normalized), c.text);
    }
    // The switch to seconds looks at the unrounded milliseconds.
    EXPECT_EQ(exciterTimeText(999.6), "1000ms");
    EXPECT_EQ(exciterTimeText(999.4), "999ms");
    EXPECT_EQ(exciterTimeText(1000.0), "1.00s");
    EXPECT_EQ(exciterTimeText(1234.0), "1.23s");
    // Through the attack curve: a knob just under one second still reads in milliseconds.
    const float nearSecond = OrvaneKit::exciterAttackNormalized(0.9996f);
    // The curve takes seconds, so 0.9996 is 999.6 ms: below the switch, and rounded to 1000 only
    // when printed.
    EXPECT_EQ(exciterContourReadout(Stage::attack, nearSecond), "1000ms");
}

// The inverse direction clamps to the display range first and then applies the inverse curve. An
// attack of 5000 is read as 4000 and gives 1, and 0 is read as 1 ms and gives 0, so typed input
// can't push a knob out of 0...1.
TEST(ExciterContour, DisplayValueToNormalized) {
    struct Case {
        Stage stage;
        float display, normalized;
    };
    for (const Case& c : std::vector<Case>{{Stage::sustain, 50, 0.5f},
                                           {Stage::sustain, 150, 1},
                                           {Stage::sustain, -3, 0},
                                           {Stage::attack, 5000, 1},
                                           {Stage::attack, 4000, 1},
                                           {Stage::attack, 0, 0},
                                           {Stage::attack, 1, 0},
                                           {Stage::decay, 8000, 1},
                                           {Stage::delay, 0, 0},
                                           {Stage::delay, 2000, 1}}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.stage) << " " << c.display);
        EXPECT_NEAR(exciterContourNormalized(c.stage, c.display), c.normalized, 1e-6f);
    }
    // Round trips through the curve.
    for (Stage stage : kExciterContourStages)
        for (float n : {0.1f, 0.37f, 0.8f})
            EXPECT_NEAR(exciterContourNormalized(stage, exciterContourDisplayValue(stage, n)), n, 1e-5f);
}

// The binding turns a displayed number into a knob value, stores it through the normalized binding
// and passes the same number to the commit callback. Both lists record what arrives, so comparing
// them shows that no store went without its commit.
TEST(ExciterContour, DisplayBindingCommitsEveryWrite) {
    float attack = 1.0f;
    std::vector<float> commits;
    std::vector<float> stores;
    OvBinding<float> normalized{[&] { return attack; },
                                [&](float v) {
                                    stores.push_back(v);
                                    attack = v;
                                }};
    OvBinding<float> display =
        exciterContourDisplayBinding(Stage::attack, normalized, [&](float n) { commits.push_back(n); });
    EXPECT_NEAR(display.get(), 4000, 0.01);
    display.set(5000); // already at the top: stored and committed all the same
    display.set(0);
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_FLOAT_EQ(commits[0], 1.0f);
    EXPECT_FLOAT_EQ(commits[1], 0.0f);
    EXPECT_EQ(stores, commits);
    EXPECT_FLOAT_EQ(attack, 0.0f);
    // The knob is at 0, but reading back gives 1, the shortest attack, and not the 0 that was
    // written.
    EXPECT_NEAR(display.get(), 1, 1e-4);

    float sustain = 0.25f;
    // The commit callback may be left empty: the write below still reaches the stored value, 80
    // percent as 0.8.
    OvBinding<float> level = exciterContourDisplayBinding(
        Stage::sustain, {[&] { return sustain; }, [&](float v) { sustain = v; }}, {});
    EXPECT_FLOAT_EQ(level.get(), 25);
    level.set(80);
    EXPECT_FLOAT_EQ(sustain, 0.8f);
}

TEST(ExciterContour, TheDefaultPatch) {
    // The default patch's exciter (0 s, 2 ms, 100 ms, full sustain, 10 ms) as knobs and readouts.
    const OrvaneKit::OrvanePresetParams p;
    struct Case {
        Stage stage;
        float knob;
        float expected;
        const char* readout;
    };
    // The preset holds seconds, so each time passes through its own curve to become a knob value;
    // sustain is already 0...1 and is taken as it is. The readout then goes the other way, so a
    // curve and its inverse that disagree would turn 100ms into another number.
    for (const Case& c : std::vector<Case>{
             {Stage::delay, OrvaneKit::exciterDelayNormalized(p.exciterDelay), 0.0f, "DLY 0ms"},
             {Stage::attack, OrvaneKit::exciterAttackNormalized(p.exciterAttack), 0.08357162f, "A 2ms"},
             {Stage::decay, OrvaneKit::exciterDecayNormalized(p.exciterDecay), 0.51241452f, "D 100ms"},
             {Stage::sustain, p.exciterSustain, 1.0f, "S 100%"},
             {Stage::release, OrvaneKit::exciterReleaseNormalized(p.exciterRelease), 0.25620726f,
              "R 10ms"}}) {
        SCOPED_TRACE(c.readout);
        EXPECT_FLOAT_EQ(c.knob, c.expected);
        EXPECT_EQ(std::string(readoutAbbreviation(c.stage)) + " " + exciterContourReadout(c.stage, c.knob),
                  c.readout);
    }
}

TEST(ExciterContour, Geometry) {
    const ExciterContourGeometry g({0, 0, 0.25f, 1, 0.25f}, 200, 60);
    // The width is split into five equal segments, 200 / 5 = 40: four that their stage's value
    // scales and a hold of fixed length for sustain. Delay and attack of 0 keep x at 0, a decay of
    // 0.25 adds 10, the hold leads to 50, and a release of 0.25 ends at 60. Since y grows
    // downwards, full level is 0 and silence is 60.
    EXPECT_DOUBLE_EQ(g.segment, 40);
    EXPECT_EQ(g.handle(Handle::delay), (ContourPoint{0, 60}));
    EXPECT_EQ(g.handle(Handle::attack), (ContourPoint{0, 0}));
    EXPECT_EQ(g.handle(Handle::decayAndSustain), (ContourPoint{10, 0}));
    EXPECT_EQ(g.handle(Handle::release), (ContourPoint{60, 60}));
    EXPECT_EQ(g.points[4], (ContourPoint{50, 0}));

    // Fully extended, the segments span the width exactly.
    const ExciterContourGeometry full({1, 1, 1, 0.5f, 1}, 200, 60);
    EXPECT_DOUBLE_EQ(full.x5, 200);
    EXPECT_DOUBLE_EQ(full.yS, 30);

    // Values beyond 0…1 (and NaN) are drawn clamped.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ExciterContourGeometry wild({-2, 3, nan, 1.5f, 7}, 200, 60);
    // The values act as 0, 1, 0, 1 and 1, NaN being read as 0. So attack ends at 40, decay adds
    // nothing, the hold leads to 80 and release to 120.
    EXPECT_EQ(wild.handle(Handle::delay), (ContourPoint{0, 60}));
    EXPECT_EQ(wild.handle(Handle::attack), (ContourPoint{40, 0}));
    EXPECT_EQ(wild.handle(Handle::decayAndSustain), (ContourPoint{40, 0}));
    EXPECT_EQ(wild.handle(Handle::release), (ContourPoint{120, 60}));

    // A negative width leaves no room for the timed segments.
    const ExciterContourGeometry negative({1, 1, 1, 1, 1}, -10, 60);
    EXPECT_DOUBLE_EQ(negative.segment, 0);
}

// Five values with a record of every commit.
struct Contour {
    // Declared before drag, whose initialiser calls inputs() and binds to these members. The
    // bindings refer to this object, so a Contour must not be copied while its drag is in use.
    ExciterContourValues v{0, 0, 0.25f, 1, 0.25f};
    std::vector<std::pair<Stage, float>> commits;
    ExciterContourDrag drag{inputs(false)};

    ExciterContourInputs inputs(bool moot) {
        // Capturing x by reference refers to the float passed in, not to the parameter, so the
        // bindings stay valid after bind returns.
        auto bind = [](float& x) { return OvBinding<float>{[&x] { return x; }, [&x](float n) { x = n; }}; };
        ExciterContourInputs in;
        in.delay = bind(v.delay);
        in.attack = bind(v.attack);
        in.decay = bind(v.decay);
        in.sustain = bind(v.sustain);
        in.release = bind(v.release);
        in.commit = [this](Stage s, float n) { commits.emplace_back(s, n); };
        in.moot = moot;
        return in;
    }
    // A drag through the points (the first is the start), then its end.
    void dragThrough(const std::vector<ContourPoint>& points, double w = 200, double h = 60) {
        // The first call has the start as its current point too, like a press without movement;
        // that is where the handle is picked.
        for (const ContourPoint& p : points) drag.change(points.front(), p, w, h);
        drag.end();
    }
};

TEST(ExciterContourDrag, DecayAndSustainCommitSeparately) {
    Contour c;
    c.drag.change({10, 0}, {10, 0}, 200, 60); // the press itself changes nothing
    EXPECT_TRUE(c.commits.empty());
    EXPECT_EQ(c.drag.grabbed(), Handle::decayAndSustain);
    // The pointer's position sets both values: x = 20 lies 20 / 40 = 0.5 into the decay segment,
    // and y = 30 is 1 - 30 / 60 = 0.5 of the height. The next move keeps x, so decay is unchanged
    // and sustain alone is committed, at 1 - 45 / 60 = 0.25.
    c.drag.change({10, 0}, {20, 30}, 200, 60);
    using C = std::vector<std::pair<Stage, float>>;
    EXPECT_EQ(c.commits, (C{{Stage::decay, 0.5f}, {Stage::sustain, 0.5f}}));
    c.commits.clear();
    c.drag.change({10, 0}, {20, 45}, 200, 60);
    EXPECT_EQ(c.commits, (C{{Stage::sustain, 0.25f}}));
    c.drag.end();
    EXPECT_FALSE(c.drag.grabbed().has_value());
    EXPECT_FLOAT_EQ(c.v.decay, 0.5f);
    EXPECT_FLOAT_EQ(c.v.sustain, 0.25f);
}

TEST(ExciterContourDrag, PicksTheNearestHandleTiesToTheEarlier) {
    // The distance counts in both directions, and there is no limit to it: (190, 10) is far from
    // all four and still takes the release. (0, 30) is 30 from delay and from attack, (5, 0) is 5
    // from attack and from decay, and (30, 60) is 30 from delay and from release; each time the
    // earlier handle wins.
    struct Case {
        ContourPoint start;
        Handle picked;
    };
    // Handles at delay (0, 60), attack (0, 0), decay-and-sustain (10, 0), release (60, 60).
    for (const Case& c : std::vector<Case>{{{0, 30}, Handle::delay},
                                           {{5, 0}, Handle::attack},
                                           {{6, 0}, Handle::decayAndSustain},
                                           {{35, 60}, Handle::release},
                                           {{30, 60}, Handle::delay},
                                           {{190, 10}, Handle::release}}) {
        SCOPED_TRACE(testing::Message() << c.start.x << "," << c.start.y);
        EXPECT_EQ(ExciterContourDrag::nearestHandle({0, 0, 0.25f, 1, 0.25f}, c.start, 200, 60), c.picked);
    }
    // The drag from exactly between delay and attack moves the delay.
    Contour c;
    c.dragThrough({{0, 30}, {20, 30}});
    ASSERT_EQ(c.commits.size(), 1u);
    EXPECT_EQ(c.commits[0].first, Stage::delay);
    EXPECT_FLOAT_EQ(c.commits[0].second, 0.5f);
}

TEST(ExciterContourDrag, KeepsItsHandleForTheWholeDrag) {
    Contour c;
    // Starts on the release, passes over the attack: still the release.
    c.drag.change({60, 60}, {60, 60}, 200, 60);
    c.drag.change({60, 60}, {1, 1}, 200, 60);
    EXPECT_EQ(c.drag.grabbed(), Handle::release);
    // The release is measured from the end of the hold at x = 50, so a pointer at 1 is far to the
    // left of it and is held at 0.
    EXPECT_FLOAT_EQ(c.v.release, 0.0f);
    EXPECT_FLOAT_EQ(c.v.attack, 0.0f);
    c.drag.end(); // also what a cancel does
    // The next drag picks afresh.
    c.drag.change({0, 1}, {0, 1}, 200, 60);
    EXPECT_EQ(c.drag.grabbed(), Handle::attack);
}

TEST(ExciterContourDrag, MootFreezesAllButDelay) {
    Contour c;
    // The drag works on the inputs it was given, so the frozen state is set up by building a new
    // one. The bindings still lead to the same values and the same list of commits.
    c.drag = ExciterContourDrag(c.inputs(true));
    c.dragThrough({{0, 5}, {30, 40}}); // nearest the attack
    EXPECT_TRUE(c.commits.empty());
    c.dragThrough({{10, 0}, {30, 40}});  // decay and sustain
    c.dragThrough({{60, 60}, {80, 60}}); // release
    EXPECT_TRUE(c.commits.empty());
    c.dragThrough({{0, 58}, {10, 58}}); // delay still works
    ASSERT_EQ(c.commits.size(), 1u);
    EXPECT_EQ(c.commits[0].first, Stage::delay);
    // The pointer's x of 10 over the segment of 40; the start is 2 away from the delay and 58 from
    // the attack, so the delay is picked.
    EXPECT_FLOAT_EQ(c.commits[0].second, 0.25f);
}

TEST(ExciterContourDrag, DegeneratePlotsAndWildValues) {
    // Zero width: every time drag stores 0.
    Contour narrow;
    narrow.v = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    // apply() skips the picking, so the handle is named outright. With no width the segment is 0
    // long, and dividing by it must not put an infinite or NaN value into the binding.
    narrow.drag.apply(Handle::attack, {50, 0}, 0, 60);
    narrow.drag.apply(Handle::release, {50, 0}, 0, 60);
    EXPECT_FLOAT_EQ(narrow.v.attack, 0.0f);
    EXPECT_FLOAT_EQ(narrow.v.release, 0.0f);
    // Zero height: sustain 0.
    Contour flat;
    // With no height there is no level to read, so even a pointer above the plot gives 0 and not
    // full sustain.
    flat.drag.apply(Handle::decayAndSustain, {10, -20}, 200, 0);
    EXPECT_FLOAT_EQ(flat.v.sustain, 0.0f);

    // Stored values far outside 0…1 (or NaN) are replaced only by values in 0…1.
    Contour wild;
    wild.v = {-3, 9, std::numeric_limits<float>::quiet_NaN(), 4, -1};
    // The stored neighbours are clamped before they serve as origins: a delay of -3 counts as 0
    // and an attack of 9 as 1, so decay starts at x = 40. The pointer is far beyond both ends,
    // which gives 1 for decay and for sustain.
    wild.drag.apply(Handle::decayAndSustain, {500, -500}, 200, 60);
    wild.drag.apply(Handle::attack, {-500, 0}, 200, 60);
    wild.drag.apply(Handle::release, {5000, 0}, 200, 60);
    wild.drag.apply(Handle::delay, {-5, 0}, 200, 60);
    for (const auto& [stage, n] : wild.commits) {
        EXPECT_GE(n, 0.0f);
        EXPECT_LE(n, 1.0f);
    }
    EXPECT_FLOAT_EQ(wild.v.decay, 1.0f);   // NaN counts as different
    EXPECT_FLOAT_EQ(wild.v.sustain, 1.0f); // 4 → 1
    EXPECT_FLOAT_EQ(wild.v.attack, 0.0f);
    EXPECT_FLOAT_EQ(wild.v.release, 1.0f);
    EXPECT_FLOAT_EQ(wild.v.delay, 0.0f);
    // Four applies but five commits, since the handle for decay and sustain commits each of its
    // two values.
    EXPECT_EQ(wild.commits.size(), 5u);

    // An unchanged value commits nothing.
    Contour same;
    // The handle's own position: (60 - 50) / 40 = 0.25, exactly what is stored, so a drag that
    // returns to where the value already is stays silent.
    same.drag.apply(Handle::release, {60, 60}, 200, 60);
    EXPECT_TRUE(same.commits.empty());
}

} // namespace
