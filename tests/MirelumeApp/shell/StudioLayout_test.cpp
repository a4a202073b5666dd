// The studio layout on Qt's offscreen platform, in the editor's root view over a real facade and
// engine with the real visualizer host as the hero: the arrangements' geometry, maximise and
// restore keeping every panel, the compact layout borrowing the same hero, the overlays and their
// keys, hover over a maximised hero through the window, the route lines, and the About window.
// Pictures go to the build tree's pictures/ folder.
#include "ShellFixture.h"

#include "KitEvents.h"
#include "KitPictures.h"

#include "kit/QvChromeFade.h"
#include "kit/QvKeyCatchers.h"
#include "panels/resonator/QvExciterEditorCover.h"
#include "kit/QvFitToHeight.h"
#include "kit/QvKeyCatchers.h"
#include "panels/resonator/ResonatorPanel.h"
#include "kit/ViewEnvironment.h"
#include "model/QvEditorPrefs.h"
#include "model/QvStudioMetricsV2.h"
#include "panels/effects/BloomBus.h"
#include "panels/buffer/BufferWaveformView.h"
#include "kit/OrvaneKnob.h"
#include "panels/particles/CloudControls.h"
#include "panels/effects/DelayPanel.h"
#include "gliss/GlissRibbon.h"
#include "gliss/model/GlissStripModel.h"
#include "gliss/GlissStrip.h"
#include "shell/PhoneLayout.h"
#include "shell/QvAboutLicense.h"
#include "shell/QvEditorRootView.h"
#include "shell/QvFullArrangement.h"
#include "shell/QvModOverlay.h"
#include "shell/QvStudioLayoutV2.h"
#include "panels/effects/ReverbTailPanel.h"
#include "vizhost/QvVizHostView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace MirelumeTest {
namespace {

using namespace MirelumeApp;
namespace Ev = KitEvents;

// Fixture for the layout tests. The helpers below dereference root, so a test calls open() before
// it uses them, and sets routeLog or stored preferences before that, because the layout reads them
// while it is built.
class StudioLayout : public ShellTest {
protected:
    // The product texts provider is shared by the whole process. Emptying it here keeps one test's
    // About texts out of the next, even when an ASSERT ends a test early.
    ~StudioLayout() override { QvProductTexts::setProvider({}); }

    // The size is set before show(), so the layout is first shown at that size and goes through no
    // other on the way. The events are then run so that geometry is settled when the reference is
    // returned.
    QvStudioLayoutV2& open(QSize size = {1280, 760}) {
        make().open(nullptr);
        root = controller->rootView();
        root->resize(size);
        root->show();
        QApplication::processEvents();
        return *root->studioLayout();
    }
    QvStudioLayoutV2& layout() const { return *root->studioLayout(); }
    QvStudioLayoutModel& model() const { return layout().model(); }
    // Valid in the full and maximised arrangements. In the compact layout arrangement() is null,
    // so a test there goes through layout().compact() instead.
    QvFullArrangement& rows() const { return *layout().arrangement(); }
    QWindow* window() const { return root->windowHandle(); }
    // A widget's rectangle in the layout's coordinates.
    QRect inLayout(const QWidget* w) const { return {w->mapTo(&layout(), QPoint(0, 0)), w->size()}; }
    // Reads the value as the given widget sees it from its surroundings. The tests expect it on in
    // the full arrangement and off when maximised or compact.
    bool desktopModEdit(const QWidget* w) const {
        return ViewEnvironment::get(w, Env::desktopModEditAvailable);
    }
    void picture(const QString& suffix) { KitPictures::save(grab(root), suffix); }

    // Null until open() or the test itself fills it from the controller. The controller's view is
    // only borrowed, so root is not to be used once the controller is reset.
    QvEditorRootView* root = nullptr;
};

TEST_F(StudioLayout, FullArrangementGeometryAtTheDefaultSize) {
    // Has to come before open(): layoutSetup() copies the flag into the trace when the controller
    // is made, so switching it on later would collect nothing.
    routeLog = true;
    QvStudioLayoutV2& l = open();
    ASSERT_EQ(l.mode(), QvLayoutMode::full);
    EXPECT_EQ(routeLines.front(), "[QV-D4-ROUTE] LAYOUTV2 size=(1280.0, 760.0) mode=full");

    // The rectangles add up to the window. Across: margin 8, column 360, gap 12, hero 480, gap 12,
    // right column 400, margin 8, which is 1280. Down: chrome 38, top row 436, gap 4, row two 172,
    // gap 4, row three 100, then 6 left over, which is 760.
    EXPECT_EQ(inLayout(l.chromeRow()), QRect(0, 0, 1280, 38));
    EXPECT_EQ(inLayout(l.hero()), QRect(380, 38, 480, 436));
    EXPECT_EQ(inLayout(rows().leftColumn()), QRect(8, 38, 360, 436));
    const QRect right = inLayout(rows().rightColumn());
    EXPECT_EQ(right.left(), 872);
    // The edge is worked out as left plus width because QRect::right() gives the last pixel
    // inside, here 1271 and not 1272.
    EXPECT_EQ(right.left() + right.width(), 1272);
    EXPECT_EQ(inLayout(rows().row2()), QRect(8, 478, 1264, 172));
    EXPECT_EQ(inLayout(rows().row3()), QRect(8, 654, 1264, 100));
    EXPECT_EQ(rows().ribbon()->height(), 96);
    EXPECT_EQ(rows().waveform()->width(), 323) << "322.64 points on whole pixels";
    EXPECT_EQ(rows().fxDock()->height(), 154);
    EXPECT_TRUE(desktopModEdit(rows().resonator()));
    EXPECT_EQ(ViewEnvironment::get(rows().resonator(), Env::orvanePanelWidth), 360.0);
    EXPECT_TRUE(ViewEnvironment::get(rows().bloom(), Env::orvaneForceValueReadouts));
    EXPECT_EQ(ViewEnvironment::get(rows().reverb(), Env::desktopModBridge),
              controller->facade()->modBridge());
    EXPECT_FALSE(ViewEnvironment::get(rows().resonator(), Env::qvVizCovered));
    // The ribbon gets the tuning model by two routes, the view environment and its own pointer.
    // Comparing addresses proves that both lead to the facade's one object and not to a copy.
    EXPECT_EQ(ViewEnvironment::get(rows().ribbon(), Env::tuningModel), &controller->facade()->tuningModel());
    EXPECT_EQ(rows().ribbon()->tuningModel(), &controller->facade()->tuningModel());

    // The inputs the panels are built with.
    const auto& res = rows().resonator()->inputs();
    EXPECT_EQ(res.face, ResonatorPanelFace::simple);
    EXPECT_TRUE(res.showLevel && res.spreadsKnobs && res.usesFlatExciterPicker &&
                res.showsDesktopExciterFrontEnd);
    EXPECT_FALSE(res.usesRefinedStudio || res.allowsWideLayout || res.splitsCompactArm || res.onChainDone);
    EXPECT_EQ(rows().waveform()->inputs().bins, 192);
    EXPECT_EQ(rows().waveform()->inputs().lengthPlacement, BufferLengthPlacement::belowWaveform);
    // Two panels are made from the same kind of controls and told apart by their section. The mix
    // belongs to the cloud section, and the playheads row must be built without one.
    EXPECT_EQ(rows().particlesMain()->inputs().section, CloudSection::cloud);
    EXPECT_TRUE(rows().particlesMain()->inputs().mix.has_value());
    EXPECT_EQ(rows().playheadsRow()->inputs().section, CloudSection::playheadsRow);
    EXPECT_FALSE(rows().playheadsRow()->inputs().mix.has_value());
    EXPECT_EQ(rows().ribbon()->inputs().spanOctaves, 2);
    EXPECT_TRUE(rows().bloom()->inputs().usesKnobTier);

    // The ribbon's mode is the kept performance tab.
    rows().ribbon()->inputs().externalMode->set(GlissMode::texture);
    // The preference is read straight after the mode is set, with no events run between, so the
    // write has to happen inside set().
    EXPECT_EQ(editorPrefs->string(QvEditorPrefs::perfSurfaceKey), "texture");
    picture("1280x760");

    // Every pixel of the first rows is the editor's background.
    const QImage image = grab(root);
    // Wrong pixels are counted so that a failure gives one number out of 6 × 1280 = 7680 instead
    // of thousands of messages. grab() starts from magenta, so a pixel nobody painted counts as
    // wrong too.
    int off = 0;
    for (int y = 0; y <= 5; ++y)
        for (int x = 0; x < image.width(); ++x) off += image.pixelColor(x, y) != QColor(13, 14, 16);
    EXPECT_EQ(off, 0);
}

// The particles panels follow the facade's freeze and the head positions the tape view writes.
TEST_F(StudioLayout, ParticlesPanelsFollowFreezeAndHeadPositions) {
    // No events are run in this test: freeze and head positions must reach the panels inside the
    // setting call. Heads count from zero, so headCard(1) shows the second value, 0.25.
    open();
    EXPECT_FALSE(rows().particlesMain()->inputs().frozen);
    controller->facade()->setFreeze(true);
    EXPECT_TRUE(rows().particlesMain()->inputs().frozen);
    EXPECT_TRUE(rows().playheadsRow()->inputs().frozen);
    model().headPos.set({0.5f, 0.25f, 0.125f});
    EXPECT_FLOAT_EQ(rows().playheadsRow()->headCard(1)->knob(HeadKnob::position)->model().value(), 0.25f);
}

// One window is resized from case to case and not reopened, so each step also checks that measures
// taken for the previous size are let go.
TEST_F(StudioLayout, MeasuresFollowTheWindow) {
    struct Case {
        QSize size;
        int resonator, right, row2;
    };
    QvStudioLayoutV2& l = open();
    // 1100 and 1099 lie on the two sides of a step: one point less width takes row two from 172 to
    // 240 and the left column from 296 to 347. 1000 is the narrowest width tested that still gives
    // the full arrangement; 999 gives the compact one elsewhere in these tests.
    for (const Case& c : {Case{{1000, 660}, 296, 400, 240}, Case{{1600, 900}, 360, 480, 172},
                          Case{{1100, 700}, 296, 400, 172}, Case{{1099, 700}, 347, 400, 240}}) {
        root->resize(c.size);
        QApplication::processEvents();
        SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()));
        ASSERT_EQ(l.mode(), QvLayoutMode::full);
        EXPECT_EQ(rows().leftColumn()->width(), c.resonator);
        EXPECT_EQ(rows().rightColumn()->width(), c.right);
        EXPECT_EQ(rows().row2()->height(), c.row2);
        // The 16 points are the two side margins of 8. At 1280 the function gets 1264 and returns
        // 322.64, which rounds to the 323 checked in the default size test.
        EXPECT_EQ(rows().waveform()->width(),
                  qRound(QvStudioMetricsV2::waveformWidth(c.size.width() - 16.0)));
        // Leaves out the two 700 high cases, so pictures are kept for 1000x660 and 1600x900.
        if (c.size.height() != 700) picture(QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height()));
    }
}

TEST_F(StudioLayout, MaximisingCollapsesEverythingButTheHeroAndRestoringBringsTheSamePanelsBack) {
    QvStudioLayoutV2& l = open();
    // Puts the dock on the delay, which is not its opening tab. A dock that was rebuilt or reset
    // on restore would then be noticed, and delay() would be null without this.
    model().fxPanel.set(1);
    auto* resonator = rows().resonator();
    auto* delay = rows().delay();
    auto* waveform = rows().waveform();
    ASSERT_NE(delay, nullptr);
    // Taken before maximising. Equal pointers show that the panel survived, and an equal count
    // shows that it did not read its values again either.
    const int rereads = resonator->rereads();

    model().maximized.set(true);
    QApplication::processEvents();
    EXPECT_EQ(l.mode(), QvLayoutMode::maximized);
    EXPECT_EQ(inLayout(l.hero()), QRect(0, 0, 1280, 760));
    // A braced list in a range-for needs one element type, hence the casts to QWidget. Each area
    // must be both hidden and flattened to zero in at least one direction, so it can hold no space
    // beside the hero.
    for (QWidget* w : {l.chromeRow(), static_cast<QWidget*>(rows().leftColumn()),
                       static_cast<QWidget*>(rows().rightColumn()), rows().row2(), rows().row3()}) {
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(w->width() == 0 || w->height() == 0) << w->objectName().toStdString();
    }
    EXPECT_FALSE(desktopModEdit(rows().resonator()));
    EXPECT_EQ(editorPrefs->boolean(QvEditorPrefs::vizMaximizedKey), true);
    picture("maximized");

    model().maximized.set(false);
    QApplication::processEvents();
    EXPECT_EQ(rows().resonator(), resonator);
    EXPECT_EQ(rows().delay(), delay) << "the dock still shows the delay it showed";
    EXPECT_EQ(rows().waveform(), waveform);
    EXPECT_EQ(resonator->rereads(), rereads) << "nothing was rebuilt or re-read";
    EXPECT_TRUE(rows().row2()->isVisible());
    EXPECT_EQ(inLayout(l.hero()), QRect(380, 38, 480, 436));
    EXPECT_TRUE(desktopModEdit(rows().resonator()));
}

TEST_F(StudioLayout, TheHeroIsOneWidgetAcrossEveryArrangementAndKeepsItsRenderer) {
    QvStudioLayoutV2& l = open();
    auto* host = dynamic_cast<QvVizHostView*>(l.hero());
    ASSERT_NE(host, nullptr);
    // Runs the event loop in 10 ms steps until the condition holds or 20 seconds have passed. The
    // condition is asked once more at the end, so success during the last step still counts.
    const auto waitFor = [](const auto& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition() && std::chrono::steady_clock::now() < end) QTest::qWait(10);
        return condition();
    };
    // The renderer is built some time after the widget is shown. The device, build count and
    // pipelines noted next are a useful baseline only once that has happened.
    ASSERT_TRUE(waitFor([&] { return host->diagnostics().rendererBuildCount > 0; })) << "no first frame";
    const auto* device = host->core().device();
    const auto builds = host->diagnostics().rendererBuildCount;
    const auto pipelines = host->core().cachedPipelines();

    model().maximized.set(true);
    QApplication::processEvents();
    // 999 wide would be compact by itself. Resizing while maximised checks which rule wins, and
    // leaving maximised then goes straight to compact without passing through full.
    root->resize(999, 760);
    QApplication::processEvents();
    EXPECT_EQ(l.mode(), QvLayoutMode::maximized) << "maximised wins at any size";
    model().maximized.set(false);
    QApplication::processEvents();
    ASSERT_EQ(l.mode(), QvLayoutMode::compact);
    ASSERT_NE(l.compact(), nullptr);
    EXPECT_EQ(l.arrangement(), nullptr);
    // The compact layout takes the hero over as its child and builds none of its own. On the way
    // back it is handed to the full arrangement's hero slot, so its parent changes while the
    // widget stays.
    EXPECT_EQ(l.compact()->hero(), host);
    EXPECT_EQ(host->parentWidget(), l.compact());
    EXPECT_FALSE(desktopModEdit(l.compact()->pagedArea()));
    EXPECT_EQ(ViewEnvironment::get(l.compact(), Env::tuningModel), &controller->facade()->tuningModel());
    const auto& in = l.compact()->inputs();
    EXPECT_EQ(in.pages.size(), 4u);
    EXPECT_TRUE(in.usesFlatExciterPicker && in.showsDesktopExciterFrontEnd && in.splitsTallCanvas);
    EXPECT_EQ(in.engineModeStore, &model().engineModeStore);
    picture("compact-999x760");

    root->resize(1280, 760);
    QApplication::processEvents();
    ASSERT_EQ(l.mode(), QvLayoutMode::full);
    EXPECT_EQ(l.hero(), host);
    EXPECT_EQ(host->parentWidget(), rows().heroSlot());
    // Gives the moved hero time to draw again. A renderer rebuilt by the change of parent would
    // show up in the device, count or pipelines compared below.
    QTest::qWait(200);
    EXPECT_EQ(host->core().device(), device);
    EXPECT_EQ(host->diagnostics().rendererBuildCount, builds);
    EXPECT_EQ(host->core().cachedPipelines(), pipelines);
}

TEST_F(StudioLayout, ModulationRequestCoversThePanelsAndClosingShowsTheSameOnes) {
    QvStudioLayoutV2& l = open();
    auto* host = dynamic_cast<QvVizHostView*>(l.hero());
    auto* resonator = rows().resonator();
    model().openExciterEditor();
    EXPECT_TRUE(rows().exciterCover()->isVisible());
    EXPECT_TRUE(host->covered());
    EXPECT_TRUE(ViewEnvironment::get(rows().resonator(), Env::qvVizCovered))
        << "the whole panel area reads it";
    picture("exciter-editor");

    auto& facade = *controller->facade();
    // The request is a counter, and raising it is what asks for the overlay. Adding to the present
    // value makes sure it changes whatever it was before.
    facade.modEditRequest.set(facade.modEditRequest.get() + 1);
    QApplication::processEvents();
    ASSERT_NE(l.modOverlay(), nullptr);
    EXPECT_TRUE(l.modOverlay()->isVisible());
    // The overlay starts below the 38 point chrome row and takes the rest: 760 - 38 = 722. The
    // chrome stays in view, while the arrangement is hidden and not destroyed.
    EXPECT_EQ(inLayout(l.modOverlay()), QRect(0, 38, 1280, 722)) << "the area under the chrome";
    EXPECT_FALSE(rows().isVisible());
    EXPECT_EQ(model().covers.get().reseedToken, 1);
    EXPECT_TRUE(host->covered());
    EXPECT_TRUE(l.chromeRow()->isVisible());
    picture("modulation");

    l.modOverlay()->backButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(l.modOverlay(), nullptr);
    EXPECT_TRUE(rows().isVisible());
    EXPECT_EQ(rows().resonator(), resonator);
    // The exciter editor was open before the overlay came. An uncovered hero here means that
    // closing the overlay does not bring the editor back.
    EXPECT_FALSE(host->covered());
}

TEST_F(StudioLayout, EscapeClosesAboutFirstThenRestoresAndTheShortcutToggles) {
    QvStudioLayoutV2& l = open();
    // Key events and shortcuts depend on the window being active, so the test stops here if
    // activation fails and does not go on to report misleading key results.
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root));
    EXPECT_EQ(l.escapeCatcher(), nullptr);

    Ev::key(window(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(model().maximized.get());
    EXPECT_EQ(editorPrefs->boolean(QvEditorPrefs::vizMaximizedKey), true);
    ASSERT_NE(l.escapeCatcher(), nullptr);
    // Kept because escapeCatcher() returns null once there is nothing to close. The test uses this
    // pointer after that, so the layout must switch the catcher off and keep the object alive for
    // the next time.
    QvEscapeKeyCatcher* const catcher = l.escapeCatcher();
    EXPECT_TRUE(catcher->active());
    EXPECT_EQ(l.escapeCatcher()->objectName(), "qv-editor-overlay-escape");
    EXPECT_EQ(l.maximizeShortcut()->objectName(), "qv-viz-maximize-shortcut");
    EXPECT_EQ(l.maximizeShortcut()->accessibleName(), "Toggle maximized visualizer");

    model().openAboutLicensePanel();
    QApplication::processEvents();
    ASSERT_NE(l.aboutOverlay(), nullptr);
    EXPECT_EQ(l.aboutOverlay()->geometry(), QRect(0, 0, 1280, 760));
    // With About open over a maximised hero there are two things to close. The first Escape takes
    // About and leaves maximised alone; the second restores the arrangement and stores false.
    Ev::key(window(), Qt::Key_Escape);
    EXPECT_FALSE(model().showingAboutLicense.get());
    EXPECT_TRUE(model().maximized.get()) << "one Escape, one thing";
    Ev::key(window(), Qt::Key_Escape);
    EXPECT_FALSE(model().maximized.get());
    EXPECT_EQ(editorPrefs->boolean(QvEditorPrefs::vizMaximizedKey), false);
    QApplication::processEvents();
    EXPECT_EQ(l.escapeCatcher(), nullptr);
    EXPECT_EQ(l.mode(), QvLayoutMode::full);

    EXPECT_FALSE(catcher->active()) << "restored, the catcher watches nothing";

    // The shortcut toggles both ways; maximised again, the same catcher is back.
    Ev::key(window(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(model().maximized.get());
    EXPECT_EQ(l.escapeCatcher(), catcher);
    Ev::key(window(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(model().maximized.get());
    EXPECT_EQ(editorPrefs->boolean(QvEditorPrefs::vizMaximizedKey), false);
}

// The layout line is printed when the layout is first shown, at the size it has then, and on every
// later change of size while shown; the sizes it went through before that print nothing.
TEST_F(StudioLayout, TheLayoutLineComesWhenShownAndWithEveryLaterSize) {
    routeLog = true;
    make().open(nullptr);
    root = controller->rootView();
    for (QSize size : {QSize(1100, 700), QSize(999, 760), QSize(1280, 760)}) {
        root->resize(size);
        QApplication::processEvents();
    }
    // Picks out the layout lines, since other route lines may be collected in the same list.
    const auto layoutLines = [this] {
        std::vector<std::string> out;
        for (const std::string& line : routeLines)
            if (line.find(" LAYOUTV2 ") != std::string::npos) out.push_back(line);
        return out;
    };
    EXPECT_TRUE(layoutLines().empty());
    root->show();
    QApplication::processEvents();
    // 999x760 comes twice on purpose: the second resize changes nothing and must print nothing.
    // Four resizes therefore give three lines, after the one printed by show().
    for (QSize size : {QSize(1000, 660), QSize(999, 760), QSize(999, 760), QSize(1600, 900)}) {
        root->resize(size);
        QApplication::processEvents();
    }
    EXPECT_EQ(layoutLines(), (std::vector<std::string>{
                                 "[QV-D4-ROUTE] LAYOUTV2 size=(1280.0, 760.0) mode=full",
                                 "[QV-D4-ROUTE] LAYOUTV2 size=(1000.0, 660.0) mode=full",
                                 "[QV-D4-ROUTE] LAYOUTV2 size=(999.0, 760.0) mode=compact",
                                 "[QV-D4-ROUTE] LAYOUTV2 size=(1600.0, 900.0) mode=full",
                             }));
}

TEST_F(StudioLayout, OverTheMaximisedHeroEscapeClosesTheExciterEditorBeforeRestoring) {
    QvStudioLayoutV2& l = open();
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root));
    model().maximized.set(true);
    model().openExciterEditor(); // a script may open it over the maximised hero
    QApplication::processEvents();
    ASSERT_TRUE(rows().exciterCover()->isVisible());
    // The cover has an Escape catcher of its own beside the layout's. Both are live here, and the
    // cover's has to take the key first.
    ASSERT_NE(rows().exciterCover()->escapeCatcher(), nullptr);
    Ev::key(window(), Qt::Key_Escape);
    EXPECT_FALSE(model().covers.get().showingEditor);
    EXPECT_TRUE(model().maximized.get()) << "one Escape, one thing";
    Ev::key(window(), Qt::Key_Escape);
    EXPECT_FALSE(model().maximized.get());
    EXPECT_EQ(l.mode(), QvLayoutMode::full);
}

TEST_F(StudioLayout, HoverOverTheMaximisedHeroBringsTheChromeBackAndIdleHidesItExactly) {
    routeLog = true;
    // Stored before open(), so the layout starts maximised from the kept preference with no call
    // to the model.
    editorPrefs->set(std::string(QvEditorPrefs::vizMaximizedKey), true);
    QvStudioLayoutV2& l = open();
    ASSERT_EQ(l.mode(), QvLayoutMode::maximized);
    // The whole window is watched and not the hero alone, so a move counts even when a child
    // widget lies under the pointer.
    ASSERT_EQ(l.hoverWatched(), window());
    // Drops the lines written while opening, so the list compared at the end holds just the hide,
    // hover and show lines.
    routeLines.clear();
    // The fake clock makes the limit exact: the chrome is still there at 2.999 seconds and gone at
    // 3.000.
    advance(2.999);
    EXPECT_TRUE(model().chromeVisible().get());
    advance(0.001);
    EXPECT_FALSE(model().chromeVisible().get());
    EXPECT_FALSE(rows().chipFade()->visible());
    EXPECT_TRUE(rows().chipRow()->testAttribute(Qt::WA_TransparentForMouseEvents))
        << "hidden chrome takes no input";

    Ev::move(window(), {640, 380}); // over the hero, whichever child is there
    EXPECT_TRUE(model().chromeVisible().get());
    EXPECT_TRUE(rows().chipFade()->visible());
    // Ten moves 0.1 seconds apart restart the idle time. The last comes 1.0 second after the
    // first, so it prints the second hover line while the nine between are held back by the limit
    // of one a second. The chrome then hides 2.9 + 0.1 seconds after that last move.
    for (int i = 0; i < 10; ++i) {
        advance(0.1);
        Ev::move(window(), {640.0 + i, 380});
    }
    advance(2.9);
    EXPECT_TRUE(model().chromeVisible().get());
    advance(0.1);
    EXPECT_FALSE(model().chromeVisible().get());
    EXPECT_EQ(routeLines, (std::vector<std::string>{
                              "[QV-D4-ROUTE] VIZMAX chrome HIDE",
                              "[QV-D4-ROUTE] VIZMAX hover active (rate-limited 1/s)",
                              "[QV-D4-ROUTE] VIZMAX chrome SHOW",
                              "[QV-D4-ROUTE] VIZMAX hover active (rate-limited 1/s)",
                              "[QV-D4-ROUTE] VIZMAX chrome HIDE",
                          }));
}

TEST_F(StudioLayout, ScriptedMaximiseChangesTheArrangementAndKeepsNoPreference) {
    scripted = true;
    QvStudioLayoutV2& l = open();
    phases.send(QvUIScriptPhase::plain(QvUIScriptPhase::Kind::maximize));
    QApplication::processEvents();
    EXPECT_EQ(l.mode(), QvLayoutMode::maximized);
    // Asks whether the key exists, not whether it is false: a scripted maximise must leave the
    // stored choice untouched, while the same change made without a script writes the key.
    EXPECT_FALSE(editorPrefs->contains(std::string(QvEditorPrefs::vizMaximizedKey)));
    phases.send(QvUIScriptPhase::plain(QvUIScriptPhase::Kind::exciterOpen));
    EXPECT_TRUE(rows().exciterCover()->isShowing());
}

// The dock holds one effect panel at a time, and the accessor of the other returns null. A pointer
// to a dock panel is therefore not to be kept across a change of tab.
TEST_F(StudioLayout, EffectsDockOpensOnTheReverbAndATabBuildsTheOtherPanelAnew) {
    open();
    EXPECT_NE(rows().reverb(), nullptr);
    EXPECT_EQ(rows().delay(), nullptr);
    EXPECT_EQ(rows().fxTab(0)->objectName(), "qv-fx-reverb");
    EXPECT_EQ(rows().fxTab(1)->objectName(), "qv-fx-delay");
    rows().fxTab(1)->click();
    EXPECT_EQ(model().fxPanel.get(), 1);
    EXPECT_NE(rows().delay(), nullptr);
    EXPECT_EQ(rows().reverb(), nullptr);
    // 7 matches neither tab. The dock must fall back to the reverb and not stay on the delay or go
    // empty.
    model().fxPanel.set(7);
    EXPECT_NE(rows().reverb(), nullptr);
}

TEST_F(StudioLayout, AboutWindowShowsTheProductTextsAndClosesByDoneOrBackdrop) {
    QvProductTexts::setProvider([] {
        return QvProductTexts{
            "Mirelume", "1.4.1", "Mirelume 1.4.1 (c) 2026 Brackwell.", "https://www.brackwell.com",
            QString("Credits line.\n\nA: https://a.example\n    role (MIT)\n").repeated(20)};
    });
    QvStudioLayoutV2& l = open();
    model().openAboutLicensePanel();
    QApplication::processEvents();
    QvAboutLicense* about = l.about();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->size(), QSize(460, 420));
    // Both centres are rounded the same way. The window spans 410 to 869 across and 170 to 589
    // down, which gives (639, 379), as does the 1280 by 760 area.
    EXPECT_EQ(about->geometry().center(), QRect(0, 0, 1280, 760).center());
    EXPECT_EQ(l.aboutOverlay()->objectName(), "qv-about-license-backdrop");
    EXPECT_NE(l.escapeCatcher(), nullptr) << "About alone brings the Escape catcher";
    // Four lines when the address is accepted as a link. The second half of the test, with a text
    // that is no address, expects three and a null link.
    ASSERT_EQ(about->aboutLines().size(), 4);
    EXPECT_EQ(about->aboutLines()[1]->text(), "Version 1.4.1");
    ASSERT_NE(about->link(), nullptr);
    picture("about");
    about->tabButton(QvAboutLicense::Tab::credits)->click();
    ASSERT_NE(about->credits(), nullptr);
    EXPECT_TRUE(about->credits()->toPlainText().startsWith("Credits line."));
    EXPECT_TRUE(about->credits()->textInteractionFlags() & Qt::TextSelectableByMouse);
    picture("about-open-source");

    about->doneButton()->click();
    // The model's flag and the widgets are separate steps: the events are run before checking that
    // the window and the Escape catcher are gone.
    QApplication::processEvents();
    EXPECT_FALSE(model().showingAboutLicense.get());
    EXPECT_EQ(l.about(), nullptr);
    EXPECT_EQ(l.escapeCatcher(), nullptr);

    // A new window starts on ABOUT; a text that is no web address shows no link.
    QvProductTexts::setProvider([] { return QvProductTexts{"Mirelume", "1.4.1", "c", "not a url", "x"}; });
    model().openAboutLicensePanel();
    QApplication::processEvents();
    ASSERT_NE(l.about(), nullptr);
    EXPECT_EQ(l.about()->tab(), QvAboutLicense::Tab::about);
    EXPECT_EQ(l.about()->aboutLines().size(), 3);
    EXPECT_EQ(l.about()->link(), nullptr);
    // (40, 40) lies well outside the About window, whose corner is at (410, 170), so the click
    // lands on the backdrop. It is sent through the window to exercise the real routing of the
    // mouse.
    Ev::press(window(), {40, 40});
    Ev::release(window(), {40, 40});
    EXPECT_FALSE(model().showingAboutLicense.get()) << "a click on the backdrop closes";
}

TEST(AboutLicense, OnlyAbsoluteWebAddressesAreLinks) {
    for (const char* yes : {"https://www.brackwell.com", "http://example.org/a"})
        EXPECT_TRUE(QvAboutLicense::isWebURL(yes)) << yes;
    // The refused texts cover one reason each: plain words, a host with no scheme, a scheme other
    // than http or https, a scheme with no host, and nothing at all.
    for (const char* no : {"not a url", "www.brackwell.com", "ftp://example.org", "https://", ""})
        EXPECT_FALSE(QvAboutLicense::isWebURL(no)) << no;
}

} // namespace
} // namespace MirelumeTest

namespace MirelumeTest {
namespace {

// With the route log on, the editor installs the gliss strip's sink beside the control kit's: a
// drag across the studio ribbon prints one GLISS line per event on standard output.
TEST_F(StudioLayout, TheRibbonsDragLinesReachTheRouteLog) {
    // This is the process-wide log that prints to standard output, separate from routeLog, which
    // fills routeLines. It must be on before open(), because the sinks are installed while the
    // editor opens.
    MirelumeApp::QvRouteLog::setEnabledForTesting(true);
    open();
    GlissRibbon* ribbon = rows().ribbon()->ribbon();
    const QRect at = inLayout(ribbon);
    EXPECT_EQ(at, QRect(140, 688, 1124, 62));
    ::testing::internal::CaptureStdout();
    // The points are in the ribbon's own coordinates, and y = 31 is the middle of its 62 point
    // height. windowPoint() turns them into window positions, so the events travel the same way as
    // real ones.
    Ev::press(window(), Ev::windowPoint(ribbon, QPointF(300, 31)));
    real.mainQueue.advance(1.0 / 120);
    Ev::move(window(), Ev::windowPoint(ribbon, QPointF(310, 31)));
    Ev::release(window(), Ev::windowPoint(ribbon, QPointF(310, 31)));
    std::fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The press reports no travel. The release is expected at x=310 with rawDx 310 - 300 = 10. The
    // lines are searched for, so the move between them and any other output do not matter.
    EXPECT_NE(
        out.find("[QV-D4-ROUTE] GLISS mode=NOTES fixed=false down=true x=300.0 rawDx=0.00 dx=0.00 vel=80\n"),
        std::string::npos)
        << out;
    EXPECT_NE(
        out.find(
            "[QV-D4-ROUTE] GLISS mode=NOTES fixed=false down=false x=310.0 rawDx=10.00 dx=10.00 vel=100\n"),
        std::string::npos)
        << out;
    // The editor is taken down while the log is still on, in the same order as the base
    // destructor, which then finds nothing left to reset. root is not to be used from here on.
    controller.reset();
    MirelumeApp::QvRouteLog::setEnabledForTesting(false);
}

} // namespace
} // namespace MirelumeTest
