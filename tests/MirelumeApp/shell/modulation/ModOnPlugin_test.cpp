// The modulation editor over the real plug-in object of each edition: a real facade through the
// flat plug-in port, the object's blocks on an audio thread of the test's own. A slot switched on
// and routed through the window drives its target in the object's engine, its miniature follows
// the telemetry, and its switch stops it again.
#include "shell/LearnFixture.h"

#include "kit/KitEvents.h"
#include "kit/KitPictures.h"
#include "kit/OrvaneSwitch.h"
#include "model/AutoPlayerDriver.h"
#include "modulation/QvModBreatheRow.h"
#include "modulation/QvModRouteEditor.h"
#include "modulation/QvModSlotDetail.h"
#include "modulation/QvModSlotRail.h"
#include "modulation/QvModSlotRow.h"
#include "modulation/QvModTick.h"
#include "modulation/QvModWidgets.h"
#include "shell/QvModOverlay.h"

#include <OrvaneKit/OrvaneModTarget.h>

#include <QApplication>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using namespace MirelumeApp;
using MirelumeTest::LearnFixture;
using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvaneModTarget;
namespace Ev = MirelumeTest::KitEvents;

// Clicks go through the window while audio blocks and the fake clock are advanced by hand, so a
// test decides when the engine moves and when the editor looks at it.
class ModOnPlugin : public LearnFixture, public ::testing::WithParamInterface<iplug::EEdition> {
protected:
    void SetUp() override {
        open(GetParam());
        window()->resize(1280, 722);
        // The overlay reads and writes the presented member through this pair of functions, which
        // is how the test sees the back button close it.
        overlay = new QvModOverlay(
            {facadePtr(), {[this] { return presented; }, [this](bool v) { presented = v; }}}, window());
        overlay->setGeometry(0, 0, 1280, 722);
        showWindow();
        turn();
    }
    void click(QWidget* w) {
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(window()->windowHandle(), at);
        Ev::release(window()->windowHandle(), at);
        turn();
    }
    void tick() {
        // The extra microsecond keeps rounding from leaving the clock just short of the next tick.
        advance(1.0 / QvModTick::kHz + 1e-6);
        turn();
    }
    // Slots count from 0 while the header counts from 1, so slot(1) is the one titled "MOD 2".
    OrvaneModSlot slot(int i) { return facade().patch().params.get().modSlots[static_cast<std::size_t>(i)]; }

    QvModOverlay* overlay = nullptr;
    bool presented = true;
};

TEST_P(ModOnPlugin, ASlotRoutedThroughTheWindowDrivesTheObjectsEngine) {
    click(overlay->rail()->row(1)->selectButton());
    QvModSlotDetail* d = overlay->detail();
    ASSERT_EQ(d->header()->text(), "MOD 2");
    click(d->kindChip(1));
    // The test picks no target itself; the check on resonatorStructure below shows which one a new
    // route starts with.
    click(d->routeEditor()->addButton());
    EXPECT_EQ(slot(1).type, OrvaneModSlot::Kind::lfo);
    EXPECT_EQ(slot(1).routes.size(), 1u);

    audioBlocks(8);
    EXPECT_TRUE(facade().engine().modTargetActive().contains(OrvaneModTarget::resonatorStructure));
    for (int t = 0; t < 3; ++t) {
        // Audio first, then the tick: the blocks move the phase and the tick lets the pictures
        // pick it up. No block runs before the phase is read, so both sides use the same value.
        audioBlocks(6);
        tick();
        const float phase = facade().engine().modTelemetry(1).first;
        const auto& marker = overlay->rail()->row(1)->miniature()->picture().marker;
        ASSERT_TRUE(marker);
        // The marker's x is the phase times the drawing width, so a phase of 0.25 puts it at 13.5
        // of 54. The preview strip scales by its own width instead.
        EXPECT_NEAR(marker->rect.x, 54.0 * phase, 1e-9);
        EXPECT_NEAR(d->previewStrip()->picture().marker->rect.x,
                    d->previewStrip()->width() * static_cast<double>(phase), 1e-9);
    }

    click(overlay->rail()->row(1)->toggle());
    EXPECT_EQ(slot(1).type, OrvaneModSlot::Kind::off);
    // The engine drops the target only when it processes audio, and one block is enough.
    audioBlocks(1);
    EXPECT_FALSE(facade().engine().modTargetActive().contains(OrvaneModTarget::resonatorStructure));

    click(overlay->rail()->breatheRow()->toggle());
    EXPECT_TRUE(facade().autoDriver().movementOn());
    MirelumeTest::KitPictures::save(MirelumeTest::KitPictures::widget(overlay, 0));

    click(overlay->backButton());
    EXPECT_FALSE(presented);
}

INSTANTIATE_TEST_SUITE_P(Editions, ModOnPlugin,
                         ::testing::Values(iplug::EEdition::kApplication, iplug::EEdition::kHostedEffect),
                         [](const auto& info) {
                             return info.param == iplug::EEdition::kApplication ? std::string("Instrument")
                                                                                : std::string("Effect");
                         });

} // namespace
