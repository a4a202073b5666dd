// The particles panel's body under a real facade: what each section shows (the studio's main
// panel with its three bands, the playheads row, the heads page), the bands by mode and treatment,
// the bands-only form, the flat rows with the jitter row and the engine line's feedback knob, and
// the quick-preset chips (their order, what "Bloom loop" and "Swarm" apply, and the re-read they
// ask for).
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "kit/OrvaneKnob.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"
#include "panels/particles/CloudControls.h"
#include "panels/shared/InertTreatments.h"

#include <orvane.h>

#include <QAbstractButton>

#include <string>
#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;
using Group = OrvaneKit::CloudControlLabels::KnobGroup;

// Hosts a particles panel over the fixture's real facade. The panel gets pointers to the same
// patch, engine and stores that the tests edit, so a test can change state on one side and read
// the result on the other.
class CloudBody : public PanelFixture {
protected:
    CloudControlsInputs base(CloudSection section) {
        CloudControlsInputs in;
        in.engine = &facade->engine();
        in.headPos = headPosBinding();
        in.patch = &facade->patch();
        // This is the token's value at this moment, not a live link. After a load a test has to
        // put the new token into the inputs and call setInputs, as BloomLoopAndTheReread does.
        in.loadToken = facade->loadToken.get();
        in.engineModeStore = &engineModeStore;
        in.clockStore = &clockStore;
        in.sharedSizeStore = &sharedSizeStore;
        in.stretchLockStore = &stretchLockStore;
        in.section = section;
        in.inertTreatment = CloudInertTreatment::hide;
        return in;
    }
    // The studio's main particles panel.
    CloudControlsInputs studioMain() {
        CloudControlsInputs in = base(CloudSection::cloud);
        // Both lambdas go to the fixture's mix through this, so the panel must not use the binding
        // once the test object is gone.
        in.mix = OvBinding<float>{[this] { return mix; }, [this](float m) { mix = m; }};
        in.onChipApplied = [this] { facade->scheduleReseed(); };
        in.showsPresetChips = false;
        in.engineSelectorStyle = CloudEngineSelectorStyle::menu;
        in.knobGrouping = CloudKnobGrouping::materialMotion;
        in.mixPlacement = CloudMixPlacement::motionKnob;
        in.selectableEngineModes = std::vector<std::int64_t>{0, 1, 2};
        return in;
    }
    // The window is made 20 pixels larger than the panel each way (460 by 360 gives 480 by 380),
    // so the whole panel lies inside it and window events can reach its edges. The window is the
    // panel's parent and so frees it unless a test deletes it first.
    CloudControls* make(CloudControlsInputs in, QRect geometry = QRect(0, 0, 460, 360)) {
        window->resize(geometry.width() + 20, geometry.height() + 20);
        panel = host(new CloudControls(std::move(in), window.get()), geometry);
        return panel;
    }
    // The knobs a widget shows, by label, in the order found.
    static std::vector<std::string> labels(QWidget* w) {
        // A null or hidden widget gives an empty list, so an empty result cannot tell the two
        // apart. In a visible one, hidden knobs are skipped and the rest come in child-tree order,
        // which need not be their order on the screen.
        std::vector<std::string> out;
        if (!w || !w->isVisible()) return out;
        // The kit's widgets have no meta-object of their own: find them by their C++ type.
        for (QWidget* child : w->findChildren<QWidget*>())
            if (auto* k = dynamic_cast<OrvaneKnob*>(child); k && k->isVisible())
                out.push_back(k->model().inputs().label);
        return out;
    }
    // Changes the mode from outside the panel. The patch is edited first because the store takes
    // its mode from the params it is handed, and the turn then lets the panel catch up.
    void setMode(std::int64_t m) {
        facade->patch().edit([m](auto& p) { p.cloudEngineMode = m; });
        engineModeStore.reseed(facade->patch().params.get());
        turn();
    }
    // Presses and releases at one point, the widget's centre in window coordinates, so the widget
    // has to be visible there; the turn then runs what the click queued.
    void click(QWidget* w) {
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(qwindow(), at);
        Ev::release(qwindow(), at);
        turn();
    }

    float mix = 0.65f;
    // Points to the latest panel from make and does not own it; after a delete it dangles until
    // make sets it again.
    CloudControls* panel = nullptr;
};

TEST_F(CloudBody, TheStudioMainPanel) {
    make(studioMain());
    ASSERT_NE(panel->header(), nullptr);
    ASSERT_NE(panel->engineMenu(), nullptr);
    EXPECT_EQ(panel->presetChips(), nullptr);
    EXPECT_EQ(panel->headCard(0), nullptr) << "the cloud section never shows the heads";
    EXPECT_EQ(labels(panel->knobGroup(Group::material)),
              (std::vector<std::string>{"SIZE", "DENSITY", "TEXTURE", "TONE"}));
    // The motionKnob placement puts MIX in the output band in front of FEEDBACK, not in the motion
    // band.
    EXPECT_EQ(labels(panel->knobGroup(Group::output)), (std::vector<std::string>{"MIX", "FEEDBACK"}));
    EXPECT_EQ(labels(panel->knobGroup(Group::motion)),
              (std::vector<std::string>{"POSITION", "SPREAD", "JITTER"}));
    EXPECT_TRUE(panel->seedCell()->isVisible());
    EXPECT_EQ(panel->knobGroup(Group::material)->objectName(), "qv-knob-group-material");
    EXPECT_EQ(panel->knobGroup(Group::output)->objectName(), "qv-knob-group-output");
    EXPECT_EQ(panel->knobGroup(Group::motion)->objectName(), "qv-knob-group-motion");
    Pic::save(Pic::widget(panel, 8), "-granular");
}

TEST_F(CloudBody, BandsFollowTheModeAndTheTreatment) {
    // The mode is set before the panel exists, so the store needs no reseed by hand: the panel's
    // first showing already has the spectral knobs.
    facade->patch().edit([](auto& p) { p.cloudEngineMode = 3; });
    make(studioMain());
    // Of the nine knobs, feedback, spread and jitter are inert in mode 3 and are hidden, which
    // leaves 4 + 1 + 1. The first three material knobs and the motion knob also carry other labels
    // than in mode 0.
    EXPECT_EQ(labels(panel->knobGroup(Group::material)),
              (std::vector<std::string>{"WARP", "RATE", "QUANT", "TONE"}));
    EXPECT_EQ(labels(panel->knobGroup(Group::output)), (std::vector<std::string>{"MIX"}));
    EXPECT_EQ(labels(panel->knobGroup(Group::motion)), (std::vector<std::string>{"SCRUB"}));
    Pic::save(Pic::widget(panel, 8), "-spectral-hide");

    CloudControlsInputs dim = studioMain();
    dim.inertTreatment = CloudInertTreatment::dim;
    panel->setInputs(dim);
    turn();
    // With dim instead of hide the inert knobs stay in their bands, so the count is the full 4 + 2
    // + 3 = 9.
    std::size_t knobs = 0;
    for (Group g : {Group::material, Group::output, Group::motion})
        knobs += labels(panel->knobGroup(g)).size();
    EXPECT_EQ(knobs, 9u);
    for (CloudKnob k : {CloudKnob::feedback, CloudKnob::spread, CloudKnob::jitter}) {
        EXPECT_DOUBLE_EQ(treatedOpacity(panel->knob(k)), 0.55);
        EXPECT_FALSE(panel->knob(k)->isEnabled());
    }
    EXPECT_DOUBLE_EQ(treatedOpacity(panel->seedCell()), 0.55);
    Pic::save(Pic::widget(panel, 8), "-spectral-dim");

    setMode(2);
    panel->setInputs(studioMain());
    turn();
    const std::vector<std::string> motion = labels(panel->knobGroup(Group::motion));
    // Calling back() on an empty vector is undefined, so the test has to stop here when the band
    // shows no knobs.
    ASSERT_FALSE(motion.empty());
    EXPECT_EQ(motion.back(), "LENGTH") << "head 1's loop length ends the MOTION knobs";
    EXPECT_TRUE(panel->stretchLock()->isVisible());
    EXPECT_EQ(panel->model().lockTitle(), "LOCK");
    Pic::save(Pic::widget(panel, 8), "-stretch");
    setMode(1);
    EXPECT_FALSE(panel->stretchLock()->isVisible());
    EXPECT_FALSE(panel->headOneLength()->isVisible());
}

TEST_F(CloudBody, BandsOnlyAndTheBandSet) {
    CloudControlsInputs in = studioMain();
    // Bands-only leaves the header and the engine line unbuilt, so their accessors give null,
    // while a band outside the set is built and just hidden.
    in.drawsBandsOnly = true;
    in.bands = CloudBands{CloudBands::output};
    make(in);
    EXPECT_EQ(panel->header(), nullptr);
    EXPECT_EQ(panel->engineLine(), nullptr);
    EXPECT_FALSE(panel->knobGroup(Group::material)->isVisible());
    EXPECT_TRUE(panel->knobGroup(Group::output)->isVisible());
    EXPECT_FALSE(panel->knobGroup(Group::motion)->isVisible());
    // An empty set hides the three bands. No turn follows setInputs here, because visibility must
    // be up to date when the call returns.
    in.bands = CloudBands{0};
    panel->setInputs(in);
    for (Group g : {Group::material, Group::output, Group::motion})
        EXPECT_FALSE(panel->knobGroup(g)->isVisible());
}

TEST_F(CloudBody, FlatRowsWithTheFeedbackOnTheEngineLine) {
    CloudControlsInputs in = base(CloudSection::cloud);
    in.knobGrouping = CloudKnobGrouping::flat;
    in.mixPlacement = CloudMixPlacement::engineLine;
    in.mix = OvBinding<float>{[this] { return mix; }, [this](float m) { mix = m; }};
    in.inertTreatment = CloudInertTreatment::dim;
    make(in);
    std::vector<std::string> rows = labels(panel->knobArea());
    // The jitter row's knob is part of the knob area too: six in the rows, then jitter.
    EXPECT_EQ(rows, (std::vector<std::string>{"POSITION", "SIZE", "DENSITY", "TEXTURE", "SPREAD", "TONE",
                                              "JITTER"}));
    EXPECT_EQ(labels(panel->engineLine()), (std::vector<std::string>{"MIX", "FEEDBACK"}));
    EXPECT_TRUE(panel->seedPill()->isVisible());
    // Mode 1 has no use for these four knobs or the seed; under dim they stay in their rows,
    // faded, and the knobs are disabled.
    setMode(1);
    for (CloudKnob k : {CloudKnob::density, CloudKnob::texture, CloudKnob::spread, CloudKnob::jitter}) {
        EXPECT_TRUE(panel->knob(k)->isVisible());
        EXPECT_DOUBLE_EQ(treatedOpacity(panel->knob(k)), 0.55);
        EXPECT_FALSE(panel->knob(k)->isEnabled());
    }
    EXPECT_DOUBLE_EQ(treatedOpacity(panel->seedPill()), 0.55);
    Pic::save(Pic::widget(panel, 8), "-loop");
}

TEST_F(CloudBody, ThePlayheadSectionsShowNoChips) {
    CloudControlsInputs row = base(CloudSection::playheadsRow);
    // The chips are asked for on purpose: a null presetChips then shows that the section overrules
    // the flag.
    row.showsPresetChips = true;
    make(row, QRect(0, 0, 760, 240));
    EXPECT_NE(panel->bpmHeader(), nullptr);
    EXPECT_EQ(panel->presetChips(), nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(panel->headCard(i)->shownKnobs().size(), 4u) << i;
    delete panel;
    CloudControlsInputs heads = base(CloudSection::heads);
    heads.showsPresetChips = true;
    make(heads, QRect(0, 0, 620, 500));
    EXPECT_NE(panel->bpmHeader(), nullptr);
    EXPECT_EQ(panel->presetChips(), nullptr);
    EXPECT_NE(panel->headCard(2), nullptr);
}

TEST_F(CloudBody, TheChipsCard) {
    CloudControlsInputs in = studioMain();
    in.showsPresetChips = true;
    // Replaces the studio's action, which schedules a re-read, with one that does nothing, so that
    // the reseed check below sees what a chip does by itself.
    in.onChipApplied = [] {};
    make(in, QRect(0, 0, 520, 420));
    CloudPresetChips* chips = panel->presetChips();
    ASSERT_NE(chips, nullptr);
    std::vector<QString> names;
    for (QAbstractButton* chip : chips->chips()) names.push_back(chip->text());
    EXPECT_EQ(names, (std::vector<QString>{"Shimmer halo", "Stretch pad", "Ice", "Swarm", "Bloom loop"}));
    EXPECT_EQ(chips->chips()[0]->accessibleDescription(),
              "Sets a starting point for the cloud knobs; they stay live after.");
    // Between the engine line and the knobs.
    EXPECT_GT(chips->mapTo(panel, QPoint(0, 0)).y(), panel->engineLine()->geometry().bottom());
    EXPECT_LT(chips->mapTo(panel, QPoint(0, 0)).y(), panel->knobArea()->geometry().top());

    // At rest: the label on `cardSurface2` inside a hairline of `cardEdgeLight`.
    const QImage rest = Pic::widget(chips->chips()[0], 0);
    EXPECT_TRUE(Pic::near(Pic::at(rest, QPointF(5, 4)), ovColor(OvTheme::cardSurface2), 6));
    // A chip held down draws the pressed look.
    QAbstractButton* swarm = chips->chips()[3];
    // The press has no release yet, so the chip is still down when the picture is taken; the
    // release further down completes the click and applies the preset.
    Ev::press(qwindow(), Ev::centreInWindow(swarm));
    const QImage pressed = Pic::widget(swarm, 0);
    Pic::save(pressed, "-pressed");
    EXPECT_TRUE(
        Pic::near(Pic::at(pressed, QPointF(0.5, swarm->height() / 2.0)), ovColor(OvTheme::accent), 60));
    Ev::release(qwindow(), Ev::centreInWindow(swarm));
    turn();
    // The engine renders before its getters are read, so that what the chip sent has reached the
    // state they report.
    real.render(1);
    EXPECT_EQ(orve_get_cloud_head_speed(real.h(), 0), 45.0f);
    EXPECT_EQ(orve_get_cloud_head_speed(real.h(), 1), -60.0f);
    EXPECT_EQ(orve_get_cloud_head_speed(real.h(), 2), 75.0f);
    EXPECT_FALSE(facade->reseedScheduled()) << "the default action asks for nothing";
    names.clear();
    for (QAbstractButton* chip : chips->chips()) names.push_back(chip->text());
    EXPECT_EQ(names, (std::vector<QString>{"Shimmer halo", "Stretch pad", "Ice", "Swarm", "Bloom loop"}))
        << "the same order after a preset";
    Pic::save(Pic::widget(chips, 4), "-card");
}

TEST_F(CloudBody, BloomLoopAndTheReread) {
    CloudControlsInputs in = studioMain();
    in.showsPresetChips = true;
    make(in, QRect(0, 0, 520, 420));
    const std::int64_t token = facade->loadToken.get();
    click(panel->presetChips()->chips()[4]);
    real.render(2);
    EXPECT_TRUE(orve_get_cloud_head_active(real.h(), 0));
    EXPECT_FALSE(orve_get_cloud_head_active(real.h(), 1));
    EXPECT_FALSE(orve_get_cloud_head_active(real.h(), 2));
    EXPECT_EQ(orve_get_cloud_head_sync_beats(real.h(), 0), 4.0f);
    EXPECT_NEAR(orve_get_cloud_head_velocity(real.h(), 0), 0.5f, 1e-3);
    EXPECT_EQ(facade->patch().params.get().cloudFeedback, 0.75f);
    EXPECT_EQ(facade->patch().params.get().cloudSize, 0.55f);
    std::vector<float> bases(64, 0.0f);
    orve_mod_read_target_values(real.h(), bases.data(), 64);
    // Index 31 of the target table is the cloud size, so the engine and the patch have to agree on
    // 0.55.
    EXPECT_NEAR(bases[31], 0.55f, 1e-6);
    // The studio's action schedules the facade's re-read; the token rises after the queue's turn.
    turn();
    EXPECT_EQ(facade->loadToken.get(), token + 1);
    // Takes the panel's current inputs and changes the token alone; a token that differs from the
    // last is what makes the panel read its state again.
    CloudControlsInputs next = panel->inputs();
    next.loadToken = facade->loadToken.get();
    panel->setInputs(next);
    EXPECT_EQ(panel->model().state.headOn, (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(panel->model().state.headSync[0], true);
}

} // namespace
