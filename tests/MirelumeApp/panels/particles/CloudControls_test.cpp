// The particles panel under a real facade, as the studio layout hosts it: engine pills and the
// engine menu with the store's settle guard, the FREE/SYNC clock and its tempo poll on the main
// queue's clock, the tempo header's two forms, the nine cloud knobs read back from the engine
// (modulation bases, getters, the sync snap tables) and from the patch, double-click resets through
// the host defaults, inert and freeze dimming, and the seed controls.
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "kit/OrvaneFader.h"
#include "kit/OrvaneKnob.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"
#include "panels/particles/CloudControls.h"
#include "panels/particles/MixControl.h"
#include "panels/shared/InertTreatments.h"

#include "OrvaneKit/GrainClock.h"
#include "OrvaneKit/ParticlesClockQuantizer.h"

#include <orvane.h>

#include <QAccessible>
#include <QLabel>
#include <QLayout>
#include <QMenu>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;
using OrvaneKit::ParticlesClock;
using Control = OrvaneKit::CloudControlLabels::Control;

// Adds to the panel fixture a record of the callbacks: chipApplied counts the requests for a
// re-read, and order keeps the sequence in which different callbacks ran. Values are checked in
// three places, the panel's readouts, the patch (params) and the engine's own getters, since a
// knob has to reach each of them.
class CloudPanel : public PanelFixture {
protected:
    CloudControlsInputs studioMain() {
        CloudControlsInputs in = base();
        in.section = CloudSection::cloud;
        in.mix = OvBinding<float>{[this] { return mix; }, [this](float m) { mix = m; }};
        in.showsPresetChips = false;
        in.engineSelectorStyle = CloudEngineSelectorStyle::menu;
        in.knobGrouping = CloudKnobGrouping::materialMotion;
        in.mixPlacement = CloudMixPlacement::motionKnob;
        in.selectableEngineModes = std::vector<std::int64_t>{0, 1, 2};
        return in;
    }
    CloudControlsInputs withPills(CloudSection section = CloudSection::full) {
        CloudControlsInputs in = base();
        in.section = section;
        in.engineSelectorStyle = CloudEngineSelectorStyle::pills;
        in.knobGrouping = CloudKnobGrouping::materialMotion;
        in.mix = OvBinding<float>{[this] { return mix; }, [this](float m) { mix = m; }};
        in.mixPlacement = CloudMixPlacement::motionKnob;
        return in;
    }
    CloudControlsInputs base() {
        CloudControlsInputs in;
        in.engine = &facade->engine();
        in.headPos = headPosBinding();
        in.patch = &facade->patch();
        in.loadToken = facade->loadToken.get();
        in.engineModeStore = &engineModeStore;
        in.clockStore = &clockStore;
        in.sharedSizeStore = &sharedSizeStore;
        in.stretchLockStore = &stretchLockStore;
        // Does not schedule a re-read as the studio's action does; it just leaves its mark, so a
        // test sees the call itself.
        in.onChipApplied = [this] {
            ++chipApplied;
            order.push_back("onChipApplied");
        };
        in.inertTreatment = CloudInertTreatment::hide;
        return in;
    }
    CloudControls* make(CloudControlsInputs in, QRect geometry = QRect(0, 0, 500, 290)) {
        window->resize(geometry.width() + 20, geometry.height() + 20);
        panel = host(new CloudControls(std::move(in), window.get()), geometry);
        return panel;
    }
    void click(QWidget* w) {
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(qwindow(), at);
        Ev::release(qwindow(), at);
        turn();
    }
    std::vector<float> bases() const {
        // Starts at -1, outside the range of the knobs, so an entry that the engine did not write
        // cannot pass for a real base.
        std::vector<float> v(64, -1.0f);
        orve_mod_read_target_values(real.h(), v.data(), static_cast<int>(v.size()));
        return v;
    }
    // A knob moved as its drag ends at v: the binding write, then the change.
    void turnKnob(CloudKnob which, float v) {
        // Takes the live inputs by reference and calls their callbacks, with no mouse event, so
        // this reaches a knob wherever it stands in the window and sets v exactly.
        KnobInputs& k = panel->knob(which)->model().inputs();
        k.setValue(v);
        k.onChange(v);
        turn();
    }
    std::string readout(CloudKnob which) const { return panel->knob(which)->model().readoutText(); }
    const OrvaneKit::OrvanePresetParams& params() const { return facade->patch().params.get(); }

    float mix = 0.65f;
    int chipApplied = 0;
    std::vector<std::string> order;
    CloudControls* panel = nullptr;
};

TEST_F(CloudPanel, PillsSwitchTheEngineBehindTheSettleGuard) {
    make(withPills());
    ASSERT_EQ(panel->enginePills().size(), 4u);
    click(panel->enginePills().at(2));
    real.render(1);
    EXPECT_EQ(orve_get_cloud_engine_mode(real.h()), 2);
    EXPECT_FLOAT_EQ(orve_get_cloud_head_speed(real.h(), 0), 50.0f);
    EXPECT_FLOAT_EQ(params().headSpeedPercent[0], 50.0f);
    EXPECT_EQ(chipApplied, 1);

    // Within the guard a second pill is refused; every pill is disabled, the others faded.
    for (const auto& [m, pill] : panel->enginePills()) {
        // The chosen pill keeps its full strength while the guard runs; the others drop to 0.4,
        // though each of the four is disabled.
        EXPECT_FALSE(pill->isEnabled()) << m;
        EXPECT_DOUBLE_EQ(pill->drawOpacity(), m == 2 ? 1.0 : 0.4) << m;
    }
    // The button's own click, not a mouse event; the mode has to stay 2 in the store and in the
    // patch alike.
    panel->enginePills().at(1)->click();
    turn();
    EXPECT_EQ(engineModeStore.mode.get(), 2);
    EXPECT_EQ(params().cloudEngineMode, 2);
    driver.advance(0.015);
    turn();
    EXPECT_TRUE(panel->enginePills().at(1)->isEnabled());
    click(panel->enginePills().at(1));
    EXPECT_EQ(params().cloudEngineMode, 1);
    driver.advance(0.015);
    turn();

    // The current mode again: nothing.
    const auto before = params();
    // The value in before is a copy, since auto drops the reference, so the comparison covers the
    // whole patch. The count is still 1, so the switch to mode 1 asked for no re-read either.
    click(panel->enginePills().at(1));
    EXPECT_EQ(params(), before);
    EXPECT_EQ(chipApplied, 1);
}

TEST_F(CloudPanel, SpectralTurnsHeadOneOnOnlyWhenItWasOff) {
    // Index 0 is head 1. With it off, choosing mode 3 has to turn it on, and that change is what
    // calls for a re-read.
    facade->patch().edit([](auto& p) { p.headEnabled[0] = false; });
    make(withPills());
    click(panel->enginePills().at(3));
    real.render(1);
    EXPECT_TRUE(orve_get_cloud_head_active(real.h(), 0));
    EXPECT_EQ(chipApplied, 1);
    // Each switch has to settle before the next click, or the guard would refuse it and the last
    // count would prove nothing.
    driver.advance(0.015);
    click(panel->enginePills().at(0));
    driver.advance(0.015);
    click(panel->enginePills().at(3));
    EXPECT_EQ(chipApplied, 1) << "head 1 was already on";
}

TEST_F(CloudPanel, TheMenuOffersTheCurrentModeEvenWhenNotSelectable) {
    // Mode 3 is not among the selectable 0, 1 and 2. The menu still lists it, checked, as long as
    // it is the current mode, and drops it once another mode has been chosen.
    facade->patch().edit([](auto& p) { p.cloudEngineMode = 3; });
    make(studioMain());
    EngineMenuButton* menu = panel->engineMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "qv-engine-picker");
    EXPECT_EQ(panel->engineLine()->isVisible(), true);
    menu->rebuildMenu();
    std::vector<QString> titles;
    for (QAction* a : menu->menu()->actions()) titles.push_back(a->text() + (a->isChecked() ? "*" : ""));
    EXPECT_EQ(titles, (std::vector<QString>{"Grains", "Loop", "Stretch", "Spectral*"}));
    EXPECT_EQ(menu->accessibleDescription(), "Spectral");
    click(menu);
    ASSERT_TRUE(Ev::chooseMenuItem(menu->menu(), "Loop"));
    turn();
    EXPECT_EQ(params().cloudEngineMode, 1);
    EXPECT_FALSE(menu->isEnabled()) << "disabled while the switch settles";
    driver.advance(0.015);
    turn();
    EXPECT_TRUE(menu->isEnabled());
    menu->rebuildMenu();
    titles.clear();
    for (QAction* a : menu->menu()->actions()) titles.push_back(a->text());
    EXPECT_EQ(titles, (std::vector<QString>{"Grains", "Loop", "Stretch"}));
}

TEST_F(CloudPanel, TheClockSwitchSweepsAndRunsThePoll) {
    CloudControlsInputs in = withPills();
    // Writes to the same log as onChipApplied, so the test can see that the ladder is pushed
    // before the re-read is asked for.
    in.clockRepushTuningLadder = [this] { order.push_back("clockRepushTuningLadder"); };
    make(in);
    EXPECT_FALSE(panel->tempoPollRunning());
    click(panel->clockSegment(ParticlesClock::sync));
    EXPECT_EQ(params().particlesClock, 1);
    real.render(1);
    EXPECT_NEAR(orve_get_buffer_length_seconds(real.h()), 2.0f, 1e-4) << "4 beats at 120 BPM";
    EXPECT_EQ(order, (std::vector<std::string>{"clockRepushTuningLadder", "onChipApplied"}));
    EXPECT_TRUE(panel->tempoPollRunning());
    EXPECT_TRUE(panel->clockSegment(ParticlesClock::sync)->selected());

    click(panel->clockSegment(ParticlesClock::sync));
    EXPECT_EQ(order.size(), 2u) << "SYNC while synced does nothing";

    click(panel->clockSegment(ParticlesClock::free));
    EXPECT_FALSE(panel->tempoPollRunning());
    EXPECT_EQ(params().particlesClock, 0);
    // A later SYNC starts a fresh schedule: its first tick comes 0.5 s after the press.
    driver.advance(0.3);
    click(panel->clockSegment(ParticlesClock::sync));
    // The tempo moves after the press, so it takes a tick of the poll to bring it into
    // lastPolledBpm.
    orve_set_tempo(real.h(), 130.0f);
    real.render(1);
    // If the schedule of the first SYNC were still alive, its tick would come 0.2 s after the
    // second press and show 130 here. At 0.45 s the value is still 120; the last 0.05 s reaches
    // the new schedule's first tick.
    driver.advance(0.45);
    EXPECT_EQ(panel->model().state.lastPolledBpm, 120.0);
    driver.advance(0.05);
    EXPECT_EQ(panel->model().state.lastPolledBpm, 130.0);
}

TEST_F(CloudPanel, TheTempoPollSweepsOncePerWholeBeatPerMinute) {
    facade->patch().edit([](auto& p) { p.particlesClock = 1; });
    make(withPills());
    ASSERT_TRUE(panel->tempoPollRunning());
    // The change is 0.6, less than a whole beat per minute, so the tick at 0.5 s leaves the last
    // swept tempo at 120.
    orve_set_tempo(real.h(), 120.6f);
    real.render(1);
    driver.advance(0.5);
    EXPECT_EQ(panel->model().state.lastPolledBpm, 120.0) << "below the epsilon: no sweep";
    // The step is measured from the last swept 120, not from the last reading: 121.2 - 120 = 1.2
    // is enough, where 121.2 - 120.6 = 0.6 would not be. A slow drift is thus picked up in the
    // end.
    orve_set_tempo(real.h(), 121.2f);
    real.render(1);
    driver.advance(0.5);
    EXPECT_NEAR(panel->model().state.lastPolledBpm, 121.2, 1e-4);
}

TEST_F(CloudPanel, TheBpmHeaderInBothForms) {
    CloudControlsInputs in = withPills(CloudSection::playheadsRow);
    make(in);
    ASSERT_NE(panel->bpmHeader(), nullptr);
    EXPECT_EQ(panel->header(), nullptr);
    EXPECT_EQ(panel->tempoText()->text(), "120");
    // The tempo is held between 20 and 300: 500 becomes 300, and a NaN, which is neither above nor
    // below a limit when compared, has to land on one too, here 20.
    panel->model().setBpm(500);
    real.render(1);
    EXPECT_EQ(params().tempoBpm, 300.0f);
    EXPECT_FLOAT_EQ(orve_auto_get_tempo_bpm(real.h()), 300.0f);
    panel->model().setBpm(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(params().tempoBpm, 20.0f);
    click(panel->tempoStep(+1));
    EXPECT_EQ(params().tempoBpm, 21.0f);
    EXPECT_EQ(panel->tempoText()->text(), "21");

    panel->model().setBpm(120);
    real.render(1);
    in.hostOwnsTempo = true;
    panel->setInputs(in);
    turn();
    EXPECT_EQ(panel->tempoText()->text(), QString::fromUtf8("HOST \u00B7 120.0"));
    EXPECT_FALSE(panel->tempoStep(+1)->isVisible());

    // The host's tempo is read for the header only while it can be seen.
    EXPECT_TRUE(panel->hostTempoPollRunning());
    panel->hide();
    EXPECT_FALSE(panel->hostTempoPollRunning());
    // The tempo changes while the poll is stopped. After showing, the header has 90.0 with a turn
    // but no step of the clock, so the value is read at once and not at the next tick.
    panel->model().setBpm(90);
    real.render(1);
    panel->show();
    turn();
    EXPECT_TRUE(panel->hostTempoPollRunning());
    EXPECT_EQ(panel->tempoText()->text(), QString::fromUtf8("HOST \u00B7 90.0"));
}

TEST_F(CloudPanel, KnobReadoutsAndIdentifiers) {
    make(studioMain());
    EXPECT_EQ(panel->knob(CloudKnob::mix)->objectName(), "qv-mix-knob");
    EXPECT_EQ(panel->knob(CloudKnob::feedback)->objectName(), "qv-feedback-knob");
    // At its two ends the readout is a name, not a number (0.0009 still counts as 0), and
    // percentages are cut, not rounded: 0.657 gives 65%, not 66%.
    for (const auto& [v, text] : std::vector<std::pair<float, std::string>>{
             {0.0f, "ORVANE"}, {0.0009f, "ORVANE"}, {1.0f, "PARTICLES"}, {0.657f, "65%"}}) {
        turnKnob(CloudKnob::mix, v);
        EXPECT_EQ(readout(CloudKnob::mix), text);
    }
    // The flat zone runs from 0.46 to 0.54 with both ends in it; the other two values lie 0.0001
    // outside.
    for (const auto& [v, text] : std::vector<std::pair<float, std::string>>{
             {0.46f, "flat"}, {0.54f, "flat"}, {0.4599f, "dark"}, {0.5401f, "bright"}}) {
        turnKnob(CloudKnob::tone, v);
        EXPECT_EQ(readout(CloudKnob::tone), text);
    }
    // Half the knob gives a quarter of the time, as in 500 ms times the square: 0.2 gives 20 ms
    // and 0.1 gives 5 ms.
    turnKnob(CloudKnob::jitter, 0.2f);
    EXPECT_EQ(readout(CloudKnob::jitter), "20 ms");
    turnKnob(CloudKnob::jitter, 0.1f);
    EXPECT_EQ(readout(CloudKnob::jitter), "5.0 ms");
    EXPECT_EQ(panel->knob(CloudKnob::size)->model().inputs().size, 50.0f);
}

TEST_F(CloudPanel, EveryKnobReachesTheEngineThenThePatch) {
    make(studioMain());
    // One real drag through the window proves the wiring; the table sets exact values.
    OrvaneKnob* texture = panel->knob(CloudKnob::texture);
    const QPointF start = Ev::windowPoint(texture, texture->dialCentre());
    Ev::press(qwindow(), start);
    // Window y grows downwards, so minus 30 drags up, which raises the value.
    Ev::move(qwindow(), start - QPointF(0, 30));
    Ev::release(qwindow(), start - QPointF(0, 30));
    turn();
    EXPECT_GT(params().cloudTexture, 0.5f);
    EXPECT_FLOAT_EQ(bases()[4], params().cloudTexture);

    // One value for the nine knobs is enough to test the wiring, as they are read back one by one
    // below; 0.3 also differs from its mirror 0.7, so a reversed target would be noticed.
    for (CloudKnob k :
         {CloudKnob::texture, CloudKnob::spread, CloudKnob::tone, CloudKnob::jitter, CloudKnob::size,
          CloudKnob::density, CloudKnob::mix, CloudKnob::position, CloudKnob::feedback})
        turnKnob(k, 0.3f);
    real.render(1);
    const std::vector<float> b = bases();
    for (int target : {4, 5, 6, 15, 31, 32, 10})
        EXPECT_NEAR(b[static_cast<std::size_t>(target)], 0.3f, 1e-6) << target;
    EXPECT_NEAR(b[33], 0.7f, 1e-6) << "the engine's position runs opposite to the knob";
    EXPECT_NEAR(orve_get_cloud_position_jitter(real.h()), 0.3f, 1e-6);
    EXPECT_EQ(orve_get_cloud_grain_beats(real.h()), 0.0f);
    const auto& p = params();
    for (float v : {p.cloudTexture, p.cloudSpread, p.cloudTone, p.cloudPositionJitter, p.cloudSize,
                    p.cloudDensity, p.textureMix, p.cloudPosition, p.cloudFeedback})
        EXPECT_FLOAT_EQ(v, 0.3f);
    EXPECT_FLOAT_EQ(mix, 0.3f) << "MIX writes the layout's binding too";
    EXPECT_FLOAT_EQ(sharedSizeStore.size.get(), 0.3f);
}

// Feedback has no getter: what it keeps on a 1 s tape through 2 s of silence shows it.
TEST_F(CloudPanel, FeedbackKeepsTheTapeAlive) {
    make(studioMain());
    orve_set_buffer_length_seconds(real.h(), 1.0f);
    // Kept outside run so that the sine goes on without a jump from one call to the next.
    double phase = 0;
    // Feeds whole blocks, so a run lasts at least the asked time and less than one block more. The
    // same signal goes to both channels, and amplitude 0 gives silence.
    const auto run = [&](double seconds, float amplitude) {
        const int n = RealEngine::kBlock;
        std::vector<float> through(static_cast<std::size_t>(n)), left(through.size()), right(through.size());
        for (int done = 0; done < static_cast<int>(seconds * RealEngine::kRate); done += n) {
            for (float& x : through) {
                x = amplitude * static_cast<float>(std::sin(phase));
                phase += 2 * M_PI * 220.0 / RealEngine::kRate;
            }
            orve_render_ex(real.h(), nullptr, through.data(), through.data(), left.data(), right.data(), n);
        }
    };
    // The loop stops at the count the engine reports, so unfilled points play no part; the result
    // is the largest absolute value.
    const auto peak = [&] {
        std::vector<float> points(192, 0.0f);
        const int count = orve_copy_cloud_waveform(real.h(), points.data(), 192);
        float top = 0;
        for (int i = 0; i < count; ++i) top = std::max(top, std::fabs(points[static_cast<std::size_t>(i)]));
        return top;
    };
    turnKnob(CloudKnob::feedback, 0.98f);
    // One second of sine fills the 1 s tape; two seconds of silence then go over it twice, so what
    // is left has to come from feedback.
    run(1.0, 0.5f);
    run(2.0, 0.0f);
    // The recirculated tape loses level through the cloud's own processing (between about 0.24 and
    // 0.29 of the 0.5 fed in, with the grains' random placement), but it is plainly still there.
    EXPECT_GT(peak(), 0.1f);
    // With feedback at 0 the same silence has to wipe the tape to exactly zero, which shows the
    // level above was the knob's doing.
    turnKnob(CloudKnob::feedback, 0.0f);
    run(2.0, 0.0f);
    EXPECT_EQ(peak(), 0.0f);
    EXPECT_EQ(params().cloudFeedback, 0.0f);
}

TEST_F(CloudPanel, TheRefinedStudioCarriesTheMenuInItsHeader) {
    CloudControlsInputs in = studioMain();
    in.usesRefinedStudio = true;
    make(in);
    EXPECT_EQ(panel->engineLine(), nullptr) << "the header carries the engine menu";
    ASSERT_NE(panel->engineMenu(), nullptr);
    EXPECT_TRUE(panel->header()->isAncestorOf(panel->engineMenu()));
    EXPECT_GE(panel->header()->height(), 44);
    EXPECT_GE(panel->engineMenu()->height(), 32);
    EXPECT_EQ(panel->engineMenu()->accessibleName(), "Engine");
    EXPECT_EQ(panel->engineMenu()->accessibleDescription(), "Grains");
    const QSize segment = panel->clockSegment(ParticlesClock::free)->size();
    EXPECT_GE(segment.width(), 40);
    EXPECT_GE(segment.height(), 32);
    EXPECT_EQ(panel->header()->layout()->contentsMargins().left(), 0);
    Pic::save(Pic::widget(panel->header(), 4), "-refined-header");
}

TEST_F(CloudPanel, SyncedGranularQuantisesWhatTheEngineGets) {
    facade->patch().edit([](auto& p) { p.particlesClock = 1; });
    make(studioMain());
    // The value 0.37 lies between two steps of the synced size, so the quantised knob differs from
    // it and the test can tell which of the two went where.
    const float v = 0.37f;
    turnKnob(CloudKnob::size, v);
    EXPECT_FLOAT_EQ(params().cloudSize, v) << "the patch keeps the knob";
    real.render(1);
    // Works out the expected step from the params, the engine and the quantizer, so no step value
    // is written down here.
    const auto state = OrvaneKit::ParticlesClockState::derive(params(), facade->engine(), true);
    const auto q = OrvaneKit::ParticlesClockQuantizer::quantize(v, state.seat(Control::size), state.context);
    ASSERT_TRUE(q.has_value());
    EXPECT_NE(q->knob, v);
    // The engine runs on the quantised knob, and its snap table for the size holds it.
    EXPECT_NEAR(bases()[31], q->knob, 1e-6);
    // The table leaves a value on a step alone and moves one that is off it; the two checks
    // together show that it is in place.
    EXPECT_FLOAT_EQ(orve_sync_snap_debug(real.h(), 0, q->knob), q->knob);
    EXPECT_NE(orve_sync_snap_debug(real.h(), 0, v), v) << "the table is installed";
    EXPECT_EQ(readout(CloudKnob::size), q->label);

    turnKnob(CloudKnob::density, 0.5f);
    real.render(1);
    // A quarter triplet is three notes in the time of two beats, so 2/3 of a beat each.
    EXPECT_NEAR(orve_get_cloud_grain_beats(real.h()), 2.0f / 3.0f, 1e-6);
    EXPECT_EQ(readout(CloudKnob::density), "1/4T");

    click(panel->clockSegment(ParticlesClock::free));
    // FREE takes the table out, so 0.41 passes unchanged, and the readout goes back to the 37%
    // that the patch had kept all along.
    EXPECT_FLOAT_EQ(orve_sync_snap_debug(real.h(), 0, 0.41f), 0.41f);
    EXPECT_EQ(readout(CloudKnob::size), "37%");
}

TEST_F(CloudPanel, DoubleClickResetsThroughTheHostDefaults) {
    make(studioMain(), QRect(0, 0, 520, 290));
    const std::vector<std::pair<CloudKnob, float>> resets{
        {CloudKnob::mix, 0.0f},      {CloudKnob::size, 0.85f},    {CloudKnob::density, 0.7f},
        {CloudKnob::texture, 0.5f},  {CloudKnob::spread, 0.7f},   {CloudKnob::tone, 0.5f},
        {CloudKnob::feedback, 0.0f}, {CloudKnob::position, 0.0f}, {CloudKnob::jitter, 0.2f}};
    for (const auto& [which, want] : resets) {
        // No default in the table is 0.33, so a reset that does nothing fails the check below.
        turnKnob(which, 0.33f);
        OrvaneKnob* knob = panel->knob(which);
        ASSERT_TRUE(knob->isVisible());
        Ev::doubleClick(qwindow(), Ev::windowPoint(knob, knob->dialCentre()));
        turn();
        EXPECT_NEAR(panel->model().value(which), want, 1e-6) << static_cast<int>(which);
    }
    EXPECT_FLOAT_EQ(params().cloudSize, 0.85f);
    EXPECT_FLOAT_EQ(params().textureMix, 0.0f);
    EXPECT_FLOAT_EQ(params().cloudPositionJitter, 0.2f);
}

TEST_F(CloudPanel, InertAndFreezeDimming) {
    facade->patch().edit([](auto& p) { p.cloudEngineMode = 1; });
    CloudControlsInputs in = withPills();
    in.inertTreatment = CloudInertTreatment::dim;
    make(in);
    for (CloudKnob k : {CloudKnob::density, CloudKnob::texture, CloudKnob::spread, CloudKnob::jitter}) {
        OrvaneKnob* knob = panel->knob(k);
        EXPECT_TRUE(knob->isVisible());
        EXPECT_DOUBLE_EQ(treatedOpacity(knob), 0.55);
        EXPECT_FALSE(knob->isEnabled());
        EXPECT_TRUE(knob->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    // Size is not inert in mode 1: it is dimmed to 0.35 while the panel is not frozen and goes to
    // full strength once it is, a separate rule from the 0.55 for inert knobs.
    EXPECT_NEAR(treatedOpacity(panel->knob(CloudKnob::size)), 0.35, 1e-6) << "looping delay, not frozen";
    in.frozen = true;
    panel->setInputs(in);
    EXPECT_DOUBLE_EQ(treatedOpacity(panel->knob(CloudKnob::size)), 1.0);
    // Hidden in the hide treatment instead.
    in.inertTreatment = CloudInertTreatment::hide;
    // Built beside the first panel and without make, so panel still names the first one, which the
    // click below needs.
    CloudControls* hidden = new CloudControls(in, window.get());
    hidden->show();
    turn();
    EXPECT_FALSE(hidden->knob(CloudKnob::spread)->isVisible());

    click(panel->enginePills().at(0));
    EXPECT_NEAR(treatedOpacity(panel->knob(CloudKnob::feedback)), 0.35, 1e-6) << "granular, frozen";
    // Freeze dimming leaves the knob usable, unlike the inert treatment, which disables it.
    EXPECT_TRUE(panel->knob(CloudKnob::feedback)->isEnabled());
}

TEST_F(CloudPanel, TheSeedCell) {
    // Before its first showing the panel holds its initial state, SCATTER.
    {
        // Has no parent and is never shown, so it ends with the block and still has the state from
        // before its first showing.
        CloudControls fresh(studioMain());
        EXPECT_EQ(fresh.seedCell()->accessibleDescription(), "SCATTER");
    }
    facade->patch().edit([](auto& p) { p.cloudSeedDeterministic = false; });
    make(studioMain());
    SeedCell* cell = panel->seedCell();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->accessibleDescription(), "SCATTER");
    EXPECT_EQ(cell->accessibleName(), "SEED");
    EXPECT_EQ(cell->objectName(), "qv-seed-compact");
    EXPECT_EQ(cell->toolTip(), "SEED: SCATTER. Probabilistic grain placement. Click for REGULAR.");
    const QImage scatter = Pic::widget(cell, 0);
    Pic::save(scatter, "-scatter");
    const QPointF centre = cell->plateRect().center();
    for (std::size_t j = 0; j < 3; ++j) {
        const QPointF dot =
            centre + QPointF(SeedScatterIconMetrics::xs[j], SeedScatterIconMetrics::scatterYs[j]);
        EXPECT_TRUE(Pic::near(Pic::at(scatter, dot), ovColor(OvTheme::inkDim), 40)) << j;
    }
    EXPECT_TRUE(Pic::near(Pic::at(scatter, centre + QPointF(-14, 14)), ovColor(OvTheme::cardSurface2), 3));

    int writes = 0;
    // With dropFirst the value that is current at subscription is not counted, so writes holds the
    // changes made by the clicks that follow.
    auto watch = facade->patch().params.subscribe([&](const auto&) { ++writes; }, {.dropFirst = 1});
    click(cell);
    EXPECT_TRUE(orve_get_cloud_seed_deterministic(real.h()));
    EXPECT_EQ(cell->accessibleDescription(), "REGULAR");
    EXPECT_EQ(cell->toolTip(), "SEED: REGULAR. Even, repeatable grain placement. Click for SCATTER.");
    Pic::save(Pic::widget(cell, 0), "-regular");
    click(cell);
    EXPECT_FALSE(orve_get_cloud_seed_deterministic(real.h()));
    EXPECT_EQ(writes, 2);

    // A load shows the patch's seed.
    OrvaneKit::OrvanePresetParams preset;
    preset.cloudSeedDeterministic = true;
    facade->loadPreset(preset);
    turn();
    CloudControlsInputs in = panel->inputs();
    in.loadToken = facade->loadToken.get();
    panel->setInputs(in);
    EXPECT_EQ(cell->accessibleDescription(), "REGULAR");
}

TEST_F(CloudPanel, TheSeedPillWritesEvenTheSelectedValue) {
    CloudControlsInputs in = withPills();
    in.knobGrouping = CloudKnobGrouping::flat;
    facade->patch().edit([](auto& p) { p.cloudSeedDeterministic = false; });
    make(in);
    ASSERT_NE(panel->seedPill(), nullptr);
    EXPECT_TRUE(panel->seedSegment(false)->selected());
    click(panel->seedSegment(true));
    EXPECT_TRUE(orve_get_cloud_seed_deterministic(real.h()));
    int writes = 0;
    // Starts counting after the first click, so the one write is from choosing REGULAR when it was
    // already chosen; the pill does not filter out a repeat, unlike the SYNC segment.
    auto watch = facade->patch().params.subscribe([&](const auto&) { ++writes; }, {.dropFirst = 1});
    click(panel->seedSegment(true));
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(params().cloudSeedDeterministic);
    EXPECT_TRUE(panel->seedSegment(true)->selected());
}

TEST_F(CloudPanel, TheHeaderEmbedsTheMixControlWhenTheMixSitsThere) {
    CloudControlsInputs in = withPills(CloudSection::cloud);
    in.mixPlacement = CloudMixPlacement::header;
    mix = 0.4f;
    make(in, QRect(0, 0, 620, 290));
    MixControl* control = panel->mixControl();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(panel->header()->isAncestorOf(control));
    EXPECT_EQ(control->fader()->accessibleName(), "Mix");
    EXPECT_EQ(control->readoutLabel()->text(), "40%");
    // Right of the clock switch, at the end of the row.
    EXPECT_GT(control->geometry().left(), panel->clockSegment(ParticlesClock::sync)->geometry().right());
    EXPECT_GT(control->fader()->width(), 40);

    // A drag through the window writes the layout's mix, then the engine, then the patch.
    OrvaneFader* fader = control->fader();
    const QPointF start = Ev::windowPoint(fader, QPointF(fader->width() / 2.0, fader->height() / 2.0));
    Ev::press(qwindow(), start);
    Ev::move(qwindow(), start + QPointF(30, 0));
    Ev::release(qwindow(), start + QPointF(30, 0));
    turn();
    real.render(1);
    EXPECT_GT(mix, 0.4f);
    EXPECT_FLOAT_EQ(orve_get_texture_mix(real.h()), mix);
    EXPECT_FLOAT_EQ(params().textureMix, mix);
    EXPECT_EQ(control->readoutLabel()->text().toStdString(), MixControlModel::readout(mix));
    // A mix changed elsewhere shows at the next refresh.
    mix = 1.0f;
    // The binding is a plain getter and setter with no notice of a change, so the control shows
    // the new value when refresh reads it.
    panel->refresh();
    EXPECT_EQ(control->readoutLabel()->text(), "PARTICLES");
    Pic::save(Pic::widget(panel->header(), 4), "-header-mix");

    // Elsewhere the mix is a knob (or nothing), never the header's fader.
    delete panel;
    make(studioMain());
    EXPECT_EQ(panel->mixControl(), nullptr);
    EXPECT_NE(panel->knob(CloudKnob::mix), nullptr);
    delete panel;
    CloudControlsInputs noMix = in;
    // Without a binding there is nothing to mix, so the header has no control even though the
    // placement still asks for one.
    noMix.mix.reset();
    make(noMix);
    EXPECT_EQ(panel->mixControl(), nullptr);
    delete panel;
    make(CloudInstances::studioPlayheadsRow(base(), false), QRect(0, 0, 760, 240));
    EXPECT_EQ(panel->mixControl(), nullptr) << "the playheads row draws no header";
}

TEST_F(CloudPanel, ALoadReseedsWithoutWriting) {
    make(studioMain());
    OrvaneKit::OrvanePresetParams preset;
    preset.cloudDensity = 0.9f;
    preset.cloudSize = 0.2f;
    preset.headPosition = {0.5f, 0.25f, 0.125f};
    facade->loadPreset(preset);
    turn();
    // Counted from after loadPreset, so the load's own write is left out and a write by the
    // panel's re-read would be seen.
    int writes = 0;
    auto watch = facade->patch().params.subscribe([&](const auto&) { ++writes; }, {.dropFirst = 1});
    CloudControlsInputs in = panel->inputs();
    in.loadToken = facade->loadToken.get();
    panel->setInputs(in);
    EXPECT_EQ(readout(CloudKnob::density), "90%");
    EXPECT_EQ(readout(CloudKnob::size), "20%");
    // The head positions go to the fixture's headPos through its binding, apart from the patch, so
    // the re-read can set them and still leave the write count at zero.
    EXPECT_EQ(headPos, (std::vector<float>{0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(writes, 0);
}

} // namespace
