// The input block, its meter and the INPUT ROUTING sheet over the real effect-edition object:
// audio fed block by block as a host feeds it, offscreen Qt, the main queue on the fake clock.
#include "FXEditorFixture.h"

#include "QvInputBlock.h"
#include "QvInputLevelMeter.h"
#include "QvInputSettings.h"
#include "model/FXEditorPresets.h"

#include "AllocationCounter.h"
#include "kit/KitEvents.h"
#include "kit/KitPictures.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneSheet.h"

#include <qv_bridge.h>

#include <QCoreApplication>
#include <QLabel>

#include <algorithm>
#include <cstring>
#include <cmath>

namespace fx_editor_test {
namespace {

using MirelumeFX::QvInputBlock;
using MirelumeFX::QvInputLevelMeter;
using MirelumeFX::QvInputSettings;
namespace Pictures = MirelumeTest::KitPictures;

// Follows the input in both directions through the real object. Upward, feedSine pushes blocks
// through the plug-in, and the meter picks up the resulting level when the fake clock advances.
// Downward, a fader's setValue goes through the facade to the plug-in's sends, and the recording
// stage shows what the particles were then fed. The tests therefore alternate feeding audio and
// advancing the clock, since neither moves the other. After detachPlugin the widgets still
// respond, but both directions are cut.
class InputViews : public FXEditorFixture {
protected:
    // Searches by the accessibility label in the fader's model and returns null when nothing
    // matches. Several tests use the result without a check, so changing a label in the sheet
    // means changing it here too.
    MirelumeApp::OrvaneFader* fader(QWidget* root, const std::string& label) {
        for (auto* f : root->findChildren<MirelumeApp::OrvaneFader*>())
            if (f->model().inputs().accessibilityLabel == label) return f;
        return nullptr;
    }
    QString valueText(QWidget* root, const QString& label) {
        auto* l = root->findChild<QLabel*>(label + QStringLiteral(" value"));
        return l ? l->text() : QStringLiteral("<none>");
    }
};

TEST_F(InputViews, AHalfScaleSineFillsHalfTheMeterAndTheTickRidesTheBarsEnd) {
    openEffect();
    QvInputBlock block(facade_);
    block.show();
    QvInputLevelMeter* meter = block.meter();
    // The widths expected below are worked out from 88, so a different size would make them
    // meaningless.
    ASSERT_EQ(meter->width(), 88);
    ASSERT_EQ(meter->height(), 6);

    // Silence first: the first update re-arms at 0 and draws nothing.
    clock.advance(QvInputLevelMeter::kUpdateSeconds);
    EXPECT_FLOAT_EQ(meter->layout().barWidth, 0.0f);
    EXPECT_FALSE(meter->layout().tickShown);
    QImage silent = Pictures::widget(&block);
    Pictures::save(silent, QStringLiteral("-silence"));

    // Half a second of a sine of peak 0.5 in both inputs, the meter updating as it goes.
    for (int i = 0; i < 10; ++i) {
        // The number of whole blocks in 0.05 s, with the fraction dropped: at 48000 Hz and 512
        // frames, for instance, 2400 / 512 gives 4. Each pass feeds about one meter update's worth
        // of audio, then lets the meter read it.
        feedSine(0.5f, static_cast<int>(0.05 * kRate / kBlock));
        clock.advance(QvInputLevelMeter::kUpdateSeconds);
    }
    EXPECT_NEAR(qv_get_input_level(p()), 0.5f, 0.02f);
    // 0.5 of 88 is 44; the one-pixel tolerance allows for the small ripple in a level measured
    // from a sine.
    EXPECT_NEAR(meter->layout().barWidth, 44.0f, 1.0f);
    ASSERT_TRUE(meter->layout().tickShown);
    EXPECT_NEAR(meter->layout().tickX, meter->layout().barWidth - 0.75f, 1.0f);
    Pictures::save(Pictures::widget(&block), QStringLiteral("-steady"));

    // Above full scale: the whole width, the tick centred on the trailing edge.
    for (int i = 0; i < 10; ++i) {
        feedSine(1.4f, static_cast<int>(0.05 * kRate / kBlock));
        clock.advance(QvInputLevelMeter::kUpdateSeconds);
    }
    EXPECT_FLOAT_EQ(meter->layout().barWidth, 88.0f);
    EXPECT_FLOAT_EQ(meter->layout().tickX, 87.25f);
    Pictures::save(Pictures::widget(&block), QStringLiteral("-full-scale"));
}

TEST_F(InputViews, FeedingTheInputAllocatesNothingOnTheAudioPath) {
    openEffect();
    feedSine(0.5f, 8); // warm
    // Opened after the warm-up blocks, so one-time allocations are not counted. feedSine itself
    // runs inside the scope and must not allocate either.
    testing_support::AllocationScope scope;
    feedSine(0.5f, 64);
    EXPECT_EQ(scope.Count(), 0);
}

TEST_F(InputViews, ADetachedFacadeReadsSilenceAndTheHeldPeakDecays) {
    openEffect();
    QvInputLevelMeter meter(facade_);
    meter.resize(88, 6);
    for (int i = 0; i < 10; ++i) {
        feedSine(0.8f, static_cast<int>(0.05 * kRate / kBlock));
        clock.advance(QvInputLevelMeter::kUpdateSeconds);
    }
    const float held = meter.peak();
    // Makes sure there is a real peak to lose; with a peak near 0 the decay checks below would say
    // nothing.
    ASSERT_GT(held, 0.7f);
    facade().detachPlugin();
    // The input keeps playing; the detached meter shows silence all the same.
    feedSine(0.8f, 4);
    clock.advance(QvInputLevelMeter::kUpdateSeconds);
    EXPECT_FLOAT_EQ(meter.level(), 0.0f);
    // One update after the detach is still within the 1.5 s hold, so the peak has not moved
    // although the level is already 0.
    EXPECT_FLOAT_EQ(meter.peak(), held);
    clock.advance(1.5);
    EXPECT_LT(meter.peak(), held);
    // The peak falls 0.05 per update at 20 updates a second, so 0.8 needs 16 updates, or 0.8 s, to
    // reach 0. One more second covers that.
    clock.advance(1.0);
    EXPECT_FLOAT_EQ(meter.peak(), 0.0f);
    EXPECT_FALSE(meter.layout().tickShown);
}

TEST_F(InputViews, TheSheetsFadersDriveTheObjectsSendsAndTheAudio) {
    openEffect();
    QvInputBlock block(facade_);
    block.show();
    EXPECT_EQ(block.gear()->accessibleName(), QStringLiteral("INPUT ROUTING settings"));
    block.gear()->click();
    // Opening may leave work in two places, the main queue on the fake clock and Qt's own event
    // queue, so both are run before the sheet is looked up.
    clock.runPending();
    QCoreApplication::processEvents();
    ASSERT_TRUE(block.gear()->isOpen());
    ASSERT_NE(block.gear()->sheet(), nullptr);
    EXPECT_EQ(block.gear()->sheet()->title(), QStringLiteral("INPUT ROUTING"));
    auto* sheet = block.gear()->sheet()->findChild<QvInputSettings*>(QStringLiteral("qv-fx-input-settings"));
    ASSERT_NE(sheet, nullptr);
    Pictures::save(Pictures::widget(block.gear()->dialog()), QStringLiteral("-sheet"));

    // Ties a fader's label to the level it resets to and the plug-in getter that shows whether its
    // value arrived.
    struct Row {
        const char* label;
        float reset;
        float (*read)(void*);
    };
    const Row rows[] = {{"Resonator input level", 0.5f, qv_get_to_resonator_send},
                        {"Particles resonator level", 1.0f, qv_get_particles_resonator_send},
                        {"Particles dry input level", 1.0f, qv_get_to_particles_send}};
    for (const Row& row : rows) {
        auto* f = fader(sheet, row.label);
        ASSERT_NE(f, nullptr) << row.label;
        EXPECT_FLOAT_EQ(f->model().inputs().defaultValue, row.reset);
        // 12.6% shows as 13%: the sheet rounds, while the preset subtitle truncates, where 0.349
        // gives 34%.
        f->model().inputs().setValue(0.126f);
        EXPECT_NEAR(row.read(p()), 0.126f, 1e-6) << row.label;
        EXPECT_EQ(valueText(sheet, row.label), QStringLiteral("13%"));
        f->model().inputs().setValue(0.0f);
        EXPECT_EQ(valueText(sheet, row.label), QStringLiteral("0%"));
        f->model().inputs().setValue(1.0f);
        EXPECT_EQ(valueText(sheet, row.label), QStringLiteral("100%"));
    }
    // The loop left the facade's resonator level at 1. Setting 1 again is a repeat and makes no
    // plug-in call, so the 0.77 written directly to the plug-in stays.
    qv_set_to_resonator_send(p(), 0.77f);
    fader(sheet, "Resonator input level")->model().inputs().setValue(1.0f);
    EXPECT_NEAR(qv_get_to_resonator_send(p()), 0.77f, 1e-6);

    // With the dry level at 0 the particles feed carries nothing from the next block on.
    feedSine(0.5f, 2);
    // Shows that the feed carries signal while the dry level is at 1; without this the zeros below
    // would prove nothing.
    ASSERT_GT(particlesFeedPeak(), 0.1f);
    fader(sheet, "Particles dry input level")->model().inputs().setValue(0.0f);
    feedSine(0.5f, 1); // the one-block fade
    // The recorded peak covers just the last block, so it is checked after each one.
    for (int b = 0; b < 4; ++b) {
        feedSine(0.5f, 1);
        EXPECT_FLOAT_EQ(particlesFeedPeak(), 0.0f) << b;
    }
    fader(sheet, "Particles dry input level")->model().inputs().setValue(1.0f);
    feedSine(0.5f, 2);
    EXPECT_GT(particlesFeedPeak(), 0.1f);

    // A preset load shows in the open sheet.
    facade().loadFactoryPreset(13);
    clock.runPending();
    // Preset 13 sets the resonator send to 0.35, and the label follows without the sheet being
    // reopened.
    EXPECT_EQ(valueText(sheet, QStringLiteral("Resonator input level")), QStringLiteral("35%"));
}

TEST_F(InputViews, ADoubleClickOnEachFaderRestoresTheNewInstancesLevel) {
    openEffect();
    QvInputSettings sheet(facade_);
    sheet.resize(360, 320);
    sheet.show();
    // Lets Qt lay the sheet out, because the double-click below is aimed with the faders' real
    // positions and sizes.
    QCoreApplication::processEvents();
    // 0.1 differs from both reset levels, 0.5 and 1.0, so each double-click has something to
    // restore.
    MirelumeFX::applyFXInputState(facade(), {0.1f, 0.1f, 0.1f, false});
    const struct {
        const char* label;
        float reset;
        float (*read)(void*);
    } rows[] = {{"Resonator input level", 0.5f, qv_get_to_resonator_send},
                {"Particles resonator level", 1.0f, qv_get_particles_resonator_send},
                {"Particles dry input level", 1.0f, qv_get_to_particles_send}};
    for (const auto& row : rows) {
        auto* f = fader(&sheet, row.label);
        ASSERT_NE(f, nullptr) << row.label;
        // The click goes to the window at the fader's centre in window coordinates, as a user's
        // click arrives.
        MirelumeTest::KitEvents::doubleClick(
            MirelumeTest::KitEvents::windowOf(f),
            MirelumeTest::KitEvents::windowPoint(f, QPointF(f->width() / 2.0, f->height() / 2.0)),
            Qt::NoModifier, Qt::LeftButton, 100);
        clock.runPending();
        EXPECT_FLOAT_EQ(row.read(p()), row.reset) << row.label;
    }
    EXPECT_EQ(valueText(&sheet, QStringLiteral("Resonator input level")), QStringLiteral("50%"));
}

TEST_F(InputViews, TheObjectsStateCarriesTheSheetsSendsInItsSessionBlock) {
    // The state a host keeps after the sheet set the two levels (the Ardour session test loads a
    // state with these bytes): the session block follows the 71 parameters; its sends sit at 8 and 12.
    openEffect();
    QvInputSettings sheet(facade_);
    fader(&sheet, "Resonator input level")->model().inputs().setValue(0.2f);
    fader(&sheet, "Particles dry input level")->model().inputs().setValue(0.6f);
    iplug::IByteChunk chunk;
    ASSERT_TRUE(plug->SerializeState(chunk));
    // 12 bytes come before the parameters, and 71 parameters of 8 bytes follow, so the session
    // block starts at 12 + 568 = 580. Adding a parameter moves it by 8.
    constexpr int kSessionAt = 12 + 8 * 71;
    // The second send occupies bytes 592 to 595, so the chunk must reach at least 596 before the
    // copies below may read it.
    ASSERT_GT(chunk.Size(), kSessionAt + 16);
    float toResonator = 0, toParticles = 0;
    // Copied bytewise because the chunk gives no promise that a float is aligned at this offset.
    std::memcpy(&toResonator, chunk.GetData() + kSessionAt + 8, 4);
    std::memcpy(&toParticles, chunk.GetData() + kSessionAt + 12, 4);
    // Exact equality is right here: the four bytes are the very float that was set, with no
    // arithmetic in between.
    EXPECT_EQ(toResonator, 0.2f);
    EXPECT_EQ(toParticles, 0.6f);
}

TEST_F(InputViews, DetachedTheFadersAndTextsMoveButNothingReachesTheObject) {
    openEffect();
    QvInputSettings sheet(facade_);
    // Taken before the detach. p() still reads the object afterwards, as the detach cuts the
    // facade's link and not the test's.
    const float before = qv_get_to_resonator_send(p());
    facade().detachPlugin();
    auto* f = fader(&sheet, "Resonator input level");
    ASSERT_NE(f, nullptr);
    f->model().inputs().setValue(0.25f);
    EXPECT_FLOAT_EQ(f->model().value(), 0.25f);
    EXPECT_EQ(valueText(&sheet, QStringLiteral("Resonator input level")), QStringLiteral("25%"));
    EXPECT_FLOAT_EQ(qv_get_to_resonator_send(p()), before);
}

} // namespace
} // namespace fx_editor_test
