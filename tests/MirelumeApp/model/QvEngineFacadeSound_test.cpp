// Whole-sound operations: presets and factory presets, the eight modulation slots, tuning into
// the patch, and the auto-player kept in step with the host and the plug-in's shadows.
#include "FacadeFixture.h"

#include "model/QvAutoInstanceState.h"

#include <OrvaneKit/AutoDivision.h>

#include <qv_factory_presets.h>

namespace {

using MirelumeApp::QvAutoInstanceState;
using MirelumeTest::FacadeTest;
using OrvaneKit::AutoConfig;
using OrvaneKit::AutoDivision;
using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvaneModTarget;
using OrvaneKit::OrvanePresetParams;
using Kind = OrvaneModSlot::Kind;

// The constructor opens the facade, lets one turn settle the start-up work and then empties both
// recorders, so whatever a test later finds in the host list comes from its own actions.
class SoundTest : public FacadeTest {
protected:
    SoundTest() {
        open();
        turn();
        host.clear();
        port.clearCalls();
    }
    // Reads the kind from the facade's patch, not from the engine. The index is not checked here:
    // a negative slot would turn into a huge unsigned index, so pass 0 to 7 only.
    Kind kindOf(int slot) const {
        return facade->patch().params.get().modSlots[static_cast<std::size_t>(slot)].type;
    }
};

// The patch starts as a copy of the last parameters, so exactly four fields differ. Two travel as
// host fields and two do not, which lets one load show the separate ways a value leaves the
// facade.
TEST_F(SoundTest, ALoadedPresetReachesEngineHostAndPatch) {
    OrvanePresetParams p = facade->lastParams();
    p.bloom = 0.21f;        // host field
    p.delayMix = 0.37f;     // host field
    p.cloudFeedback = 0.4f; // engine only
    p.exciterSlotAKind = 6;
    const auto revision = facade->modRevision.get();
    const auto token = facade->loadToken.get();
    facade->loadPreset(p);

    EXPECT_NEAR(orve_get_bloom(real.h()), 0.21f, 1e-6f);
    EXPECT_NEAR(orve_get_delay_mix(real.h()), 0.37f, 1e-6f);
    // 7 is bloom's host index, so a changed host field opens one gesture and not several.
    EXPECT_EQ(count("begin(7)"), 1);
    // Counts cannot be negative, so a sum of zero proves that neither index opened a gesture.
    EXPECT_EQ(count("begin(18)") + count("begin(17)"), 0);
    // This field has no host index, so its arrival is checked in the port's shadow instead of the
    // gesture list.
    EXPECT_EQ(port.exciterSlotAKindShadow(), 6);
    EXPECT_EQ(facade->patch().params.get(), p);
    EXPECT_EQ(facade->lastParams(), p);
    EXPECT_EQ(facade->modRevision.get(), revision + 1);
    // Emptying the list here separates the load's own sends from anything the following turn might
    // add. The revision has already moved by now, while the load token is checked only after the
    // turn.
    host.clear();
    turn(); // the publication routes nothing, the panels re-read once
    EXPECT_TRUE(host.empty());
    EXPECT_EQ(facade->loadToken.get(), token + 1);
    EXPECT_EQ(published(), p);
}

// The host list stays empty because the one changed field has no host index. The revision and the
// token still rise by one each, so views that watch them re-read even when the host hears nothing.
TEST_F(SoundTest, APatchEqualOnTheHostFieldsSendsNothingButStillTellsTheViews) {
    OrvanePresetParams p = facade->lastParams();
    p.cloudFeedback = 0.5f; // not a host field
    const auto revision = facade->modRevision.get();
    const auto token = facade->loadToken.get();
    facade->loadPreset(p);
    turn();
    EXPECT_TRUE(host.empty());
    EXPECT_EQ(facade->modRevision.get(), revision + 1);
    EXPECT_EQ(facade->loadToken.get(), token + 1);
}

// The same preset is loaded twice, first with the key held and then without. The first load must
// keep 61 and 3, the second must replace them with the bank's own note and scale.
TEST_F(SoundTest, AFactoryPresetTakesItsKeyUnlessTheKeyIsHeld) {
    ASSERT_GT(qv_factory_preset_count(), 1);
    const int preset = 1;
    // These values are chosen to be visible afterwards: a key of its own to hold, a cloud feedback
    // that must survive, and three enabled heads that the load must reduce to the first one.
    edit([](OrvanePresetParams& p) {
        p.rootNote = 61;
        p.scaleID = 3;
        p.cloudFeedback = 0.3f;
        p.headEnabled = {true, true, true};
    });
    turn();
    standardPrefs->set("preset.holdKey", true);
    facade->loadFactoryPreset(preset);
    auto p = facade->patch().params.get();
    EXPECT_EQ(p.rootNote, 61);
    EXPECT_EQ(p.scaleID, 3);
    EXPECT_EQ(p.cloudFeedback, 0.3f); // not a host field: kept
    EXPECT_EQ(p.headEnabled, (std::vector<bool>{true, false, false}));
    // Heads and drone level come out at fixed values, the first head alone and 1.0, rather than
    // being kept from the edited patch.
    EXPECT_EQ(p.droneLevel, 1.0f);
    EXPECT_EQ(p.bloom, qv_factory_preset_param(preset, 7));
    // The bank gives this parameter as a float while the patch stores an integer, so it is
    // rounded; a bank value of 3.0 would become 3.
    EXPECT_EQ(p.resonatorModel, static_cast<std::int64_t>(std::round(qv_factory_preset_param(preset, 0))));

    standardPrefs->set("preset.holdKey", false);
    facade->loadFactoryPreset(preset);
    p = facade->patch().params.get();
    EXPECT_EQ(p.rootNote, qv_factory_preset_base_note(preset));
    EXPECT_EQ(p.scaleID, qv_factory_preset_scale(preset));
}

// The three indices are one below the bank, one past its end and the largest 32-bit value. The odd
// bloom value marks the sound, so a preset that slipped through would show in the whole-patch
// comparison.
TEST_F(SoundTest, AFactoryIndexOutsideTheBankLeavesTheSoundAlone) {
    edit([](OrvanePresetParams& p) { p.bloom = 0.123f; });
    turn();
    const auto before = facade->patch().params.get();
    const auto token = facade->loadToken.get();
    for (int index : {-1, qv_factory_preset_count(), INT32_MAX}) {
        facade->loadFactoryPreset(index);
        turn();
        EXPECT_EQ(facade->patch().params.get(), before) << index;
    }
    EXPECT_EQ(facade->loadToken.get(), token);
}

// Switching a slot off remembers its kind, and switching it on brings that kind back. Slot 2
// returns as euclid, whereas slot 5 has nothing remembered and falls back to lfo.
TEST_F(SoundTest, ASlotSwitchedOffAndOnComesBackWithItsKind) {
    OrvaneModSlot euclid;
    euclid.type = Kind::euclid;
    facade->setModSlot(2, euclid);
    facade->setModSlotEnabled(2, false);
    EXPECT_EQ(kindOf(2), Kind::off);
    facade->setModSlotEnabled(2, true);
    EXPECT_EQ(kindOf(2), Kind::euclid);

    facade->setModSlotEnabled(5, true); // never on
    EXPECT_EQ(kindOf(5), Kind::lfo);

    facade->setModSlotEnabled(2, false);
    // The facade gets its own last parameters back, so the sound does not change. Only the
    // remembered kind is lost, which is why slot 2 now wakes as lfo and not euclid.
    facade->loadPreset(facade->lastParams());
    facade->setModSlotEnabled(2, true); // a preset load forgets
    EXPECT_EQ(kindOf(2), Kind::lfo);

    // The three calls below must be no-ops: a slot already on, and the indices 8 and -1 on either
    // side of the valid range 0 to 7. One unchanged revision covers them together.
    const auto revision = facade->modRevision.get();
    facade->setModSlotEnabled(2, true); // already on: nothing
    facade->setModSlotEnabled(8, true); // out of range
    facade->setModSlot(-1, euclid);
    EXPECT_EQ(facade->modRevision.get(), revision);
}

// Toggling a route onto a slot that is off also turns the slot into an lfo and gives the route a
// depth of 0.25, so the user hears something without a second step.
TEST_F(SoundTest, ARouteOntoASilentEmptySlotWakesIt) {
    facade->toggleModRoute(OrvaneModTarget::reverbMix, 3);
    EXPECT_EQ(kindOf(3), Kind::lfo);
    // An assertion, because the next line reads the first route and would run past the end of an
    // empty list.
    ASSERT_EQ(facade->patch().params.get().modSlots[3].routes.size(), 1u);
    EXPECT_EQ(facade->patch().params.get().modSlots[3].routes[0].depth, 0.25f);
    // The engine drives the target now.
    real.render(4);
    EXPECT_TRUE(real.engine.modTargetActive().contains(OrvaneModTarget::reverbMix));
}

// Four routes fill slot 0. A toggle that would add a fifth is refused without moving the revision,
// but toggling a target already routed removes it, so a full slot can still be changed.
TEST_F(SoundTest, AFifthRouteChangesNothing) {
    for (auto t : {OrvaneModTarget::reverbMix, OrvaneModTarget::reverbSize, OrvaneModTarget::delayMix,
                   OrvaneModTarget::delayTone})
        facade->toggleModRoute(t, 0);
    const auto revision = facade->modRevision.get();
    const auto slots = facade->patch().params.get().modSlots;
    facade->toggleModRoute(OrvaneModTarget::droneLevel, 0);
    EXPECT_EQ(facade->modRevision.get(), revision);
    EXPECT_EQ(facade->patch().params.get().modSlots, slots);
    facade->toggleModRoute(OrvaneModTarget::reverbMix, 0); // removing one still works
    EXPECT_EQ(facade->modRevision.get(), revision + 1);
}

// Slots 1, 4 and 6 hold the target, so the revision rises by 3, one write for each changed slot.
// Slot 2 carries another target and must keep its route.
TEST_F(SoundTest, RemovingEveryRouteOntoATargetWritesEachChangedSlot) {
    for (int slot : {1, 4, 6}) facade->toggleModRoute(OrvaneModTarget::head1Pan, slot);
    facade->toggleModRoute(OrvaneModTarget::reverbMix, 2);
    const auto revision = facade->modRevision.get();
    facade->modBridge()->removeAll(OrvaneModTarget::head1Pan);
    EXPECT_EQ(facade->modRevision.get(), revision + 3);
    for (const auto& slot : facade->patch().params.get().modSlots)
        for (const auto& route : slot.routes) EXPECT_NE(route.target, OrvaneModTarget::head1Pan);
    EXPECT_EQ(facade->patch().params.get().modSlots[2].routes.size(), 1u);
}

// The bridge and the direct request share one counter. Slot 9 does not exist, so the selection
// stays at 5, yet the counter still goes from 1 to 2.
TEST_F(SoundTest, AnEditRequestSelectsTheSlotAndBumpsTheCounter) {
    facade->modBridge()->edit(5);
    EXPECT_EQ(facade->modOverlayState.get().selectedSlot, 5);
    EXPECT_EQ(facade->modEditRequest.get(), 1);
    facade->requestModEdit(9);
    EXPECT_EQ(facade->modOverlayState.get().selectedSlot, 5);
    EXPECT_EQ(facade->modEditRequest.get(), 2);
}

TEST_F(SoundTest, TuningChangesLandInThePatchAndThePreferences) {
    auto& tuning = facade->tuningModel();
    // The facade's model reads the bank the build puts beside the programs.
    ASSERT_GT(tuning.bankEntries.get().size(), 1u);
    const std::string bankName = tuning.bankEntries.get()[1].name;
    // Bank scale and custom scale exclude each other: picking from the bank leaves the custom text
    // empty, and loading custom text further down empties the bank name.
    tuning.selectBankScale(1);
    tuning.referenceA4.set(432.0);
    auto p = facade->patch().params.get();
    EXPECT_TRUE(p.hasHostTuningState);
    EXPECT_EQ(p.tuningBankName, bankName);
    EXPECT_EQ(p.tuningCustomSclText, "");
    EXPECT_EQ(p.tuningRefA4, 432.0);
    EXPECT_EQ(editorPrefs->string("orvane.desktop.tuning.bank"), bankName);
    EXPECT_EQ(editorPrefs->real("orvane.desktop.tuning.refA4"), 432.0);
    // Scala text: a comment line, the description, a note count of 1 and a single pitch, the
    // octave 2/1.
    const std::string text = "! mine.scl\nmine\n1\n2/1\n";
    tuning.loadCustomScl(text, "mine");
    p = facade->patch().params.get();
    EXPECT_EQ(p.tuningBankName, "");
    EXPECT_EQ(p.tuningCustomSclName, "mine");
    EXPECT_EQ(p.tuningCustomSclText, text);
    EXPECT_EQ(editorPrefs->string("orvane.desktop.tuning.customName"), "mine");
    EXPECT_EQ(editorPrefs->string("orvane.desktop.tuning.customText"), text);
}

// The value arrives from the host side, so the driver and the last configuration must follow while
// the host list stays empty. A send here would echo the host's change back to it. The flag must be
// down again afterwards.
TEST_F(SoundTest, AHostDivisionChangeUpdatesTheDriverWithoutAWriteBack) {
    hostPlain(QvAutoInstanceState::divisionIndex,
              static_cast<double>(OrvaneKit::rawValue(AutoDivision::eighth)));
    EXPECT_EQ(facade->autoDriver().config().division, AutoDivision::eighth);
    EXPECT_EQ(facade->lastAutoConfig().division, AutoDivision::eighth);
    EXPECT_TRUE(host.empty());
    EXPECT_FALSE(facade->applyingHostAuto());
}

TEST_F(SoundTest, AnEditorDivisionChangeIsBracketedToTheHost) {
    AutoConfig config = facade->autoDriver().config();
    config.division = AutoDivision::sixteenth;
    facade->autoDriver().setConfig(config);
    // The order matters as well as the content: the send has to lie between begin and end, and no
    // gesture may stay open.
    EXPECT_EQ(host, (std::vector<std::string>{"begin(19)", "send(19)", "end(19)"}));
    EXPECT_TRUE(store->activeGestures().empty());
    const double lo = port.paramMin(19), hi = port.paramMax(19);
    // The host receives a normalised value, the raw division scaled by the parameter's range. With
    // a range of 0 to 10, a raw 5 would be sent as 0.5.
    EXPECT_DOUBLE_EQ(sent.back().second, (OrvaneKit::rawValue(AutoDivision::sixteenth) - lo) / (hi - lo));
    // The shadow carries the new lock, probability and the driver's depth.
    ASSERT_TRUE(port.autoShadow().has_value());
    EXPECT_EQ(port.autoShadow()->lock, config.lock);
}

// Lock, gate and accent change in one configuration and are read back through the port. The later
// depth change must update the depth alone and still carry the lock of 0.4.
TEST_F(SoundTest, TheShadowTakesTheNewLockNotTheHostsStaleOne) {
    AutoConfig config = facade->autoDriver().config();
    config.lock = 0.4f;
    config.gateFraction = 0.3;
    config.velocityJitter = 7;
    facade->autoDriver().setConfig(config);
    ASSERT_TRUE(port.autoShadow().has_value());
    EXPECT_EQ(port.autoShadow()->lock, 0.4f);
    EXPECT_EQ(port.autoGate(), 0.3f);
    EXPECT_EQ(port.autoAccent(), 7);
    // A depth change right after keeps that lock too.
    facade->autoDriver().setMovementDepth(0.6f);
    EXPECT_EQ(port.autoShadow()->lock, 0.4f);
    EXPECT_NEAR(port.autoShadow()->depth, 0.6f, 1e-6f);
}

TEST_F(SoundTest, TheApplicationKeepsTheAutoPlayerInItsPreferences) {
    AutoConfig config = facade->autoDriver().config();
    config.steps = 12;
    facade->autoDriver().setConfig(config);
    facade->autoDriver().setMovementDepth(0.6f);
    EXPECT_TRUE(editorPrefs->contains("orvane.desktop.auto.mode"));
    // The depth is a float kept as a double, so 0.6f does not compare equal to 0.6 and needs the
    // tolerance.
    EXPECT_NEAR(*editorPrefs->real("orvane.desktop.auto.movedepth"), 0.6, 1e-6);
}

// The port is marked as hosted before the facade opens, so the facade is in that format from its
// start.
class HostedSoundTest : public FacadeTest {
protected:
    HostedSoundTest() {
        port.setHostedFormat(true);
        open();
        turn();
    }
};

// Changes come from the editor side and the host side, and neither may leave an auto-player key in
// the editor's preferences. The port's shadow carries the depth instead.
TEST_F(HostedSoundTest, ThePlugInEditionNeverWritesTheEditorsAutoPreferences) {
    EXPECT_TRUE(facade->isHostedFormat());
    AutoConfig config = facade->autoDriver().config();
    config.steps = 12;
    config.division = AutoDivision::eighth;
    facade->autoDriver().setConfig(config);
    facade->autoDriver().setMovementDepth(0.6f);
    hostPlain(QvAutoInstanceState::divisionIndex, 3.0);
    const auto snapshot = editorPrefs->snapshot();
    // Searching backwards from position 0 can only match at the start of the key, so this is a
    // prefix test: any result other than npos means a forbidden key.
    for (auto it = snapshot.begin(); it != snapshot.end(); ++it)
        EXPECT_EQ(it.key().rfind("orvane.desktop.auto.", 0), std::string::npos) << it.key();
    ASSERT_TRUE(port.autoShadow().has_value());
    EXPECT_NEAR(port.autoShadow()->depth, 0.6f, 1e-6f);
}

} // namespace
