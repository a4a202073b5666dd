// The particles panel's playhead cards under a real facade: on/off, the speed, pan and pitch knobs
// with their snaps, the sync toggle swapping speed for division, the loop-length reset that leaves
// the head following the cloud size, the synced looping delay's position ratios, the spectral
// mode's silent heads, the stretch lock and its unlock repair, and the heads page's two
// arrangements; pictures of the playheads row.
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "kit/OrvaneKnob.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"
#include "panels/particles/CloudControls.h"
#include "panels/shared/InertTreatments.h"

#include "OrvaneKit/ParticlesClockQuantizer.h"
#include "OrvaneKit/ParticlesClockState.h"

#include <orvane.h>

#include <QLabel>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;
using OrvaneKit::ParticlesClock;

// Drives one CloudControls panel against the fixture's facade and engine. Tests that need a
// starting state edit the patch first, then call make(), then act through clicks or turnKnob() and
// compare the panel's value, the patch and the engine. Head indices are zero-based, so card(1) is
// the head the panel calls HEAD 2.
class Playheads : public PanelFixture {
protected:
    // Gathers the panel's dependencies by address or binding, so the panel, the patch and the
    // engine share the fixture's state rather than working on copies made here. A test may change
    // the returned struct before passing it to make().
    CloudControlsInputs inputs(CloudSection section = CloudSection::playheadsRow) {
        CloudControlsInputs in;
        in.engine = &facade->engine();
        in.headPos = headPosBinding();
        in.patch = &facade->patch();
        // The token is read once, when the inputs are built, so a later load would not show in
        // this struct.
        in.loadToken = facade->loadToken.get();
        in.engineModeStore = &engineModeStore;
        in.clockStore = &clockStore;
        in.sharedSizeStore = &sharedSizeStore;
        in.stretchLockStore = &stretchLockStore;
        in.section = section;
        in.inertTreatment = CloudInertTreatment::hide;
        // Counts the callback's runs, which lets the stretch-lock test tell an unlock that
        // repaired a speed from one that changed nothing.
        in.onChipApplied = [this] { ++chipApplied; };
        return in;
    }
    // Must run before card(), knob(), readout() or value(), since they all go through panel, which
    // is null until then. The window is made 20 larger than the panel each way to leave room
    // around it. The panel is built with the window as its parent, and the fixture keeps only a
    // plain pointer.
    CloudControls* make(CloudControlsInputs in, QRect geometry = QRect(0, 0, 760, 240)) {
        window->resize(geometry.width() + 20, geometry.height() + 20);
        panel = host(new CloudControls(std::move(in), window.get()), geometry);
        return panel;
    }
    HeadCard* card(int i) const { return panel->headCard(i); }
    OrvaneKnob* knob(int i, HeadKnob k) const { return card(i)->knob(k); }
    // The knob turned to v as a drag ends there: its snap, the binding write, the change.
    void turnKnob(int i, HeadKnob which, float v) {
        // Works on the knob's own inputs, without mouse travel, so a test can name an exact value.
        // The snap is optional, and setValue and onChange both receive the snapped number: a pan
        // of 0.51 is written as 0.5.
        KnobInputs& k = knob(i, which)->model().inputs();
        if (k.snap) v = k.snap(v);
        k.setValue(v);
        k.onChange(v);
        panel->refresh();
        turn();
    }
    std::string readout(int i, HeadKnob k) const { return knob(i, k)->model().readoutText(); }
    float value(int i, HeadKnob k) const { return knob(i, k)->model().value(); }
    // Reads the engine's target values by slot. The slots used below belong to head 1: 34 for
    // speed, 35 for pitch and 37 for pan. The vector starts at -1, outside the 0 to 1 range of the
    // knobs, so a slot that was never filled cannot pass for a real value.
    std::vector<float> bases() const {
        std::vector<float> v(64, -1.0f);
        orve_mod_read_target_values(real.h(), v.data(), static_cast<int>(v.size()));
        return v;
    }
    // Sends the press and release through the window at the widget's centre instead of calling the
    // widget, so a control that ignores the mouse really stays unchanged.
    void click(QWidget* w) {
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(qwindow(), at);
        Ev::release(qwindow(), at);
        turn();
    }
    void setMode(std::int64_t m) {
        panel->model().selectMode(m);
        driver.advance(0.015);
        turn();
    }
    const OrvaneKit::OrvanePresetParams& params() const { return facade->patch().params.get(); }

    int chipApplied = 0;
    CloudControls* panel = nullptr;
};

TEST_F(Playheads, TheOnButtonReachesEngineAndPatch) {
    // Head 2 starts off so that the single click below has to turn it on.
    facade->patch().edit([](auto& p) { p.headEnabled[1] = false; });
    make(inputs());
    EXPECT_EQ(card(1)->shownKnobs(),
              (std::vector<HeadKnob>{HeadKnob::position, HeadKnob::speed, HeadKnob::pitch, HeadKnob::pan}));
    // The card's outline, in the tint at 0.18 while off and 0.45 once on (its ground is kept as an
    // image between repaints, so this also shows the kept image follows the head).
    const auto outline = [&] {
        // Samples halfway along the top edge, at y 0.5, the middle of the first pixel row, where
        // the outline lies.
        return Pic::at(Pic::widget(card(1), 0), QPointF(card(1)->width() / 2.0, 0.5));
    };
    const QColor off = outline();
    click(card(1)->onButton());
    real.render(1);
    EXPECT_TRUE(orve_get_cloud_head_active(real.h(), 1));
    EXPECT_TRUE(params().headEnabled[1]);
    const QColor on = outline();
    // The two outline pictures are taken before and after the click. A rise of more than 10 in
    // green is a clear change of tint, beyond rounding in the blend.
    EXPECT_GT(on.green(), off.green() + 10) << off.name().toStdString() << " " << on.name().toStdString();
    const QImage image = Pic::widget(card(1)->onButton(), 0);
    EXPECT_TRUE(Pic::near(Pic::at(image, QPointF(7.5, card(1)->onButton()->height() / 2.0)),
                          QColor(143, 216, 180), 10));
    Pic::save(Pic::paint(QSizeF(panel->size()), [&](QPainter& p, const QRectF& f) {
        p.translate(f.topLeft());
        panel->render(&p);
    }));
}

TEST_F(Playheads, SpeedPanAndPitchSnapAndReachTheEngine) {
    make(inputs());
    // 95% lies close enough to 100% to be pulled onto it. The knob scale is curved: 100% sits at
    // 0.5 + 0.5 * sqrt(100 / 200) = 0.8535534.
    turnKnob(0, HeadKnob::speed, CloudHeadEncoding::speedKnob(95.0f));
    real.render(1);
    EXPECT_FLOAT_EQ(value(0, HeadKnob::speed), 0.8535534f);
    EXPECT_NEAR(orve_get_cloud_head_speed(real.h(), 0), 100.0f, 1e-4);
    EXPECT_NEAR(params().headSpeedPercent[0], 100.0f, 1e-4);
    EXPECT_EQ(readout(0, HeadKnob::speed), "+100%");
    // The engine's base value is linear where the knob is curved, so the same 100% reads 0.5 + 100
    // / 400 = 0.75 here.
    EXPECT_NEAR(bases()[34], 0.75f, 1e-6);
    // 89% is outside the pull of 100% and must come through as it is, which bounds the snap from
    // below.
    turnKnob(0, HeadKnob::speed, CloudHeadEncoding::speedKnob(89.0f));
    EXPECT_NEAR(params().headSpeedPercent[0], 89.0f, 0.01);

    turnKnob(0, HeadKnob::pan, 0.51f);
    EXPECT_FLOAT_EQ(value(0, HeadKnob::pan), 0.5f);
    EXPECT_EQ(readout(0, HeadKnob::pan), "C");
    // Pan is stored from -1 to 1, so knob 0.2 becomes 2 * 0.2 - 1 = -0.6, shown as 60L, while the
    // engine's base value keeps the knob's 0.2.
    turnKnob(0, HeadKnob::pan, 0.2f);
    real.render(1);
    EXPECT_EQ(readout(0, HeadKnob::pan), "60L");
    EXPECT_NEAR(bases()[37], 0.2f, 1e-6);
    EXPECT_NEAR(params().headPan[0], -0.6f, 1e-6);

    // The knob spans 48 semitones around its centre: (0.625 - 0.5) * 48 = 6. The snap moves that
    // to 7, which goes back to the knob scale as 0.5 + 7 / 48 = 0.6458333.
    turnKnob(0, HeadKnob::pitch, 0.625f); // +6 semitones
    real.render(1);
    EXPECT_EQ(params().headPitch[0], 7.0f);
    EXPECT_NEAR(bases()[35], 0.6458333f, 1e-6);
    EXPECT_EQ(readout(0, HeadKnob::pitch), "+7\u00B75");
    clockStore.select(ParticlesClock::sync, facade->patch(), facade->engine());
    panel->refresh();
    EXPECT_EQ(readout(0, HeadKnob::pitch), "+7") << "synced without a ladder: the degree on an empty ladder";
}

TEST_F(Playheads, TheSyncToggleSwapsSpeedForDivision) {
    make(inputs());
    ASSERT_TRUE(card(0)->syncToggle()->isVisible());
    click(card(0)->syncToggle());
    EXPECT_EQ(card(0)->shownKnobs(), (std::vector<HeadKnob>{HeadKnob::position, HeadKnob::division,
                                                            HeadKnob::pitch, HeadKnob::pan}));
    // A freshly synced head has no division yet, so it stands still and its velocity in the engine
    // is exactly zero until a division is chosen.
    EXPECT_EQ(readout(0, HeadKnob::division), "STILL");
    real.render(1);
    EXPECT_EQ(orve_get_cloud_head_velocity(real.h(), 0), 0.0f);
    turnKnob(0, HeadKnob::division, 0.7777778f);
    real.render(2);
    EXPECT_EQ(orve_get_cloud_head_sync_beats(real.h(), 0), 4.0f);
    EXPECT_NEAR(orve_get_cloud_head_velocity(real.h(), 0), 0.5f, 1e-3);
    EXPECT_EQ(params().headSyncBeats[0], 4.0f);
    // Head 1's division table (slot 6) snaps to the second member of the nearest of its pairs.
    const OrvaneKit::ParticlesClockQuantizer::Pairs pairs =
        OrvaneKit::ParticlesClockQuantizer::allowedDivPairs();
    ASSERT_EQ(pairs.size(), 19u);
    // Works out the expected answer independently of the engine: the pair whose knob member is
    // closest to 0.7. Its value member, not its knob member, is what the engine must return.
    const auto nearest = std::min_element(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return std::fabs(a.knob - 0.7f) < std::fabs(b.knob - 0.7f);
    });
    const float snapped = orve_sync_snap_debug(real.h(), 6, 0.7f);
    // An empty table hands the input back unchanged, so this rules out a table that was never
    // installed before the exact value is compared.
    EXPECT_NE(snapped, 0.7f) << "the division table is installed";
    EXPECT_FLOAT_EQ(snapped, nearest->value);

    // With the clock synced the toggle is faded and deaf.
    clockStore.select(ParticlesClock::sync, facade->patch(), facade->engine());
    panel->refresh();
    turn();
    EXPECT_DOUBLE_EQ(treatedOpacity(card(1)->syncToggle()), 0.55);
    // The flag is compared with its own earlier value, so the check holds whichever state the head
    // started in.
    const bool before = params().headSync[1];
    click(card(1)->syncToggle());
    EXPECT_EQ(params().headSync[1], before);
}

TEST_F(Playheads, TheLoopLengthResetFollowsTheCloudSize) {
    // A loop length of -1 means that the head has none of its own and follows the cloud size. Head
    // 1 starts with its own 0.3, which gives the reset something to clear.
    facade->patch().edit([](auto& p) {
        p.cloudEngineMode = 1;
        p.cloudSize = 0.5f;
        p.headLoopLength = {0.3f, -1.0f, -1.0f};
    });
    make(inputs());
    ASSERT_EQ(card(0)->shownKnobs(), (std::vector<HeadKnob>{HeadKnob::position, HeadKnob::loopLength,
                                                            HeadKnob::pitch, HeadKnob::pan}));
    EXPECT_EQ(readout(0, HeadKnob::loopLength), "30%");
    EXPECT_NEAR(treatedOpacity(knob(0, HeadKnob::loopLength)), 0.35, 1e-6) << "the tape is not frozen";
    OrvaneKnob* length = knob(0, HeadKnob::loopLength);
    // The knob is faded to 0.35 here but still takes the mouse, unlike the spectral cards below,
    // so the double click reaches it.
    Ev::doubleClick(qwindow(), Ev::windowPoint(length, length->dialCentre()));
    turn();
    real.render(1);
    EXPECT_EQ(params().headLoopLength[0], -1.0f);
    EXPECT_EQ(orve_get_cloud_head_loop_length(real.h(), 0), -1.0f);
    // The patch holds -1 while the knob shows the followed cloud size, 0.5. The equals sign in the
    // readout marks a followed value, as against the plain 30% before the reset.
    EXPECT_FLOAT_EQ(value(0, HeadKnob::loopLength), 0.5f);
    EXPECT_EQ(readout(0, HeadKnob::loopLength), "=50%");
    // Only the shared size changes and no refresh is called, so the panel has to pick up the new
    // size itself.
    sharedSizeStore.set(0.7f);
    turn();
    EXPECT_FLOAT_EQ(value(0, HeadKnob::loopLength), 0.7f);
    EXPECT_EQ(readout(0, HeadKnob::loopLength), "=70%");
}

TEST_F(Playheads, SyncedLoopingDelaySnapsPositionsToRatios) {
    facade->patch().edit([](auto& p) {
        p.cloudEngineMode = 1;
        p.particlesClock = 1;
        p.cloudPosition = 0.9f; // a short loop: several fit the tape
    });
    make(inputs());
    // 0.3 is not a tap ratio; the nearest is 1/3. The binding and the patch must both hold the
    // snapped position, or the panel and a saved patch would disagree.
    turnKnob(1, HeadKnob::position, 0.3f);
    EXPECT_NEAR(headPos[1], 1.0f / 3.0f, 1e-6);
    EXPECT_NEAR(params().headPosition[1], 1.0f / 3.0f, 1e-6);
    // Head 2's table (slot 3 + 1) holds the tap ratios of the loop, the engine's way round (1 − knob).
    const auto state = OrvaneKit::ParticlesClockState::derive(params(), facade->engine(), true);
    const OrvaneKit::ParticlesClockQuantizer::Pairs taps =
        OrvaneKit::ParticlesClockQuantizer::headTapRatioPairs(state.context);
    ASSERT_GT(taps.size(), 2u) << "several whole loops fit the tape";
    for (float x : {0.05f, 0.3f, 0.55f, 0.8f}) {
        // The pairs are in panel direction while the engine counts positions the other way. Both
        // members are therefore flipped: the distance uses 1 - knob and the expected result is 1 -
        // value.
        const auto tap = std::min_element(taps.begin(), taps.end(), [x](const auto& a, const auto& b) {
            return std::fabs((1.0f - a.knob) - x) < std::fabs((1.0f - b.knob) - x);
        });
        EXPECT_NEAR(orve_sync_snap_debug(real.h(), 4, x), 1.0f - tap->value, 1e-6) << x;
    }
    // Back on the free clock the same turn to 0.3 stays at 0.3, and the engine holds the reversed
    // position, 1 - 0.3 = 0.7.
    clockStore.select(ParticlesClock::free, facade->patch(), facade->engine());
    panel->refresh();
    turnKnob(1, HeadKnob::position, 0.3f);
    real.render(1);
    EXPECT_FLOAT_EQ(headPos[1], 0.3f);
    EXPECT_FLOAT_EQ(orve_sync_snap_debug(real.h(), 4, 0.55f), 0.55f) << "the free clock empties the table";
    EXPECT_NEAR(orve_get_cloud_head_position_param(real.h(), 1), 0.7f, 1e-6);
}

TEST_F(Playheads, SpectralSilencesHeadsTwoAndThree) {
    facade->patch().edit([](auto& p) { p.cloudEngineMode = 3; });
    make(inputs());
    EXPECT_EQ(card(1)->notice()->text(), QString::fromUtf8("SPECTRAL IS 1 VOICE \u2014 HEAD 2 IS SILENT"));
    EXPECT_EQ(card(2)->notice()->text(), QString::fromUtf8("SPECTRAL IS 1 VOICE \u2014 HEAD 3 IS SILENT"));
    EXPECT_FALSE(card(0)->notice()->isVisible());
    // A silent head is blocked twice over: its button is disabled, and its faded cluster lets
    // mouse events pass through, so fading alone is not relied on.
    for (int i : {1, 2}) {
        EXPECT_FALSE(card(i)->onButton()->isEnabled());
        EXPECT_DOUBLE_EQ(treatedOpacity(card(i)->cluster()), 0.55);
        EXPECT_TRUE(card(i)->cluster()->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    EXPECT_EQ(card(0)->shownKnobs(), (std::vector<HeadKnob>{HeadKnob::pitch, HeadKnob::pan}));
    EXPECT_FALSE(card(0)->syncToggle()->isVisible());
    Pic::save(Pic::widget(panel, 4), "-row");
}

TEST_F(Playheads, TheStretchLock) {
    // The three speeds cover the cases of the unlock repair: head 1 moves at 50%, head 2 stands at
    // 0 and head 3 already has its own -30%.
    facade->patch().edit([](auto& p) {
        p.cloudEngineMode = 2;
        p.stretchHeadsLocked = true;
        p.headSpeedPercent = {50.0f, 0.0f, -30.0f};
    });
    make(inputs());
    // While locked, only head 1 offers speed and sync, because heads 2 and 3 follow its transport.
    EXPECT_EQ(card(0)->shownKnobs(),
              (std::vector<HeadKnob>{HeadKnob::speed, HeadKnob::pitch, HeadKnob::pan}));
    EXPECT_TRUE(card(0)->syncToggle()->isVisible());
    EXPECT_EQ(card(1)->shownKnobs(), (std::vector<HeadKnob>{HeadKnob::pitch, HeadKnob::pan}));
    EXPECT_FALSE(card(1)->syncToggle()->isVisible());

    // Unlocking gives a head that stands still the speed of head 1, so head 2 goes from 0 to 50%,
    // while head 3 keeps -30%. The callback runs once for the whole repair.
    panel->model().setStretchHeadsLocked(false);
    panel->refresh();
    real.render(1);
    EXPECT_FALSE(orve_get_cloud_stretch_heads_locked(real.h()));
    EXPECT_EQ(orve_get_cloud_head_speed(real.h(), 1), 50.0f);
    EXPECT_EQ(params().headSpeedPercent[1], 50.0f);
    EXPECT_FLOAT_EQ(value(1, HeadKnob::speed), 0.75f);
    EXPECT_EQ(params().headSpeedPercent[2], -30.0f);
    EXPECT_EQ(chipApplied, 1);
    EXPECT_EQ(card(1)->shownKnobs(),
              (std::vector<HeadKnob>{HeadKnob::speed, HeadKnob::pitch, HeadKnob::pan}));

    panel->model().setStretchHeadsLocked(true);
    EXPECT_EQ(params().headSpeedPercent, (std::vector<float>{50.0f, 50.0f, -30.0f}))
        << "locking changes no speed";
    // Head 2 kept its 50% through the relock, so this unlock finds no head at zero and the count
    // stays at 1.
    panel->model().setStretchHeadsLocked(false);
    EXPECT_EQ(chipApplied, 1) << "both heads already move";
}

TEST_F(Playheads, TheLockCellInTheCloudKnobs) {
    facade->patch().edit([](auto& p) {
        p.cloudEngineMode = 2;
        p.stretchHeadsLocked = true;
    });
    // The lock cell belongs to the cloud section, not to the playheads row that inputs() picks by
    // default.
    CloudControlsInputs in = inputs(CloudSection::cloud);
    in.knobGrouping = CloudKnobGrouping::materialMotion;
    make(in, QRect(0, 0, 460, 330));
    StretchLockCell* lock = panel->stretchLock();
    ASSERT_TRUE(lock->isVisible());
    EXPECT_EQ(lock->accessibleName(), "LOCK HEADS");
    EXPECT_EQ(lock->accessibleDescription(), "ON");
    EXPECT_EQ(lock->toolTip(),
              "LOCK: heads 2/3 mirror head 1's shared loop transport. Click to unlock independent speeds.");
    Pic::save(Pic::widget(lock, 4), "-locked");
    // One click must carry the change to the shared store and to the accessible state, and the
    // title shortens from LOCK HEADS to LOCK once unlocked.
    click(lock);
    EXPECT_FALSE(stretchLockStore.locked.get());
    EXPECT_EQ(lock->accessibleDescription(), "OFF");
    Pic::save(Pic::widget(lock, 4), "-unlocked");
    EXPECT_EQ(panel->model().lockTitle(), "LOCK");
}

TEST_F(Playheads, TheHeadsPageArrangesByWidth) {
    // 602 is the narrowest width that still gives the grid; one less, below, gives the column.
    // Only the panel is resized, so the switch depends on its own width and not on the window's.
    make(inputs(CloudSection::heads), QRect(0, 0, 602, 500));
    EXPECT_TRUE(panel->headsInGrid());
    Pic::save(Pic::widget(panel, 4), "-grid");
    panel->resize(601, 600);
    turn();
    EXPECT_FALSE(panel->headsInGrid());
    Pic::save(Pic::widget(panel, 4), "-column");
}

} // namespace
