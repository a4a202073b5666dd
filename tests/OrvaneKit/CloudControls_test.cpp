// The particle section's control labels and activity, the grain-rate ladder, the delay time knob,
// the automation tracker and the fader's geometry.
#include "OrvaneKit/CloudControlLabels.h"
#include "OrvaneKit/DelayCurves.h"
#include "OrvaneKit/ExternalAutomation.h"
#include "OrvaneKit/FaderGeometry.h"
#include "OrvaneKit/GrainClock.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace OrvaneKit;
using namespace OrvaneKit::CloudControlLabels;

namespace {
// Short names for the modes, so that a table row or a call below names its mode in one word.
constexpr auto granular = Mode::granular;
constexpr auto looping = Mode::loopingDelay;
constexpr auto stretch = Mode::stretch;
constexpr auto spectral = Mode::spectral;
} // namespace

// A control's label depends on the mode first and the style second. size reads LENGTH in looping
// and WINDOW in stretch, while headPosition in spectral is shortened to POS only in the compact
// style.
TEST(CloudControlLabels, ModeLabelsHoldInBothStyles) {
    struct Case {
        Control control;
        Mode mode;
        LabelStyle style;
        std::string label;
    };
    for (const Case& c : std::vector<Case>{
             {Control::position, looping, LabelStyle::full, "TIME"},
             {Control::position, looping, LabelStyle::compact, "TIME"},
             {Control::headPosition, looping, LabelStyle::full, "TIME"},
             {Control::size, looping, LabelStyle::compact, "LENGTH"},
             {Control::headPitch, looping, LabelStyle::full, "RATE"},
             {Control::position, stretch, LabelStyle::compact, "ANCHOR"},
             {Control::size, stretch, LabelStyle::full, "WINDOW"},
             {Control::position, spectral, LabelStyle::full, "SCRUB"},
             {Control::texture, spectral, LabelStyle::compact, "QUANT"},
             {Control::density, spectral, LabelStyle::compact, "RATE"},
             {Control::headPosition, spectral, LabelStyle::compact, "POS"},
             {Control::headPosition, spectral, LabelStyle::full, "POSITION"},
             {Control::density, granular, LabelStyle::compact, "DENS"},
             {Control::feedback, granular, LabelStyle::full, "FEEDBACK"},
             {Control::spread, stretch, LabelStyle::compact, "SPRD"},
         }) {
        // The trace names the control alone; when a row fails, its mode and style have to be found
        // in the table.
        SCOPED_TRACE(std::string(rawValue(c.control)));
        EXPECT_EQ(label(c.control, c.mode, c.style), c.label);
    }
    // headSync shows the same note sign whatever the mode or style, so the whole grid is checked
    // instead of single rows.
    for (Mode mode : allCases<Mode>()) {
        for (LabelStyle style : {LabelStyle::compact, LabelStyle::full}) {
            EXPECT_EQ(label(Control::headSync, mode, style), "\u266A");
        }
    }
}

// The third argument can turn a control off. size in looping is active with true and inactive with
// false, and the call without the argument agrees with true. Other answers do not move: feedback
// in spectral is inactive with either value.
TEST(CloudControlLabels, ActivityWithAndWithoutTheFreeze) {
    EXPECT_TRUE(isActive(Control::size, looping));
    EXPECT_FALSE(isActive(Control::size, looping, false));
    EXPECT_TRUE(isActive(Control::size, looping, true));
    EXPECT_FALSE(isActive(Control::headPitch, looping, false));
    EXPECT_TRUE(isActive(Control::headPitch, granular, false));
    EXPECT_FALSE(isActive(Control::feedback, spectral, false));
    EXPECT_FALSE(isActive(Control::feedback, spectral, true));
    EXPECT_TRUE(isActive(Control::feedback, granular, false));
    EXPECT_FALSE(isActive(Control::feedback, stretch, true));
    EXPECT_FALSE(isActive(Control::density, looping));
    EXPECT_FALSE(isActive(Control::headPosition, spectral));
    EXPECT_TRUE(isActive(Control::headSpeed, stretch));
    // With the argument false, granular still keeps its controls active. The loop lets feedback
    // through whatever it returns, because feedback has its own check above.
    for (Control c : allCases<Control>()) {
        EXPECT_TRUE(isActive(c, granular, false) || c == Control::feedback);
    }
}

// Class and readout are separate answers. headSpeed in granular belongs to the time class and
// still has no readout, and size has a division readout in granular but none in stretch, so
// neither can be worked out from the other.
TEST(CloudControlLabels, SyncClassesAndReadouts) {
    EXPECT_EQ(syncClass(Control::headSpeed, granular), SyncClass::time);
    EXPECT_EQ(syncReadout(Control::headSpeed, granular), std::nullopt);
    EXPECT_EQ(syncClass(Control::density, looping), SyncClass::exempt);
    EXPECT_EQ(syncReadout(Control::density, looping), std::nullopt);
    EXPECT_EQ(syncReadout(Control::density, spectral), SyncReadout::division);
    EXPECT_EQ(syncReadout(Control::size, granular), SyncReadout::division);
    EXPECT_EQ(syncClass(Control::size, granular), SyncClass::size);
    EXPECT_EQ(syncReadout(Control::size, stretch), std::nullopt);
    EXPECT_EQ(syncReadout(Control::headPosition, looping), SyncReadout::division);
    EXPECT_EQ(syncReadout(Control::position, looping), SyncReadout::division);
    EXPECT_EQ(syncReadout(Control::headPosition, spectral), std::nullopt);
    // These two answers must not depend on the mode: headPitch reads out as a degree and headPan
    // stays exempt.
    for (Mode mode : allCases<Mode>()) {
        EXPECT_EQ(syncReadout(Control::headPitch, mode), SyncReadout::degree);
        EXPECT_EQ(syncClass(Control::headPan, mode), SyncClass::exempt);
    }
}

TEST(CloudControlLabels, PlayheadsAndGroups) {
    EXPECT_TRUE(headShowsLoopLength(looping));
    EXPECT_FALSE(headShowsLoopLength(granular));
    EXPECT_FALSE(headShowsAnchorKnob(stretch));
    EXPECT_TRUE(headShowsAnchorKnob(spectral));
    // In stretch with the flag true, head 0 owns the phasor and head 1 does not; with the flag
    // false, head 2 owns one too. Granular lets head 2 own one even with the flag true. Looping
    // and spectral refuse even head 0.
    EXPECT_FALSE(headOwnsScanPhasor(stretch, 1, true));
    EXPECT_TRUE(headOwnsScanPhasor(stretch, 0, true));
    EXPECT_TRUE(headOwnsScanPhasor(stretch, 2, false));
    EXPECT_TRUE(headOwnsScanPhasor(granular, 2, true));
    EXPECT_FALSE(headOwnsScanPhasor(looping, 0, false));
    EXPECT_FALSE(headOwnsScanPhasor(spectral, 0, false));
    EXPECT_FALSE(groupHasLiveControl(KnobGroup::output, spectral));
    EXPECT_TRUE(groupHasLiveControl(KnobGroup::material, looping));
    EXPECT_EQ(controls(KnobGroup::motion).size(), 3u);
    EXPECT_EQ(controls(KnobGroup::material).front(), Control::size);
}

TEST(CloudControlLabels, RawStrings) {
    // The count is fixed on purpose by the test: adding a control means raising this number. The
    // loop below then requires each raw string to lead back to the same control.
    EXPECT_EQ(allCases<Control>().size(), 15u);
    for (Control c : allCases<Control>()) {
        EXPECT_EQ(fromRaw<Control>(rawValue(c)), c);
    }
    EXPECT_EQ(fromRaw<Control>(std::string_view("headPan")), Control::headPan);
    // Matching is case-sensitive, and an unknown string gives an empty result, not some default
    // control.
    EXPECT_EQ(fromRaw<Control>(std::string_view("HeadPan")), std::nullopt);
    EXPECT_EQ(fromRaw<SyncClass>(std::string_view("exempt")), SyncClass::exempt);
    EXPECT_EQ(fromRaw<KnobGroup>(std::string_view("output")), KnobGroup::output);
    EXPECT_EQ(fromRaw<SyncReadout>(std::string_view("degree")), SyncReadout::degree);
}

// The knob is multiplied by 18 and rounded to the nearest of the rungs 0 to 18. For example 0.03 *
// 18 = 0.54 gives rung 1, where cutting off the fraction would give 0.
TEST(GrainClock, RungsFromKnobs) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(GrainClock::index(0.5f), 9);
    EXPECT_EQ(GrainClock::label(0.5f), "1/4T");
    EXPECT_EQ(GrainClock::index(0.03f), 1);
    EXPECT_EQ(GrainClock::index(-1.0f), 0);
    EXPECT_EQ(GrainClock::index(nan), 0);
    // Infinity goes to the bottom rung like NaN, not to the top one; only finite values are
    // clamped to the nearer end.
    EXPECT_EQ(GrainClock::index(std::numeric_limits<float>::infinity()), 0);
    EXPECT_EQ(GrainClock::index(1.0f), 18);
    EXPECT_EQ(GrainClock::label(1.0f), "1/256");
    // Rung 7 at 120 beats a minute: two beats pass each second, so 2 Hz means one grain per beat.
    EXPECT_DOUBLE_EQ(GrainClock::hz(7.0f / 18.0f, 120.0), 2.0);
    EXPECT_DOUBLE_EQ(GrainClock::beatsPerGrain(0.0f), 16.0);
}

TEST(DelayCurves, FreeSyncedAndFormatted) {
    // The free time grows geometrically from 5 to 2730 ms. The middle of the knob is 5 *
    // sqrt(546), about 116.83 ms, far below the arithmetic middle of 1367.5.
    EXPECT_NEAR(DelayCurves::freeMs(0.5f), 116.83, 0.01);
    EXPECT_FLOAT_EQ(DelayCurves::freeMs(0.0f), 5.0f);
    EXPECT_NEAR(DelayCurves::freeMs(2.0f), 2730.0f, 0.01f);
    EXPECT_EQ(DelayCurves::syncLabel(0.5f), "1/4D");
    EXPECT_EQ(DelayCurves::syncLabel(1.0f), "4/1");
    EXPECT_EQ(DelayCurves::syncLabel(-2.0f), "1/64");
    EXPECT_EQ(DelayCurves::syncLabel(std::numeric_limits<float>::quiet_NaN()), "1/64");
    // The unit is chosen before rounding: 999.6 is below 1000, so it stays in milliseconds and
    // prints as 1000 ms, while exactly 1000 switches to seconds.
    EXPECT_EQ(DelayCurves::format(999.6f), "1000 ms");
    EXPECT_EQ(DelayCurves::format(1000.0f), "1.00 s");
    EXPECT_EQ(DelayCurves::format(116.83f), "117 ms");
}

TEST(ExternalAutomationTracker, RecentWritesWinOverEchoes) {
    // Time moves only through advance() here. The tracker is not handed this driver, yet the ages
    // it reports follow it.
    foundation::ManualDriver clock;
    clock.advance(10.0);
    ExternalAutomationTracker tracker;
    for (std::uint64_t a : {0u, 17u, 63u, 64u, 79u}) {
        EXPECT_EQ(tracker.lastWrite(a), std::nullopt);
    }
    // Written at 10.0 s. The echo at 10.2 s is dropped, so the value stays 0.25 and its age still
    // counts from the first write.
    tracker.record(5, 0.25f);
    clock.advance(0.2);
    tracker.recordSecondary(5, 0.75f); // an echo of our own write: dropped
    auto last = tracker.lastWrite(5);
    // A fatal check, because the lines after it dereference the optional.
    ASSERT_TRUE(last);
    EXPECT_EQ(last->raw, 0.25f);
    EXPECT_NEAR(last->age, 0.2, 1e-9);
    clock.advance(0.1);
    // Now 0.3 s after the write, the echo is accepted and the age starts again at zero. The window
    // therefore ends between 0.2 and 0.3 s, and the dropped echo did not restart it.
    tracker.recordSecondary(5, 0.75f);
    last = tracker.lastWrite(5);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->raw, 0.75f);
    EXPECT_NEAR(last->age, 0.0, 1e-9);

    tracker.recordSecondary(6, 0.5f); // never written: stored at once
    EXPECT_TRUE(tracker.lastWrite(6));
    // Every address of the table is kept, the heads and the voice width above 63 included; a
    // number past the table is ignored.
    for (OrvaneParamAddress a :
         {OrvaneParamAddress::head1Pan, OrvaneParamAddress::voiceWidth, OrvaneParamAddress::tameSpectral}) {
        tracker.record(static_cast<std::uint64_t>(a), 0.5f);
        ASSERT_TRUE(tracker.lastWrite(static_cast<std::uint64_t>(a))) << caseName(a);
    }
    // Adding a parameter address moves this end value, and the number has to follow. The end
    // itself, 87, is the first number that record() ignores.
    EXPECT_EQ(kOrvaneParamAddressEnd, 87u);
    tracker.record(kOrvaneParamAddressEnd, 1.0f);
    EXPECT_EQ(tracker.lastWrite(kOrvaneParamAddressEnd), std::nullopt);
}

TEST(FaderGeometry, PositionsTicksAndDetents) {
    // The track is narrower than the thumb, 20 against 30. Travel stops at zero instead of going
    // negative, and the functions that would divide by it return zero.
    const FaderGeometry none{20.0, 30.0};
    EXPECT_EQ(none.travel(), 0.0);
    EXPECT_EQ(none.value(10.0), 0.0f);
    EXPECT_EQ(none.value(100.0), 0.0f);
    EXPECT_EQ(none.dragGain(false), 0.0f);
    EXPECT_EQ(none.tickSpacing(5), 0.0);
    EXPECT_FALSE(none.shouldDrawTicks(5));

    const FaderGeometry fader{130.0, 30.0};
    EXPECT_EQ(fader.travel(), 100.0);
    // The thumb's centre starts half its width in: 15 + 0.25 * 100 = 40. A value of 2 is clamped
    // to 1 and gives 115, and value() runs the same sum backwards.
    EXPECT_EQ(fader.centreX(0.25f), 40.0);
    EXPECT_EQ(fader.centreX(2.0f), 115.0);
    EXPECT_FLOAT_EQ(fader.value(40.0), 0.25f);
    EXPECT_EQ(fader.value(-5.0), 0.0f);
    // Passing true makes the drag eight times finer: 1 / 100 / 8 = 0.00125 per point.
    EXPECT_FLOAT_EQ(fader.dragGain(true), 0.00125f);
    // Spacing is the travel divided by the ticks less one, so a single tick gives infinity. Twelve
    // ticks give 100 / 11, still wide enough to draw.
    EXPECT_TRUE(std::isinf(fader.tickSpacing(1)));
    EXPECT_TRUE(fader.shouldDrawTicks(12));  // 9.09 points apart
    EXPECT_FALSE(fader.shouldDrawTicks(13)); // 8.33
    EXPECT_FALSE(fader.shouldDrawTicks(std::nullopt));
    // 0.5 over four detents lands on 1.5 and rounds up to 2. A single detent gives index 0, and a
    // value above 1 stops at the last index.
    EXPECT_EQ(FaderGeometry::detentIndex(0.5f, 4), 2);
    EXPECT_EQ(FaderGeometry::detentIndex(0.5f, 1), 0);
    EXPECT_EQ(FaderGeometry::detentIndex(1.5f, 4), 3);
}
