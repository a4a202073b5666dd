// The routing self-test's schedule, lines and actions over a stand-in for the engine facade: a
// target whose routing can be told to work or to fail, so both kinds of verdict are seen.
#include <gtest/gtest.h>

#include "model/QvControlDriver.h"

#include <foundation/MainQueue.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace MirelumeApp;

namespace {

// Routes patch changes to an "engine" bloom and defers reseeds behind an open gesture, as the
// facade does; `broken` makes it swallow the edit and reseed under the finger instead.
class FakeTarget : public QvDriveTarget {
public:
    // The subscription delivers the current parameters once straight away, which is why
    // patchChanges starts at 1. It is made in the body, when every member is initialised; made
    // earlier, that first delivery could be overwritten by the initial value of engineBloom_.
    explicit FakeTarget(bool broken) : broken_(broken) {
        routing_ = patch_.params.subscribe([this](const OrvaneKit::OrvanePresetParams& p) {
            ++patchChanges;
            if (!broken_) engineBloom_ = p.bloom;
        });
    }
    OrvaneKit::OrvanePatch& patch() override { return patch_; }
    std::string readbackLine() override { return "rb" + std::to_string(++readbacks); }
    void setFreeze(bool on) override { freeze = on; }
    void hostDidChange(int index, double value) override {
        hostChanges.emplace_back(index, value);
        // A change during a gesture only raises a flag, so several changes under one gesture end
        // in a single reseed. The broken target skips the wait and moves the token at once.
        if (gestureOpen && !broken_) {
            pendingReseed_ = true;
        } else {
            ++token_;
        }
    }
    float engineBloom() override { return engineBloom_; }
    std::int64_t loadToken() override { return token_; }
    void simulateGestureOpen() override { gestureOpen = true; }
    void simulateGestureClose() override {
        gestureOpen = false;
        // The exchange clears the flag as it reads it, so a second close without a new host change
        // does not move the token again.
        if (std::exchange(pendingReseed_, false)) ++token_;
    }

    int readbacks = 0;
    int patchChanges = 0;
    bool freeze = false;
    bool gestureOpen = false;
    std::vector<std::pair<int, double>> hostChanges;

private:
    bool broken_;
    OrvaneKit::OrvanePatch patch_;
    // Declared after patch_ and therefore destroyed before it, so the subscription ends while the
    // parameters it listens to still exist.
    foundation::Subscription routing_;
    float engineBloom_ = 0.46f;
    bool pendingReseed_ = false;
    std::int64_t token_ = 4;
};

class ControlDriverTest : public ::testing::Test {
protected:
    foundation::ManualDriver driver;
    std::vector<std::string> lines;
    QvRouteTrace trace(bool on) {
        // The sink is connected even when the trace is off, so an empty list of lines shows that
        // the flag was obeyed and not that there was nowhere to write.
        return QvRouteTrace{on, [this](const std::string& l) { lines.push_back(l); }};
    }
};

TEST_F(ControlDriverTest, ThirteenStepsASecondApartWithPassingVerdicts) {
    auto target = std::make_shared<FakeTarget>(false);
    QvControlDriver drive(target, trace(true));
    drive.start();
    EXPECT_EQ(lines, std::vector<std::string>{"[QV-D4-ROUTE] DRIVE start"});
    // Stops just short of the first second to show that start writes its own line and leaves the
    // first step to the tick at 1.0.
    driver.advance(0.99);
    EXPECT_EQ(lines.size(), 1u);
    driver.advance(0.01);
    EXPECT_EQ(lines.back(), "[QV-D4-ROUTE] DRIVE baseline  rb1");
    driver.advance(12.0);
    const std::string p = "[QV-D4-ROUTE] ";
    // Eighteen lines from the start and thirteen steps, since some steps write several. The token
    // begins at 4. The race's host frame arrives with no gesture open and makes it 5; the
    // reverbMix frame is held while the gesture is open, so it reads 5 until the close makes it 6.
    const std::vector<std::string> expected{
        p + "DRIVE start",
        p + "DRIVE baseline  rb1",
        p + "DRIVE sweep: all 17 automatable fields",
        p + "DRIVE after-sweep rb2",
        p + "DRIVE UI-only: delay x6 + buffer length + head position",
        p + "DRIVE after-uionly rb3",
        p + "DRIVE freeze = true (engine-only, no patch field)",
        p + "DRIVE after-freeze rb4",
        p + "DRIVE head-enable UNTOUCHED \xE2\x80\x94 patch says [true, true, true]",
        p + "DRIVE race: pending UI edit bloom 0.810 -> 0.330, then a HOST frame for textureMix (idx 16) in "
            "the same "
            "run loop turn",
        p + "DRIVE after-race  rb5",
        p + "DRIVE RACE-RESULT patch.bloom=0.330 engine.bloom=0.330 -> RACE-PASS: the pending UI edit "
            "reached the "
            "host",
        p + "DRIVE reseed-pending: opening gesture scope + a HARMONICS write (as if a knob were mid-drag), "
            "token=5",
        p + "DRIVE reseed-pending: HOST frame for reverbMix (idx 12) while the HARMONICS gesture is open",
        p + "DRIVE reseed-pending: token while gesture still open=5 -> HELD-PASS: no reseed landed on the "
            "panel "
            "under the finger",
        p + "DRIVE reseed-pending: closing the gesture scope",
        p + "DRIVE RESEED-PENDING-RESULT before=5 while-open=5 after-close=6 -> RESEED-PENDING-PASS: the "
            "deferred "
            "reseed fired the instant the gesture closed",
        p + "DRIVE done",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(drive.running()) << "the fourteenth tick ends it";
    driver.advance(1.0);
    EXPECT_FALSE(drive.running());
    EXPECT_EQ(lines.size(), expected.size());
}

TEST_F(ControlDriverTest, WithTheTraceOffTheSameActionsRunSilently) {
    auto target = std::make_shared<FakeTarget>(false);
    QvControlDriver drive(target, trace(false));
    drive.start();
    // Fourteen seconds cover the thirteen steps and the further tick that ends the run.
    driver.advance(14.0);
    EXPECT_TRUE(lines.empty());
    const auto& params = target->patch().params.get();
    EXPECT_EQ(params.resonatorModel, 3);
    EXPECT_FLOAT_EQ(params.reverbPredelayMs, 120.0f);
    EXPECT_FLOAT_EQ(params.bloom, 0.33f);
    EXPECT_FLOAT_EQ(params.resonatorStructure, 0.15f);
    EXPECT_FLOAT_EQ(params.bufferLengthSeconds, 3.5f);
    EXPECT_FLOAT_EQ(params.headPosition.at(1), 0.25f);
    EXPECT_TRUE(params.delaySync && params.delayPingPong);
    EXPECT_TRUE(target->freeze);
    EXPECT_FALSE(target->gestureOpen);
    EXPECT_EQ(target->patchChanges, 1 + 4) << "the first delivery, then sweep, UI-only, race and probe edits";
    EXPECT_EQ(target->hostChanges, (std::vector<std::pair<int, double>>{{16, 0.9}, {12, 0.5}}));
    EXPECT_EQ(target->loadToken(), 6);
    EXPECT_FALSE(drive.running());
}

TEST_F(ControlDriverTest, FailuresAreReportedAsFailures) {
    auto target = std::make_shared<FakeTarget>(true);
    QvControlDriver drive(target, trace(true));
    drive.start();
    driver.advance(13.0);
    const std::string p = "[QV-D4-ROUTE] ";
    // Counts instead of searching, so a verdict that is written twice fails as well.
    const auto has = [this](const std::string& line) { return std::ranges::count(lines, line) == 1; };
    // The broken target never copies a patch change, so its engine side still holds the initial
    // 0.46 while the patch already has 0.33.
    EXPECT_TRUE(
        has(p + "DRIVE RACE-RESULT patch.bloom=0.330 engine.bloom=0.460 -> RACE-FAIL: the pending UI edit "
                "was SWALLOWED"));
    EXPECT_TRUE(
        has(p + "DRIVE reseed-pending: token while gesture still open=6 -> HELD-FAIL: reseed fired WHILE the "
                "gesture was still open"));
    EXPECT_TRUE(
        has(p + "DRIVE RESEED-PENDING-RESULT before=5 while-open=6 after-close=6 -> RESEED-PENDING-PASS: the "
                "deferred reseed fired the instant the gesture closed"))
        << "after-close is before + 1 either way: the token alone cannot tell";
}

TEST_F(ControlDriverTest, AGoneFacadeStopsTheDriverAtTheNextTick) {
    auto target = std::make_shared<FakeTarget>(false);
    QvControlDriver drive(target, trace(true));
    drive.start();
    driver.advance(3.0);
    // This releases the test's reference, and the driver must not keep the target alive with one
    // of its own. It finds out only when it next ticks, so it still counts as running until then,
    // and it stops without writing a line.
    target.reset();
    EXPECT_TRUE(drive.running());
    driver.advance(1.0);
    EXPECT_FALSE(drive.running());
    EXPECT_EQ(lines.size(), 4u) << "start and three steps";
}

} // namespace
