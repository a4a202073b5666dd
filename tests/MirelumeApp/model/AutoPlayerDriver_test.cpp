// The auto-player driver against a real engine: starting and stopping the engine's sequencer, the
// step poll following it while the engine renders, and attaching to a player that kept running.
#include "model/AutoPlayerDriver.h"

#include <foundation/MainQueue.h>

#include <orvane.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace MirelumeApp;
using OrvaneKit::AutoConfig;

namespace {

constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 480; // 10 ms

// Owns one engine per test and lets a test make several drivers on it in turn, which is how
// closing and reopening an editor is played out.
class RealEngineDriver : public ::testing::Test {
protected:
    RealEngineDriver() {
        handle = orve_create(kBlock, kSampleRate);
        engine = std::make_shared<OrvaneKit::OrvaneEngine>(OrvaneKit::OrvaneEngine::adopting, handle,
                                                           kSampleRate, kBlock);
        left.resize(kBlock);
        right.resize(kBlock);
    }
    ~RealEngineDriver() override {
        // The driver and the wrapper both lead to the raw handle, so they are released before it
        // is destroyed. Left to member destruction, they would go after this body, when the handle
        // is already gone.
        driver.reset();
        engine.reset();
        orve_destroy(handle);
    }

    std::shared_ptr<AutoPlayerDriver> makeDriver(AutoConfig seed = {}) {
        AutoPlayerDriver::Setup setup;
        setup.engine = engine;
        setup.patch = std::make_shared<OrvaneKit::OrvanePatch>();
        setup.seedConfig = seed;
        setup.hosted = false;
        // Read from the live engine on every call, so a driver made while the player runs learns
        // that it is on.
        setup.engineAutoEnabled = orve_auto_get_enabled(handle) != 0;
        setup.preferences = prefs;
        return AutoPlayerDriver::make(setup);
    }

    // Renders `seconds` of audio in 10 ms blocks, letting the main queue's clock follow.
    void play(double seconds) {
        // The added 0.5 rounds to the nearest block, since the cast alone would drop a block if
        // the product came out just under a whole number. Half a second gives 50 blocks.
        const int blocks = static_cast<int>(seconds * kSampleRate / kBlock + 0.5);
        for (int i = 0; i < blocks; ++i) {
            orve_render(handle, nullptr, left.data(), right.data(), kBlock);
            // Advancing after each block keeps the queue's time level with the audio rendered, so
            // a timer sees the engine as it stands at that moment.
            clock.advance(static_cast<double>(kBlock) / kSampleRate);
        }
    }

    // Declared ahead of the driver, so it exists before any driver is made.
    foundation::ManualDriver clock;
    std::shared_ptr<foundation::PreferenceSuite> prefs = foundation::PreferenceSuite::inMemory("driver-real");
    ::OrvaneEngine* handle = nullptr;
    std::shared_ptr<OrvaneKit::OrvaneEngine> engine;
    std::shared_ptr<AutoPlayerDriver> driver;
    std::vector<float> left;
    std::vector<float> right;
};

// With sync off the step length is given in seconds, so the tests can work out how many steps to
// expect.
AutoConfig fastFreeRunning() {
    AutoConfig c;
    c.sync = false;
    c.stepSeconds = 0.25;
    c.restProb = 0.0f;
    return c;
}

// The driver's state, the engine's flag and the poll timer have to change together in both
// directions.
TEST_F(RealEngineDriver, StartAndStopSwitchTheEnginesPlayer) {
    ASSERT_NE(handle, nullptr);
    driver = makeDriver();
    EXPECT_FALSE(driver->isOn());
    EXPECT_EQ(orve_auto_get_enabled(handle), 0);

    driver->start();
    EXPECT_TRUE(driver->isOn());
    EXPECT_EQ(orve_auto_get_enabled(handle), 1);
    EXPECT_TRUE(driver->pollTimerArmed());

    driver->stop();
    EXPECT_FALSE(driver->isOn());
    EXPECT_EQ(orve_auto_get_enabled(handle), 0);
    EXPECT_FALSE(driver->pollTimerArmed());
}

TEST_F(RealEngineDriver, TheStepPollFollowsTheRenderingEngine) {
    driver = makeDriver(fastFreeRunning());
    // Dropping the first delivery leaves the value present at subscription out of this count.
    int dates = 0;
    auto sub =
        driver->subscribeLastStepDate([&](const AutoPlayerDriver::Date&) { ++dates; }, {.dropFirst = 1});

    play(0.5);
    EXPECT_EQ(driver->lastStepDate(), AutoPlayerDriver::distantPast()) << "no step before the player starts";

    driver->start();
    play(2.0);
    // Two seconds at 0.25 s per step make about eight steps; the bound of more than four leaves
    // slack. The upper bound on dates is 2.0 / 0.1 = 20 ticks.
    const auto steps = static_cast<std::uint32_t>(orve_auto_get_step_counter(handle));
    EXPECT_GT(steps, 4u) << "the engine stepped every 0.25 s";
    EXPECT_NE(driver->lastStepDate(), AutoPlayerDriver::distantPast());
    EXPECT_EQ(driver->lastSeenStepCount(), steps);
    EXPECT_GE(dates, 4);
    EXPECT_LE(dates, 20) << "at most one new date per 0.1 s tick";

    driver->stop();
    const auto stoppedAt = driver->lastStepDate();
    const int datesAtStop = dates;
    // One second spans ten poll intervals, so a timer still running would have had time to show.
    play(1.0);
    EXPECT_EQ(driver->lastStepDate(), stoppedAt) << "no poll once stopped";
    EXPECT_EQ(dates, datesAtStop);
}

TEST_F(RealEngineDriver, AReopenedEditorAttachesToTheRunningPlayer) {
    driver = makeDriver(fastFreeRunning());
    driver->start();
    play(0.5);
    driver.reset(); // the editor closes; the engine keeps playing
    EXPECT_EQ(orve_auto_get_enabled(handle), 1);

    // No start() follows: the new driver must come up on, with its poll armed, from the engine's
    // flag alone.
    driver = makeDriver(fastFreeRunning());
    EXPECT_TRUE(driver->isOn());
    EXPECT_TRUE(driver->pollTimerArmed());
    EXPECT_EQ(orve_auto_get_enabled(handle), 1);
    play(1.0);
    EXPECT_NE(driver->lastStepDate(), AutoPlayerDriver::distantPast());
}

TEST_F(RealEngineDriver, TheDriverOutlivedByItsTimersLeavesThemHarmless) {
    driver = makeDriver(fastFreeRunning());
    driver->start();
    std::weak_ptr<AutoPlayerDriver> weak = driver;
    driver.reset();
    // Expiry shows that the armed timer holds no owning reference to the driver.
    EXPECT_TRUE(weak.expired());
    play(0.5); // ticks would come now
    EXPECT_EQ(orve_auto_get_enabled(handle), 1);
}

} // namespace
