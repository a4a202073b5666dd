// The sound browser without a display: its rules (heat, summary, trimming, swatch colours), the
// sheet's lists and presses, and the preset browser on a real kit engine, the real patch, a real
// preset store over a temporary folder and the real favourites store over a temporary suite.
#include "model/PresetBrowserModel.h"
#include "model/SoundBrowserRules.h"
#include "model/SoundBrowserSheetModel.h"

#include "OrvaneKit/OrvaneFactoryPresets.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <sstream>
#include <string>
#include <vector>

namespace sound_browser_test {
namespace {

using namespace MirelumeApp;
using namespace OrvaneKit;
namespace fs = std::filesystem;
using Kind = SoundBrowserItem::Kind;

// Builds a patch from just the five values the subtitle reads and leaves the others at their
// defaults. Both seconds and beats are set whatever sync is, so a case can show that the one not
// in use stays out of the text.
OrvanePresetParams summaryPatch(float bloom, float mix, bool sync, float seconds, float beats) {
    OrvanePresetParams p;
    p.bloom = bloom;
    p.textureMix = mix;
    p.bufferSync = sync;
    p.bufferLengthSeconds = seconds;
    p.bufferSyncBeats = beats;
    return p;
}

// Collects the names of one kind of row in sheet order. A starred sound can have a row in the
// favourites section as well as one in its own group, so the flag picks one of the two places; by
// default the favourites section is left out.
std::vector<std::string> namesOf(const std::vector<SoundBrowserItem>& items, Kind kind,
                                 bool favourites = false) {
    std::vector<std::string> names;
    for (const auto& item : items)
        if (item.kind == kind && item.inFavorites == favourites) names.push_back(item.name);
    return names;
}

// ---------------------------------------------------------------------------------------------
// Rules

TEST(SoundBrowserRules, HeatWeighsBloomFeedbackAndTheParallelDrone) {
    struct Case {
        float bloom, feedback, drone;
        std::int64_t parallel;
        float heat;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // With all inputs at 1 the heat is 1.0, and turning the parallel mode off takes away 0.25, the
    // drone's share. The drone alone therefore gives 0 in mode 0 but 0.25 in mode 2, so a nonzero
    // mode other than 1 counts too. Bloom 0.5 alone gives 0.2, a weight of 0.4, which leaves 0.35
    // for feedback. NaN, infinity and a negative bloom each end at 0.
    for (const Case c : {Case{1, 1, 1, 1, 1.0f}, Case{1, 1, 1, 0, 0.75f}, Case{0, 0, 1, 0, 0.0f},
                         Case{0, 0, 0.5f, 0, 0.0f}, Case{0, 0, 1, 2, 0.25f}, Case{0.5f, 0, 0, 0, 0.2f},
                         Case{nan, 0, 0, 0, 0.0f}, Case{inf, 0, 0, 0, 0.0f}, Case{-1, 0, 0, 0, 0.0f}}) {
        OrvanePresetParams p;
        p.bloom = c.bloom;
        p.cloudFeedback = c.feedback;
        p.droneLevel = c.drone;
        p.parallelMode = c.parallel;
        // The three numbers streamed here tell which case of the table failed, since the loop
        // reports the same source line for each of them.
        EXPECT_FLOAT_EQ(SoundBrowserRules::heat(p), c.heat) << c.bloom << " " << c.feedback << " " << c.drone;
    }
}

TEST(SoundBrowserRules, SubtitleCutsTowardZeroAndSurvivesDamagedNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        OrvanePresetParams p;
        std::string text;
    };
    // Percentages and beats lose their fraction instead of being rounded: 0.999 gives 99%, -0.019
    // gives -1% and 2.9 beats give 2. Values with no integer form must not reach a plain cast,
    // which would be undefined: NaN becomes 0, while infinity and 1e30 stop at the limits of a
    // 64-bit integer. The seconds keep one decimal and appear only without sync.
    const std::vector<Case> cases{
        {summaryPatch(0.42f, 0.6f, false, 8, 4), "Bloom 42% \u00B7 Particles 60% \u00B7 Buf 8.0s"},
        {summaryPatch(0.42f, 0.6f, true, 8, 4), "Bloom 42% \u00B7 Particles 60% \u00B7 Buf sync 4 beat"},
        {summaryPatch(0.42f, 0.6f, true, 8, 2.9f), "Bloom 42% \u00B7 Particles 60% \u00B7 Buf sync 2 beat"},
        {summaryPatch(0.45f, 0.3f, false, 4, 4), "Bloom 45% \u00B7 Particles 30% \u00B7 Buf 4.0s"},
        {summaryPatch(0.45f, 0.3f, true, 4, 8), "Bloom 45% \u00B7 Particles 30% \u00B7 Buf sync 8 beat"},
        {summaryPatch(-0.019f, 0.999f, true, 4, -2.9f),
         "Bloom -1% \u00B7 Particles 99% \u00B7 Buf sync -2 beat"},
        {summaryPatch(nan, inf, true, 4, -inf),
         "Bloom 0% \u00B7 Particles 9223372036854775807% \u00B7 Buf sync -9223372036854775808 beat"},
        {summaryPatch(1e30f, 0, false, 0, 0),
         "Bloom 9223372036854775807% \u00B7 Particles 0% \u00B7 Buf 0.0s"},
    };
    for (const auto& c : cases) EXPECT_EQ(SoundBrowserRules::paramSubtitle(c.p), c.text);
}

TEST(SoundBrowserRules, TrimmingTakesSpacesAndTabsButNotLineBreaks) {
    struct Case {
        std::string in, out;
    };
    // The Unicode spaces U+00A0, U+3000, U+2009 and U+2003 go as well as the ASCII space and tab,
    // and a text made only of these ends up empty. Spaces inside the name stay. In the case with
    // the bytes FF and FE, which are not valid UTF-8, those bytes stand at the ends and shield the
    // spaces next to them, so the text comes back unchanged.
    for (const auto& c : std::vector<Case>{{"  Night Bells  ", "Night Bells"},
                                           {"\t\u00A0\u3000Pad\u2009", "Pad"},
                                           {"   ", ""},
                                           {"\u2003\t", ""},
                                           {"\nPad\n", "\nPad\n"},
                                           {" a b ", "a b"},
                                           {"\xff Pad \xfe", "\xff Pad \xfe"},
                                           {"", ""}})
        EXPECT_EQ(SoundBrowserRules::trimSpaces(c.in), c.out) << c.in;
}

// Pins both ends of the heat range, 0 and 1, where a change to either end colour shows directly.
// The spoken labels are checked word for word, since the star's label has to name the action a
// press would take, not the present state.
TEST(SoundBrowserRules, SwatchColoursKnobAndLabels) {
    const auto cold = SoundBrowserRules::swatchColors(0);
    const auto hot = SoundBrowserRules::swatchColors(1);
    const std::array<float, 3> c1cold{0.05f, 0.17f, 0.2f}, c2cold{0.12f, 0.312f, 0.34f};
    const std::array<float, 3> c1hot{0.72f, 0.24f, 0.14f}, c2hot{1.0f, 0.424f, 0.244f};
    // Each channel is compared with a tolerance because the colours are computed in float and may
    // differ from the decimal literals in the last bits.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(cold.base[i], c1cold[i], 1e-6);
        EXPECT_NEAR(cold.light[i], c2cold[i], 1e-6);
        EXPECT_NEAR(hot.base[i], c1hot[i], 1e-6);
        EXPECT_NEAR(hot.light[i], c2hot[i], 1e-6);
    }
    EXPECT_DOUBLE_EQ(SoundBrowserRules::knobOffset(38, 0), 0);
    // At full heat the offset is 23 for a size of 38, so 15 of the size is not available as
    // travel.
    EXPECT_DOUBLE_EQ(SoundBrowserRules::knobOffset(38, 1), 23);
    EXPECT_EQ(SoundBrowserRules::starAccessibleName("Pad", true), "Remove Pad from favorites");
    EXPECT_EQ(SoundBrowserRules::starAccessibleName("Pad", false), "Add Pad to favorites");
    EXPECT_EQ(SoundBrowserRules::deleteAccessibleName("Pad"), "Delete Pad");
}

// ---------------------------------------------------------------------------------------------
// The sheet

struct SheetTest : ::testing::Test {
    foundation::ManualDriver driver;
    std::shared_ptr<foundation::PreferenceSuite> prefs = foundation::PreferenceSuite::inMemory("standard");
    // Must stay below prefs: members are built in declaration order, and this one is constructed
    // from that suite.
    OrvaneFavoritesStore favorites{prefs, true};
    std::vector<std::string> users;
    std::set<std::string> fxUsers;
    std::vector<std::string> calls;

    // The list callbacks read users and fxUsers through this when they are called, so a test may
    // change those members after making the inputs. No callback for effect presets is set, which
    // the effect row test relies on.
    SoundBrowserSheetInputs inputs(bool hostIsFX = false) {
        SoundBrowserSheetInputs in;
        // A fixed answer: pressing an instrument does not change the current model here, so the
        // selected chip stays the string model.
        in.currentModel = [] { return std::int64_t{2}; };
        in.userPresets = [this] { return users; };
        in.onInstrument = [this](ResonatorModel m) {
            calls.push_back("instrument " + std::string(displayName(m)));
        };
        in.onPreset = [this](const EasyPreset& p) { calls.push_back("preset " + p.name); };
        in.onUserPreset = [this](const std::string& n) { calls.push_back("user " + n); };
        in.onDeleteUserPreset = [this](const std::string& n) { calls.push_back("delete " + n); };
        in.onSave = [this](const std::string& n) { calls.push_back("save " + n); };
        in.dismiss = [this] { calls.push_back("dismiss"); };
        in.onBaseline = [this](const std::string& n, const OrvanePresetParams&) {
            calls.push_back("baseline " + n);
        };
        in.fxUserPresets = [this] { return fxUsers; };
        in.hostIsFX = hostIsFX;
        in.favorites = &favorites;
        return in;
    }
};

TEST_F(SheetTest, EffectRowsTitleEachGroupAtItsFirstRowOnly) {
    auto in = inputs(true);
    // The groups are deliberately not contiguous. Alpha returns after Beta, and F1 has an empty
    // group name, which is shown under the FACTORY title.
    in.fxFactoryPresets = {{10, "A1", 0.1f, "s", "Alpha"},
                           {11, "A2", 0.2f, "s", "Alpha"},
                           {12, "F1", 0.3f, "s", ""},
                           {13, "B1", 0.4f, "s", "Beta"},
                           {14, "A3", 0.5f, "s", "Alpha"}};
    SoundBrowserSheetModel sheet(in, prefs);
    const auto items = sheet.items();
    std::vector<std::string> order; // titles and rows after the switch, in order
    bool after = false;
    for (const auto& item : items) {
        // Sections above the hold-key switch are not part of this check, so collecting starts at
        // the switch.
        if (item.kind == Kind::holdKeySwitch) after = true;
        if (!after) continue;
        if (item.kind == Kind::section) order.push_back("[" + item.title + "|" + item.note + "]");
        if (item.kind == Kind::fxRow) order.push_back(item.name);
    }
    // The rows keep the order they were given in. A3 comes after B1 without a second ALPHA title,
    // because that group was already titled at A1; rows are not moved to join their group.
    const std::vector<std::string> expected{
        "[ALPHA|]", "A1",      "A2", "[FACTORY|\u00B7 FX presets \u2014 routing, engine mode, pitch]",
        "F1",       "[BETA|]", "B1", "A3",
        "[YOURS|]"};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(namesOf(items, Kind::curatedRow).empty())
        << "effect rows stand in place of the curated groups";
    // An effect row has no star and passes its own heat and subtitle.
    const auto fx =
        std::find_if(items.begin(), items.end(), [](const auto& i) { return i.kind == Kind::fxRow; });
    EXPECT_FALSE(fx->favorite.has_value());
    EXPECT_FLOAT_EQ(fx->heat, 0.1f);
    // A row pressed without the callback only dismisses.
    sheet.pressRow(*fx);
    EXPECT_EQ(calls, std::vector<std::string>{"dismiss"});
}

// Both editions see the same list of names, and fxUsers decides which side each belongs to. From
// Drone, Night and Pad with Night marked, the instrument owns two and keeps one apart, and the
// plugin has it the other way round.
TEST_F(SheetTest, TheEditionsSplitTheSharedFolder) {
    users = {"Drone", "Night", "Pad"};
    fxUsers = {"Night"};
    {
        SoundBrowserSheetModel app(inputs(false), prefs);
        auto items = app.items();
        EXPECT_EQ(namesOf(items, Kind::userRow), (std::vector<std::string>{"Drone", "Pad"}));
        const auto d = std::find_if(items.begin(), items.end(),
                                    [](const auto& i) { return i.kind == Kind::otherDisclosure; });
        ASSERT_NE(d, items.end());
        EXPECT_EQ(d->title, "SAVED IN THE FX PLUGIN");
        EXPECT_EQ(d->note, "\u00B7 1");
        EXPECT_FALSE(d->expanded);
        app.toggleOtherPluginPresets();
        // Night comes after Pad, not between Drone and Pad: the opened list is appended below the
        // sheet's own presets and not merged into them alphabetically.
        EXPECT_EQ(namesOf(app.items(), Kind::userRow), (std::vector<std::string>{"Drone", "Pad", "Night"}));
    }
    {
        SoundBrowserSheetModel plugin(inputs(true), prefs);
        const auto items = plugin.items();
        // This sheet shares the preference suite with the one opened above, yet its other list is
        // still closed, so the opened state is not passed on through the preferences.
        EXPECT_EQ(namesOf(items, Kind::userRow), (std::vector<std::string>{"Night"}));
        const auto d = std::find_if(items.begin(), items.end(),
                                    [](const auto& i) { return i.kind == Kind::otherDisclosure; });
        ASSERT_NE(d, items.end());
        EXPECT_EQ(d->title, "SAVED IN THE INSTRUMENT");
        EXPECT_EQ(d->note, "\u00B7 2");
    }
    // fxUsers still holds Night, but a name that is not among the presets makes no row and no
    // disclosure. Only the single placeholder for an empty list remains.
    users.clear();
    SoundBrowserSheetModel empty(inputs(false), prefs);
    const auto items = empty.items();
    EXPECT_EQ(
        std::count_if(items.begin(), items.end(), [](const auto& i) { return i.kind == Kind::emptyYours; }),
        1);
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                            [](const auto& i) { return i.kind == Kind::otherDisclosure; }),
              0);
}

// appear() returns the name of the row to centre. A closed list has no row to scroll to, so when
// the current sound belongs to the other edition, appear() must also open that list.
TEST_F(SheetTest, OnAppearTheOtherEditionsListOpensForTheCurrentSound) {
    users = {"Night", "Pad"};
    fxUsers = {"Night"};
    auto in = inputs(false);
    in.currentLabel = "Night";
    SoundBrowserSheetModel sheet(in, prefs);
    EXPECT_EQ(sheet.appear(), std::optional<std::string>("Night"));
    EXPECT_TRUE(sheet.showOtherPluginPresets());

    in.currentLabel = "Modal"; // an instrument's name: no row to centre
    SoundBrowserSheetModel other(in, prefs);
    EXPECT_EQ(other.appear(), std::nullopt);
    EXPECT_FALSE(other.showOtherPluginPresets());
}

TEST_F(SheetTest, SavingTrimsTheNameEmptiesTheFieldAndClosesTheRow) {
    SoundBrowserSheetModel sheet(inputs(), prefs);
    sheet.pressSaveToggle();
    ASSERT_TRUE(sheet.showSaveField());
    // The row for typing a name comes directly below the sheet's first item, so inserting anything
    // between them breaks this index.
    EXPECT_EQ(sheet.items()[1].kind, Kind::saveRow);
    sheet.setSaveName("   ");
    EXPECT_FALSE(sheet.canSave());
    // A name that trims to nothing is refused on the press too, not only through canSave(): no
    // callback runs and the row stays open with its text.
    sheet.pressSave();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(sheet.showSaveField());

    sheet.setSaveName("  Night Bells  ");
    EXPECT_TRUE(sheet.canSave());
    sheet.pressSave();
    EXPECT_EQ(calls, std::vector<std::string>{"save Night Bells"}) << "saving does not dismiss";
    EXPECT_EQ(sheet.saveNameField(), "");
    EXPECT_FALSE(sheet.showSaveField());

    // Closing with the toggle instead of saving is the second way out of the row, and it has to
    // drop the draft as well; otherwise the old text would be back on the next opening.
    sheet.pressSaveToggle();
    sheet.setSaveName("Draft");
    sheet.pressSaveToggle();
    EXPECT_FALSE(sheet.showSaveField());
    EXPECT_EQ(sheet.saveNameField(), "") << "closing the row forgets the text";
    sheet.pressSaveToggle();
    EXPECT_EQ(sheet.saveNameField(), "");
}

// The order matters as much as the calls: the choice is handed over before the sheet is dismissed.
// The expected list is compared whole, so an extra or missing dismiss fails too.
TEST_F(SheetTest, EveryChoiceCallsItsCallbackThenDismisses) {
    users = {"Pad"};
    SoundBrowserSheetModel sheet(inputs(), prefs);
    ASSERT_TRUE(sheet.isChipSelected(ResonatorModel::string));
    // Pressing the chip that is already selected is not ignored: it still calls back and
    // dismisses, as the first two entries of the expected list show.
    sheet.pressInstrument(ResonatorModel::string); // already current
    sheet.pressInstrument(ResonatorModel::sympQuant);
    const auto items = sheet.items();
    // Returns a copy of the first row of that kind. The rows come from one snapshot of the sheet,
    // and each kind asked for below has to be present in it, since the result is dereferenced
    // without a check.
    auto find = [&](Kind kind) {
        return *std::find_if(items.begin(), items.end(), [&](auto& i) { return i.kind == kind; });
    };
    sheet.pressRow(find(Kind::curatedRow));
    sheet.pressRow(find(Kind::baselineRow));
    sheet.pressRow(find(Kind::userRow));
    // This press and the next add only "delete Pad" and a single "dismiss" between them, so
    // deleting and Done do not both close the sheet.
    sheet.pressDelete("Pad");
    sheet.pressDone();
    const std::string firstCurated = EasyPreset::groups().front().presets.front().name;
    const std::vector<std::string> expected{"instrument String",
                                            "dismiss",
                                            "instrument Symp Quantized",
                                            "dismiss",
                                            "preset " + firstCurated,
                                            "dismiss",
                                            "baseline " + OrvaneFactoryPresets::all().front().name,
                                            "dismiss",
                                            "user Pad",
                                            "dismiss",
                                            "delete Pad",
                                            "dismiss"};
    EXPECT_EQ(calls, expected);
}

// The favourites section is worked out anew on each items() call from the shared store. That is
// why stars set directly on the store further down show up without a press on the sheet.
TEST_F(SheetTest, StarsFillTheFavoritesSectionAtOnce) {
    users = {"Pad"};
    auto in = inputs();
    // Without this callback the host takes no baselines, which is the condition the filter on
    // baseline favourites depends on.
    in.onBaseline = nullptr;
    auto sheet = std::make_unique<SoundBrowserSheetModel>(in, prefs);
    int changes = 0;
    sheet->setOnChange([&] { ++changes; });
    auto items = sheet->items();
    EXPECT_EQ(
        std::count_if(items.begin(), items.end(), [](auto& i) { return i.kind == Kind::favoritesTitle; }), 0);

    // Taken as a copy and not as an iterator, because items is assigned again below and an
    // iterator into it would then be invalid.
    const auto curated =
        *std::find_if(items.begin(), items.end(), [](auto& i) { return i.kind == Kind::curatedRow; });
    ASSERT_EQ(curated.favorite, std::optional<bool>(false));
    sheet->toggleFavorite(curated);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(favorites.isFavorite(OrvaneFavoritesStore::SoundKind::curated, curated.name));
    items = sheet->items();
    EXPECT_EQ(
        std::count_if(items.begin(), items.end(), [](auto& i) { return i.kind == Kind::favoritesTitle; }), 1);
    EXPECT_EQ(namesOf(items, Kind::curatedRow, true), std::vector<std::string>{curated.name});

    // Baseline favourites are listed only when the host takes baselines.
    favorites.toggle(OrvaneFavoritesStore::SoundKind::baseline, OrvaneFactoryPresets::all()[1].name);
    favorites.toggle(OrvaneFavoritesStore::SoundKind::user, "Pad");
    EXPECT_TRUE(namesOf(sheet->items(), Kind::baselineRow, true).empty());
    EXPECT_EQ(namesOf(sheet->items(), Kind::userRow, true), std::vector<std::string>{"Pad"});
    SoundBrowserSheetModel withBaselines(inputs(), prefs);
    EXPECT_EQ(namesOf(withBaselines.items(), Kind::baselineRow, true),
              std::vector<std::string>{OrvaneFactoryPresets::all()[1].name});

    // The play surface has no baselines and no user subtitles.
    in.surface = OrvaneMode::play;
    // A subtitle for Pad is supplied on purpose, so its absence from the row is the surface's
    // doing and not a lack of data.
    in.userPresetSubtitles = [] { return std::map<std::string, std::string>{{"Pad", "x"}}; };
    SoundBrowserSheetModel play(in, prefs);
    EXPECT_EQ(play.title(), "Sound");
    const auto playItems = play.items();
    EXPECT_TRUE(namesOf(playItems, Kind::baselineRow).empty());
    for (const auto& i : playItems) {
        if (i.kind == Kind::userRow) {
            EXPECT_FALSE(i.subtitle.has_value());
        }
    }
}

// A preference that was never written reads as off. Writing it must not touch the sound or close
// the sheet, hence the empty call list; the browser reads the key later, when a curated sound is
// applied.
TEST_F(SheetTest, TheHoldKeySwitchOnlyWritesThePreference) {
    SoundBrowserSheetModel sheet(inputs(), prefs);
    EXPECT_FALSE(sheet.holdKey());
    sheet.setHoldKey(true);
    EXPECT_EQ(prefs->boolean(kHoldKeyPreference), std::optional<bool>(true));
    EXPECT_TRUE(sheet.holdKey());
    EXPECT_TRUE(calls.empty());
}

// ---------------------------------------------------------------------------------------------
// The browser on real parts

struct BrowserTest : ::testing::Test {
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "preset-browser-XXXXXX").string();
        // mkdtemp replaces the six X characters in place and creates the folder, so it needs the
        // writable buffer and the path may be copied to root only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // Only the path is set and the folder is not created, so the first save has to make it.
        // The tests that place files by hand go through writeFile, which creates it itself.
        folder = root / "Presets";
        // Kept next to the preset folder and not inside it, where a .json file would be listed as
        // a preset.
        prefs = foundation::PreferenceSuite::openFile(root / "standard.json");
        favorites = std::make_unique<OrvaneFavoritesStore>(prefs, true);
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code does not throw on a file system error, so a failed
        // clean-up cannot fail the test.
        fs::remove_all(root, ignored);
    }

    fs::path root, folder;
    foundation::ManualDriver driver;
    std::shared_ptr<foundation::PreferenceSuite> prefs;
    std::unique_ptr<OrvaneFavoritesStore> favorites;
    OrvaneKit::OrvaneEngine engine{48000, 512};
    OrvanePatch patch;
    // The folder is looked up at each call and not at construction. That is needed, since this
    // member is built before SetUp gives folder its value.
    OrvanePresetStore store{[this]() -> Expected<fs::path> { return folder; }};
    std::vector<std::string> calls;
    std::string label = "Start";
    std::ostringstream errors;
    // Declared last and so destroyed first: the subscriptions end while the patch and the call
    // list they use are still alive.
    std::vector<foundation::Subscription> subs;

    // Makes a browser for either edition on the fixture's shared engine, patch, store and
    // favourites, so two of them in one test work on the same folder and the same sound. The
    // effect hooks are set only for the plugin, and with them hostIsFX() is true. The label is
    // read once, at creation.
    std::unique_ptr<PresetBrowserModel> browser(bool plugin, OrvaneFXInputState routing = {}) {
        PresetBrowserInputs in{
            .engine = engine,
            .patch = patch,
            .setPresented = [this](bool on) { calls.push_back(on ? "presented" : "closed"); },
            .onApplied = [this](const OrvanePresetParams&) { calls.push_back("applied"); },
            .onScaleSync = [this](GlissScale,
                                  std::int64_t n) { calls.push_back("scale " + std::to_string(n)); },
            .onLabelChanged =
                [this](const std::string& n) {
                    label = n;
                    calls.push_back("label " + n);
                },
            .currentLabel = label,
            .favorites = *favorites,
            .store = store,
        };
        if (plugin) {
            in.fxFactoryPresets = {{0, "FX One", 0.5f, "sub", ""}};
            in.fxInputForSave = [routing] { return routing; };
            in.onFXInputLoaded = [this](const OrvaneFXInputState& s) {
                calls.push_back("fx " + std::to_string(s.toParticlesSend));
            };
        }
        return std::make_unique<PresetBrowserModel>(std::move(in), PresetBrowserSetup{prefs, &errors});
    }
    // Records a publication of the patch, with whether the engine already holds its bloom.
    void watchPatch() {
        subs.push_back(patch.params.subscribe(
            [this](const OrvanePresetParams& p) {
                // The engine's bloom is compared with the value limited to 0 to 1, so a patch
                // value outside that range would still count as applied.
                calls.push_back(engine.bloom() == std::clamp(p.bloom, 0.0f, 1.0f) ? "patch (engine applied)"
                                                                                  : "patch");
            },
            foundation::SubscribeOptions{.dropFirst = 1}));
    }
    void writeFile(const std::string& file, const std::string& text) {
        fs::create_directories(folder);
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test reads it.
        std::ofstream(folder / file) << text;
    }
};

// Picks a curated sound that really changes the bloom, without which the order check in
// watchPatch() would prove nothing. If no preset differed, the very first one would be returned.
const EasyPreset& curatedWithBloom(float notBloom) {
    for (const auto& g : EasyPreset::groups())
        for (const auto& p : g.presets)
            if (p.params.bloom != notBloom) return p;
    return EasyPreset::groups().front().presets.front();
}

TEST_F(BrowserTest, CuratedSoundsApplyInOrderAndTheHoldKeyIsReadAtThatMoment) {
    auto b = browser(false);
    EXPECT_FALSE(b->hostIsFX());
    const EasyPreset& preset = curatedWithBloom(patch.params.get().bloom);
    watchPatch();
    b->applyCurated(preset);
    // The engine comes first, then the patch, so whoever is told of the patch finds the engine
    // already playing it. The host hears of the sound, the scale and the label after that, in this
    // order.
    const std::vector<std::string> expected{"patch (engine applied)", "applied",
                                            "scale " + std::to_string(preset.baseNote),
                                            "label " + preset.name};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(patch.params.get(), preset.params);
    EXPECT_EQ(engine.resonatorModel(), preset.params.resonatorModel);

    calls.clear();
    prefs->set(kHoldKeyPreference, true);
    // The same browser is used again, so the preference must be read on each apply and not stored
    // at construction. Holding the key leaves out only the scale call. The patch is published
    // again although its value is the same.
    b->applyCurated(preset);
    EXPECT_EQ(calls, (std::vector<std::string>{"patch (engine applied)", "applied", "label " + preset.name}));
}

TEST_F(BrowserTest, SwitchingTheInstrumentChangesOnlyTheModel) {
    auto b = browser(false);
    OrvanePresetParams before = patch.params.get();
    // An edited value that is no preset's doing: it must still be there after the switch, which
    // shows that the switch does not load a whole sound.
    before.bloom = 0.33f;
    patch.params.set(before);
    b->switchInstrument(ResonatorModel::sympQuant);
    OrvanePresetParams expected = before;
    expected.resonatorModel = 4;
    EXPECT_EQ(patch.params.get(), expected);
    EXPECT_EQ(engine.resonatorModel(), 4);
    // Unlike a curated sound, the switch makes no scale call, so the current key stays even with
    // the hold-key preference unset.
    EXPECT_EQ(calls, (std::vector<std::string>{"applied", "label Symp Quantized"}));
}

// Follows one preset through its whole life on disk. The file name is a sanitised form of the
// typed name, so the two can differ: "a/b" is stored and listed as "a_b", while the label keeps
// what was typed.
TEST_F(BrowserTest, SavingLoadingAndDeletingOnRealFiles) {
    auto b = browser(false);
    OrvanePresetParams sound = patch.params.get();
    sound.bloom = 0.45f;
    sound.textureMix = 0.3f;
    sound.bufferSync = false;
    sound.bufferLengthSeconds = 4;
    patch.params.set(sound);

    b->saveUserPreset("a/b");
    EXPECT_TRUE(fs::exists(folder / "a_b.json"));
    EXPECT_EQ(label, "a/b");
    EXPECT_EQ(b->userNames.get(), std::vector<std::string>{"a_b"});
    EXPECT_EQ(b->userSubtitles.get().at("a_b"), "Bloom 45% \u00B7 Particles 30% \u00B7 Buf 4.0s");
    std::ifstream in(folder / "a_b.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, *OrvanePresetStore::encode(sound)) << "indented, sorted keys, no fxInput";
    EXPECT_EQ(text.find("fxInput"), std::string::npos);

    // A name of spaces alone is not refused at this level as it is in the sheet; it is saved as
    // Untitled, and the label still shows the spaces.
    b->saveUserPreset("   ");
    EXPECT_TRUE(fs::exists(folder / "Untitled.json"));
    EXPECT_EQ(label, "   ");
    // A name cannot reach outside the folder.
    b->saveUserPreset("../../escape");
    EXPECT_TRUE(fs::exists(folder / ".._.._escape.json"));
    EXPECT_FALSE(fs::exists(root / "escape.json"));

    // Load it back into a changed sound; deleting the loaded preset keeps sound and label.
    patch.edit([](OrvanePresetParams& p) { p.bloom = 0.9f; });
    calls.clear();
    b->applyUserPreset("a_b");
    EXPECT_EQ(patch.params.get(), sound);
    EXPECT_FLOAT_EQ(engine.bloom(), 0.45f);
    EXPECT_EQ(calls, (std::vector<std::string>{"applied", "label a_b"}));
    // Deleting removes the file and its entry in the list but does not reset anything that is
    // playing, even though this preset is the current one.
    b->deleteUserPreset("a_b");
    EXPECT_FALSE(fs::exists(folder / "a_b.json"));
    EXPECT_EQ(label, "a_b");
    EXPECT_EQ(patch.params.get(), sound);
    EXPECT_EQ(b->userNames.get(), (std::vector<std::string>{".._.._escape", "Untitled"}));
}

// The effect input is written to the file and handed back through its own callback, never through
// the patch. After loading, the patch's fxInput is empty in both editions, so the routing cannot
// leak into a later save from the instrument.
TEST_F(BrowserTest, TheEffectInputTravelsOnlyInThePluginEdition) {
    OrvaneFXInputState routing{0.25f, 0.5f, 0.75f, true};
    auto plugin = browser(true, routing);
    ASSERT_TRUE(plugin->hostIsFX());
    plugin->saveUserPreset("Routed");
    auto app = browser(false);
    app->saveUserPreset("Plain");
    ASSERT_TRUE(store.load("Routed")->fxInput.has_value());
    EXPECT_EQ(*store.load("Routed")->fxInput, routing);
    EXPECT_FALSE(store.load("Plain")->fxInput.has_value());

    // One folder, two editions: each lists the other's presets apart.
    plugin->refresh();
    app->refresh();
    EXPECT_EQ(app->fxUserNames.get(), std::set<std::string>{"Routed"});
    SoundBrowserSheetModel appSheet(app->sheetInputs(), prefs);
    SoundBrowserSheetModel pluginSheet(plugin->sheetInputs(), prefs);
    EXPECT_EQ(appSheet.yoursPresets(), std::vector<std::string>{"Plain"});
    EXPECT_EQ(appSheet.otherPluginPresets(), std::vector<std::string>{"Routed"});
    EXPECT_EQ(pluginSheet.yoursPresets(), std::vector<std::string>{"Routed"});
    EXPECT_EQ(pluginSheet.otherPluginPresets(), std::vector<std::string>{"Plain"});

    watchPatch();
    calls.clear();
    plugin->applyUserPreset("Routed");
    // The routing reaches the host after the patch and before "applied". std::to_string prints six
    // decimals, hence 0.250000 for the send of 0.25.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"patch (engine applied)", "fx 0.250000", "applied", "label Routed"}));
    EXPECT_FALSE(patch.params.get().fxInput.has_value());
    calls.clear();
    // The instrument reads the same file and gets the sound, but makes no "fx" call.
    app->applyUserPreset("Routed");
    EXPECT_EQ(calls, (std::vector<std::string>{"patch (engine applied)", "applied", "label Routed"}));
    EXPECT_FALSE(patch.params.get().fxInput.has_value());
}

TEST_F(BrowserTest, AFileWhoseNameIsNotItsSanitisedFormIsListedButInert) {
    // The content is a valid preset, so it is the two leading spaces in the name, and not damage,
    // that make this one inert. Broken has a proper name and fails on its content instead. Both
    // are listed without a subtitle, and notes.txt is passed over.
    writeFile("  Pad.json", *OrvanePresetStore::encode(OrvanePresetParams{}));
    writeFile("Broken.json", "{ not json");
    writeFile("notes.txt", "x");
    auto b = browser(false);
    b->refresh();
    EXPECT_EQ(b->userNames.get(), (std::vector<std::string>{"  Pad", "Broken"}));
    EXPECT_TRUE(b->userSubtitles.get().empty());
    const OrvanePresetParams before = patch.params.get();
    b->applyUserPreset("  Pad");
    b->applyUserPreset("Broken");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(patch.params.get(), before);
    // Deleting must not fall back to a cleaned-up name, which could hit a different preset; the
    // file simply stays.
    b->deleteUserPreset("  Pad");
    EXPECT_TRUE(fs::exists(folder / "  Pad.json"));
}

// A pipe, a link to an endless device, a folder and a huge file among the presets: the refresh
// answers at once, lists them with their reasons (said once on the error stream), and choosing one
// changes nothing. A preset that lost settings on reading says which, in its row and when applied.
TEST_F(BrowserTest, UnusablePresetFilesAreListedWithTheirReasonAndNeverStopTheBrowser) {
    OrvanePresetParams good;
    good.bloom = 0.45f;
    writeFile("Alpha.json", *OrvanePresetStore::encode(good));
    // Opening a pipe for reading normally blocks until someone opens it for writing, and reading
    // /dev/zero never reaches an end. Both must therefore be recognised by file type before any
    // read, or the refresh would hang this test.
    ASSERT_EQ(::mkfifo((folder / "Bravo Pipe.json").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", folder / "Charlie Zero.json");
    fs::create_directory(folder / "Delta Folder.json");
    writeFile("Echo Huge.json", "{}");
    // Growing the file makes its size 60,000,000 bytes without writing them, far above the limit
    // of 1,048,576 that the reason names.
    fs::resize_file(folder / "Echo Huge.json", 60'000'000);
    // Valid JSON with two values of the wrong type: only those two settings are ignored and the
    // rest of the preset loads, so it gets a subtitle as well as a problem line.
    writeFile("Foxtrot Odd.json", R"({"bloom": "loud", "delaySync": 1})");

    auto b = browser(false);
    for (int pass = 0; pass < 2; ++pass) b->refresh();
    EXPECT_EQ(b->userNames.get(), (std::vector<std::string>{"Alpha", "Bravo Pipe", "Charlie Zero",
                                                            "Delta Folder", "Echo Huge", "Foxtrot Odd"}));
    const std::map<std::string, std::string> problems{
        {"Bravo Pipe", "Can't be read: it is a named pipe"},
        {"Charlie Zero", "Can't be read: it is a device"},
        {"Delta Folder", "Can't be read: it is a folder"},
        {"Echo Huge", "Can't be read: it is larger than 1048576 bytes"},
        {"Foxtrot Odd", "Settings ignored: bloom, delaySync"},
    };
    EXPECT_EQ(b->userProblems.get(), problems);
    EXPECT_EQ(b->userSubtitles.get().count("Alpha"), 1u);
    EXPECT_EQ(b->userSubtitles.get().count("Foxtrot Odd"), 1u) << "it still loads";
    EXPECT_EQ(b->userSubtitles.get().count("Bravo Pipe"), 0u);
    // Foxtrot Odd is not in this text: ignored settings show in the row at once, but go to the
    // error stream only when the preset is applied.
    EXPECT_EQ(errors.str(),
              "Mirelume: preset \"Bravo Pipe\" cannot be read: it is a named pipe\n"
              "Mirelume: preset \"Charlie Zero\" cannot be read: it is a device\n"
              "Mirelume: preset \"Delta Folder\" cannot be read: it is a folder\n"
              "Mirelume: preset \"Echo Huge\" cannot be read: it is larger than 1048576 bytes\n")
        << "each reason once, however often the list is refreshed";

    // The sheet's rows carry the lines.
    SoundBrowserSheetModel sheet(b->sheetInputs(), prefs);
    std::map<std::string, std::string> shown;
    for (const auto& item : sheet.items())
        if (item.kind == Kind::userRow && item.problem) shown[item.name] = *item.problem;
    EXPECT_EQ(shown, problems);

    errors.str("");
    const OrvanePresetParams before = patch.params.get();
    // Choosing the preset reports the reason again although the refresh has already given it. The
    // once-only rule covers refreshes, not a user's own choice.
    b->applyUserPreset("Bravo Pipe");
    EXPECT_EQ(patch.params.get(), before);
    EXPECT_TRUE(calls.empty());
    b->applyUserPreset("Foxtrot Odd");
    EXPECT_EQ(label, "Foxtrot Odd");
    EXPECT_EQ(errors.str(), "Mirelume: preset \"Bravo Pipe\" cannot be read: it is a named pipe\n"
                            "Mirelume: preset \"Foxtrot Odd\" loaded without the settings it held in a form "
                            "that was ignored: bloom, delaySync\n");
}

// Stars are dropped only on the word of a listing that succeeded. An empty list after a failure
// does not mean the presets are gone, and pruning on it would wipe the stored favourites.
TEST_F(BrowserTest, FavouritesOfDeletedPresetsGoButAFailedListingKeepsThem) {
    auto b = browser(false);
    b->saveUserPreset("Keep");
    b->saveUserPreset("Gone");
    favorites->toggle(OrvaneFavoritesStore::SoundKind::user, "Keep");
    favorites->toggle(OrvaneFavoritesStore::SoundKind::user, "Gone");
    b->deleteUserPreset("Gone");
    EXPECT_TRUE(favorites->isFavorite(OrvaneFavoritesStore::SoundKind::user, "Keep"));
    EXPECT_FALSE(favorites->isFavorite(OrvaneFavoritesStore::SoundKind::user, "Gone"));

    // A folder path that is a regular file: the listing fails (tests run as root, so no
    // permission trick).
    fs::remove_all(folder);
    std::ofstream(folder) << "not a folder";
    b->refresh();
    EXPECT_TRUE(b->userNames.get().empty());
    EXPECT_TRUE(favorites->isFavorite(OrvaneFavoritesStore::SoundKind::user, "Keep"));
    // Checks the stored form too, not just the store object's answer: the entry has the prefix u:
    // for a user preset, and Gone is no longer there.
    EXPECT_EQ(prefs->strings(OrvaneFavoritesStore::kSoundsKey), std::vector<std::string>{"u:Keep"});

    // A save that fails keeps the label and says so on one line.
    calls.clear();
    // The folder path is still a regular file, so this save cannot succeed. The line break in the
    // name is replaced by a question mark in the message, which keeps the report on one line.
    b->saveUserPreset("Night\nBells");
    EXPECT_EQ(label, "Gone") << "the label of the last successful save";
    EXPECT_TRUE(calls.empty());
    const std::string line = errors.str();
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test;
    // the reason after the colon is not compared.
    EXPECT_EQ(line.rfind("Mirelume: could not save preset \"Night?Bells\": ", 0), 0u) << line;
    // The stream was never cleared in this test, so a single line break also means that the failed
    // refresh above wrote nothing to it.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

// Wires the sheet to the browser through sheetInputs() as a host would. The sheet's dismiss
// arrives as setPresented(false), recorded as "closed", and comes after the sound has been
// applied.
TEST_F(BrowserTest, TheSheetsChoicesReachTheBrowserAndDismiss) {
    auto b = browser(false);
    SoundBrowserSheetModel sheet(b->sheetInputs(), prefs);
    sheet.pressInstrument(ResonatorModel::fmVoice);
    EXPECT_EQ(calls, (std::vector<std::string>{"applied", "label FM", "closed"}));
    // The same sheet object shows the new chip, so it asks the browser for the current model each
    // time instead of keeping the one it started with.
    EXPECT_TRUE(sheet.isChipSelected(ResonatorModel::fmVoice));
    calls.clear();
    // Kept in a variable because base points into it; the row's name and baseline are still read
    // after the press.
    const auto items = sheet.items();
    const auto base =
        std::find_if(items.begin(), items.end(), [](auto& i) { return i.kind == Kind::baselineRow; });
    sheet.pressRow(*base);
    EXPECT_EQ(calls, (std::vector<std::string>{"applied", "label " + base->name, "closed"}));
    EXPECT_EQ(patch.params.get(), base->baseline->params);
}

} // namespace
} // namespace sound_browser_test
