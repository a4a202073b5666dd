// The custom scale editor's model over a store in memory: chip names on any root, the toggle that
// keeps two notes, CLEAR, the copy menu and copying, loading (cleaned, defaults, never saving),
// out-of-range slots, and the chip grid's columns.
#include "panels/tuning/model/CustomScaleEditorModel.h"

#include "OrvaneKit/CustomScaleStore.h"

#include <foundation/PreferenceSuite.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
using Ints = std::vector<std::int64_t>;

// Exercises CustomScaleEditorModel without any widgets, on a store whose preferences live in
// memory. make() builds a model for a slot and root, loads it and counts its save reports in
// saves. Tests compare the selection with the stored integers, or with a snapshot of all
// preferences where nothing may be written. The grid arithmetic at the end is static and needs
// neither a store nor the fixture.
class ScaleEditorModel : public ::testing::Test {
protected:
    std::shared_ptr<foundation::PreferenceSuite> prefs = foundation::PreferenceSuite::inMemory("scales");
    OrvaneKit::CustomScaleStore store{prefs};
    int saves = 0;
    // The model keeps a pointer to the store and a callback into the fixture, so it must not
    // outlive the test. Loading is a separate call after construction.
    CustomScaleEditorModel make(std::int64_t slot, std::int64_t root = 0) {
        CustomScaleEditorModel m(slot, &store, root, [this] { ++saves; });
        m.load();
        return m;
    }
};

TEST_F(ScaleEditorModel, ChipsAreNamedOnTheRoot) {
    struct Case {
        std::int64_t root;
        int interval;
        const char* name;
    };
    // A remainder in C++ takes the sign of the dividend, so negative roots need a correction: -13
    // gives -1, then 11, and one semitone up is 12, back to 0, C. The smallest 64-bit value leaves
    // -8, which becomes 4, E; the largest leaves 7, G.
    for (const Case& c : std::vector<Case>{{0, 0, "C"},
                                           {2, 0, "D"},
                                           {2, 11, "C\u266f"},
                                           {-1, 0, "B"},
                                           {-13, 1, "C"},
                                           {14, 0, "D"},
                                           {std::numeric_limits<std::int64_t>::min(), 0, "E"},
                                           {std::numeric_limits<std::int64_t>::max(), 0, "G"}}) {
        CustomScaleEditorModel m(0, &store, c.root, {});
        EXPECT_EQ(m.chipName(c.interval), c.name) << c.root << " " << c.interval;
    }
    EXPECT_EQ(make(0, 14).header(), "CUSTOM 1 \u00b7 D");
    EXPECT_EQ(make(5, 0).header(), "CUSTOM 6 \u00b7 C");
    // The header shows slot + 1, and here that no longer fits a signed 64-bit integer, so a plain
    // signed addition would overflow.
    EXPECT_EQ(make(std::numeric_limits<std::int64_t>::max()).header(), "CUSTOM 9223372036854775808 \u00b7 C");
}

TEST_F(ScaleEditorModel, ToggleKeepsTwoNotes) {
    store.save({0, 4}, 0);
    CustomScaleEditorModel m = make(0);
    const auto before = prefs->snapshot();
    // Removing 4 would leave the root alone, so toggle() returns false and neither saves nor
    // reports.
    EXPECT_FALSE(m.toggle(4));
    EXPECT_EQ(m.selection(), (Ints{0, 4}));
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(prefs->snapshot(), before);

    EXPECT_TRUE(m.toggle(7));
    EXPECT_EQ(m.selection(), (Ints{0, 4, 7}));
    EXPECT_TRUE(m.toggle(4));
    EXPECT_EQ(m.selection(), (Ints{0, 7}));
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(prefs->integers("scale.custom.1"), (Ints{0, 7}));
    EXPECT_EQ(m.noteCount(), "2 notes");
}

TEST_F(ScaleEditorModel, ClearAndCopy) {
    CustomScaleEditorModel m = make(2);
    m.clear();
    EXPECT_EQ(m.selection(), (Ints{0, 7}));
    EXPECT_EQ(prefs->integers("scale.custom.3"), (Ints{0, 7}));
    m.copy(OrvaneKit::GlissScale::major);
    EXPECT_EQ(m.selection(), (Ints{0, 2, 4, 5, 7, 9, 11}));
    EXPECT_EQ(m.noteCount(), "7 notes");
    m.copy(OrvaneKit::GlissScale::chromatic);
    EXPECT_EQ(m.count(), 12);
    // Copied over a full chromatic set, so a merge would leave all twelve notes on.
    m.copy(OrvaneKit::GlissScale::pentaMinor);
    EXPECT_EQ(m.selection(), OrvaneKit::intervals(OrvaneKit::GlissScale::pentaMinor))
        << "replaces, never merges";
    // One report for clear() and one for each of the three copies.
    EXPECT_EQ(saves, 4);
    EXPECT_EQ(prefs->integers("scale.custom.3"), OrvaneKit::intervals(OrvaneKit::GlissScale::pentaMinor));
}

TEST_F(ScaleEditorModel, TheCopyMenuHoldsTheBuiltInScales) {
    const auto& scales = CustomScaleEditorModel::copyScales();
    ASSERT_EQ(scales.size(), 23u);
    EXPECT_EQ(OrvaneKit::label(scales.front()), "Pent\u2212");
    EXPECT_EQ(OrvaneKit::label(scales.back()), "Phryg dom");
    // No entry may be a custom slot, so the menu offers built-in scales alone.
    for (OrvaneKit::GlissScale s : scales) EXPECT_FALSE(OrvaneKit::customSlot(s).has_value());
}

TEST_F(ScaleEditorModel, LoadingCleansFallsBackAndNeverSaves) {
    prefs->set("scale.custom.1", nlohmann::json::array({3, 15, 3}));
    // 15 wraps to 3, the duplicates merge and the root 0 is added.
    EXPECT_EQ(make(0).selection(), (Ints{0, 3}));
    struct Case {
        std::optional<nlohmann::json> stored;
    };
    // Absent, empty, holding text, not a list, and holding a fraction. A list with one bad entry
    // is dropped whole: [1.5, 2] gives the defaults, not {0, 2}.
    for (const Case& c : std::vector<Case>{{std::nullopt},
                                           {nlohmann::json::array()},
                                           {nlohmann::json::array({"a", 2})},
                                           {nlohmann::json(4)},
                                           {nlohmann::json::array({1.5, 2})}}) {
        if (c.stored)
            prefs->set("scale.custom.1", *c.stored);
        else
            prefs->remove("scale.custom.1");
        EXPECT_EQ(make(0).selection(), (Ints{0, 2, 4, 7, 11})) << (c.stored ? c.stored->dump() : "absent");
    }
    prefs->set("scale.custom.3", nlohmann::json::array({0, 5, 9}));
    const auto before = prefs->snapshot();
    CustomScaleEditorModel m = make(0);
    // Changing the slot loads the new slot's notes at once, without a call to load() here.
    m.setSlot(2);
    EXPECT_EQ(m.selection(), (Ints{0, 5, 9}));
    m.setRootPitchClass(4);
    EXPECT_EQ(m.selection(), (Ints{0, 5, 9})) << "a new root renames only";
    EXPECT_EQ(m.chipName(0), "E");
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(prefs->snapshot(), before);
}

TEST_F(ScaleEditorModel, ASlotOutsideTheFourSavesNothingButStillReports) {
    CustomScaleEditorModel m = make(5);
    EXPECT_EQ(m.selection(), (Ints{0, 2, 4, 7, 11})) << "slot 0's default set";
    const auto before = prefs->snapshot();
    m.clear();
    // The report comes even though the store took nothing, so it must not be read as a sign of a
    // write.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(prefs->snapshot(), before);
}

TEST(ScaleChipGridColumns, AdaptiveColumnsOfAtLeast44) {
    struct Case {
        double width;
        int columns;
        double column;
    };
    // The expected values fit gaps of 6: as many columns as floor((width + 6) / 50), but at least
    // one, sharing what the gaps leave. 93 gives 99 / 50, one column; 94 gives 100 / 50, two
    // columns of (94 - 6) / 2 = 44. Below 44 the single column shrinks with the width, down to 0.
    // At 1000 there are 20 columns and 19 gaps, which take 114.
    for (const Case& c : std::vector<Case>{{300, 6, 45},
                                           {44, 1, 44},
                                           {93, 1, 93},
                                           {94, 2, 44},
                                           {10, 1, 10},
                                           {0, 1, 0},
                                           {1000, 20, (1000 - 114) / 20.0}}) {
        EXPECT_EQ(CustomScaleEditorModel::gridColumns(c.width), c.columns) << c.width;
        EXPECT_DOUBLE_EQ(CustomScaleEditorModel::columnWidth(c.width), c.column) << c.width;
    }
}

} // namespace
