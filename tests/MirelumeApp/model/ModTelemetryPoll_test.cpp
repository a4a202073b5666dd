// The live modulation poll on a real engine whose only route drives head 1's pan, with the main
// queue on the fake clock.
#include "model/ModTelemetryPoll.h"

#include <OrvaneKit/OrvaneModSlot.h>

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using MirelumeApp::ModTelemetryPoll;
using MirelumeApp::MovementValuesBox;
using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvaneModTarget;

class ModTelemetryPollTest : public ::testing::Test {
protected:
    ModTelemetryPollTest()
        : handle(orve_create(512, 48000.0)), engine(OrvaneKit::OrvaneEngine::adopting, handle, 48000.0, 512) {
    }
    ~ModTelemetryPollTest() override { orve_destroy(handle); }

    void routeHead1Pan() {
        OrvaneModSlot slot;
        slot.type = OrvaneModSlot::Kind::lfo;
        slot.rateHz = 3.0f;
        slot.sync = false;
        slot.routes = {{OrvaneModTarget::head1Pan, 0.8f}};
        engine.setModSlot(0, slot);
        render();
    }
    void render() {
        std::vector<float> l(512), r(512);
        for (int i = 0; i < 4; ++i) orve_render(handle, nullptr, l.data(), r.data(), 512);
    }

    foundation::ManualDriver driver;
    ::OrvaneEngine* handle;
    OrvaneKit::OrvaneEngine engine;
    std::shared_ptr<MovementValuesBox> box = std::make_shared<MovementValuesBox>();
};

TEST_F(ModTelemetryPollTest, TheBoxHoldsExactlyTheModulatedTargets) {
    ModTelemetryPoll poll(engine, box, 15);
    box->values[OrvaneModTarget::reverbMix] = 0.3f; // a stale entry the refresh must drop
    poll.refreshNow();
    EXPECT_TRUE(box->values.empty()); // nothing modulated: empty, whatever values the engine reports

    routeHead1Pan();
    poll.refreshNow();
    ASSERT_EQ(box->values.size(), 1u);
    ASSERT_TRUE(box->values.contains(OrvaneModTarget::head1Pan));
    EXPECT_EQ(box->values.at(OrvaneModTarget::head1Pan),
              engine.modTargetValues().at(OrvaneModTarget::head1Pan));
    EXPECT_EQ(poll.hz(), 15.0);
}

TEST_F(ModTelemetryPollTest, ActivationRefreshesAtOnceThenFifteenTimesASecond) {
    routeHead1Pan();
    ModTelemetryPoll poll(engine, box, 15);
    EXPECT_FALSE(poll.isActive());
    poll.activate();
    driver.runPending();
    EXPECT_EQ(box->values.size(), 1u); // the first refresh came at once

    // Count refreshes by clearing the box between ticks of the fake clock.
    int refreshes = 0;
    for (int tick = 0; tick <= 30; ++tick) {
        box->values.clear();
        driver.advance(tick < 30 ? 1.0 / 30.0 : 0.001); // the last step covers the clock's rounding
        if (!box->values.empty()) ++refreshes;
    }
    EXPECT_EQ(refreshes, 15);
}

TEST_F(ModTelemetryPollTest, TwoActivationsAndOneDeactivationStopEverything) {
    routeHead1Pan();
    ModTelemetryPoll poll(engine, box, 15);
    poll.activate();
    poll.activate();
    driver.runPending();
    driver.advance(0.2);
    ASSERT_FALSE(box->values.empty());

    poll.deactivate();
    EXPECT_TRUE(box->values.empty()); // at once
    EXPECT_FALSE(poll.isActive());
    driver.advance(1.0);
    EXPECT_TRUE(box->values.empty()); // and no refresh after

    poll.deactivate(); // stopped: only empties again
    EXPECT_TRUE(box->values.empty());
}

TEST_F(ModTelemetryPollTest, AReleasedPollRefreshesNothing) {
    routeHead1Pan();
    {
        ModTelemetryPoll poll(engine, box, 15);
        poll.activate();
        driver.runPending();
    }
    box->values.clear();
    driver.advance(1.0);
    EXPECT_TRUE(box->values.empty());
}

} // namespace
