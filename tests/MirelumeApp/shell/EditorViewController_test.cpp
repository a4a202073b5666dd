// The view controller the plug-in opens: with and without an engine, the live document pull, the
// drone level, host changes from other threads and after the controller is gone, the store's
// brackets to the plug-in's delegate, and the root's geometry under an ordinary parent and under a
// scroll area's viewport.
#include "ShellFixture.h"

#include "KitPictures.h"
#include "model/RouterFixture.h"

#include "panels/voice/model/VoiceBlockModel.h"
#include "shell/QvEditorRootView.h"
#include "visualizers/SplitFlapCorpus.h"
#include <OrvaneKit/VocalWords.h>

#include <QScrollArea>

#include <algorithm>
#include <thread>
#include <vector>

namespace MirelumeTest {
namespace {

using MirelumeApp::QvEditorViewController;

// Each test gets its controller from make() and then builds the root with view() or open(). Work
// between patch, host and engine is queued, so turn() stands between an action and the check of
// its effect, and a check placed before turn() shows that nothing has happened yet. What went
// towards the host is read back from the delegate's recorded events and from the port.
class EditorViewController : public ShellTest {};

TEST_F(EditorViewController, WithoutAnEngineThereIsNoFacadeAndTheCallsGiveTheirNeutralValues) {
    QvEditorViewController& c = make(/*withEngine=*/false);
    QWidget* root = c.view();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(c.facade(), nullptr);
    EXPECT_EQ(root->size(), QSize(1280, 760));

    // The 0xAB fill is a marker: the check at the end finds every byte unchanged, so a refused
    // pull must not touch the caller's buffer.
    std::vector<std::uint8_t> buffer(4096, 0xAB);
    EXPECT_EQ(c.pullLiveEditorStateInto(buffer.data(), static_cast<int>(buffer.size())), -1);
    EXPECT_EQ(c.debugDroneLevel(), -1.0f);
    // With no engine the written level is dropped, which is why the later read still gives -1 and
    // not 0.3.
    c.debugSetDroneLevel(0.3f);
    c.reseedFromRestoredState();
    c.midiCcEngineTarget(1001, 0.9f);
    c.detachPlugin();
    EXPECT_EQ(c.debugDroneLevel(), -1.0f);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0xAB; }));

    // The bare hero on the editor's background, drawn whole.
    const QImage picture = grab(root);
    KitPictures::save(picture);
    EXPECT_EQ(picture.size(), QSize(1280, 760));
    // Both points lie in the 16-pixel strips outside the hero. At a height of 760 the hero covers
    // y 16 to 743, so y = 5 is above it and y = 755 below.
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(13, 14, 16));
    EXPECT_EQ(picture.pixelColor(1275, 755), QColor(13, 14, 16));
}

TEST_F(EditorViewController, PullCopiesTheLiveDocumentOnlyWhenItFitsWhole) {
    QvEditorViewController& c = make();
    c.view();
    std::vector<std::uint8_t> whole(1 << 20);
    const int length = c.pullLiveEditorStateInto(whole.data(), static_cast<int>(whole.size()));
    ASSERT_GT(length, 0);
    const std::string document(reinterpret_cast<const char*>(whole.data()), static_cast<std::size_t>(length));
    EXPECT_EQ(OrvaneKit::OrvanePresetParams::decode(document).value(), c.facade()->patch().params.get());

    // A capacity equal to the length is enough: the document is copied without a terminator that
    // would need one more byte.
    std::vector<std::uint8_t> exact(static_cast<std::size_t>(length), 0);
    EXPECT_EQ(c.pullLiveEditorStateInto(exact.data(), length), length);
    EXPECT_TRUE(std::equal(exact.begin(), exact.end(), whole.begin()));

    // One byte too few refuses the whole pull instead of cutting the document off. The vector
    // itself has the full length, so even a write past the stated capacity would show in the
    // marker bytes.
    std::vector<std::uint8_t> short1(static_cast<std::size_t>(length), 0x5A);
    EXPECT_EQ(c.pullLiveEditorStateInto(short1.data(), length - 1), -1);
    EXPECT_TRUE(std::all_of(short1.begin(), short1.end(), [](std::uint8_t b) { return b == 0x5A; }));

    EXPECT_EQ(c.pullLiveEditorStateInto(exact.data(), 0), -1);
    EXPECT_EQ(c.pullLiveEditorStateInto(exact.data(), -5), -1);
    EXPECT_EQ(c.pullLiveEditorStateInto(nullptr, length), -1);

    // From another thread the patch is not read at all.
    int fromWorker = 0;
    // The main thread is blocked in join() here, so the call has to refuse at once; waiting for
    // the main thread would hang.
    std::thread([&] { fromWorker = c.pullLiveEditorStateInto(exact.data(), length); }).join();
    EXPECT_EQ(fromWorker, -1);
}

TEST_F(EditorViewController, DroneLevelWrittenIsReadBackAndTakesTheNormalRoute) {
    QvEditorViewController& c = make();
    c.view();
    turn();
    c.debugSetDroneLevel(0.35f);
    // The read-back and the patch have the new level before any turn; only the routing, seen in
    // lastParams(), waits for the next one.
    EXPECT_EQ(c.debugDroneLevel(), 0.35f);
    EXPECT_EQ(c.facade()->patch().params.get().droneLevel, 0.35f);
    turn();
    EXPECT_EQ(c.facade()->lastParams().droneLevel, 0.35f); // routed on the next turn
}

TEST_F(EditorViewController, HostChangesFromAnyThreadReachThePatchOnTheMainQueue) {
    QvEditorViewController& c = make();
    c.view();
    turn();
    ASSERT_TRUE(delegate->hasReceiver());
    // Joining first means the change has certainly been handed over, so the check before turn()
    // tests queuing and not a slow thread.
    std::thread([&] { delegate->hostChanges(12, 0.7); }).join(); // reverbMix, plain 0..1
    EXPECT_NE(c.facade()->patch().params.get().reverbMix, 0.7f); // not before the main queue's turn
    turn();
    EXPECT_FLOAT_EQ(c.facade()->patch().params.get().reverbMix, 0.7f);
    // Routing of a patch change runs a turn later, so an echo could appear only now; without this
    // turn the empty event list would prove little.
    turn();
    EXPECT_TRUE(delegate->events().empty()) << "a host echo is never sent back";
}

TEST_F(EditorViewController, AHostChangeQueuedForAControllerThatIsGoneDoesNothing) {
    QvEditorViewController& c = make();
    c.view();
    turn();
    // Taken before the reset, because c refers to a destroyed object afterwards while the store is
    // still needed.
    const auto store = c.store();
    int reached = 0;
    c.onParamChangeUI(12, 0.9);
    // No turn() has run since onParamChangeUI, so the change is still queued when its controller
    // goes.
    controller.reset();
    EXPECT_FALSE(delegate->hasReceiver());
    // Hooked up only after the reset, so the count can rise only through a late delivery of the
    // queued change.
    store->setHostChangeHook([&](int, double) { ++reached; });
    turn();
    EXPECT_EQ(reached, 0);
    EXPECT_TRUE(delegate->events().empty());
}

TEST_F(EditorViewController, PatchEditsReachTheHostThroughTheDelegateAndTheEngine) {
    QvEditorViewController& c = make();
    c.view();
    turn();
    c.facade()->patch().edit([](auto& p) { p.bloom = 0.62f; });
    turn();
    // With no drag open, one edit gives a complete bracket within a single turn.
    EXPECT_EQ(delegate->events(), (std::vector<std::string>{"begin(7)", "send(7, 0.6200)", "end(7)"}));
    EXPECT_NEAR(port.paramValue(7), 0.62, 1e-6);
    // The plug-in's own parameter application put it into the engine.
    EXPECT_NEAR(orve_get_bloom(real.h()), 0.62f, 1e-6);
}

TEST_F(EditorViewController, TheRootFollowsAnOrdinaryParent) {
    RouteLogOn log;
    QWidget parent;
    parent.resize(1280, 760);
    parent.show();
    QvEditorViewController& c = make();
    std::vector<std::string> lines = printedLines([&] {
        c.open(&parent);
        parent.resize(1400, 820);
    });
    EXPECT_EQ(c.view()->geometry(), QRect(0, 0, 1400, 820));
    // The parent is the window here: its frame is where the window system put it.
    const std::string super = QvEditorViewController::rectText(parent.geometry());
    // The window's position is not fixed, so super and win are read from the parent after the
    // resize. The view's own rectangle is in the parent's coordinates and starts at 0, 0.
    const std::string expected =
        "[QV-D4-ROUTE] VIEWFRAME view=(0.0, 0.0, 1400.0, 820.0) super=" + super +
        " content=(0.0, 0.0, 1400.0, 820.0) win=" + QvEditorViewController::rectText(parent.frameGeometry());
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    EXPECT_FALSE(c.loggedClipViewSkip());
}

TEST_F(EditorViewController, InsideAScrollAreaTheRootKeepsItsSizeAndSaysSoOnce) {
    RouteLogOn log;
    QScrollArea area;
    area.resize(600, 400);
    area.show();
    QvEditorViewController& c = make();
    const std::vector<std::string> lines = printedLines([&] {
        // The parent handed over is the viewport, not the scroll area, since the viewport is what
        // clips the root.
        c.open(area.viewport());
        area.resize(900, 500);
        area.resize(700, 300);
        c.layoutToParent();
    });
    EXPECT_EQ(c.view()->size(), QSize(1280, 760));
    EXPECT_TRUE(c.loggedClipViewSkip());
    const auto skips = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("VIEWFRAME clip-view superview") != std::string::npos;
    });
    // The open, both resizes and the direct layoutToParent() call together may give just one skip
    // line.
    EXPECT_EQ(skips, 1);
    // Only the start of the line is compared, because the clip size that follows depends on the
    // scroll area's frame and scroll bars.
    EXPECT_NE(std::find_if(
                  lines.begin(), lines.end(),
                  [](const std::string& l) {
                      return l.rfind(
                                 "[QV-D4-ROUTE] VIEWFRAME clip-view superview \u2014 frame sync SKIPPED for "
                                 "this editor (scroll host owns document-view geometry); view=(0.0, 0.0, "
                                 "1280.0, 760.0) clipBounds=(0.0, 0.0, ",
                                 0) == 0;
                  }),
              lines.end());
}

TEST_F(EditorViewController, RectanglesAreWrittenWithOneDecimal) {
    EXPECT_EQ(QvEditorViewController::rectText(QRectF(0, 0, 1280, 760)), "(0.0, 0.0, 1280.0, 760.0)");
    // Ties follow the binary value: -2.25 is exact and goes to the even digit, -2.2, while 0.05 is
    // stored slightly above itself and becomes 0.1.
    EXPECT_EQ(QvEditorViewController::rectText(QRectF(-2.25, 3.5, 10.04, 0.05)), "(-2.2, 3.5, 10.0, 0.1)");
}

TEST_F(EditorViewController, APassageTheBoardChoosesIsSungFromTheBoardsCorpus) {
    QvEditorViewController& c = make();
    c.view();
    ASSERT_NE(c.facade(), nullptr);
    auto& engine = c.facade()->engine();
    const auto& link = c.facade()->vocalLink();
    link->onBoardChose(12); // words off: nothing is sent
    EXPECT_TRUE(engine.vocalWords().empty());
    // Setting words turns them on. Passage 3 differs from the 12 chosen next, so the final words
    // can only come from the board's choice.
    engine.setVocalWords(MirelumeApp::SplitFlapCorpus::passage(3));
    link->onBoardChose(12);
    EXPECT_EQ(engine.vocalWords(), OrvaneKit::vocalWordsOf(MirelumeApp::SplitFlapCorpus::passage(12)));
    // The voice block reads the same passages and attributions.
    const auto corpus = MirelumeApp::defaultPassageCorpus();
    ASSERT_NE(corpus, nullptr);
    EXPECT_EQ(corpus->count(), 370);
    // Indexes past the end wrap round the count: 372 - 370 = 2.
    EXPECT_EQ(corpus->passage(372), MirelumeApp::SplitFlapCorpus::passage(2));
    EXPECT_EQ(corpus->attribution(5), MirelumeApp::SplitFlapCorpus::attribution(5));
}

} // namespace
} // namespace MirelumeTest
