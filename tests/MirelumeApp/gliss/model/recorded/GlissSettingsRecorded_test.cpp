// The strip's settings over a driver on the recording fake: what a custom-scale save leaves in the
// patch, how often it pushes the note tables, and the engine calls of the velocity switch.
#include "autoplay/model/VelocityBrightnessSetting.h"
#include "gliss/model/GlissStripModel.h"
#include "model/AutoPlayerDriver.h"

#include "FlatRecorder.h"

#include <OrvaneKit/CustomScaleStore.h>
#include <OrvaneKit/OrvaneEngine.h>
#include <OrvaneKit/OrvanePatch.h>

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::GlissScale;
using Intervals = std::optional<std::vector<std::int64_t>>;

class RecordedSettings : public ::testing::Test {
protected:
    RecordedSettings() {
        flat_recorder::reset();
        AutoPlayerDriver::Setup setup;
        setup.engine = engine;
        setup.patch = patch;
        setup.preferences = prefs;
        driver = AutoPlayerDriver::make(setup);
        GlissStripModelInputs in;
        in.notes = glissNotesOver(engine);
        in.autoDriver = driver;
        in.scale = {[this] { return scale; }, [this](GlissScale s) { scale = s; }};
        in.baseNote = {[this] { return base; }, [this](std::int64_t b) { base = b; }};
        in.customScales = std::make_shared<OrvaneKit::CustomScaleStore>(prefs);
        strip = std::make_unique<GlissStripModel>(std::move(in));
        flat_recorder::reset();
    }
    static std::size_t pushes(std::string_view function) { return flat_recorder::callsTo(function).size(); }

    foundation::ManualDriver clock;
    std::shared_ptr<foundation::PreferenceSuite> prefs =
        foundation::PreferenceSuite::inMemory("gliss-settings");
    std::shared_ptr<OrvaneKit::OrvaneEngine> engine = std::make_shared<OrvaneKit::OrvaneEngine>(
        OrvaneKit::OrvaneEngine::adopting, flat_recorder::dummyHandle(), 48000.0, 512);
    std::shared_ptr<OrvaneKit::OrvanePatch> patch = std::make_shared<OrvaneKit::OrvanePatch>();
    std::shared_ptr<AutoPlayerDriver> driver;
    GlissScale scale = GlissScale::dorian;
    std::int64_t base = 48;
    std::unique_ptr<GlissStripModel> strip;
};

// The driver's scale decides, not the strip's: a custom one stores its slot's list (the slot's
// default when the stored one is unusable, never an empty list), a built-in one stores none. Each
// save redraws once and pushes both tables once.
TEST_F(RecordedSettings, ASaveStoresTheDriversSlotRedrawsAndPushesOnce) {
    OrvaneKit::CustomScaleStore store(prefs);
    store.save({0, 3, 7}, 2);
    ASSERT_TRUE(prefs->set(OrvaneKit::CustomScaleStore::key(3), "not a list"));
    const struct {
        GlissScale driverScale;
        GlissScale stripScale;
        Intervals expected;
    } cases[] = {
        {GlissScale::custom3, GlissScale::dorian, std::vector<std::int64_t>{0, 3, 7}},
        {GlissScale::dorian, GlissScale::custom3, std::nullopt},
        {GlissScale::custom4, GlissScale::custom4, OrvaneKit::CustomScaleStore::defaultSets()[3]},
    };
    int revision = 0;
    for (const auto& c : cases) {
        driver->setScale(c.driverScale);
        scale = c.stripScale;
        patch->edit([](OrvaneKit::OrvanePresetParams& p) {
            p.customScaleIntervals = std::vector<std::int64_t>{0, 1};
        });
        flat_recorder::reset();
        strip->customScaleSaved();
        const auto& kept = patch->params.get().customScaleIntervals;
        EXPECT_EQ(kept, c.expected) << static_cast<int>(c.driverScale);
        EXPECT_TRUE(!kept || !kept->empty());
        EXPECT_EQ(strip->scaleRevision(), ++revision);
        EXPECT_EQ(pushes("orve_auto_set_note_table"), 1u);
        EXPECT_EQ(pushes("orve_layer_set_note_table"), 1u);
    }
    // The pushed table is built from what was saved: C minor triad from 48.
    driver->setScale(GlissScale::custom3);
    flat_recorder::reset();
    strip->customScaleSaved();
    const auto table = flat_recorder::callsTo("orve_auto_set_note_table");
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].args[1].rfind("{48, 51, 55, 60", 0), 0u) << table[0].args[1];
}

// Choosing tells the engine the chosen value; showing tells it only what disagrees with the store.
TEST_F(RecordedSettings, TheEngineHearsTheSwitch) {
    strip->setVelocityBinding(true);
    const auto told = flat_recorder::callsTo("orve_set_velocity_brightness");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text(), "orve_set_velocity_brightness(h, 1)");

    flat_recorder::reset();
    flat_recorder::setAnswer("orve_get_velocity_brightness", 0);
    strip->appeared();
    ASSERT_EQ(flat_recorder::callsTo("orve_set_velocity_brightness").size(), 1u);
    EXPECT_EQ(flat_recorder::callsTo("orve_set_velocity_brightness")[0].args.back(), "1");

    flat_recorder::clearCalls();
    flat_recorder::setAnswer("orve_get_velocity_brightness", 1);
    strip->appeared();
    EXPECT_TRUE(flat_recorder::callsTo("orve_set_velocity_brightness").empty());
}

} // namespace
