// The visualizer host's Qt-free pieces: the strum against a real engine (read back through the flat
// interface and its MIDI-out echo), when the frame loop runs, the feed probe's summary, and the
// picker model over the selection and favourites stores.
#include <gtest/gtest.h>

#include "model/RealEngine.h"
#include "model/QvSkinSeed.h"
#include "model/QvVizFeedProbe.h"
#include "model/QvVizLoopState.h"
#include "model/QvVizPointerStrum.h"
#include "model/VisualizerPickerModel.h"
#include "model/VisualizerSelectionStore.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace MirelumeApp;
using S = OrvaneKit::VisualizerSkinID;

namespace {

// Returns at most 64 events per call. A negative result is raised to 0 before the cast, since as a
// size_t it would become a huge length for resize().
std::vector<CMidiOutEvent> drain(::OrvaneEngine* e) {
    std::vector<CMidiOutEvent> out(64);
    out.resize(static_cast<std::size_t>(std::max(orve_drain_midi_out(e, out.data(), 64), 0)));
    return out;
}

// Each gesture is followed by a render before the echoes are read. The second drain finds one
// event, not two, which shows that draining also removes what it returns.
TEST(VizStrumOnTheEngine, APressStrumsAndAReleaseEchoesTheNoteOff) {
    MirelumeTest::RealEngine engine;
    double now = 1.0;
    // The strum's clock stands still at 1.0, so the result cannot depend on how long the test
    // takes.
    QvVizPointerStrum strum(engine.h(), [&] { return now; });
    strum.pushExciter(S::cloud);
    strum.press(QvVizPointerStrum::unitPosition(0, 0, 640, 360));
    engine.render(1);
    auto echoes = drain(engine.h());
    ASSERT_EQ(echoes.size(), 1u);
    EXPECT_EQ(echoes[0].source, 3); // visual strum
    // The velocity checked next is 0.6 of MIDI's 127, that is 76.2, which ends up as 76 both in
    // the layer and in the echo.
    EXPECT_EQ(echoes[0].kind, 0);   // note-on
    // 0.6 of full velocity on a quiet resonator.
    EXPECT_EQ(orve_layer_last_strum_velocity(engine.h()), 76);
    EXPECT_EQ(echoes[0].velocity, 76);

    strum.release();
    engine.render(1);
    echoes = drain(engine.h());
    ASSERT_EQ(echoes.size(), 1u);
    EXPECT_EQ(echoes[0].source, 3);
    EXPECT_EQ(echoes[0].kind, 1); // note-off
}

// A link exists while the visualizer is in a window and has not failed; it runs only if the window
// is also exposed, not minimised and not covered. The setters report a change only when that
// overall state moves, so the order of the calls below decides each expected value.
TEST(QvVizLoopState, RunsOnlyInAnExposedUnminimisedUncoveredWindow) {
    using C = QvVizLoopState::Change;
    QvVizLoopState loop;
    EXPECT_FALSE(loop.hasLink());
    EXPECT_EQ(loop.setCovered(true), C::none); // no window yet: nothing to pause
    // The earlier covering was remembered although it changed nothing then, so the link starts out
    // paused.
    EXPECT_EQ(loop.setInWindow(true), C::paused);
    EXPECT_TRUE(loop.hasLink());
    EXPECT_EQ(loop.setCovered(false), C::resumed);
    EXPECT_TRUE(loop.running());
    // Two reasons to pause overlap here. Exposing the window again is not enough while it is
    // minimised; only clearing the last reason resumes the loop.
    EXPECT_EQ(loop.setExposed(false), C::paused);
    EXPECT_EQ(loop.setMinimised(true), C::none);
    EXPECT_EQ(loop.setExposed(true), C::none); // still minimised
    EXPECT_EQ(loop.setMinimised(false), C::resumed);
    // Leaving the window gives up the link instead of pausing it, so coming back reports started,
    // not resumed.
    EXPECT_EQ(loop.setInWindow(false), C::stopped);
    EXPECT_FALSE(loop.hasLink());
    EXPECT_EQ(loop.setInWindow(true), C::started);
    // The failure itself returns no change; the next setter reports it. That is why covering gives
    // stopped here and not paused.
    loop.setFatal();
    EXPECT_EQ(loop.setCovered(true), C::stopped);
    EXPECT_EQ(loop.setInWindow(true), C::none); // nothing restarts a failed visualizer
}

// The 59 frames run from 5.0 to 5.0 + 58/60, about 5.97, so the second is not yet full. The frame
// at 6.0 closes the window and is counted in it: 60 frames, 240 impulses / 60 = 4.0 per frame, and
// 60 onsets.
TEST(QvVizFeedProbe, SummarisesOneSecondAndStartsAgain) {
    QvVizFeedProbe probe;
    probe.windowStart = 5.0;
    VizFrameInput frame;
    frame.impulses.resize(4);
    for (auto& impulse : frame.impulses) impulse.amplitude = 0.5f;
    frame.noteOnsets.resize(1);
    for (int i = 0; i < 59; ++i) EXPECT_FALSE(probe.note(frame, 5.0 + i / 60.0).has_value());
    EXPECT_EQ(probe.note(frame, 6.0), "QVVIZFEED fps=60 impulses/frame=4.0 meanAmp=0.50 onsets=60");
    EXPECT_EQ(probe.frames, 0);
    // The next window starts at the closing frame's time, not at the time of the first frame after
    // it.
    EXPECT_EQ(probe.windowStart, 6.0);
    // A quiet window: no impulses gives meanAmp 0.00, not a division by zero.
    VizFrameInput quiet;
    EXPECT_EQ(probe.note(quiet, 7.5), "QVVIZFEED fps=1 impulses/frame=0.0 meanAmp=0.00 onsets=0");
}

// The state lives in the preference suites and stores; the picker is only a view over them. The
// suites are declared before the stores built on them, and both availability flags are read
// through callbacks, so flipping one in a test takes effect without rebuilding the stores.
struct PickerFixture : ::testing::Test {
    foundation::ManualDriver mainQueue;
    std::shared_ptr<foundation::PreferenceSuite> editor = foundation::PreferenceSuite::inMemory("editor");
    std::shared_ptr<foundation::PreferenceSuite> standard = foundation::PreferenceSuite::inMemory("standard");
    bool obsidian = true;
    bool hiResAvailable = true;
    int dismissed = 0;
    VisualizerSelectionStore store{editor, [this] { return obsidian; }};
    OrvaneKit::OrvaneFavoritesStore favorites{standard};
    VizHiResSetting hiRes{standard, [this] { return hiResAvailable; }};

    // Builds a new model on each call. Calls still see the same selection, favourites and setting
    // because they share the fixture's stores.
    VisualizerPickerModel picker() {
        return VisualizerPickerModel(
            store, favorites, hiRes, [this] { return obsidian; }, [this] { ++dismissed; });
    }
    static std::vector<S> skinsOf(const VisualizerPickerGroup& g) {
        std::vector<S> out;
        for (const auto& r : g.rows) out.push_back(r.skin);
        return out;
    }
    static bool anywhere(const std::vector<VisualizerPickerGroup>& groups, S skin) {
        for (const auto& g : groups)
            for (const auto& r : g.rows)
                if (r.skin == skin) return true;
        return false;
    }
    // Returns a pointer into `groups`, so the caller has to keep that vector alive while using the
    // row. Without a title the first match in group order wins, which for a favourite is its row
    // in the favourites group.
    static const VisualizerPickerRow* find(const std::vector<VisualizerPickerGroup>& groups, S skin,
                                           const std::string& title = {}) {
        for (const auto& g : groups)
            if (title.empty() || g.title == title)
                for (const auto& r : g.rows)
                    if (r.skin == skin) return &r;
        return nullptr;
    }
};

// A favourite that is not visible must not bring up the group on its own, so the title is checked
// again after veilChoir is toggled. koiPond is toggled before cloud, yet cloud is listed first:
// the order of toggling plays no part.
TEST_F(PickerFixture, FavouritesShowOnlyForVisibleSkins) {
    store.additionallyVisible.set({S::signalBench});
    EXPECT_NE(picker().groups().front().title, "FAVORITES");
    favorites.toggle(S::veilChoir); // not visible
    EXPECT_NE(picker().groups().front().title, "FAVORITES");
    favorites.toggle(S::koiPond);
    favorites.toggle(S::cloud);
    const auto groups = picker().groups();
    ASSERT_EQ(groups.front().title, "FAVORITES");
    EXPECT_EQ(groups.front().symbol, "star.fill");
    EXPECT_EQ(skinsOf(groups.front()), (std::vector<S>{S::cloud, S::koiPond})); // catalogue order
    // A favourite shows twice: among the favourites and in its section.
    const std::vector<VisualizerPickerGroup> sections(groups.begin() + 1, groups.end());
    // The favourites group was cut off above because find() would otherwise stop at the row there
    // and never look at the one in the section.
    const auto* inSection = find(sections, S::koiPond);
    ASSERT_NE(inSection, nullptr);
    EXPECT_TRUE(inSection->favorite);
    EXPECT_EQ(inSection->starSymbol(), "star.fill");
    EXPECT_EQ(inSection->starAccessibleLabel(), "Remove " + inSection->title + " from favorites");
    const auto* plain = find(groups, S::frost);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->starSymbol(), "star");
    EXPECT_EQ(plain->starAccessibleLabel(), "Add " + plain->title + " to favorites");
}

// Being both favourite and selected does not keep the skin visible once its support is gone. It
// was the only favourite, so its group has to disappear too instead of staying behind with no
// rows.
TEST_F(PickerFixture, AnUnsupportedObsidianBloomShowsNowhere) {
    favorites.toggle(S::obsidianBloom);
    store.select(S::obsidianBloom);
    EXPECT_TRUE(anywhere(picker().groups(), S::obsidianBloom));
    obsidian = false;
    const auto groups = picker().groups();
    EXPECT_FALSE(anywhere(groups, S::obsidianBloom));
    for (const auto& g : groups) EXPECT_FALSE(g.rows.empty()) << g.title;
}

// signalBench is visible because it was named in additionallyVisible, so it is not marked, even
// after the general switch is turned on. veilChoir appears through that switch alone and is
// marked.
TEST_F(PickerFixture, UnimplementedSkinsAreMarkedOnlyWhenShownForThatReason) {
    store.additionallyVisible.set({S::signalBench});
    auto groups = picker().groups();
    EXPECT_FALSE(anywhere(groups, S::veilChoir));
    EXPECT_FALSE(anywhere(groups, S::vocalTract));
    const auto* bench = find(groups, S::signalBench);
    ASSERT_NE(bench, nullptr);
    EXPECT_FALSE(bench->wip);
    EXPECT_EQ(groups.front().rows.front().skin, S::cloud); // the first section leads with the cloud
    EXPECT_TRUE(find({groups.front()}, S::signalBench) != nullptr);

    store.showsUnimplemented.set(true);
    groups = picker().groups();
    const auto* veil = find(groups, S::veilChoir, "EXPERIMENTAL");
    ASSERT_NE(veil, nullptr);
    EXPECT_TRUE(veil->wip);
    bench = find(groups, S::signalBench);
    ASSERT_NE(bench, nullptr);
    EXPECT_FALSE(bench->wip);
}

// The model is built before the selection changes and still reports frost, so it reads the store
// on each call and keeps no copy.
TEST_F(PickerFixture, RowsSelectAndDismissStarsOnlyToggle) {
    auto model = picker();
    store.select(S::frost);
    // Removing the key leaves the store's selection alone. Without this step, a tap on the
    // selected row that wrote nothing would go unnoticed.
    editor->remove(VisualizerSelectionStore::kSelectedKey);
    EXPECT_EQ(model.scrollTarget(), S::frost);
    EXPECT_TRUE(find(model.groups(), S::frost)->selected);
    EXPECT_FALSE(find(model.groups(), S::cloud)->selected);
    // The selected row again: selected once more (the preference rewritten) and dismissed.
    model.tapRow(S::frost);
    EXPECT_EQ(editor->string(VisualizerSelectionStore::kSelectedKey), "frost");
    EXPECT_EQ(dismissed, 1);
    model.tapStar(S::inkBio);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(store.selected.get(), S::frost);
    EXPECT_TRUE(favorites.isFavorite(S::inkBio));
    model.tapRow(S::newtonBasins);
    EXPECT_EQ(store.selected.get(), S::newtonBasins);
    EXPECT_EQ(editor->string(VisualizerSelectionStore::kSelectedKey), "newtonBasins");
    // Done is the third dismissal, after the two row taps; the star tap did not count, and Done
    // leaves the selection as it was.
    model.tapDone();
    EXPECT_EQ(dismissed, 3);
    EXPECT_EQ(store.selected.get(), S::newtonBasins);
}

// A setting never written reads as off with no stored value. Switching on and off again stores
// false instead of removing the key, so "restores" refers to the effective value.
TEST_F(PickerFixture, TheHiResSwitchWritesAtOnceAndTwiceRestores) {
    auto model = picker();
    ASSERT_TRUE(model.showsHiResRow());
    EXPECT_FALSE(model.hiResOn());
    EXPECT_FALSE(standard->boolean(VizHiResSetting::kKey).has_value());
    model.setHiResOn(true);
    EXPECT_TRUE(hiRes.isEnabled());
    EXPECT_EQ(standard->boolean(VizHiResSetting::kKey), true);
    model.setHiResOn(false);
    EXPECT_FALSE(hiRes.isEnabled());
    EXPECT_EQ(standard->boolean(VizHiResSetting::kKey), false);
}

TEST_F(PickerFixture, WithoutHiResAvailabilityThereIsNoHiResRow) {
    hiResAvailable = false;
    EXPECT_FALSE(picker().showsHiResRow());
}

} // namespace
