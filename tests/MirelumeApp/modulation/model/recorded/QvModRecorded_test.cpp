// The engine calls the modulation views make, against the recording fake: telemetry reads only
// for slots that are on, and the BREATHE switch and fader through the auto-player driver.
#include "model/AutoPlayerDriver.h"
#include "modulation/model/QvModLivePicture.h"
#include "modulation/model/QvModRailRules.h"

#include "FlatRecorder.h"

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace MirelumeApp;
using OrvaneKit::OrvaneModSlot;

// Checks which engine calls the modulation helpers cause by reading a log instead of computed
// sound. The engine adopts a dummy handle, and flat_recorder collects each call as text in one log
// that the tests share. Resets therefore mark where a test's own calls begin.
class ModRecorded : public ::testing::Test {
protected:
    // Members are built before this body runs, so the reset also drops anything the engine's
    // construction recorded.
    ModRecorded() { flat_recorder::reset(); }

    foundation::ManualDriver clock;
    std::shared_ptr<OrvaneKit::OrvaneEngine> engine = std::make_shared<OrvaneKit::OrvaneEngine>(
        OrvaneKit::OrvaneEngine::adopting, flat_recorder::dummyHandle(), 48000.0, 512);
};

TEST_F(ModRecorded, OnlySlotsThatAreOnReadTheirTelemetry) {
    QvModValueTrace trace;
    OrvaneModSlot slot;
    slot.type = OrvaneModSlot::Kind::off;
    // When on, shape 0 draws a waveform and shape 5 a sampled trace, so both ways of drawing are
    // tried with the slot off.
    for (std::int64_t shape : {0, 5}) {
        slot.shape = shape;
        (void)QvModLivePictures::miniature(slot, 2, *engine, trace, 0.0, 54, 22);
    }
    EXPECT_TRUE(flat_recorder::callsTo("orve_mod_read_telemetry").empty());

    slot.type = OrvaneModSlot::Kind::euclid;
    (void)QvModLivePictures::miniature(slot, 6, *engine, trace, 0.0, 54, 22);
    const auto reads = flat_recorder::callsTo("orve_mod_read_telemetry");
    ASSERT_EQ(reads.size(), 1u);
    // Argument 0 is the handle; argument 1 is the slot index given to miniature.
    EXPECT_EQ(reads[0].args[1], "6");
}

TEST_F(ModRecorded, TheBreatheSwitchAndFaderSetTheEnginesDrift) {
    AutoPlayerDriver::Setup setup;
    setup.engine = engine;
    setup.patch = std::make_shared<OrvaneKit::OrvanePatch>();
    auto prefs = foundation::PreferenceSuite::inMemory("breathe-recorded");
    setup.preferences = prefs;
    auto driver = AutoPlayerDriver::make(setup);
    // Leaves out whatever building the driver recorded.
    flat_recorder::reset();

    QvModBreatheRules::setOn(*driver, true);
    QvModBreatheRules::setDepth(*driver, 0.5f);
    QvModBreatheRules::setOn(*driver, false);
    std::vector<std::string> breathe;
    for (const auto& c : flat_recorder::callsTo("orve_mod_set_breathe")) breathe.push_back(c.text());
    // 0.25 is the depth held before any setDepth. Switching off still sends the depth, now 0.5.
    EXPECT_EQ(breathe,
              (std::vector<std::string>{"orve_mod_set_breathe(h, 1, 0.25)", "orve_mod_set_breathe(h, 1, 0.5)",
                                        "orve_mod_set_breathe(h, 0, 0.5)"}));
    EXPECT_EQ(prefs->real("auto.movedepth"), 0.5);
}

} // namespace
