// The skin an editor opens with, the high-resolution setting, the host's skin list and the
// visualizer selection store.
#include <gtest/gtest.h>

#include "model/QvSkinSeed.h"
#include "model/QvVizHostSkins.h"
#include "model/VisualizerSelectionStore.h"

#include <foundation/MainQueue.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;
using S = VisualizerSkinID;

namespace {

// Reduces catalogue rows to their ids in the same order, so that tests can count single skins and
// compare whole lists.
std::vector<S> ids(const std::vector<OrvaneKit::VisualizerSkinInfo>& rows) {
    std::vector<S> out;
    for (const auto& row : rows) out.push_back(row.id);
    return out;
}

} // namespace

// A forced value shuts out the persisted skin even when it names no skin. The result need not be
// in the list that was passed: an empty list still gives cloud, so a caller cannot take the answer
// as proof that the skin is available.
TEST(QvSkinSeed, ForcedThenPersistedThenCloud) {
    const std::vector<S> available{S::cloud, S::frost, S::koiPond, S::ink};
    struct Case {
        QvEnvironment env;
        std::optional<S> persisted;
        std::vector<S> available;
        S expected;
        const char* why;
    };
    const std::vector<Case> cases{
        {{{"QV_VIZ_SKIN", "frost"}},
         S::koiPond,
         available,
         S::frost,
         "forced skin wins over the persisted one"},
        {{{"QV_VIZ_SKIN", "cloudy"}},
         S::koiPond,
         available,
         S::cloud,
         "unknown forced value: cloud, not persisted"},
        {{{"QV_VIZ_SKIN", "Frost"}}, S::koiPond, available, S::cloud, "raw values match exactly"},
        {{}, S::koiPond, available, S::koiPond, "persisted skin when nothing is forced"},
        {{}, std::nullopt, available, S::cloud, "nothing at all"},
        {{}, S::turing, available, S::cloud, "persisted but unavailable: cloud, not the first entry"},
        {{{"QV_VIZ_SKIN", "frost"}}, std::nullopt, {}, S::cloud, "empty list"},
        {{}, S::ink, {S::ink}, S::ink, "available without cloud"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QvSkinSeed::resolve(c.env, c.persisted, c.available), c.expected) << c.why;
}

// The stored preference counts once per setting object, so an outside change does not flip it
// during a run, while setEnabled takes effect at once. The device answer is remembered too: two
// questions lead to one call.
TEST(VizHiResSetting, PreferenceIsReadOnceAndDeviceAskedOnce) {
    auto prefs = foundation::PreferenceSuite::inMemory("hires");
    prefs->set(VizHiResSetting::kKey, true);
    int asks = 0;
    VizHiResSetting setting(prefs, [&asks] {
        ++asks;
        return true;
    });
    EXPECT_TRUE(setting.isEnabled());
    prefs->set(VizHiResSetting::kKey, false); // changed from outside during the run
    EXPECT_TRUE(setting.isEnabled());
    EXPECT_TRUE(setting.availableOnThisSurface());
    EXPECT_TRUE(setting.availableOnThisSurface());
    EXPECT_EQ(asks, 1);

    setting.setEnabled(false); // the picker's switch: this run and the next
    EXPECT_FALSE(setting.isEnabled());
    EXPECT_EQ(prefs->boolean(VizHiResSetting::kKey), false);
}

// With nothing stored the setting is off, and without a device query the surface counts as unable.
// The text "yes" under the key is not converted to a boolean; it reads as false.
TEST(VizHiResSetting, AbsentOrForeignPreferenceAndNoDeviceQueryAreFalse) {
    auto prefs = foundation::PreferenceSuite::inMemory("hires-absent");
    VizHiResSetting absent(prefs);
    EXPECT_FALSE(absent.isEnabled());
    EXPECT_FALSE(absent.availableOnThisSurface());
    prefs->set(VizHiResSetting::kKey, "yes");
    VizHiResSetting foreign(prefs);
    EXPECT_FALSE(foreign.isEnabled());
}

TEST(QvVizHostSkins, FortyEightSkinsInTheHostOrder) {
    const auto all = QvVizHostSkins::selectableSkins();
    ASSERT_EQ(all.size(), 48u);
    // A duplicate would make the set smaller than the list, so equal sizes show that the 48
    // entries differ.
    EXPECT_EQ(std::set<S>(all.begin(), all.end()).size(), 48u);
    EXPECT_EQ(std::ranges::count(all, S::veilChoir), 0);
    const std::vector<S> head{S::cloud,      S::cymaticBasin, S::liquidMercury,
                              S::inkCurrent, S::signalFlow,   S::ink};
    // This form of std::equal reads as many entries from the list as head has, which the size
    // assertion above makes valid.
    EXPECT_TRUE(std::equal(head.begin(), head.end(), all.begin()));
    // Pinning one place inside the list and the last two catches a skin inserted or moved ahead of
    // them, which the count alone would miss.
    EXPECT_EQ(all[37], S::obsidianBloom);
    EXPECT_EQ(all[46], S::signalBench);
    EXPECT_EQ(all[47], S::vocalTract);
}

// The predicate says which skins can be drawn. It returns false for signalBench and vocalTract as
// well, but these two stay at the end of the list whatever it says.
TEST(QvVizHostSkins, UndrawableSkinsDropButTheOwnViewsStay) {
    const auto onlyInk = QvVizHostSkins::selectableSkins([](S s) { return s == S::ink; });
    EXPECT_EQ(onlyInk, (std::vector<S>{S::ink, S::signalBench, S::vocalTract}));
}

class SelectionStoreTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the driver outlives the preferences and any store made
    // in a test body.
    foundation::ManualDriver driver;
    std::shared_ptr<foundation::PreferenceSuite> prefs = foundation::PreferenceSuite::inMemory("selection");
};

// Falling back to cloud is not a choice, so nothing is written. Assigning cloud afterwards is one
// and is stored although the value is the same; QvSkinSelection differs here and writes nothing
// for an unchanged skin.
TEST_F(SelectionStoreTest, NothingStoredSelectsCloudAndWritesNothingUntilAssigned) {
    VisualizerSelectionStore store(prefs);
    EXPECT_EQ(store.selected.get(), S::cloud);
    EXPECT_FALSE(prefs->contains(VisualizerSelectionStore::kSelectedKey));
    store.selected.set(S::cloud); // an unchanged value is written too
    EXPECT_EQ(prefs->string(VisualizerSelectionStore::kSelectedKey), "cloud");
}

// A stored name must match exactly, so another case or a leading space gives cloud. The unusable
// text stays in the preferences until a skin is assigned.
TEST_F(SelectionStoreTest, RestoresExactRawValuesOnly) {
    struct Case {
        const char* stored;
        S expected;
    };
    // veilChoir is restored although the host's list leaves it out: this store asks whether the
    // name is known, not whether the skin is on offer.
    for (const Case& c : {Case{"koiPond", S::koiPond}, Case{"koipond", S::cloud}, Case{"", S::cloud},
                          Case{"veilChoir", S::veilChoir}, Case{" koiPond", S::cloud}}) {
        prefs->set(VisualizerSelectionStore::kSelectedKey, c.stored);
        // Restoring happens on construction, so each stored value needs a new store.
        VisualizerSelectionStore store(prefs);
        EXPECT_EQ(store.selected.get(), c.expected) << c.stored;
        EXPECT_EQ(prefs->string(VisualizerSelectionStore::kSelectedKey), c.stored)
            << "restoring writes nothing";
    }
    // A number under the key is treated like an unknown name.
    prefs->set(VisualizerSelectionStore::kSelectedKey, 7);
    EXPECT_EQ(VisualizerSelectionStore(prefs).selected.get(), S::cloud);
}

TEST_F(SelectionStoreTest, SelectStoresAndAnnouncesTheSkin) {
    VisualizerSelectionStore store(prefs);
    int announced = 0;
    auto sub = store.onObjectWillChange([&announced] { ++announced; });
    std::vector<S> seen;
    // dropFirst skips the value delivered on subscribing, which leaves just the changes in the
    // list.
    auto values = store.selected.subscribe([&seen](const S& s) { seen.push_back(s); }, {.dropFirst = 1});
    EXPECT_TRUE(store.select(S::newtonBasins));
    EXPECT_EQ(store.selected.get(), S::newtonBasins);
    EXPECT_EQ(prefs->string(VisualizerSelectionStore::kSelectedKey), "newtonBasins");
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(seen, std::vector<S>{S::newtonBasins});
}

// Three inputs shape the list: skins made visible in addition, the gate for obsidianBloom, and the
// switch that shows the whole catalogue. The gate is a function asked again on each read, so a
// change in its answer needs no new store.
TEST_F(SelectionStoreTest, VisibleSkinsFollowTheCatalogueTheExtrasAndTheObsidianGate) {
    bool obsidian = true;
    VisualizerSelectionStore store(prefs, [&obsidian] { return obsidian; });
    store.additionallyVisible.set({S::signalBench});
    auto rows = ids(store.visibleSkins());
    EXPECT_EQ(rows.size(), 47u);
    EXPECT_EQ(std::ranges::count(rows, S::veilChoir), 0);
    // Of the two own views, signalBench is listed because it was added above, and vocalTract stays
    // out because it was not.
    EXPECT_EQ(std::ranges::count(rows, S::vocalTract), 0);
    EXPECT_EQ(std::ranges::count(rows, S::signalBench), 1);

    obsidian = false; // asked at every read
    rows = ids(store.visibleSkins());
    // The 47 rows from before, less obsidianBloom.
    EXPECT_EQ(rows.size(), 46u);
    EXPECT_EQ(std::ranges::count(rows, S::obsidianBloom), 0);

    obsidian = true;
    store.showsUnimplemented.set(true);
    rows = ids(store.visibleSkins());
    EXPECT_EQ(rows, ids(OrvaneKit::VisualizerCatalog::all())) << "every row, in catalogue order";
}

// A store built without a gate behaves as if the gate had said yes.
TEST_F(SelectionStoreTest, WithoutAGateObsidianBloomIsOffered) {
    VisualizerSelectionStore store(prefs);
    EXPECT_EQ(std::ranges::count(ids(store.visibleSkins()), S::obsidianBloom), 1);
}
