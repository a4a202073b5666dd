// Building the facade: what it takes from the plug-in, the document and the preferences, what it
// writes back, and what it owns and releases.
#include "FacadeFixture.h"

#include <OrvaneKit/AutoDivision.h>
#include <OrvaneKit/GlissScale.h>
#include <OrvaneKit/VocalWords.h>

#include "orvane.h"
#include "visualizers/QvVizFrameFeed.h"
#include "visualizers/SplitFlapBoard.h"
#include "visualizers/SplitFlapCorpus.h"

namespace {

using MirelumeApp::QvEngineFacade;
using MirelumeTest::FacadeTest;
using OrvaneKit::OrvanePresetParams;

// Opens a facade over state arranged beforehand in the plug-in port, the stored document, the
// preferences and the real engine, then checks which source wins, what is written back, and what
// is left after release. Seeding happens while open() builds the facade, so a test arranges first
// and opens afterwards, clearing the call log where only the next step should count. Patch edits
// take effect on a turn(), while timers need advance(). The companion objects are tested through
// the same facade, up to the word board that is fed from rendered sound.
TEST_F(FacadeTest, APlugInAtItsInitialSendsGetsNothingWrittenBack) {
    open();
    EXPECT_TRUE(port.callsTo("qv_set_to_resonator_send").empty());
    EXPECT_TRUE(port.callsTo("qv_set_to_particles_send").empty());
    EXPECT_TRUE(port.callsTo("qv_set_particles_resonator_send").empty());
    EXPECT_EQ(facade->particlesResonatorSend(), 1.0f);
}

// The facade adopts the plug-in's 0.4 and compares later writes with it: setting 0.4 again makes
// no port call, setting 0.7 does.
TEST_F(FacadeTest, SendsDifferingFromTheInitialValuesAreTakenAndWrittenOnlyOnChange) {
    port.setToResonatorSend(port.plugin(), 0.4f);
    port.clearCalls();
    open();
    EXPECT_EQ(facade->toResonatorSend(), 0.4f);
    // Calls made during open() are dropped here, so the empty result below speaks for the setter
    // alone.
    port.clearCalls();
    facade->setToResonatorSend(0.4f);
    EXPECT_TRUE(port.callsTo("qv_set_to_resonator_send").empty());
    facade->setToResonatorSend(0.7f);
    EXPECT_EQ(port.toResonatorSend(), 0.7f);
    facade->detachPlugin();
    facade->setToParticlesSend(0.3f);
    ASSERT_EQ(port.callsTo("qv_set_to_particles_send").size(), 1u);
    EXPECT_EQ(port.callsTo("qv_set_to_particles_send")[0].args[0], "null"); // no plug-in once detached
}

TEST_F(FacadeTest, TheFirstPublicationRoutesNothingAndPublishesTheDocument) {
    open();
    // The route trace goes to standard output. Capturing starts after open(), so only the first
    // publication can add lines.
    testing::internal::CaptureStdout();
    turn();
    const std::string lines = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(host.empty());
    EXPECT_EQ(lines.find("ROUTE"), std::string::npos) << lines;
    EXPECT_EQ(published(), facade->patch().params.get());
}

// The document says mode 3 and the shadow says 9: the shadow wins for the mode, while slot kinds 5
// and 2 are taken from the document and written to the shadows.
TEST_F(FacadeTest, TheExciterModeIsThePlugInsShadowWhateverTheDocumentSays) {
    OrvanePresetParams doc;
    doc.exciterMode = 3;
    doc.exciterSlotAKind = 5;
    doc.exciterSlotBKind = 2;
    keepDocument(doc);
    port.setExciterModeShadow(port.plugin(), 9);
    port.clearCalls();
    open();
    EXPECT_EQ(facade->patch().params.get().exciterMode, 9);
    // The patch and the last routed parameters have to agree on 9, otherwise the two would differ
    // before the user has edited anything.
    EXPECT_EQ(facade->lastParams().exciterMode, 9);
    // The shadows are written back: the mode, then slot B, then slot A.
    EXPECT_EQ(port.exciterModeShadow(), 9);
    EXPECT_EQ(port.exciterSlotAKindShadow(), 5);
    EXPECT_EQ(port.exciterSlotBKindShadow(), 2);
}

// With neither plug-in nor document the patch still has to be complete: one head of three enabled,
// full resonator and drone levels, and no motor rate set.
TEST_F(FacadeTest, WithoutADocumentTheEditorStartsFromTheDefaultsWithItsStartingChanges) {
    open(/*withPlugin=*/false);
    const auto& p = facade->patch().params.get();
    EXPECT_EQ(p.resonatorLevel, 1.0f);
    EXPECT_EQ(p.parallelMode, 0);
    EXPECT_EQ(p.droneLevel, 1.0f);
    EXPECT_EQ(p.motorSpeed, 0);
    EXPECT_FALSE(p.motorRateHz.has_value());
    EXPECT_EQ(p.headEnabled, (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(facade->isHostedFormat());
}

// Only the unknown scale falls back. The root note 53 from the same document is still used, so one
// bad field does not discard the others.
TEST_F(FacadeTest, AnUnknownScaleStartsTheAutoPlayerOnDorian) {
    OrvanePresetParams doc;
    doc.scaleID = 999;
    doc.rootNote = 53;
    keepDocument(doc);
    open();
    EXPECT_EQ(facade->autoDriver().scale(), OrvaneKit::GlissScale::dorian);
    EXPECT_EQ(facade->autoDriver().baseNote(), 53);
}

// A stored preference and the reference pitch the patch must open with; 440 is the fallback.
struct RefCase {
    double stored;
    double expected;
};

// Both bounds are inclusive: 415.0 and 466.0 are kept, while 414.9 and 466.1 are dropped in favour
// of 440.0 rather than clamped to the nearest bound.
TEST_F(FacadeTest, TheReferencePitchPreferenceCountsOnlyBetween415And466) {
    for (const RefCase c :
         {RefCase{414.9, 440.0}, RefCase{466.1, 440.0}, RefCase{415.0, 415.0}, RefCase{466.0, 466.0}}) {
        SCOPED_TRACE(c.stored);
        editorPrefs->set("orvane.desktop.tuning.refA4", c.stored);
        open(/*withPlugin=*/false);
        EXPECT_EQ(facade->patch().params.get().tuningRefA4, c.expected);
        // The preference is read during construction, so the facade is released here and the next
        // pass builds a new one.
        facade.reset();
    }
}

// The flag decides for the tuning as a whole: with it set, neither the bank Pelog nor the 432 Hz
// preference gets in, although both are valid.
TEST_F(FacadeTest, ADocumentWithItsOwnTuningKeepsIt) {
    editorPrefs->set("orvane.desktop.tuning.bank", "Pelog");
    editorPrefs->set("orvane.desktop.tuning.refA4", 432.0);
    OrvanePresetParams doc;
    doc.hasHostTuningState = true;
    doc.tuningBankName = "Werckmeister";
    doc.tuningRefA4 = 442.0;
    keepDocument(doc);
    open();
    const auto& p = facade->patch().params.get();
    EXPECT_EQ(p.tuningBankName, "Werckmeister");
    EXPECT_EQ(p.tuningRefA4, 442.0);
}

// With the flag clear, even a bank named in the document gives way: Werckmeister becomes Pelog,
// and the custom scale and the reference pitch follow the preferences. The flag comes out set, so
// from then on the patch counts as having its own tuning, as in the test above.
TEST_F(FacadeTest, ADocumentWithoutTuningTakesThePreferencesAndComesOutWithTheFlag) {
    editorPrefs->set("orvane.desktop.tuning.bank", "Pelog");
    editorPrefs->set("orvane.desktop.tuning.customName", "mine");
    editorPrefs->set("orvane.desktop.tuning.customText", "! mine.scl\n");
    editorPrefs->set("orvane.desktop.tuning.refA4", 432.0);
    OrvanePresetParams doc;
    doc.hasHostTuningState = false;
    doc.tuningBankName = "Werckmeister";
    keepDocument(doc);
    open();
    const auto& p = facade->patch().params.get();
    EXPECT_TRUE(p.hasHostTuningState);
    EXPECT_EQ(p.tuningBankName, "Pelog");
    EXPECT_EQ(p.tuningCustomSclName, "mine");
    EXPECT_EQ(p.tuningCustomSclText, "! mine.scl\n");
    EXPECT_EQ(p.tuningRefA4, 432.0);
}

// Freeze is read from the engine at opening and is set there directly, so it has to be on before
// open(). The other values in the snapshot are derived from the patch.
TEST_F(FacadeTest, FreezeFollowsTheEngineAndTheSnapshotFollowsThePatch) {
    orve_set_cloud_freeze(real.h(), true);
    open();
    EXPECT_TRUE(facade->freeze());
    EXPECT_TRUE(facade->snapshot()->read().freeze);
    facade->setFreeze(false);
    EXPECT_FALSE(orve_get_cloud_freeze(real.h()));
    // No turn() is needed here: the setter updates engine and snapshot together, whereas the patch
    // edits below are read after a turn.
    EXPECT_FALSE(facade->snapshot()->read().freeze);

    edit([](OrvanePresetParams& p) { p.reverbMix = 0.42f; });
    turn();
    EXPECT_EQ(facade->snapshot()->read().reverbMix, 0.42f);
    EXPECT_EQ(facade->snapshot()->read().exciterChain,
              MirelumeApp::VizExciterChain::fromParams(facade->patch().params.get()));

    edit([](OrvanePresetParams& p) {
        p.exciterSlotAKind = 9;
        p.exciterMode = 0;
    });
    turn();
    const std::optional<MirelumeApp::VizExciterChain> chain = facade->snapshot()->read().exciterChain;
    // Reading through an empty optional is undefined, so the test stops here if there is no chain.
    ASSERT_TRUE(chain.has_value());
    EXPECT_EQ(chain->slotAName, "NOISE");
    EXPECT_TRUE(chain->slotAPerVoice);
    // The literal name and flag above pin two results; this comparison covers the rest of the
    // chain against the current patch.
    EXPECT_EQ(*chain, MirelumeApp::VizExciterChain::fromParams(facade->patch().params.get()));
}

// The stored 0 reaches the engine as tape during open(). The setter then has to change three
// places together: fade is 1 in the engine and 1 in the preference, so the next opening starts
// with it.
TEST_F(FacadeTest, TheDelayModeSetterReachesTheEngineAndThePreference) {
    editorPrefs->set("orvane.desktop.delayTimeChange", 0);
    open();
    EXPECT_EQ(facade->delayTimeChangeMode(), OrvaneKit::OrvaneEngine::DelayTimeChangeMode::tape);
    EXPECT_EQ(orve_get_delay_time_change_mode(real.h()), 0);
    facade->setDelayTimeChangeMode(OrvaneKit::OrvaneEngine::DelayTimeChangeMode::fade);
    EXPECT_EQ(orve_get_delay_time_change_mode(real.h()), 1);
    EXPECT_EQ(editorPrefs->integer("orvane.desktop.delayTimeChange"), 1);
}

// The four shared pointers taken here outlive the facade. Once it is gone, lookups have to come
// back empty and calls have to do nothing, because the interface may still hold a companion when
// the facade is released.
TEST_F(FacadeTest, CompanionsHoldTheFacadeWeakly) {
    open();
    auto relay = facade->gestureRelay();
    auto defaults = facade->paramDefaults();
    auto bridge = facade->modBridge();
    auto link = facade->vocalLink();
    EXPECT_EQ(facade->gestureRelay(), relay); // made once
    // The starting passage is not fixed, so just its range is checked: 0 to 369, the indices of
    // the passage table. A sung word of -1 means that no word is being sung yet.
    EXPECT_GE(link->passage, 0);
    EXPECT_LE(link->passage, 369);
    EXPECT_EQ(link->sungWord, -1);
    EXPECT_EQ(bridge->slots().size(), 8u);
    // reverbMix's host default on its 0..1 range.
    const auto reverb = defaults->lookup(OrvaneKit::OrvaneParamAddress::reverbMix);
    ASSERT_TRUE(reverb.has_value());
    // On a range of 0..1 the normalised default equals the plain one, so the port's value can be
    // compared directly.
    EXPECT_FLOAT_EQ(*reverb, static_cast<float>(port.paramDefault(12)));

    // If a companion owned the facade, this reset would not destroy it and the lookup below would
    // still find a value.
    facade.reset();
    EXPECT_TRUE(bridge->slots().empty());
    EXPECT_FALSE(defaults->lookup(OrvaneKit::OrvaneParamAddress::reverbMix).has_value());
    relay->began();
    relay->pulsed(MirelumeApp::DesktopControlPulse::scroll);
    relay->ended();
    bridge->toggle(OrvaneKit::OrvaneModTarget::reverbMix, 0);
    link->onBoardChose(3);
    // 61 s lies beyond both the 0.25 s scroll debounce and the 60 s gesture watchdog.
    advance(61.0); // no timer of the facade outlives it
    EXPECT_TRUE(host.empty());
}

// One scroll pulse arms both the debounce and the watchdog; the two checks before the reset make
// sure that there is something to cancel. The store outlives the facade, so its hook has to be
// removed as well.
TEST_F(FacadeTest, TeardownStopsTheTimersAndTheHostHook) {
    open();
    facade->gestureRelay()->pulsed(MirelumeApp::DesktopControlPulse::scroll);
    EXPECT_TRUE(facade->scrollDebouncePending());
    EXPECT_TRUE(facade->gestureWatchdogArmed());
    facade.reset();
    store->hostDidChange(12, 0.3); // reaches nothing
    advance(120.0);
    EXPECT_TRUE(host.empty());
}

// touched() has an effect only while learning is active, and an empty address stands for a control
// that cannot be learned. persist() stores the text it is given under the override key.
TEST_F(FacadeTest, MidiLearnPersistsItsOverridesInTheEditorSuite) {
    open();
    auto& learn = facade->midiLearn();
    EXPECT_FALSE(learn.isActive.get());
    learn.touched(OrvaneKit::OrvaneParamAddress::reverbMix);
    EXPECT_EQ(learn.status.get(), ""); // inactive: nothing
    learn.isActive.set(true);
    learn.touched(std::nullopt);
    EXPECT_EQ(learn.status.get(), "That control can't be learned. Touch another one.");
    learn.persist("cc 20 -> reverbMix");
    EXPECT_EQ(editorPrefs->string("orvane.desktop.midiCcOverrides"), "cc 20 -> reverbMix");
}

} // namespace

namespace {

// Four seeds are stored, yet the host sees a single bracket, index 58 for the lock. The gate lock,
// the division and the sync flag cause no host call.
TEST_F(FacadeTest, ASuiteSeedBringsOnlyTheHostsTuringParametersInLine) {
    // The application's preferences hold a seed the host's parameters do not describe.
    editorPrefs->set("orvane.desktop.auto.lock", 0.4);
    editorPrefs->set("orvane.desktop.auto.gatelock", 0.85);
    editorPrefs->set("orvane.desktop.auto.division", 10); // not one of the five
    editorPrefs->set("orvane.desktop.auto.sync", true);
    open();
    EXPECT_EQ(facade->lastAutoConfig().lock, 0.4f);
    EXPECT_EQ(host, (std::vector<std::string>{"begin(58)", "send(58)", "end(58)"}));
    // The lock is held as a float, and 0.4f widens to about 0.400000006, hence the tolerance.
    EXPECT_NEAR(sent.back().second, 0.4, 1e-6);
    // An opening bracket without its end would show up here as a gesture still active.
    EXPECT_TRUE(store->activeGestures().empty());
}

// The seed still reaches the auto-player; what is left out without a plug-in is the alignment of
// the host.
TEST_F(FacadeTest, WithoutAPlugInNoHostParameterIsAligned) {
    editorPrefs->set("orvane.desktop.auto.lock", 0.4);
    open(/*withPlugin=*/false);
    EXPECT_EQ(facade->autoDriver().config().lock, 0.4f);
    EXPECT_TRUE(host.empty());
}

// Choosing a passage asks the table for its text and hands that to the engine, but two conditions
// come first: words must be in use, and the index must lie in 0..369. Of the choices 4, 7 and 370
// only 7 meets both.
TEST_F(FacadeTest, AChosenPassageReachesTheVoiceOnlyWhileWordsAreSung) {
    open();
    std::vector<std::int64_t> asked;
    // The callback records into a local by reference, so no passage may be requested after this
    // test body has ended.
    facade->setPassageTable([&asked](std::int64_t i) -> std::optional<std::string> {
        asked.push_back(i);
        return "la la";
    });
    auto link = facade->vocalLink();
    link->onBoardChose(4); // words off: nothing asked
    EXPECT_TRUE(asked.empty());
    // The words themselves do not matter; having some switches the voice to words, and the choice
    // of passage 7 replaces them.
    facade->engine().setVocalWords("one two");
    link->onBoardChose(7);
    link->onBoardChose(370); // outside the table
    EXPECT_EQ(asked, (std::vector<std::int64_t>{7}));
    EXPECT_EQ(facade->engine().vocalWords(), (std::vector<std::string>{"la", "la"}));
}

// Follows a tap the whole way: the board picks another passage, reports it through the link, the
// facade looks up the text, and the engine receives its words. Board, link and engine must agree
// afterwards.
TEST_F(FacadeTest, ATapOnTheWordBoardSingsTheNewPassage) {
    open();
    facade->setPassageTable([](std::int64_t i) -> std::optional<std::string> {
        return std::string(MirelumeApp::SplitFlapCorpus::passage(i));
    });
    const std::int64_t t = 42;
    facade->engine().setVocalWords(MirelumeApp::SplitFlapCorpus::passage(t));
    auto link = facade->vocalLink();
    // What the frame feed reads from the sung voice: phrase mode on passage t, its word 1 sung.
    link->active = true;
    link->phraseMode = true;
    link->passage = t;
    link->sungWord = 1;
    MirelumeApp::SplitFlapBoard board(0);
    auto frame = [&](double time, bool pressed) {
        MirelumeApp::VizFrameInput f;
        f.time = time;
        f.dt = 1.0f / 60.0f;
        f.drawableSize = f.viewSize = {1280, 760};
        f.vocal = link;
        f.touch.active = pressed;
        board.update(f);
    };
    // One frame without touch lets the board take phrase mode and passage 42 from the link before
    // the tap begins.
    frame(0.0, false);
    ASSERT_EQ(board.vocalMode(), MirelumeApp::SplitFlapBoard::VocalMode::phrase);
    EXPECT_EQ(board.passageIndex(), t);
    const auto& word = board.wordCells().at(1);
    // The lit cells have to be exactly those of word 1. Comparing sets leaves their order out of
    // it.
    EXPECT_EQ(board.litCells(), std::unordered_set<std::int64_t>(word.begin(), word.end()));

    frame(0.1, true);
    frame(0.2, false); // a tap
    // The new passage is not predicted, just required to differ from 42; the checks below then use
    // whatever the board chose.
    EXPECT_NE(board.passageIndex(), t);
    EXPECT_EQ(link->passage, board.passageIndex());
    EXPECT_EQ(facade->engine().vocalWords(),
              OrvaneKit::vocalWordsOf(MirelumeApp::SplitFlapCorpus::passage(board.passageIndex())));
}

// Here the frame feed fills the link from the engine, where the test above set its fields by hand.
// Only the passage number is given, since the words alone do not carry it.
TEST_F(FacadeTest, TheSungVoiceDrivesTheWordBoardThroughTheFrameFeed) {
    open();
    facade->setPassageTable([](std::int64_t i) -> std::optional<std::string> {
        return std::string(MirelumeApp::SplitFlapCorpus::passage(i));
    });
    const std::int64_t t = 17;
    auto& engine = facade->engine();
    ::OrvaneEngine* handle = engine.renderHandle();
    orve_set_voice_sim(handle, true);
    engine.setVocalWords(MirelumeApp::SplitFlapCorpus::passage(t));
    auto link = facade->vocalLink();
    link->passage = t; // as the voice block leaves it after sending passage t
    MirelumeApp::QvVizFrameFeed feed(handle, nullptr);
    feed.vocalLink = link;
    MirelumeApp::SplitFlapBoard board(0);
    std::vector<float> left(256), right(256);
    const MirelumeApp::VizSize size{1280, 760};
    double time = 0;
    auto frame = [&](bool pressed) {
        // Four blocks of 256 samples, 1024 in all, are rendered before the feed reads the voice,
        // so the sung word can move on from one frame to the next.
        for (int b = 0; b < 4; ++b) orve_render(handle, nullptr, left.data(), right.data(), 256);
        MirelumeApp::VizTouchState touch;
        touch.active = pressed;
        MirelumeApp::VizFrameInput f =
            feed.makeFrame(OrvaneKit::VizQuality::high, size, size, touch, time += 1.0 / 60.0);
        board.update(f);
    };
    // The voice built with the words is taken over by the render before the note starts.
    // Renders are synchronous here, so a few blocks after the words are built always suffice.
    for (int b = 0; b < 2000 && orve_voice_sim_words_syllables(handle) <= 0; ++b)
        orve_render(handle, nullptr, left.data(), right.data(), 256);
    for (int b = 0; b < 8; ++b) orve_render(handle, nullptr, left.data(), right.data(), 256);
    orve_note_on_host(handle, 60.0f, 100);
    std::int64_t sung = -1;
    // Runs until the first word is reported, for at most 120 frames or 122880 samples, so a voice
    // that stays silent fails the checks below instead of hanging the test.
    for (int k = 0; k < 120 && sung < 0; ++k) {
        frame(false);
        sung = link->sungWord;
    }
    ASSERT_TRUE(link->active);
    ASSERT_TRUE(link->phraseMode);
    ASSERT_EQ(board.vocalMode(), MirelumeApp::SplitFlapBoard::VocalMode::phrase);
    EXPECT_EQ(board.passageIndex(), t);
    // Both bounds are asserted before the index is used on the next line; a word outside the
    // board's list must end the test here.
    ASSERT_GE(sung, 0);
    ASSERT_LT(sung, static_cast<std::int64_t>(board.wordCells().size()));
    const auto& word = board.wordCells()[static_cast<std::size_t>(sung)];
    EXPECT_EQ(board.litCells(), std::unordered_set<std::int64_t>(word.begin(), word.end()));

    frame(true);
    frame(false); // a tap
    EXPECT_NE(board.passageIndex(), t);
    EXPECT_EQ(engine.vocalWords(),
              OrvaneKit::vocalWordsOf(MirelumeApp::SplitFlapCorpus::passage(board.passageIndex())));
}

// A default is looked up by address and scaled to 0..1 as (default - min) / (max - min), so an
// address needs a host index and a range of non-zero width.
TEST_F(FacadeTest, ParameterDefaultsNeedAHostParameterWithARange) {
    open();
    auto defaults = facade->paramDefaults();
    // bloom: host index 7 on 0..1.
    const auto bloom = defaults->lookup(OrvaneKit::OrvaneParamAddress::bloom);
    ASSERT_TRUE(bloom.has_value());
    EXPECT_FLOAT_EQ(*bloom, static_cast<float>((port.paramDefault(7) - port.paramMin(7)) /
                                               (port.paramMax(7) - port.paramMin(7))));
    // An address without a host parameter has no default here.
    for (const auto address : OrvaneKit::allCases<OrvaneKit::OrvaneParamAddress>()) {
        if (MirelumeApp::indexByAddress().contains(address)) continue;
        EXPECT_FALSE(defaults->lookup(address).has_value());
    }
    // A pre-delay default on 0..200 ms comes out normalised.
    const auto predelay = defaults->lookup(OrvaneKit::OrvaneParamAddress::reverbPredelayMs);
    ASSERT_TRUE(predelay.has_value());
    // The plain value is in milliseconds: a default of 20 would have to appear as 0.1. A result
    // above 1 would mean that the scaling was skipped.
    EXPECT_GE(*predelay, 0.0f);
    EXPECT_LE(*predelay, 1.0f);
}

// The shadow is changed after open(), so the facade's own copy is out of date until the reseed
// reads it. Logs are cleared first, which makes an empty host log proof that the values were not
// echoed.
TEST_F(FacadeTest, AReseedTakesTheAutoPlayerFromThePlugInsShadow) {
    port.setHostedFormat(true);
    open();
    port.setAutoShadow(port.plugin(), 5, 0.3f, 0.7f, 0.9f); // drift
    port.clearCalls();
    host.clear();
    facade->reseedAutoFromPlugin();
    EXPECT_EQ(facade->autoDriver().config().probability, 0.7f);
    EXPECT_NEAR(facade->autoDriver().movementDepth(), 0.9f, 1e-6f);
    EXPECT_TRUE(host.empty()); // taken from the host side: nothing written back
    // The mark for applying host values must be down again once the call has returned.
    EXPECT_FALSE(facade->applyingHostAuto());
}

} // namespace

namespace {

// Both facades register with one store, and the older one is destroyed after the newer has
// registered. Its release may remove just its own hook; clearing the store's hook unconditionally
// would lose the 0.25 sent below.
TEST_F(FacadeTest, AnOlderFacadeGoingAwayLeavesANewerOnesHostHook) {
    open();
    auto older = facade;
    open(); // the editor reopened on the same store
    older.reset();
    store->hostDidChange(12, 0.25);
    EXPECT_EQ(facade->patch().params.get().reverbMix, 0.25f);
}

} // namespace

namespace {

// With min equal to max, scaling to 0..1 would divide by zero. Such a parameter therefore has no
// default and gets no host write, while the others carry on as usual.
TEST_F(FacadeTest, AnEmptyHostRangeGivesNoDefaultAndNoAutoPlayerWrite) {
    range = [this](int i) {
        // Indices 7 and 19 report 1..1; other indices keep the port's own range.
        if (i == 7 || i == 19) return std::pair<double, double>(1.0, 1.0);
        return std::pair<double, double>(port.paramMin(static_cast<unsigned>(i)),
                                         port.paramMax(static_cast<unsigned>(i)));
    };
    open();
    EXPECT_FALSE(facade->paramDefaults()->lookup(OrvaneKit::OrvaneParamAddress::bloom).has_value());
    // Drops whatever open() sent, so the list at the end holds the result of the one config
    // change.
    host.clear();
    auto config = facade->autoDriver().config();
    config.division = OrvaneKit::AutoDivision::eighth; // index 19: empty range, skipped
    config.lock = 0.5f;                                // index 58: written
    facade->autoDriver().setConfig(config);
    EXPECT_EQ(host, (std::vector<std::string>{"begin(58)", "send(58)", "end(58)"}));
}

} // namespace
