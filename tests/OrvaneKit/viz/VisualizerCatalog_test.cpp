// The skin catalogue against its case tables (data/catalogue*.json): the 49 rows, the picker's
// sections, reading stored skins back, and the wire codes of every skin.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "OrvaneKit/viz/VisualizerCatalog.h"
#include "OrvaneKit/viz/WireSkinCode.h"
#include "VizTestData.h"

using namespace OrvaneKit;
using nlohmann::json;

namespace {

// Throws on a name that is no skin, so a misspelt table entry ends the test with that name instead
// of being compared as an empty value.
VisualizerSkinID skinNamed(const json& v) {
    const auto skin = fromRaw<VisualizerSkinID>(std::string_view(v.get_ref<const std::string&>()));
    if (!skin) {
        throw std::runtime_error("table names an unknown skin " + v.get<std::string>());
    }
    return *skin;
}

// A colour in the tables is either a name, looked up in named, or a triple of components. Both
// lookups use at(), so an absent name or a short triple throws.
VisualizerColor colorOf(const json& v, const json& named) {
    const json& triple = v.is_string() ? named.at(v.get<std::string>()) : v;
    return {viz_test::readFloat(triple.at(0)), viz_test::readFloat(triple.at(1)),
            viz_test::readFloat(triple.at(2))};
}

// Raw id strings, so a mismatched section prints names that can be found in the table.
std::vector<std::string> idsOf(const std::vector<VisualizerSkinInfo>& rows) {
    std::vector<std::string> ids;
    for (const VisualizerSkinInfo& row : rows) ids.emplace_back(rawValue(row.id));
    return ids;
}

} // namespace

TEST(VisualizerCatalog, RowsMatchTheTableInPickerOrder) {
    const json table = viz_test::loadTable("catalogue.json");
    const json& rows = table.at("rows");
    const auto& all = VisualizerCatalog::all();
    // Both sizes are fatal checks because the loop indexes the two lists with one counter.
    ASSERT_EQ(rows.size(), 49u);
    ASSERT_EQ(all.size(), 49u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const json& want = rows[i];
        const VisualizerSkinInfo& row = all[i];
        SCOPED_TRACE("position " + std::to_string(i + 1) + " " + want.at("id").get<std::string>());
        EXPECT_EQ(row.id, skinNamed(want.at("id")));
        EXPECT_EQ(tag(row.id), want.at("tag").get<int>());
        EXPECT_EQ(row.title, want.at("title").get<std::string>());
        EXPECT_EQ(row.blurb, want.at("blurb").get<std::string>());
        // Any tier text other than "free" is taken as experimental.
        EXPECT_EQ(row.tier, want.at("tier") == "free" ? VisualizerTier::free : VisualizerTier::experimental);
        // A null in the table stands for a skin outside any family; otherwise has_value is
        // asserted before the dereference.
        if (want.at("family").is_null()) {
            EXPECT_FALSE(row.family.has_value());
        } else {
            ASSERT_TRUE(row.family.has_value());
            EXPECT_EQ(rawValue(*row.family), want.at("family").get<std::string>());
        }
        EXPECT_EQ(row.implemented, want.at("implemented").get<bool>());
        std::vector<VisualizerColor> palette;
        for (const json& c : want.at("previewPalette"))
            palette.push_back(colorOf(c, table.at("namedColors")));
        EXPECT_EQ(row.previewPalette, palette);
        const auto code = wireSkinCode(row.id);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(static_cast<int>(*code), want.at("wireCode").get<int>());
        EXPECT_EQ(VisualizerCatalog::info(row.id), row);
    }
}

TEST(VisualizerCatalog, NamedColoursAndEveryIdOnce) {
    const json table = viz_test::loadTable("catalogue.json");
    const json& named = table.at("namedColors");
    EXPECT_EQ(VisualizerCatalog::indigo, colorOf(named.at("indigo"), named));
    EXPECT_EQ(VisualizerCatalog::royal, colorOf(named.at("royal"), named));
    EXPECT_EQ(VisualizerCatalog::azure, colorOf(named.at("azure"), named));
    EXPECT_EQ(VisualizerCatalog::ice, colorOf(named.at("ice"), named));
    EXPECT_EQ(VisualizerCatalog::teal, colorOf(named.at("teal"), named));
    EXPECT_EQ(VisualizerCatalog::amber, colorOf(named.at("amber"), named));

    const auto& all = VisualizerCatalog::all();
    // begin and end come from separate calls, so allCases has to return the same container both
    // times.
    const std::set<VisualizerSkinID> ids(allCases<VisualizerSkinID>().begin(),
                                         allCases<VisualizerSkinID>().end());
    std::set<VisualizerSkinID> listed;
    for (const auto& row : all) {
        // insert reports false for an id seen before, which names the duplicate; the set
        // comparison afterwards then catches ids that are missing.
        EXPECT_TRUE(listed.insert(row.id).second) << rawValue(row.id);
    }
    EXPECT_EQ(listed, ids);
    // Position and tag are separate things: the thirteenth row has tag 13, but the twentieth has
    // tag 12. Code must not derive one from the other.
    EXPECT_EQ(all[12].id, VisualizerSkinID::fieldBands);
    EXPECT_EQ(tag(all[12].id), 13);
    EXPECT_EQ(all[19].id, VisualizerSkinID::turing);
    EXPECT_EQ(tag(all[19].id), 12);
    EXPECT_EQ(VisualizerCatalog::info(VisualizerSkinID::newtonBasins).title, "Shattered Light");
    std::vector<VisualizerSkinID> unimplemented;
    for (const auto& row : all) {
        if (!row.implemented) unimplemented.push_back(row.id);
        // Membership of a family implies the experimental tier; the reverse is not checked.
        if (row.family) {
            EXPECT_EQ(row.tier, VisualizerTier::experimental) << rawValue(row.id);
        }
    }
    // Compared as vectors, not sets, so the picker order of the three is fixed too.
    EXPECT_EQ(unimplemented,
              (std::vector<VisualizerSkinID>{VisualizerSkinID::veilChoir, VisualizerSkinID::signalBench,
                                             VisualizerSkinID::vocalTract}));
}

// Compares addresses, not contents: equal lists at different addresses would mean the catalogue
// had been built more than once.
TEST(VisualizerCatalog, BuiltOnceWhicheverThreadAsksFirst) {
    std::vector<const std::vector<VisualizerSkinInfo>*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and the vector was sized beforehand, so no lock is
    // needed; the joins make the results visible before they are compared. i is captured by value
    // because the loop goes on changing it.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &VisualizerCatalog::all(); });
    for (auto& t : threads) t.join();
    for (const auto* list : seen) EXPECT_EQ(list, seen.front());
}

TEST(VisualizerCatalog, SubstituteRowWhenTheTableLacksTheSkin) {
    const std::vector<VisualizerSkinInfo> shortList{VisualizerCatalog::info(VisualizerSkinID::frost)};
    // koiPond is not in the one-row list, so the answer carries cloud's id, not the requested one,
    // with an empty blurb and a single-colour palette. frost is in the list, so asking for it
    // finds its own row.
    const VisualizerSkinInfo substitute = VisualizerCatalog::info(VisualizerSkinID::koiPond, shortList);
    EXPECT_EQ(substitute, (VisualizerSkinInfo{VisualizerSkinID::cloud,
                                              "Cloud",
                                              "",
                                              VisualizerTier::free,
                                              {VisualizerCatalog::indigo},
                                              true,
                                              std::nullopt}));
    EXPECT_EQ(VisualizerCatalog::info(VisualizerSkinID::frost, shortList).title, "Frost");
}

TEST(VisualizerCatalog, SectionsForTheTabledArguments) {
    const json table = viz_test::loadTable("catalogue_sections.json");
    for (const json& c : table.at("sections")) {
        std::set<VisualizerSkinID> extra;
        for (const json& id : c.at("additionallyVisible")) extra.insert(skinNamed(id));
        SCOPED_TRACE(c.at("additionallyVisible").dump() +
                     (c.at("includeUnimplemented") ? " with unimplemented" : ""));
        const auto sections = VisualizerCatalog::sections(c.at("includeUnimplemented").get<bool>(), extra);
        const json& want = c.at("sections");
        ASSERT_EQ(sections.size(), want.size());
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const std::string kind = want[i].at("kind");
            // Any kind other than the two tiers is read as the blackWhite family, so a table entry
            // for another family would need a new branch here.
            const auto expectedKind = kind == "free" ? VisualizerSection::Kind::freeTier()
                                      : kind == "experimental"
                                          ? VisualizerSection::Kind::experimentalTier()
                                          : VisualizerSection::Kind::ofFamily(VisualizerFamily::blackWhite);
            EXPECT_EQ(sections[i].kind, expectedKind);
            EXPECT_EQ(sections[i].title, want[i].at("title").get<std::string>());
            EXPECT_EQ(idsOf(sections[i].skins), want[i].at("skins").get<std::vector<std::string>>());
        }
    }
}

TEST(VisualizerSkinID, ResolveStoredValuesExactlyOrFallBack) {
    const json table = viz_test::loadTable("catalogue_sections.json");
    EXPECT_EQ(kVisualizerSkinFallback, VisualizerSkinID::cloud);
    // Entries are pairs: the stored text, or null for nothing stored, and the skin it must resolve
    // to.
    for (const json& c : table.at("resolve")) {
        const std::optional<std::string> stored =
            c.at(0).is_null() ? std::nullopt : std::optional<std::string>(c.at(0).get<std::string>());
        SCOPED_TRACE(c.dump());
        EXPECT_EQ(resolveSkin(stored ? std::optional<std::string_view>(*stored) : std::nullopt),
                  skinNamed(c.at(1)));
        // Exact construction yields a skin only where resolve did not fall back on a foreign string.
        if (stored && *stored != rawValue(skinNamed(c.at(1)))) {
            EXPECT_FALSE(fromRaw<VisualizerSkinID>(std::string_view(*stored)).has_value());
        }
    }
}

TEST(VisualizerSkinID, DocumentsHoldTheBareRawValue) {
    for (VisualizerSkinID skin : allCases<VisualizerSkinID>()) {
        const json encoded = skin;
        EXPECT_EQ(encoded, json(std::string(rawValue(skin))));
        EXPECT_EQ(encoded.get<VisualizerSkinID>(), skin);
        // Goes through text and back, so the decoder sees a parsed document and not the value just
        // built.
        EXPECT_EQ(decodeSkinID(json::parse(encoded.dump())), skin);
    }
    const json doc = {{"skin", VisualizerSkinID::juliaSpiral}};
    EXPECT_EQ(doc.dump(), R"({"skin":"juliaSpiral"})");
    // Matching is exact: case, surrounding space and type all count. The two readers differ in how
    // they refuse: decodeSkinID returns nothing, while get throws, so callers of get on stored
    // data must be ready for type_error.
    for (const json& bad :
         {json("Cloud"), json(" cloud"), json(""), json(3), json(nullptr), json::array({"cloud"})}) {
        EXPECT_FALSE(decodeSkinID(bad).has_value()) << bad.dump();
        EXPECT_THROW((void)bad.get<VisualizerSkinID>(), json::type_error) << bad.dump();
    }
}

TEST(WireSkinCode, EveryCodeNamesItsSkinAndBack) {
    ASSERT_EQ(allCases<WireSkinCode>().size(), 49u);
    std::set<VisualizerSkinID> named;
    for (WireSkinCode code : allCases<WireSkinCode>()) {
        // 45 is a gap in the numbering, with 46 and 49 in use beyond it, so a code cannot serve as
        // a list index.
        EXPECT_NE(rawValue(code), 45);
        EXPECT_EQ(wireSkinCode(skinID(code)), code);
        named.insert(skinID(code));
    }
    // 49 codes giving 49 distinct skins means no two codes share one.
    EXPECT_EQ(named.size(), 49u);
    EXPECT_EQ(fromRaw<WireSkinCode>(49), WireSkinCode::vocalTract);
    EXPECT_EQ(fromRaw<WireSkinCode>(46), WireSkinCode::fieldAscii);
    EXPECT_EQ(skinID(WireSkinCode::fieldAscii), VisualizerSkinID::fieldAscii);
    // 255 has to stay unassigned because a take header stores it to mean no fixed skin.
    for (int unassigned : {45, 50, 200, 255}) {
        EXPECT_FALSE(fromRaw<WireSkinCode>(unassigned).has_value()) << unassigned;
    }
}
