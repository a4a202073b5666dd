// The editor's root view: what shows with and without a facade, the environment it writes, the
// starting skin and the two selections kept in step, the offered extra skins, and what closing
// the editor does (the host bracket ends before the document is stored); the visualizer host view
// drawing in the hero over the facade's engine.
#include "ShellFixture.h"

#include "KitPictures.h"
#include "VizHostRig.h"

#include "kit/ViewEnvironment.h"
#include "model/QvVizHostSkins.h"
#include "shell/MidiLearnBanner.h"
#include "signalbench/QvBenchView.h"
#include "shell/QvEditorRootView.h"
#include "shell/QvStudioLayoutV2.h"
#include "shell/QvVocalTractView.h"
#include "vizhost/QvVizHostView.h"
#include "visualizers/gpu/SkinDeviceSupport.h"

#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <cstdlib>
#include <filesystem>

#include "telemetry/StereoPushBuffer.h"

namespace MirelumeTest {
namespace {

using MirelumeApp::QvBenchView;
using MirelumeApp::QvEditorRootView;
using MirelumeApp::QvVizHostView;
using MirelumeApp::QvVocalTractView;
using OrvaneKit::VisualizerSkinID;
namespace Env = MirelumeApp::Env;
namespace ViewEnvironment = MirelumeApp::ViewEnvironment;

class EditorRootView : public ShellTest {
protected:
    QvEditorRootView& open(bool withEngine = true) {
        make(withEngine).open(nullptr);
        // Shown as a window of its own, as a host shows the view it was handed.
        controller->rootView()->show();
        return *controller->rootView();
    }
};

TEST_F(EditorRootView, WithoutAFacadeTheHeroStandsAloneOnTheBackground) {
    QvEditorRootView& root = open(/*withEngine=*/false);
    root.resize(1280, 760);
    EXPECT_EQ(root.studioLayout(), nullptr);
    EXPECT_EQ(root.banner(), nullptr);
    ASSERT_NE(dynamic_cast<QvVizHostView*>(root.hero()), nullptr);
    EXPECT_EQ(root.hero()->geometry(), QRect(0, 16, 1280, 760 - 32));

    // Every environment value is empty but the movement box, the shared empty one.
    QWidget* hero = root.hero();
    EXPECT_EQ(ViewEnvironment::get(hero, Env::desktopControlGesture), nullptr);
    EXPECT_EQ(ViewEnvironment::get(hero, Env::desktopParamDefaults), nullptr);
    EXPECT_EQ(ViewEnvironment::get(hero, Env::midiLearnSession), nullptr);
    EXPECT_FALSE(ViewEnvironment::get(hero, Env::midiLearnTouched));
    EXPECT_EQ(ViewEnvironment::get(hero, Env::movementValuesBox), MirelumeApp::MovementValuesBox::empty());

    // The views of their own fall through to the visualizer host without a facade.
    for (const VisualizerSkinID skin : {VisualizerSkinID::signalBench, VisualizerSkinID::vocalTract}) {
        root.selection().skin.set(skin);
        const auto* host = dynamic_cast<QvVizHostView*>(root.hero());
        ASSERT_NE(host, nullptr) << OrvaneKit::rawValue(skin);
        EXPECT_EQ(host->skin(), skin);
    }

    const QImage picture = grab(&root);
    KitPictures::save(picture);
    EXPECT_EQ(picture.pixelColor(640, 4), QColor(13, 14, 16)); // the padding above the hero
    EXPECT_EQ(picture.pixelColor(640, 755), QColor(13, 14, 16));
}

TEST_F(EditorRootView, WithAFacadeTheStudioLayoutHoldsTheHeroAndTheEnvironmentCarriesTheFacadesObjects) {
    QvEditorRootView& root = open();
    root.resize(1280, 760);
    const auto& facade = *controller->facade();
    ASSERT_NE(root.studioLayout(), nullptr);
    EXPECT_EQ(root.studioLayout()->hero(), root.hero());
    EXPECT_EQ(root.hero()->minimumSize(), QSize(380, 240));
    EXPECT_EQ(root.minimumSize(), QSize(700, 480));

    QWidget* hero = root.hero();
    EXPECT_EQ(ViewEnvironment::get(hero, Env::desktopControlGesture), controller->facade()->gestureRelay());
    EXPECT_EQ(ViewEnvironment::get(hero, Env::desktopParamDefaults), controller->facade()->paramDefaults());
    EXPECT_EQ(ViewEnvironment::get(hero, Env::movementValuesBox), facade.modValuesBox());
    EXPECT_EQ(ViewEnvironment::get(hero, Env::midiLearnSession).get(), &controller->facade()->midiLearn());
    // Knobs reach the session's touched: a touch while learning arms the engine.
    const auto touched = ViewEnvironment::get(hero, Env::midiLearnTouched);
    ASSERT_TRUE(touched);
    controller->facade()->midiLearn().start();
    touched(OrvaneKit::OrvaneParamAddress::bloom);
    EXPECT_EQ(controller->facade()->midiLearn().armed.get(), OrvaneKit::OrvaneParamAddress::bloom);
    controller->facade()->midiLearn().stop();
    EXPECT_EQ(ViewEnvironment::get(hero, Env::desktopModBridge), controller->facade()->modBridge());
    EXPECT_FALSE(ViewEnvironment::get(hero, Env::qvVizCovered));

    // The banner shows while MIDI learn is active, 56 points from the top.
    ASSERT_NE(root.banner(), nullptr);
    EXPECT_FALSE(root.banner()->isVisibleTo(&root));
    controller->facade()->midiLearn().isActive.set(true);
    EXPECT_TRUE(root.banner()->isVisibleTo(&root));
    EXPECT_EQ(root.banner()->y(), 56);
    EXPECT_EQ(root.banner()->x() + root.banner()->width() / 2, root.width() / 2) << "centred";

    const QImage picture = grab(&root);
    KitPictures::save(picture);
    EXPECT_EQ(picture.size(), QSize(1280, 760));
}

TEST_F(EditorRootView, AKeptSignalBenchSkinOpensTheSignalBenchAndTheStoreFollowsOnAppearing) {
    editorPrefs->set("orvane.desktop.skin", std::string("signalBench"));
    QvEditorRootView& root = open();
    auto* bench = dynamic_cast<QvBenchView*>(root.hero());
    ASSERT_NE(bench, nullptr);
    EXPECT_EQ(bench->facade().lock(), controller->facade());
    EXPECT_EQ(bench->objectName(), QStringLiteral("qv-signal-bench"));
    EXPECT_EQ(bench->engine(), real.h());
    EXPECT_TRUE(root.isAppeared());
    EXPECT_EQ(editorPrefs->string("viz.selectedSkin"), std::optional<std::string>("signalBench"));
    EXPECT_EQ(root.vizSelectionStore().selected.get(), VisualizerSkinID::signalBench);
}

TEST_F(EditorRootView, TheEnvironmentsSkinWinsAndTheVocalTractNeedsAFacade) {
    environment["QV_VIZ_SKIN"] = "vocalTract";
    editorPrefs->set("orvane.desktop.skin", std::string("frost"));
    QvEditorRootView& root = open();
    auto* tract = dynamic_cast<QvVocalTractView*>(root.hero());
    ASSERT_NE(tract, nullptr);
    EXPECT_EQ(&tract->engine(), &controller->facade()->engine());
}

TEST_F(EditorRootView, TheTwoSelectionsFollowEachOtherAndTheHostFollowsThem) {
    QvEditorRootView& root = open();
    int storeChanges = 0;
    auto watch = root.vizSelectionStore().selected.subscribe([&](const VisualizerSkinID&) { ++storeChanges; },
                                                             {.dropFirst = 1});
    auto* host = dynamic_cast<QvVizHostView*>(root.hero());
    ASSERT_NE(host, nullptr);

    // The picker's choice: the selection follows and keeps it; the same host draws the new skin.
    root.vizSelectionStore().select(VisualizerSkinID::newtonBasins);
    EXPECT_EQ(root.selection().skin.get(), VisualizerSkinID::newtonBasins);
    EXPECT_EQ(editorPrefs->string("orvane.desktop.skin"), std::optional<std::string>("newtonBasins"));
    EXPECT_EQ(root.hero(), host) << "a skin change keeps the host and its device";
    EXPECT_EQ(host->skin(), VisualizerSkinID::newtonBasins);
    EXPECT_EQ(storeChanges, 1) << "no ping-pong back into the store";

    // The selection's change (a soak, a script): the store follows and keeps it.
    root.selection().skin.set(VisualizerSkinID::ink);
    EXPECT_EQ(root.vizSelectionStore().selected.get(), VisualizerSkinID::ink);
    EXPECT_EQ(editorPrefs->string("viz.selectedSkin"), std::optional<std::string>("ink"));
    EXPECT_EQ(storeChanges, 2);
    EXPECT_EQ(host->skin(), VisualizerSkinID::ink);

    // To a view of its own and back: a new host, which starts on the selected skin.
    root.selection().skin.set(VisualizerSkinID::signalBench);
    ASSERT_NE(dynamic_cast<QvBenchView*>(root.hero()), nullptr);
    root.selection().skin.set(VisualizerSkinID::frost);
    host = dynamic_cast<QvVizHostView*>(root.hero());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->skin(), VisualizerSkinID::frost);
}

TEST_F(EditorRootView, TheHostDrawsTheSelectedSkinOverTheFacadesEngineAndPausesWhileCovered) {
    // The plug-in's analysis ring, fed by a writer playing the demo phrase on the facade's engine.
    const auto ring = std::make_unique<qvviz::AnalysisPushBuffer>();
    viz_host_test::DemoPhraseWriter writer(real.h(), ring.get());
    // The editor closes the ring it reads as it goes, so it goes before the ring does.
    const auto editorFirst = qScopeGuard([this] { controller.reset(); });
    make();
    controller->attachAnalysisBuffer(ring.get());
    controller->open(nullptr);
    QvEditorRootView& root = *controller->rootView();
    root.resize(1280, 760);
    root.show();
    auto* host = dynamic_cast<QvVizHostView*>(root.hero());
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(root.studioLayout()->isAncestorOf(host));
    EXPECT_EQ(host->skin(), VisualizerSkinID::cloud);

    const auto waitFor = [](const auto& condition, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!condition() && std::chrono::steady_clock::now() < end) QTest::qWait(5);
        return condition();
    };
    ASSERT_TRUE(waitFor([&] { return host->timerActive(); }, 2000)) << "the hero's frame loop never started";
    // Five more frames, however long a loaded machine takes to draw them.
    const long long framesAtStart = host->diagnostics().frameCount;
    EXPECT_TRUE(waitFor([&] { return host->diagnostics().frameCount - framesAtStart >= 5; }, 30000))
        << "the hero's frames do not advance";
    EXPECT_FALSE(host->placeholderText().has_value()) << *host->placeholderText();
    ASSERT_FALSE(host->lastFrame().isNull());
    EXPECT_EQ(host->lastFrame().size(), host->size() * host->devicePixelRatioF());

    // The cloud shows in the hero: well more than a few pixels differ from the clear colour. It
    // grows with the frames drawn, so the picture is taken again until it shows (a loaded machine
    // draws fewer frames a second).
    const QRect area = host->geometry();
    QImage picture;
    int lit = 0;
    const auto cloudShows = [&] {
        picture = grab(&root);
        lit = 0;
        for (int y = area.top(); y <= area.bottom(); y += 2)
            for (int x = area.left(); x <= area.right(); x += 2) {
                const QColor c = picture.pixelColor(x, y);
                if (c.red() + c.green() + c.blue() > 3 * 40) ++lit;
            }
        return lit > area.width() * area.height() / 4 / 200;
    };
    EXPECT_TRUE(waitFor(cloudShows, 30000)) << "the hero shows no cloud: " << lit << " lit pixels";
    KitPictures::save(picture);

    // An overlay above the hero (the exciter editor cover) pauses the loop; lifting it resumes.
    root.studioLayout()->model().openExciterEditor();
    EXPECT_TRUE(host->covered());
    EXPECT_FALSE(host->loop().running());
    const long long coveredFrames = host->diagnostics().frameCount;
    QTest::qWait(200);
    EXPECT_EQ(host->diagnostics().frameCount, coveredFrames);
    root.studioLayout()->model().closeExciterEditor();
    EXPECT_FALSE(host->covered());
    EXPECT_TRUE(waitFor([&] { return host->diagnostics().frameCount > coveredFrames; }, 30000));
    controller->close();
}

TEST_F(EditorRootView, TheVocalTractIsOfferedOnlyWithTheSungVoice) {
    for (const bool available : {false, true}) {
        QvEditorRootView::Inputs inputs;
        QvEditorRootView::Setup setup;
        setup.editorSuite = editorPrefs;
        setup.environment = environment;
        setup.selection = skinSetup();
        setup.vocalSynthAvailable = available;
        QvEditorRootView root(inputs, setup);
        std::set<VisualizerSkinID> expected{VisualizerSkinID::signalBench};
        if (available) expected.insert(VisualizerSkinID::vocalTract);
        EXPECT_EQ(root.vizSelectionStore().additionallyVisible.get(), expected) << available;
    }
}

TEST_F(EditorRootView, AppearingAndDisappearingRunThePollAndTheRecordingStop) {
    // The take lands in a folder of the test's own.
    char pattern[] = "/tmp/root-view-takes-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_DATA_HOME", pattern, 1);
    qvviz::RecordingPushBuffer ring;
    make().attachRecordingBuffer(&ring);
    controller->open(nullptr);
    controller->rootView()->show();
    QvEditorRootView& root = *controller->rootView();
    EXPECT_TRUE(root.isAppeared());
    EXPECT_EQ(root.recording().recordingBuffer(), &ring);
    root.recording().start();
    ASSERT_TRUE(root.recording().armed()) << root.recording().lastError.get().value_or("");
    EXPECT_TRUE(ring.armed());
    controller->close();
    EXPECT_FALSE(root.isAppeared());
    // Disappearing stops the take: the ring is off and the take is published.
    EXPECT_FALSE(root.recording().armed());
    EXPECT_FALSE(ring.armed());
    ASSERT_TRUE(root.recording().lastTakeURL.get());
    EXPECT_TRUE(std::filesystem::exists(*root.recording().lastTakeURL.get()));
    EXPECT_TRUE(controller->facade()->pluginDetached());
    controller.reset();
    if (previous) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    std::filesystem::remove_all(pattern);
}

TEST_F(EditorRootView, TheSoakRunsFromAppearingToDisappearingWithoutKeepingItsSkins) {
    QvEditorRootView::Setup setup;
    setup.editorSuite = editorPrefs;
    setup.environment = environment;
    setup.selection = skinSetup();
    setup.selection->soak.switches = 3;
    setup.selection->soak.interval = 0.25;
    QvEditorRootView::Inputs inputs;
    QvEditorRootView root(inputs, setup);
    EXPECT_FALSE(root.selection().hasTimer());

    root.appear();
    EXPECT_TRUE(root.selection().hasTimer());
    const VisualizerSkinID first = root.selection().skin.get();
    advance(0.25);
    EXPECT_NE(root.selection().skin.get(), first);
    // The store and the hero follow every switch, but the suite keeps no soaked skin.
    EXPECT_EQ(root.vizSelectionStore().selected.get(), root.selection().skin.get());
    EXPECT_EQ(dynamic_cast<QvVizHostView*>(root.hero())->skin(), root.selection().skin.get());
    EXPECT_FALSE(editorPrefs->string("orvane.desktop.skin").has_value());

    root.disappear();
    EXPECT_FALSE(root.selection().hasTimer());
}

TEST_F(EditorRootView, TheSoakWalksOnlyTheSkinsThisDeviceCanShow) {
    QvEditorRootView::Setup setup;
    setup.editorSuite = editorPrefs;
    setup.environment = environment;
    setup.selection = skinSetup();
    QvEditorRootView::Inputs inputs;
    QvEditorRootView root(inputs, setup);
    const auto& walked = root.selection().walkedSkins();
    const bool obsidianWalked = std::ranges::find(walked, VisualizerSkinID::obsidianBloom) != walked.end();
    EXPECT_EQ(obsidianWalked, MirelumeApp::SkinDeviceSupport::obsidianBloomSupported());
    EXPECT_EQ(walked.size(), MirelumeApp::QvSkinSelection::soakSkins().size() - (obsidianWalked ? 0 : 1));
}

TEST_F(EditorRootView, ClosingDuringADragEndsTheHostBracketBeforeTheDocumentIsStored) {
    QvEditorRootView& root = open();
    turn();
    const auto facade = controller->facade();
    std::vector<std::string> order;
    delegate->record = [&](const std::string& event) { order.push_back(event); };
    const std::size_t portCallsBefore = port.calls().size();

    facade->gestureRelay()->began();
    facade->patch().edit([](auto& p) { p.bloom = 0.7f; });
    turn();
    ASSERT_EQ(order, (std::vector<std::string>{"begin(7)", "send(7, 0.7000)"}));
    EXPECT_EQ(facade->dragDepth(), 1);

    // The close: the bracket's end is recorded before any document reaches the plug-in.
    std::size_t storesBeforeEnd = 0;
    delegate->record = [&](const std::string& event) {
        order.push_back(event);
        const auto& calls = port.calls();
        storesBeforeEnd = static_cast<std::size_t>(
            std::count_if(calls.begin() + static_cast<std::ptrdiff_t>(portCallsBefore), calls.end(),
                          [](const auto& c) { return c.name == "qv_store_editor_state"; }));
    };
    controller->close();
    EXPECT_EQ(order.back(), "end(7)");
    EXPECT_EQ(storesBeforeEnd, 0u);
    const auto stores = port.callsTo("qv_store_editor_state");
    ASSERT_EQ(stores.size(), 1u);
    const auto kept = OrvaneKit::OrvanePresetParams::decode(std::string_view(
        reinterpret_cast<const char*>(port.storedEditorState().data()), port.storedEditorState().size()));
    ASSERT_TRUE(kept.hasValue());
    EXPECT_FLOAT_EQ(kept->bloom, 0.7f);
    EXPECT_FALSE(root.isAppeared());
}

} // namespace
} // namespace MirelumeTest
