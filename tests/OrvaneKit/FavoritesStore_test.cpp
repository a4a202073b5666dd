// Favourite sounds and skins over an in-memory preference suite: what is published, in which
// order, and what is stored.
#include "OrvaneKit/OrvaneFavoritesStore.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace OrvaneKit;
using Kind = OrvaneFavoritesStore::SoundKind;
using Keys = std::set<std::string>;

namespace {

// Reads the suite, not the store, so a test can tell what was written from what was published. A
// missing or unreadable list counts as empty, and the set hides stored order and repeats.
Keys storedSounds(const foundation::PreferenceSuite& suite) {
    const auto stored = suite.strings(OrvaneFavoritesStore::kSoundsKey);
    return stored ? Keys(stored->begin(), stored->end()) : Keys{};
}

// Records every publication of the sound keys after the one handed over at subscription.
struct SoundLog {
    // The callback captures this, so a log has to stay where it was built: a copy or a move would
    // leave the subscription writing into the old object.
    explicit SoundLog(OrvaneFavoritesStore& store)
        : subscription(store.soundKeys.subscribe([this](const Keys& k) { published.push_back(k); }, {1})) {}
    // Declared before the subscription, so it exists before the callback can run and is destroyed
    // after the subscription has gone.
    std::vector<Keys> published;
    foundation::Subscription subscription;
};

} // namespace

TEST(FavoritesStore, TogglingASoundPublishesThenStores) {
    auto suite = foundation::PreferenceSuite::inMemory("favourites");
    OrvaneFavoritesStore store(suite, true);
    SoundLog log(store);
    // Holds what the suite contained at the moment of each publication, which shows the order of
    // publishing and writing.
    std::vector<Keys> storedWhenPublished;
    auto watch = store.soundKeys.subscribe(
        [&](const Keys&) { storedWhenPublished.push_back(storedSounds(*suite)); }, {1});

    store.toggle(Kind::user, "Pad");
    EXPECT_TRUE(store.isFavorite(Kind::user, "Pad"));
    EXPECT_FALSE(store.isFavorite(Kind::curated, "Pad"));
    // An insertion publishes twice: the removal that found nothing, then the new set.
    EXPECT_EQ(log.published, (std::vector<Keys>{{}, {"u:Pad"}}));
    EXPECT_EQ(storedWhenPublished, (std::vector<Keys>{{}, {}})); // published before written
    EXPECT_EQ(storedSounds(*suite), Keys{"u:Pad"});

    store.toggle(Kind::curated, "Pad");
    EXPECT_EQ(storedSounds(*suite), (Keys{"u:Pad", "c:Pad"}));
    const auto storedBefore = suite->value(OrvaneFavoritesStore::kSoundsKey);
    store.toggle(Kind::baseline, "x:y");
    store.toggle(Kind::baseline, "x:y"); // a removal publishes once
    // Three insertions at two publications each and one removal at one: 3 * 2 + 1 = 7.
    EXPECT_EQ(log.published.size(), 7u);
    EXPECT_EQ(store.soundKeys.get(), (Keys{"u:Pad", "c:Pad"}));
    // Compares the raw JSON array, so the order of the entries has to come back as well, not just
    // the same set.
    EXPECT_EQ(suite->value(OrvaneFavoritesStore::kSoundsKey), storedBefore);
}

TEST(FavoritesStore, PruningForgetsOnlyMissingUserSounds) {
    auto suite = foundation::PreferenceSuite::inMemory("prune");
    // Five entries, one of them a repeat. The letter before the colon is the kind of sound, and
    // pruning looks at the u entries alone.
    suite->set(OrvaneFavoritesStore::kSoundsKey, nlohmann::json{"u:A", "u:B", "c:A", "b:Gone", "u:A"});
    {
        OrvaneFavoritesStore store(suite, true);
        EXPECT_EQ(store.soundKeys.get(), (Keys{"u:A", "u:B", "c:A", "b:Gone"})); // a repeat loads once
        SoundLog log(store);
        // The argument lists the user sounds that still exist, by bare name without the u prefix.
        // C exists but is no favourite, and it is not added.
        store.pruneStaleUserSounds({"A", "B", "C"});
        EXPECT_TRUE(log.published.empty()); // nothing to remove: nothing published or written
        // Still five with the repeat: a write from the loaded set would have left four.
        EXPECT_EQ(suite->value(OrvaneFavoritesStore::kSoundsKey)->size(), 5u);

        store.pruneStaleUserSounds({"B"});
        EXPECT_EQ(log.published, (std::vector<Keys>{{"u:B", "c:A", "b:Gone"}}));
        // With true as the second constructor argument, an empty list means that no user sound
        // exists, so u:B goes too.
        store.pruneStaleUserSounds({});
        EXPECT_EQ(store.soundKeys.get(), (Keys{"c:A", "b:Gone"}));
        EXPECT_EQ(storedSounds(*suite), (Keys{"c:A", "b:Gone"}));
    }
    suite->set(OrvaneFavoritesStore::kSoundsKey, nlohmann::json{"u:A"});
    // With false, the same empty list leaves the favourite alone.
    OrvaneFavoritesStore keeping(suite, false);
    keeping.pruneStaleUserSounds({});
    EXPECT_TRUE(keeping.isFavorite(Kind::user, "A"));
}

TEST(FavoritesStore, SkinsDropUnknownNames) {
    auto suite = foundation::PreferenceSuite::inMemory("skins");
    suite->set(OrvaneFavoritesStore::kSkinsKey, nlohmann::json{"inkCurrent", "retiredSkin", "vocalTract"});
    OrvaneFavoritesStore store(suite);
    EXPECT_EQ(store.skinIDs.get(),
              (std::set<VisualizerSkinID>{VisualizerSkinID::inkCurrent, VisualizerSkinID::vocalTract}));
    // The unknown name stays in the suite until the next toggle writes the loaded set back, which
    // is when retiredSkin disappears.
    EXPECT_EQ(suite->strings(OrvaneFavoritesStore::kSkinsKey)->size(), 3u); // not rewritten on load

    store.toggle(VisualizerSkinID::cloud);
    EXPECT_TRUE(store.isFavorite(VisualizerSkinID::cloud));
    const auto stored = suite->strings(OrvaneFavoritesStore::kSkinsKey);
    EXPECT_EQ(std::set<std::string>(stored->begin(), stored->end()),
              (std::set<std::string>{"cloud", "inkCurrent", "vocalTract"}));
}

TEST(FavoritesStore, UnreadableValuesGiveEmptySets) {
    auto suite = foundation::PreferenceSuite::inMemory("unreadable");
    // One entry that is not a string makes the whole list unreadable, so u:A is not rescued.
    suite->set(OrvaneFavoritesStore::kSoundsKey, nlohmann::json{"u:A", 5});
    // A bare string is not a one-element list, although cloud is a valid skin name.
    suite->set(OrvaneFavoritesStore::kSkinsKey, "cloud");
    OrvaneFavoritesStore store(suite);
    EXPECT_TRUE(store.soundKeys.get().empty());
    EXPECT_TRUE(store.skinIDs.get().empty());

    // Without a store: the shared group suite (in the tests' temporary configuration folder).
    const OrvaneFavoritesStore shared;
    EXPECT_EQ(shared.defaults()->name(), foundation::PreferenceSuite::kGroupSuite);
}

TEST(VisualizerSkins, CatalogueOrderAndRawNames) {
    ASSERT_EQ(allCases<VisualizerSkinID>().size(), 49u);
    EXPECT_EQ(rawValue(VisualizerSkinID::cymaticBasin), "cymaticBasin");
    // The enumerator's number is its place in the catalogue, here the last of 49, while rawValue
    // gives the name that is stored.
    EXPECT_EQ(static_cast<int>(VisualizerSkinID::vocalTract), 48);
    for (VisualizerSkinID skin : allCases<VisualizerSkinID>()) {
        EXPECT_EQ(fromRaw<VisualizerSkinID>(rawValue(skin)), skin);
    }
    // Matching is case-sensitive: the skin is stored as cloud.
    EXPECT_FALSE(fromRaw<VisualizerSkinID>(std::string_view("Cloud")));
    EXPECT_EQ(fromRaw<OrvaneFavoritesStore::SoundKind>(std::string_view("u")), Kind::user);
    EXPECT_FALSE(fromRaw<OrvaneFavoritesStore::SoundKind>(std::string_view("x")));
}
