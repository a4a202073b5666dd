// The studio layout's decisions over a real facade (real engine, the fake plug-in): arrangement and
// metrics, the six overlay transitions, the two preferences, scripted phases, reseeds from the
// patch, the ribbon's hand-over to the auto-player and the patch, Escape's order and the chrome's
// idle clock on the fake main-queue clock.
#include "FacadeFixture.h"

#include "model/AutoPlayerDriver.h"
#include "recording/QvExportSession.h"
#include "model/QvPresetBrowserModel.h"
#include "recording/QvRecordingSession.h"
#include "model/QvStudioLayoutModel.h"
#include "model/QvStudioMetricsV2.h"
#include "model/VisualizerSelectionStore.h"

#include "OrvaneKit/CustomScaleStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace MirelumeApp;
using OrvaneKit::GlissScale;
using OrvaneKit::VisualizerSkinID;

namespace {

// Fixture of the layout tests. The stores, the sessions and the phase channel are members, and
// make() builds one layout over them, so a test can act from outside (a script phase, a
// preference, the facade) and then look at the same objects the layout works on.
class StudioLayoutModelTest : public MirelumeTest::FacadeTest {
protected:
    // The layout goes first: it was built over members of this fixture, and its folder callback
    // returns `presets`, which is declared after `model` and would otherwise be destroyed before
    // it. Removing the parent takes the whole per-process folder, and the error_code overload
    // keeps a failed removal from throwing out of the destructor.
    ~StudioLayoutModelTest() override {
        model.reset();
        std::error_code ec;
        std::filesystem::remove_all(presets.parent_path(), ec);
    }

    // Opens the facade unless the test has already done so, then builds the layout. Stored
    // preferences and `routeLog` must be set before the call to count for the starting state. A
    // second call would build the new layout before the old one is released, so a test that wants
    // two in a row resets `model` in between.
    QvStudioLayoutModel& make() {
        if (!facade) open();
        QvStudioLayoutModel::Setup setup;
        setup.editorSuite = editorPrefs;
        setup.standardDefaults = standardPrefs;
        setup.trace = QvRouteTrace{routeLog, [this](const std::string& l) { lines.push_back(l); }};
        // Asked through a callback, so the answer is the fixture's flag at the moment of the
        // question.
        setup.scripted = [this] { return scripted; };
        setup.phases = &phases;
        // Two skins are on offer, fewer than exist, which lets ScriptPhases name a real skin that
        // this layout has to refuse.
        setup.selectableSkins = [] {
            return std::vector<VisualizerSkinID>{VisualizerSkinID::cloud, VisualizerSkinID::frost};
        };
        setup.presetsDirectory = [this]() -> OrvaneKit::Expected<std::filesystem::path> { return presets; };
        model = std::make_unique<QvStudioLayoutModel>(facade, vizStore, recording, exportSession, setup);
        return *model;
    }

    bool routeLog = true;
    bool scripted = false;
    std::vector<std::string> lines;
    // The layout is given a pointer to this channel, so the channel must outlive it.
    QvPassthrough<QvUIScriptPhase> phases;
    // Works on the same suite as the layout, so a skin chosen by a script can be read back from
    // `editorPrefs`.
    VisualizerSelectionStore vizStore{editorPrefs};
    QvRecordingSession recording;
    std::shared_ptr<QvExportSession> exportSessionOwner = QvExportSession::make();
    // Needs the owner declared above it, because members are initialised in declaration order.
    QvExportSession& exportSession = *exportSessionOwner;
    // Declared after the stores and sessions it is built over; members are destroyed in reverse
    // order, so the layout ends before them.
    std::unique_ptr<QvStudioLayoutModel> model;
    // The user preset folder of the test's own (made by the layout's preset model).
    std::filesystem::path presets = std::filesystem::temp_directory_path() /
                                    ("qv-layout-presets-" + std::to_string(::getpid())) / "Presets";
};

// Argument order: modulation overlay shown, exciter editor shown, reseed counter, open counter.
// SixTransitionsFromEveryFlagCombination shows when the two counters move.
QvExciterEditorState editorState(bool mod, bool editor, std::int64_t reseed, std::int64_t open) {
    return {mod, editor, reseed, open};
}

TEST(StudioMetrics, WidthsAndHeightsForAWindow) {
    // `resonatorUnclamped` is what the right column and the hero leave over, and `resonator` is
    // the same width held between 296 and 360.
    struct Case {
        double width, height;
        double resonator, resonatorUnclamped, right, row2, waveform;
    };
    // At 1280x760 the unclamped width is 1280 - 40 - 400 - (760 - 148 - 172) = 400, cut to 360; at
    // 1000x660 it is 1000 - 40 - 400 - (660 - 148 - 240) = 288, raised to 296. The pair 1100 and
    // 1099 straddles the width where row 2 changes from 172 to 240; the taller row shrinks the
    // height term, so the narrower window gets the wider column, 347.
    const std::vector<Case> cases{
        {1280, 760, 360, 400, 400, 172, 0.26 * 1264 - 6},
        {1000, 660, 296, 288, 400, 240, 280},
        {1600, 900, 360, 1600 - 40 - 480 - (900 - 148 - 172), 480, 172, 0.26 * 1584 - 6},
        {1100, 700, 296, 1100 - 40 - 400 - (700 - 148 - 172), 400, 172, 280},
        {1099, 700, 347, 1099 - 40 - 400 - (700 - 148 - 240), 400, 240, 280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_DOUBLE_EQ(QvStudioMetricsV2::resonatorColumnWidthUnclamped(c.width, c.height),
                         c.resonatorUnclamped);
        EXPECT_DOUBLE_EQ(QvStudioMetricsV2::resonatorColumnWidth(c.width, c.height), c.resonator);
        EXPECT_DOUBLE_EQ(QvStudioMetricsV2::rightColumnWidth(c.width), c.right);
        EXPECT_DOUBLE_EQ(QvStudioMetricsV2::row2Height(c.width), c.row2);
        // Takes the content width, 16 less than the window's. At 1000 that gives 0.26 * 984 - 6 =
        // 249.84, which is raised to the minimum of 280.
        EXPECT_DOUBLE_EQ(QvStudioMetricsV2::waveformWidth(c.width - 16), c.waveform);
    }
    EXPECT_NEAR(QvStudioMetricsV2::waveformWidth(1264), 322.64, 1e-9);
}

// What a new layout owns and shows before anything has happened: the panels' shared stores, the
// favourites over the editor suite that forget deleted user sounds, and the view state of the
// default sound with every overlay closed.
TEST_F(StudioLayoutModelTest, ANewLayoutStartsFromTheDefaultSoundWithEverythingClosed) {
    auto& m = make();
    EXPECT_EQ(m.engineModeStore.mode.get(), 0);
    EXPECT_EQ(m.clockStore.clock.get(), OrvaneKit::ParticlesClock::free);
    EXPECT_EQ(m.sharedSizeStore.size.get(), 0.5f);
    EXPECT_TRUE(m.stretchLockStore.locked.get());
    ASSERT_TRUE(m.favoritesStore);
    // Compares the suite itself, not its contents: favourites kept in another suite would fail
    // here even if both were empty.
    EXPECT_EQ(m.favoritesStore->defaults(), editorPrefs);
    EXPECT_TRUE(m.favoritesStore->prunesUserSounds());

    // Expected values come from a default-constructed preset, so the test follows the defaults if
    // they change.
    const OrvaneKit::OrvanePresetParams seed{};
    EXPECT_EQ(m.headPos.get(), seed.headPosition);
    EXPECT_EQ(m.mix.get(), seed.textureMix);
    EXPECT_EQ(m.glissScale.get(), QvStudioLayoutModel::scaleOrDorian(seed.scaleID));
    EXPECT_EQ(m.glissBaseNote.get(), seed.rootNote);
    EXPECT_EQ(m.tab.get(), QvPerformanceTab::note) << "nothing stored";
    EXPECT_FALSE(m.maximized.get()) << "nothing stored";
    EXPECT_EQ(m.fxPanel.get(), 0);
    for (const auto* shown : {&m.showingPresetBrowser, &m.showingSkinPicker, &m.showingStopExport,
                              &m.showingGlobalSettings, &m.showingAboutLicense})
        EXPECT_FALSE(shown->get());
    EXPECT_EQ(m.covers.get(), editorState(false, false, 0, 0));
    EXPECT_TRUE(m.chromeVisible().get());
    EXPECT_FALSE(m.vizCovered());
    EXPECT_FALSE(editorPrefs->contains(std::string(QvEditorPrefs::perfSurfaceKey)))
        << "starting values are not written";

    // A scale number that names no scale reads as dorian.
    EXPECT_EQ(QvStudioLayoutModel::scaleOrDorian(99), GlissScale::dorian);
    EXPECT_EQ(QvStudioLayoutModel::scaleOrDorian(-1), GlissScale::dorian);
}

TEST_F(StudioLayoutModelTest, ArrangementAndModulationEditingFollowSizeAndMaximisedFlag) {
    auto& m = make();
    struct Case {
        double width, height;
        bool maximized;
        QvLayoutMode mode;
    };
    // The full arrangement needs at least 1000 by 660: one point less in either direction gives
    // compact, however large the other side is. The maximised flag overrules the size both ways,
    // at 1280x760 as well as at 700x480, which is too small for full.
    const std::vector<Case> cases{
        {1000, 660, false, QvLayoutMode::full},    {999, 760, false, QvLayoutMode::compact},
        {1280, 659, false, QvLayoutMode::compact}, {1280, 760, true, QvLayoutMode::maximized},
        {700, 480, true, QvLayoutMode::maximized},
    };
    for (const Case& c : cases) {
        m.maximized.set(c.maximized);
        const QvLayoutMode mode = m.modeFor(c.width, c.height);
        EXPECT_EQ(mode, c.mode) << c.width << "x" << c.height;
        EXPECT_EQ(QvStudioLayoutModel::desktopModEditAvailable(mode), c.mode == QvLayoutMode::full);
    }
}

TEST_F(StudioLayoutModelTest, SixTransitionsFromEveryFlagCombination) {
    auto& m = make();
    using Act = std::function<void()>;
    // The order matters: entry i here is checked against entry i of each row's `after` list.
    // Modulation is opened by raising the facade's request counter, which shows that the layout
    // follows that counter and not just its own methods.
    const std::vector<std::pair<std::string, Act>> transitions{
        {"open modulation", [this] { facade->modEditRequest.set(facade->modEditRequest.get() + 1); }},
        {"close modulation", [&m] { m.setShowingModBinding(false); }},
        {"open exciter editor", [&m] { m.openExciterEditor(); }},
        {"close exciter editor", [&m] { m.closeExciterEditor(); }},
        {"maximise", [&m] { m.maximized.set(true); }},
        {"open About", [&m] { m.openAboutLicensePanel(); }},
    };
    // From (mod, editor) with tokens reseed 3, open 5: the state after each transition, in order.
    struct Row {
        bool mod, editor;
        std::vector<QvExciterEditorState> after;
    };
    // The rules behind the table: the reseed counter rises when a shown editor closes (3 to 4),
    // and the open counter rises when a closed editor opens (5 to 6). Opening an editor that is
    // already open therefore moves neither. The editor and modulation replace each other when
    // opened, closing modulation leaves the editor alone, and maximise and About close the editor
    // but keep modulation.
    const std::vector<Row> rows{
        {false,
         false,
         {editorState(true, false, 3, 5), editorState(false, false, 3, 5), editorState(false, true, 3, 6),
          editorState(false, false, 3, 5), editorState(false, false, 3, 5), editorState(false, false, 3, 5)}},
        {true,
         false,
         {editorState(true, false, 3, 5), editorState(false, false, 3, 5), editorState(false, true, 3, 6),
          editorState(true, false, 3, 5), editorState(true, false, 3, 5), editorState(true, false, 3, 5)}},
        {false,
         true,
         {editorState(true, false, 4, 5), editorState(false, true, 3, 5), editorState(false, true, 3, 5),
          editorState(false, false, 4, 5), editorState(false, false, 4, 5), editorState(false, false, 4, 5)}},
        {true,
         true,
         {editorState(true, false, 4, 5), editorState(false, true, 3, 5), editorState(false, true, 3, 5),
          editorState(true, false, 4, 5), editorState(true, false, 4, 5), editorState(true, false, 4, 5)}},
    };
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < transitions.size(); ++i) {
            SCOPED_TRACE(transitions[i].first + " from mod=" + std::to_string(row.mod) +
                         " editor=" + std::to_string(row.editor));
            // Both flags go back to false so that the maximise and About steps are real changes
            // from every start. The covers are set last, so whatever the two resets do to them is
            // overwritten.
            m.maximized.set(false);
            m.showingAboutLicense.set(false);
            m.covers.set(editorState(row.mod, row.editor, 3, 5));
            transitions[i].second();
            EXPECT_EQ(m.covers.get(), row.after[i]);
        }
    }
    // Restoring reopens nothing; About leaves the modulation overlay open.
    m.covers.set(editorState(false, true, 0, 1));
    m.maximized.set(true);
    m.maximized.set(false);
    // Maximising closed the editor, hence reseed 0 to 1; the open counter is still 1 because going
    // back opened nothing.
    EXPECT_EQ(m.covers.get(), editorState(false, false, 1, 1));
    EXPECT_TRUE(m.vizCovered() == false);
    m.openModulation();
    EXPECT_TRUE(m.vizCovered());
    m.showingGlobalSettings.set(true);
    m.openAboutLicensePanel();
    EXPECT_FALSE(m.showingGlobalSettings.get()) << "the settings popover closes for About";
    EXPECT_TRUE(m.showingAboutLicense.get());
    EXPECT_TRUE(m.covers.get().showingMod);
}

TEST_F(StudioLayoutModelTest, PreferencesAreWrittenOnChangesOnly) {
    // "sequencer" names no tab, so the layout starts on note. Both odd values must survive the
    // start, since a layout that wrote its starting state would destroy what is stored.
    editorPrefs->set(std::string(QvEditorPrefs::perfSurfaceKey), std::string("sequencer"));
    editorPrefs->set(std::string(QvEditorPrefs::vizMaximizedKey), std::string("yes"));
    auto& m = make();
    EXPECT_EQ(m.tab.get(), QvPerformanceTab::note);
    EXPECT_FALSE(m.maximized.get()) << "a stored value that is no Bool reads as false";
    EXPECT_EQ(editorPrefs->string(QvEditorPrefs::perfSurfaceKey), "sequencer")
        << "starting values stay as stored";
    EXPECT_EQ(editorPrefs->string(QvEditorPrefs::vizMaximizedKey), "yes");

    // Note comes last on purpose: the layout already starts there, so setting it first would be no
    // change and would write nothing.
    for (auto [tab, raw] :
         {std::pair{QvPerformanceTab::free, "free"}, std::pair{QvPerformanceTab::texture, "texture"},
          std::pair{QvPerformanceTab::note, "note"}}) {
        m.tab.set(tab);
        EXPECT_EQ(editorPrefs->string(QvEditorPrefs::perfSurfaceKey), raw);
    }
    // The loop ended on note, so this is a change and gets written like one made through the tab.
    m.setGlissMode(GlissMode::texture);
    EXPECT_EQ(editorPrefs->string(QvEditorPrefs::perfSurfaceKey), "texture")
        << "the ribbon's mode is the tab";
    EXPECT_EQ(m.glissMode(), GlissMode::texture);

    m.toggleMaximized();
    EXPECT_EQ(editorPrefs->boolean(QvEditorPrefs::vizMaximizedKey), true);
    m.toggleMaximized();
    EXPECT_EQ(editorPrefs->boolean(QvEditorPrefs::vizMaximizedKey), false);

    // A second layout over the same suite starts where the first left off.
    m.toggleMaximized();
    // Ends the first layout before the second is built, so two layouts are not alive over the same
    // phases and preferences.
    model.reset();
    auto& next = make();
    EXPECT_TRUE(next.maximized.get());
    EXPECT_EQ(next.tab.get(), QvPerformanceTab::texture);
}

TEST_F(StudioLayoutModelTest, ScriptPhases) {
    // Set before the layout exists, so the whole test runs as a scripted session.
    scripted = true;
    auto& m = make();
    // Reads the stored value anew on each call. A scripted skin does reach the preferences, unlike
    // the scripted maximise further down.
    const auto storedSkin = [this] { return editorPrefs->string(VisualizerSelectionStore::kSelectedKey); };

    phases.send(QvUIScriptPhase::skin("frost"));
    EXPECT_EQ(vizStore.selected.get(), VisualizerSkinID::frost);
    EXPECT_EQ(storedSkin(), "frost");
    // Names must match exactly: a longer word that starts with a skin's name and an offered name
    // with a trailing blank both leave the selection on frost.
    for (const char* ignored : {"frosty", "cloud "}) {
        phases.send(QvUIScriptPhase::skin(ignored));
        EXPECT_EQ(vizStore.selected.get(), VisualizerSkinID::frost) << ignored;
    }
    // A real skin that is not offered (the list above holds two).
    ASSERT_TRUE(OrvaneKit::fromRaw<VisualizerSkinID>(std::string_view("veilChoir")));
    phases.send(QvUIScriptPhase::skin("veilChoir"));
    EXPECT_EQ(vizStore.selected.get(), VisualizerSkinID::frost);

    phases.send(QvUIScriptPhase::plain(QvUIScriptPhase::Kind::maximize));
    EXPECT_TRUE(m.maximized.get());
    EXPECT_FALSE(editorPrefs->contains(std::string(QvEditorPrefs::vizMaximizedKey)))
        << "no preference under a script";
    phases.send(QvUIScriptPhase::plain(QvUIScriptPhase::Kind::restore));
    EXPECT_FALSE(m.maximized.get());

    phases.send(QvUIScriptPhase::plain(QvUIScriptPhase::Kind::exciterOpen));
    // The counters trace the whole sequence: opening gives open 1, modulation then closes the
    // editor and gives reseed 1, closing modulation moves neither, and one more open and close
    // ends at 2 and 2.
    EXPECT_EQ(m.covers.get(), editorState(false, true, 0, 1));
    phases.send(QvUIScriptPhase::plain(QvUIScriptPhase::Kind::modOpen));
    EXPECT_EQ(m.covers.get(), editorState(true, false, 1, 1));
    phases.send(QvUIScriptPhase::plain(QvUIScriptPhase::Kind::modClose));
    EXPECT_EQ(m.covers.get(), editorState(false, false, 1, 1));
    phases.send(QvUIScriptPhase::plain(QvUIScriptPhase::Kind::exciterOpen));
    phases.send(QvUIScriptPhase::plain(QvUIScriptPhase::Kind::exciterClose));
    EXPECT_EQ(m.covers.get(), editorState(false, false, 2, 2));

    const auto before = m.covers.get();
    // Counts change notices from the layout, so a phase that sets something to the value it
    // already has would be caught too, not just one that alters the covers.
    int changes = 0;
    auto watch = m.onObjectWillChange([&changes] { ++changes; });
    for (const auto& inert : {QvUIScriptPhase::wait(2.0), QvUIScriptPhase::mark("end"),
                              QvUIScriptPhase::plain(QvUIScriptPhase::Kind::big)})
        phases.send(inert);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(m.covers.get(), before);
}

TEST_F(StudioLayoutModelTest, ReseedReadsThePatchAndLeavesTheRestAlone) {
    auto& m = make();
    // Every value set here differs from the starting one, so a reseed that put the view state back
    // to its defaults would show.
    m.tab.set(QvPerformanceTab::free);
    m.fxPanel.set(1);
    m.covers.set(editorState(true, false, 2, 3));
    m.sharedSizeStore.set(0.8f);
    const std::vector<float> heads{0.1f, 0.2f, 0.3f};
    m.headPos.set(heads);

    // 99 names no scale, and the single head position is shorter than the three the layout holds;
    // both are edge cases of the reseed.
    edit([](OrvaneKit::OrvanePresetParams& p) {
        p.scaleID = 99;
        p.rootNote = 55;
        p.textureMix = 0.7f;
        p.headPosition = {0.9f};
    });
    // Raising the load token is what tells the layout that a patch was loaded and its values have
    // to be read again.
    facade->loadToken.set(facade->loadToken.get() + 1);

    EXPECT_EQ(m.glissScale.get(), GlissScale::dorian);
    EXPECT_EQ(m.glissBaseNote.get(), 55);
    EXPECT_FLOAT_EQ(m.mix.get(), 0.7f);
    // Heads are replaced one by one for as many as the patch brings: 0.9 takes the first place,
    // while 0.2 and 0.3 stay. The list does not shrink to the patch's length.
    EXPECT_EQ(m.headPos.get(), (std::vector<float>{0.9f, 0.2f, 0.3f}));
    EXPECT_EQ(m.tab.get(), QvPerformanceTab::free);
    EXPECT_EQ(m.fxPanel.get(), 1);
    EXPECT_EQ(m.covers.get(), editorState(true, false, 2, 3));
    EXPECT_FALSE(m.maximized.get());
    EXPECT_FLOAT_EQ(m.sharedSizeStore.size.get(), 0.8f);
}

TEST_F(StudioLayoutModelTest, RibbonHandsScaleAndRootToDriverAndPatchOnePublicationEach) {
    auto& m = make();
    // Slots count from 0, so slot 1 belongs to custom2. It is saved to the suite that make()
    // passes as the standard defaults, where the layout looks the intervals up.
    OrvaneKit::CustomScaleStore(standardPrefs).save({0, 2, 3, 7, 9}, 1);
    int pushes = 0;
    auto& driver = facade->autoDriver();
    // The counter is wrapped around the hook already installed and passes its result on, so the
    // driver behaves as it would without the test.
    auto hook = driver.microtonalPush();
    driver.setMicrotonalPush([&pushes, hook] {
        ++pushes;
        return hook ? hook() : false;
    });
    std::vector<std::pair<std::int64_t, std::optional<std::vector<std::int64_t>>>> published;
    // Skips the value delivered on subscribing, so the list holds just the changes made below.
    auto watch = facade->patch().params.subscribe(
        [&published](const OrvaneKit::OrvanePresetParams& p) {
            published.push_back({p.scaleID, p.customScaleIntervals});
        },
        {.dropFirst = 1});

    m.glissScale.set(GlissScale::custom2);
    EXPECT_TRUE(published.empty()) << "the ribbon is not in the tree";
    EXPECT_EQ(pushes, 0);

    // From here the ribbon counts as shown and its changes are handed over. The scale is still
    // custom2 from the step above, which makes the following dorian a real change.
    m.setRibbonPresent(true);
    m.glissScale.set(GlissScale::dorian);
    m.glissScale.set(GlissScale::custom2);
    m.glissScale.set(GlissScale::custom2); // no change
    const std::vector<std::int64_t> slot1{0, 2, 3, 7, 9};
    ASSERT_EQ(OrvaneKit::CustomScaleStore(standardPrefs).intervals(1), slot1);
    m.glissScale.set(GlissScale::dorian);
    using P = std::pair<std::int64_t, std::optional<std::vector<std::int64_t>>>;
    // Each change publishes twice, first the scale number and then the intervals, so a mixed pair
    // such as {24, none} or {5, slot1} appears in between. The three changes give six entries and
    // three pushes; the repeated custom2 adds nothing.
    EXPECT_EQ(published, (std::vector<P>{{5, std::nullopt},
                                         {5, std::nullopt},
                                         {24, std::nullopt},
                                         {24, slot1},
                                         {5, slot1},
                                         {5, std::nullopt}}));
    EXPECT_EQ(pushes, 3);
    EXPECT_EQ(driver.scale(), GlissScale::dorian);

    published.clear();
    m.glissBaseNote.set(60);
    EXPECT_EQ(pushes, 4);
    EXPECT_EQ(driver.baseNote(), 60);
    EXPECT_EQ(facade->patch().params.get().rootNote, 60);
    // A root note is one field, so it takes one publication where a scale takes two.
    EXPECT_EQ(published.size(), 1u);

    m.setRibbonPresent(false); // the compact arrangement: its own ribbon hands over
    m.glissBaseNote.set(62);
    EXPECT_EQ(pushes, 4);
}

TEST_F(StudioLayoutModelTest, EscapeClosesOneThingTopmostFirst) {
    auto& m = make();
    // Maximised first, then About: maximising also closes the exciter editor, which is why that
    // one is opened later, once the hero is already maximised.
    m.maximized.set(true);
    m.openAboutLicensePanel();
    EXPECT_TRUE(m.escapeCatcherPresent());
    EXPECT_TRUE(m.escape());
    EXPECT_FALSE(m.showingAboutLicense.get());
    EXPECT_TRUE(m.maximized.get()) << "one press, one thing";
    EXPECT_EQ(editorPrefs->boolean(QvEditorPrefs::vizMaximizedKey), true);

    m.openExciterEditor(); // a script can open the cover over the maximised hero
    EXPECT_TRUE(m.escape());
    EXPECT_FALSE(m.covers.get().showingEditor);
    EXPECT_TRUE(m.maximized.get());

    EXPECT_TRUE(m.escape());
    EXPECT_FALSE(m.maximized.get());
    EXPECT_EQ(editorPrefs->boolean(QvEditorPrefs::vizMaximizedKey), false);
    // With nothing left to close the catcher is gone, and escape() returns false to say that the
    // key was not used.
    EXPECT_FALSE(m.escapeCatcherPresent());
    EXPECT_FALSE(m.escape());
}

TEST_F(StudioLayoutModelTest, MaximisedChromeIdlesAwayOnlyWhileMaximised) {
    // Stored before make(), so the layout starts maximised without any change that could set the
    // idle clock going.
    editorPrefs->set(std::string(QvEditorPrefs::vizMaximizedKey), true);
    auto& m = make();
    EXPECT_EQ(m.layout(1280, 760), QvLayoutMode::maximized);
    m.appeared();
    m.panelStackShown(true);
    // Stops just short of the limit, so the next millisecond shows that the chrome hides at 3 s
    // and not before.
    advance(2.999);
    EXPECT_TRUE(m.chromeVisible().get());
    advance(0.001);
    EXPECT_FALSE(m.chromeVisible().get()) << "exactly 3 s after the last activity";
    // Hovering for 1.5 s in steps of 0.1 s. The first hover brings the chrome back, and the log,
    // limited to one hover line a second, gets two lines from the fifteen calls.
    for (int i = 0; i < 15; ++i) {
        m.hover(true);
        advance(0.1);
    }
    EXPECT_TRUE(m.chromeVisible().get());
    m.maximized.set(false);
    // A minute without activity hides nothing outside the maximised arrangement, and the list
    // below accordingly has no second HIDE.
    advance(60);
    EXPECT_TRUE(m.chromeVisible().get());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[QV-D4-ROUTE] LAYOUTV2 size=(1280.0, 760.0) mode=maximized",
                         "[QV-D4-ROUTE] VIZMAX chrome HIDE",
                         "[QV-D4-ROUTE] VIZMAX hover active (rate-limited 1/s)",
                         "[QV-D4-ROUTE] VIZMAX chrome SHOW",
                         "[QV-D4-ROUTE] VIZMAX hover active (rate-limited 1/s)",
                     }));

    // Maximised again from the full arrangement, long after its clock ended: hidden 3 s later.
    m.maximized.set(true);
    advance(3.0);
    EXPECT_FALSE(m.chromeVisible().get());
}

TEST_F(StudioLayoutModelTest, RouteLogOffPrintsNothing) {
    // Has to come before make(), which hands the flag to the trace.
    routeLog = false;
    editorPrefs->set(std::string(QvEditorPrefs::vizMaximizedKey), true);
    auto& m = make();
    // From here on the same kinds of steps as in the idle test, including a hide after 3 s and a
    // hover, each of which prints a line when the log is on.
    m.layout(1280, 760);
    m.panelStackShown(true);
    advance(4);
    m.hover(true);
    EXPECT_TRUE(lines.empty());
}

TEST_F(StudioLayoutModelTest, EffectsDockShowsTheDelayOnlyForIndexOne) {
    auto& m = make();
    EXPECT_EQ(m.fxPanel.get(), 0);
    EXPECT_FALSE(QvStudioLayoutModel::fxShowsDelay(m.fxPanel.get()));
    // Any index other than 1, including ones outside the dock's range, falls back to the other
    // panel.
    EXPECT_TRUE(QvStudioLayoutModel::fxShowsDelay(1));
    EXPECT_FALSE(QvStudioLayoutModel::fxShowsDelay(7));
    EXPECT_FALSE(QvStudioLayoutModel::fxShowsDelay(-1));
}

TEST_F(StudioLayoutModelTest, OnePresetModelPerLayoutOverTheBrowsersFolder) {
    // Removed first, so that finding the directory after make() proves the layout created it.
    std::filesystem::remove_all(presets.parent_path());
    port.setPresetName("Night Bells");
    auto& m = make();
    ASSERT_TRUE(m.presetBrowser);
    EXPECT_EQ(m.presetBrowser->currentName(), "Night Bells");
    EXPECT_TRUE(std::filesystem::is_directory(presets));

    // What the sound browser saves through its store is in the folder the preset model lists.
    ASSERT_TRUE(m.userPresetStore().save(facade->patch().params.get(), "Mine"));
    EXPECT_TRUE(std::filesystem::exists(presets / "Mine.json"));
    // A fresh store over the same folder sees the file, so the two share the disk and not just an
    // object. The listed name is the file name without ".json".
    EXPECT_EQ(QvPresetBrowserStore([this]() -> OrvaneKit::Expected<std::filesystem::path> {
                  return presets;
              }).list(),
              std::vector<std::string>{"Mine"});
}

} // namespace
