// The knob's and the fader's models driven with synthetic drag updates: gears, overshoot, reset,
// accessibility steps, readouts and geometry.
#include "kit/model/DesktopControlProbe.h"
#include "kit/model/FaderModel.h"
#include "kit/model/KnobModel.h"
#include "kit/model/MachinedSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::OrvaneParamAddress;

// A bound value with its call log (relay calls, onChange values, resets and diagnostic lines).
struct Bench {
    // The closures built by knob() and fader() reach this field through the bench's address, so
    // the bench must outlive its models and must not be copied or moved while they are in use.
    float value = 0.0f;
    // Relay events, onChange calls and diagnostic lines share one list, which lets a test check
    // their order relative to each other.
    std::vector<std::string> calls;
    std::vector<float> changes;
    std::shared_ptr<DesktopControlGestureRelay> relay = std::make_shared<DesktopControlGestureRelay>();
    // This initialiser runs before the constructor body, so it captures the sink that was
    // installed before the bench replaces it.
    DesktopControlProbe::Sink previous = DesktopControlProbe::sink();

    Bench() {
        relay->began = [this] { calls.push_back("began"); };
        relay->ended = [this] { calls.push_back("ended"); };
        relay->pulsed = [this](DesktopControlPulse p) {
            calls.push_back(p == DesktopControlPulse::discrete ? "pulsed(discrete)" : "pulsed(scroll)");
        };
        // The sink is shared by the whole program, so diagnostic lines from any model land in this
        // log while the bench exists.
        DesktopControlProbe::sink() = [this](const std::string& line) { calls.push_back(line); };
    }
    // Puts the earlier sink back; otherwise the global sink would keep a lambda pointing at a
    // destroyed bench.
    ~Bench() { DesktopControlProbe::sink() = previous; }

    // The start value is stored as given, without clamping, so a test can begin out of range or at
    // NaN. Calling this again on the same bench overwrites the value for models built earlier,
    // since they share it.
    KnobInputs knob(float start, float defaultValue = 0.5f) {
        value = start;
        KnobInputs in;
        in.label = "bright";
        in.value = [this] { return value; };
        // Writes are not logged here, so the call counts in the tests cover onChange but not the
        // store itself.
        in.setValue = [this](float v) { value = v; };
        in.defaultValue = defaultValue;
        in.onChange = [this](float v) {
            changes.push_back(v);
            calls.push_back("onChange " + std::to_string(v));
        };
        return in;
    }
    // The width does not go into the inputs; tests pass it to the model with setWidth.
    FaderInputs fader(float start, double width, float defaultValue = 0.5f) {
        value = start;
        FaderInputs in;
        in.accessibilityLabel = "Mix";
        in.value = [this] { return value; };
        in.setValue = [this](float v) { value = v; };
        in.defaultValue = defaultValue;
        in.onChange = [this](float v) {
            changes.push_back(v);
            calls.push_back("onChange " + std::to_string(v));
        };
        (void)width;
        return in;
    }
};

// Rounds to one of n evenly spaced values from 0 to 1. With n = 5, 0.4 becomes 1.6, rounds to 2
// and returns 0.5. n must be at least 2, because n - 1 is the divisor.
std::function<float(float)> steps(int n) {
    return [n](float v) { return std::round(v * static_cast<float>(n - 1)) / static_cast<float>(n - 1); };
}

// ---- knob drag ----

TEST(KnobDrag, UpRaisesByTheCoarseGainAndOvershootCounts) {
    Bench b;
    KnobModel knob(b.knob(0.0f));
    KnobEnvironment env{b.relay, nullptr, nullptr, false};
    // An update at the origin stands for the press, and it is what opens the gesture on the relay.
    knob.dragUpdate({0, 0, false}, env);
    EXPECT_EQ(b.calls.front(), "began");
    // Upward movement is a negative translation. Each point is worth 0.004, so 250 points cover
    // the full range.
    for (int i = 1; i <= 250; ++i) {
        knob.dragUpdate({-static_cast<double>(i), 0.001 * i, false}, env);
        ASSERT_NEAR(b.value, std::min(0.004 * i, 1.0), 1e-6) << i;
    }
    EXPECT_EQ(b.value, 1.0f);
    // The value is clamped but the drag position is not. At 300 points the unclamped value would
    // be 1.2, so the pointer must return past 250 before the knob moves; at 249 it reads 0.996.
    knob.dragUpdate({-300, 0.6, false}, env); // 50 points of overshoot
    EXPECT_EQ(b.value, 1.0f);
    knob.dragUpdate({-250, 0.7, false}, env); // back by the overshoot: still at the top
    EXPECT_EQ(b.value, 1.0f);
    knob.dragUpdate({-249, 0.8, false}, env);
    EXPECT_LT(b.value, 1.0f);
    EXPECT_TRUE(knob.endDrag(env));
    EXPECT_FALSE(knob.endDrag(env)); // a release after a cancellation closes nothing
    // The second endDrag returned false, and the log must also show that it sent no further ended
    // event.
    int ended = 0;
    for (auto& c : b.calls) ended += c == "ended";
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(knob.active());
}

TEST(KnobDrag, APressWithoutMovementRestoresTheValueClampedAndSnapped) {
    struct Case {
        const char* what;
        float start;
        int snapSteps;
        // The value written on the press: clamped to 0 to 1, then snapped where a step count is
        // given. NaN is stored as 0.
        float stored;
    } cases[] = {
        {"inside and on a step", 0.5f, 5, 0.5f}, {"between steps", 0.4f, 5, 0.5f},
        {"above the range", 1.3f, 0, 1.0f},      {"below the range", -0.2f, 0, 0.0f},
        {"not a number", NAN, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto in = b.knob(c.start);
        if (c.snapSteps) in.snap = steps(c.snapSteps);
        KnobModel knob(in);
        KnobEnvironment env{b.relay, nullptr, nullptr, false};
        knob.dragUpdate({0, 0, false}, env);
        knob.endDrag(env);
        // The three calls are began, one onChange and ended, so the release does not write the
        // value a second time.
        ASSERT_EQ(b.calls.size(), 3u);
        EXPECT_EQ(b.calls[0], "began");
        EXPECT_EQ(b.changes, std::vector<float>{c.stored});
        EXPECT_EQ(b.calls[2], "ended");
    }
}

TEST(KnobDrag, TheMidiLearnSessionIsTouchedFirstWithTheAddress) {
    Bench b;
    auto in = b.knob(0.2f);
    in.externalAddress = OrvaneParamAddress::bloom;
    KnobModel knob(in);
    std::optional<OrvaneParamAddress> touched;
    // The callback logs into the bench's list as well, which is what makes its position before
    // began testable.
    KnobEnvironment env{b.relay, nullptr, [&](std::optional<OrvaneParamAddress> a) {
                            touched = a;
                            b.calls.push_back("touched");
                        }};
    knob.dragUpdate({0, 0, false}, env);
    // A second update in the same drag shows that the touch is reported once per gesture, not once
    // per update.
    knob.dragUpdate({-10, 0.1, false}, env);
    ASSERT_GE(b.calls.size(), 2u);
    EXPECT_EQ(b.calls[0], "touched");
    EXPECT_EQ(b.calls[1], "began");
    EXPECT_EQ(touched, OrvaneParamAddress::bloom);
    EXPECT_EQ(std::count(b.calls.begin(), b.calls.end(), "touched"), 1);
}

struct GearCase {
    const char* what;
    bool fineEnabled;
    // (translation, time, shift) updates after the press at (0, 0)
    std::vector<DragUpdate> path;
    float start;
    float expected;
};

TEST(KnobDrag, FineGears) {
    // Coarse is 0.004 per point, a still hold gives 0.0006 and Shift gives 0.0004. A gear change
    // takes the current value and position as the new base. In the release row, 10 coarse points
    // reach 0.34, 100 Shift points add 0.04, and 10 coarse points from there add another 0.04,
    // giving 0.42. In the early movement row, 4 points at 0.1 s rule out the hold gear despite the
    // later pause.
    const GearCase cases[] = {
        {"hold then 100 up adds 0.06", true, {{-1, 0.45, false}, {-101, 0.6, false}}, 0.3f, 0.36f},
        {"the hold's own small travel does not jump", true, {{-2, 0.5, false}}, 0.3f, 0.3f},
        {"4 points early keeps it coarse",
         true,
         {{-4, 0.1, false}, {-4, 1.0, false}, {-104, 1.2, false}},
         0.3f,
         0.3f + 0.004f * 104},
        {"fine disabled never goes fine",
         false,
         {{-1, 0.9, false}, {-101, 1.0, false}},
         0.3f,
         0.3f + 0.004f * 101},
        {"shift mid-drag re-bases at 0.0004",
         true,
         {{-10, 0.1, false}, {-10, 0.2, true}, {-110, 0.3, true}},
         0.3f,
         0.34f + 0.04f},
        {"releasing shift re-bases again",
         true,
         {{-10, 0.1, false}, {-10, 0.2, true}, {-110, 0.3, true}, {-110, 0.4, false}, {-120, 0.5, false}},
         0.3f,
         0.38f + 0.04f},
        {"shift works without fine mode", false, {{0, 0.1, true}, {-100, 0.2, true}}, 0.3f, 0.34f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto in = b.knob(c.start);
        in.fineEnabled = c.fineEnabled;
        KnobModel knob(in);
        KnobEnvironment env{b.relay, nullptr, nullptr, false};
        knob.dragUpdate({0, 0, false}, env);
        // Translations in a path are totals from the press, not differences between updates.
        for (const auto& u : c.path) knob.dragUpdate(u, env);
        EXPECT_NEAR(b.value, c.expected, 1e-5);
    }
}

TEST(KnobDrag, SnapKeepsEveryDraggedValueOnAStep) {
    Bench b;
    auto in = b.knob(0.5f);
    in.snap = steps(5);
    KnobModel knob(in);
    KnobEnvironment env{b.relay, nullptr, nullptr, false};
    knob.dragUpdate({0, 0, false}, env);
    // Each update moves 0.7 points, or 0.0028, far less than half a step (0.125). The knob can
    // only leave 0.5 if travel is accumulated before snapping; restarting from the snapped value
    // would hold it in place. The 140 points in total add 0.56, which is clamped at 1.
    for (int i = 1; i <= 200; ++i) knob.dragUpdate({-static_cast<double>(i) * 0.7, 0.001 * i, false}, env);
    // Quarters are exact in binary floating point, so exact equality is sound here.
    for (float v : b.changes) EXPECT_EQ(v * 4, std::round(v * 4)) << v;
    EXPECT_EQ(b.value, 1.0f);
}

TEST(KnobDrag, HoldFineEngagesWithoutAJump) {
    Bench b;
    KnobModel knob(b.knob(0.3f));
    KnobEnvironment env{b.relay, nullptr, nullptr, false};
    knob.dragUpdate({0, 0, false}, env);
    // Two points at the coarse gain would have given 0.308. Engaging fine mode absorbs them, and
    // the value stays exactly at the start.
    knob.dragUpdate({-2, 0.45, false}, env);
    EXPECT_TRUE(knob.drag().fine());
    EXPECT_EQ(b.value, 0.3f);
    // Travel is counted from the 2 points where fine mode took hold, so i points add 0.0006 times
    // i.
    for (int i = 1; i <= 100; ++i) {
        knob.dragUpdate({-2.0 - i, 0.5 + i * 0.01, false}, env);
        ASSERT_NEAR(b.value, 0.3 + 0.0006 * i, 1e-6);
    }
}

// ---- knob reset, accessibility, text ----

TEST(KnobReset, TargetsAndOrderOfCalls) {
    struct Case {
        const char* what;
        bool external;
        bool defaults;
        // Five steps would turn 0.65 into 0.75, so the snapped row fails if a reset goes through
        // snapping.
        int snapSteps;
        float expected;
    } cases[] = {
        {"own default", false, false, 0, 0.65f},     {"snap is not applied", false, false, 5, 0.65f},
        {"host default wins", true, true, 0, 0.46f}, {"no defaults object", true, false, 0, 0.65f},
        {"no address", false, true, 0, 0.65f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto in = b.knob(0.3f, 0.65f);
        if (c.external) in.externalAddress = OrvaneParamAddress::bloom;
        if (c.snapSteps) in.snap = steps(c.snapSteps);
        KnobModel knob(in);
        KnobEnvironment env{b.relay, nullptr, nullptr, false};
        // The host default needs both an address on the knob and a defaults object in the
        // environment. With either one missing, the knob falls back to its own default.
        if (c.defaults) {
            env.paramDefaults = std::make_shared<DesktopParamDefaults>();
            env.paramDefaults->lookup = [](OrvaneParamAddress a) -> std::optional<float> {
                if (a == OrvaneParamAddress::bloom) return 0.46f;
                return std::nullopt;
            };
        }
        EXPECT_EQ(knob.resetTarget(env), c.expected);
        knob.reset(env);
        EXPECT_EQ(b.value, c.expected);
        char line[96];
        std::snprintf(line, sizeof line, "CTLEDIT via=doubleclick label=bright value=%.4f",
                      static_cast<double>(c.expected));
        // A reset is reported as a single discrete pulse, without began and ended, and the
        // diagnostic line comes last.
        const std::vector<std::string> want{"onChange " + std::to_string(c.expected), "pulsed(discrete)",
                                            line};
        EXPECT_EQ(b.calls, want);
    }
}

TEST(KnobReset, OnResetRunsAfterOnChangeAndAddsTheAction) {
    Bench b;
    auto in = b.knob(0.3f, 0.65f);
    KnobModel plain(in);
    EXPECT_FALSE(plain.hasResetAction());
    in.onReset = [&] { b.calls.push_back("onReset"); };
    KnobModel knob(in);
    EXPECT_TRUE(knob.hasResetAction());
    // The empty environment has no relay, so no pulse is logged and onReset sits directly after
    // onChange.
    knob.reset({});
    ASSERT_EQ(b.calls.size(), 3u);
    EXPECT_EQ(b.calls[1], "onReset");
}

TEST(KnobAccessibility, StepsStopAtTheEnds) {
    // One step is 0.05, clamped at the ends: 0.98 up would be 1.03 and becomes 1.
    struct Case {
        float start;
        bool up;
        float expected;
    } cases[] = {{0.98f, true, 1.0f}, {0.02f, false, 0.0f}, {0.5f, true, 0.55f}, {0.5f, false, 0.45f}};
    for (const auto& c : cases) {
        Bench b;
        auto in = b.knob(c.start);
        // Three steps would pull 0.55 and 0.45 back to 0.5, so the middle rows would fail if
        // snapping were applied.
        in.snap = steps(3); // never involved
        KnobModel knob(in);
        c.up ? knob.increment() : knob.decrement();
        EXPECT_FLOAT_EQ(b.value, c.expected);
        EXPECT_EQ(b.changes.size(), 1u);
        EXPECT_TRUE(b.calls.size() == 1u); // no relay
    }
}

TEST(KnobText, CaptionReadoutAndBubble) {
    Bench b;
    auto in = b.knob(0.5f);
    KnobModel knob(in);
    KnobEnvironment env;
    // The label given was "bright", so the caption is looked up from the label rather than just
    // upper-cased.
    EXPECT_EQ(knob.caption(), "BRIGHTNESS");
    EXPECT_EQ(knob.accessibleName(), "BRIGHTNESS");
    EXPECT_EQ(knob.readoutText(), "50%");
    EXPECT_EQ(knob.readoutOpacity(env), 0.0);
    EXPECT_EQ(knob.bubbleText(), std::nullopt);
    EXPECT_EQ(knob.captionColor(), OvTheme::inkDim);

    struct Case {
        const char* what;
        // Any one of hovering, force and envForce shows the readout. Dimming lowers it to 0.45,
        // and shows = false overrides all three triggers.
        bool hovering, force, envForce, dimmed, shows;
        double opacity;
    } cases[] = {
        {"hovering", true, false, false, false, true, 1.0},
        {"forced", false, true, false, false, true, 1.0},
        {"forced by the environment", false, false, true, false, true, 1.0},
        {"dimmed", true, false, false, true, true, 0.45},
        {"no readout line", true, true, true, false, false, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto ci = in;
        ci.forceValueReadoutVisible = c.force;
        ci.valueReadoutDimmed = c.dimmed;
        ci.showsValueReadout = c.shows;
        KnobModel k(ci);
        k.setHovering(c.hovering);
        KnobEnvironment e;
        e.forceValueReadouts = c.envForce;
        EXPECT_EQ(k.readoutOpacity(e), c.opacity);
    }

    // The press alone brings up the bubble, the readout and the active caption colour, with no
    // hovering and no change of value.
    knob.dragUpdate({0, 0, false}, env);
    EXPECT_EQ(knob.bubbleText(), "50%");
    EXPECT_EQ(knob.readoutOpacity(env), 1.0);
    EXPECT_EQ(knob.captionColor(), OvTheme::knobFill);
}

TEST(KnobLook, PointerColourAndMetrics) {
    Bench b;
    KnobModel atDefault(b.knob(0.5f, 0.5f));
    EXPECT_EQ(atDefault.pointerColor({}), KnobModel::neutralPointer);
    KnobModel moved(b.knob(0.5f, 0.2f));
    EXPECT_EQ(moved.pointerColor({}), OvTheme::knobFill);
    // A difference of 0.0009 still counts as being at the default, so the comparison has a small
    // tolerance.
    KnobModel within(b.knob(0.5f, 0.5009f));
    EXPECT_EQ(within.pointerColor({}), KnobModel::neutralPointer);
    b.value = 0.5f;
    atDefault.dragUpdate({0, 0, false}, {});
    EXPECT_EQ(atDefault.pointerColor({}), OvTheme::knobFill); // a mere press turns it

    // The arc stays 3 wide at both sizes while the groove grows by 0.07 of the size: 2.1 at 30 and
    // 3.36 at 48. Adding the arc width gives the groove widths 5.1 and 6.36.
    const auto m30 = DialMetrics::forSize(30);
    EXPECT_DOUBLE_EQ(m30.arcWidth, 3);
    EXPECT_NEAR(m30.grooveDelta, 2.1, 1e-12);
    EXPECT_NEAR(m30.grooveWidth, 5.1, 1e-12);
    EXPECT_NEAR(m30.valueWidth, 2.3, 1e-12);
    EXPECT_DOUBLE_EQ(m30.slotWidth, 4);
    EXPECT_DOUBLE_EQ(m30.indicatorWidth, 2);
    EXPECT_DOUBLE_EQ(m30.chamferWidth, 1.6);
    const auto m48 = DialMetrics::forSize(48);
    EXPECT_DOUBLE_EQ(m48.arcWidth, 3);
    EXPECT_NEAR(m48.grooveDelta, 3.36, 1e-12);
    EXPECT_NEAR(m48.grooveWidth, 6.36, 1e-12);
    EXPECT_NEAR(m48.valueWidth, 3.56, 1e-12);
    EXPECT_NEAR(m48.ringFrame, 56.56, 1e-12);
    // The pointer sweeps 270 degrees, centred on 0 at half value.
    EXPECT_EQ(DialMetrics::pointerAngle(0), -135);
    EXPECT_EQ(DialMetrics::pointerAngle(0.5f), 0);
    EXPECT_EQ(DialMetrics::pointerAngle(1), 135);
}

TEST(KnobLook, FrameWithTheBundledLineHeights) {
    Bench b;
    auto in = b.knob(0.5f);
    KnobModel with(in);
    const auto f = with.frame(14, 12);
    EXPECT_EQ(f.width, 54);
    EXPECT_EQ(f.height, 82);
    // 24 is half the 48 point dial, so these two checks locate its centre: 3 points of margin on
    // each side make up the width of 54.
    EXPECT_EQ(f.dialLeft + 24, 27);
    EXPECT_EQ(f.dialTop + 24, 24);
    in.showsValueReadout = false;
    EXPECT_EQ(KnobModel(in).frame(14, 12).height, 66);
    // The readout is still hidden here. Taking 28 points off the dial would leave 38, below the
    // floor of 44.
    in.size = 20;
    EXPECT_EQ(KnobModel(in).frame(14, 12).height, 44); // the minimum frame
}

// ---- fader ----

TEST(FaderGeometry, TravelCapAndTicks) {
    // Travel is the width less 40, with a floor of 0. Ticks sit 1 point left of each detent: with
    // travel 60 and five detents the spacing is 15, giving 19, 34 and so on. At travel 30 the
    // spacing falls to 7.5 and the ticks are dropped. The step is 1 / (detents - 1), or 0.05
    // without detents.
    struct Case {
        const char* what;
        double width;
        std::optional<int> detents;
        double travel;
        std::vector<double> ticks;
        double step;
    } cases[] = {
        {"five detents", 100, 5, 60, {19, 34, 49, 64, 79}, 0.25},
        {"crowded detents", 70, 5, 30, {}, 0.25},
        {"two detents", 100, 2, 60, {}, 1.0},
        {"continuous", 100, std::nullopt, 60, {}, 0.05},
        {"no travel", 40, 5, 0, {}, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto in = b.fader(0.5f, c.width);
        in.detents = c.detents;
        FaderModel f(in);
        f.setWidth(c.width);
        EXPECT_EQ(f.travel(), c.travel);
        EXPECT_EQ(f.tickLeadingEdges(), c.ticks);
        EXPECT_DOUBLE_EQ(f.accessibilityStep(), c.step);
        // The cap centre runs from 20 at value 0 to 20 plus the travel at value 1.
        EXPECT_EQ(f.capCentre(), 20 + 0.5 * c.travel);
    }
}

TEST(FaderDrag, GearsOvershootAndNoTravel) {
    // The coarse gain is 1 / travel, so the same movement counts for less on a wide fader. At
    // width 360 the travel is 320. After the hold, 40 points at an eighth of the gain add
    // 0.015625. With Shift, 32 points at a tenth add 0.01 to the 0.6 already reached. At width 40
    // there is no travel to divide by, and the start value is written back.
    struct Case {
        const char* what;
        double width;
        bool fineEnabled;
        float start;
        std::vector<DragUpdate> path;
        float expected;
    } cases[] = {
        {"the whole travel", 100, true, 0.0f, {{60, 0.1, false}}, 1.0f},
        {"overshoot holds", 100, true, 0.0f, {{110, 0.1, false}, {60, 0.2, false}}, 1.0f},
        {"back past the overshoot", 100, true, 0.0f, {{110, 0.1, false}, {59, 0.2, false}}, 59.0f / 60},
        {"fine after a hold", 360, true, 0.5f, {{1, 0.5, false}, {41, 0.6, false}}, 0.515625f},
        {"no fine when disabled", 360, false, 0.5f, {{1, 0.5, false}, {41, 0.6, false}}, 0.5f + 41.0f / 320},
        {"shift mid-drag",
         360,
         false,
         0.5f,
         {{32, 0.1, false}, {32, 0.2, true}, {64, 0.3, true}},
         0.6f + 0.01f},
        {"no travel re-stores", 40, true, 0.3f, {{30, 0.1, false}}, 0.3f},
        {"bound above the range", 100, true, 1.3f, {{0, 0.0, false}}, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto in = b.fader(c.start, c.width);
        in.fineEnabled = c.fineEnabled;
        FaderModel f(in);
        f.setWidth(c.width);
        // The fader takes the relay directly, where the knob takes a whole environment.
        f.dragUpdate({0, 0, false}, b.relay);
        for (const auto& u : c.path) f.dragUpdate(u, b.relay);
        EXPECT_NEAR(b.value, c.expected, 1e-6);
        f.endDrag(b.relay);
        EXPECT_EQ(b.calls.front(), "began");
        EXPECT_EQ(b.calls.back(), "ended");
    }
}

TEST(FaderReset, DoubleClickLine) {
    Bench b;
    auto in = b.fader(0.3f, 100, 0.65f);
    // Snapping to five steps would give 0.75, so the stored 0.65 shows that a reset bypasses it.
    in.snap = steps(5);
    FaderModel f(in);
    f.setWidth(100);
    f.reset(b.relay);
    EXPECT_EQ(b.value, 0.65f);
    const std::vector<std::string> want{"onChange " + std::to_string(0.65f), "pulsed(discrete)",
                                        "CTLEDIT via=doubleclick label=Mix value=0.650"};
    EXPECT_EQ(b.calls, want);
}

TEST(FaderAccessibility, StepsWithSnapAndWithoutRelay) {
    // Detents set the step size: two detents jump the full range, five move by 0.25, and none
    // gives 0.05 clamped at the ends.
    struct Case {
        std::optional<int> detents;
        float start;
        bool up;
        float expected;
    } cases[] = {{2, 0.0f, true, 1.0f},
                 {std::nullopt, 0.98f, true, 1.0f},
                 {std::nullopt, 0.02f, false, 0.0f},
                 {5, 0.5f, false, 0.25f}};
    for (const auto& c : cases) {
        Bench b;
        auto in = b.fader(c.start, 100);
        in.detents = c.detents;
        FaderModel f(in);
        f.setWidth(100);
        c.up ? f.increment() : f.decrement();
        EXPECT_FLOAT_EQ(b.value, c.expected);
        // The single call is onChange; no diagnostic line is logged for a step.
        EXPECT_EQ(b.calls.size(), 1u);
    }
    // Percentages round to the nearest whole number, so 0.4 shows as 0 and 99.6 as 100.
    EXPECT_EQ(defaultPercentFormat(0.004f), "0%");
    EXPECT_EQ(defaultPercentFormat(0.996f), "100%");
}

TEST(MachinedSurface, StopLists) {
    // A count of 0 is raised to 4 segments, which makes 5 stops because both ends are included.
    // The two colours alternate, and an even count ends on the colour it began with, so the ends
    // meet without a seam.
    const auto few = MachinedSurface::striationStops(0, OvTheme::knobWallHi, OvTheme::knobWallLo);
    ASSERT_EQ(few.size(), 5u);
    EXPECT_EQ(few[0].color, OvTheme::knobWallHi);
    EXPECT_EQ(few[1].color, OvTheme::knobWallLo);
    EXPECT_EQ(few[4].color, OvTheme::knobWallHi);
    EXPECT_EQ(few[4].location, 1.0);
    EXPECT_EQ(MachinedSurface::striationStops(48, {}, {}).size(), 49u);
    // The brush has a minimum of 8 segments, hence 9 stops for a count of 3. Above that the result
    // is the count plus one, as with 175 giving 176.
    EXPECT_EQ(brushStops(3).size(), 9u);
    EXPECT_EQ(brushStops(84).size(), 85u);
    EXPECT_EQ(brushStops(2 * 84 + 7).size(), 176u);
    const auto brush = brushStops(8);
    EXPECT_EQ(brush[0].color, (OvRgb{58, 59, 64}));
    EXPECT_EQ(brush[1].color, (OvRgb{18, 19, 23}));
    // Stops are evenly spaced, so the fifth of nine lies at 4 / 8.
    EXPECT_DOUBLE_EQ(brush[4].location, 0.5);
}

} // namespace
