// The tuning model over a real engine and a real auto-player driver, with real preference suites
// in the test's own config folder and the main queue on the fake clock: the bank, the start state
// from the preferences or the host state, the composed pushes, the refresh, persistence, and the
// MIDI tuning map through the kit's MIDI input. No MTS-ESP library is installed here, so the real
// client finds no master and the tuning's own tables rule.
#include "model/AutoPlayerDriver.h"
#include "model/RealEngine.h"
#include "model/TuningModel.h"

#include "FakeMidiBackend.h"

#include <OrvaneKit/OrvaneMIDIInput.h>
#include <OrvaneKit/OrvanePatch.h>
#include <OrvaneKit/ScaleBank.h>

#include <foundation/PreferenceSuite.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using MirelumeApp::AutoPlayerDriver;
using MirelumeApp::TuningModel;
using OrvaneKit::OrvanePresetParams;
namespace fs = std::filesystem;

// One recorded push. The observer is handed a span, which is just a view, so the values are copied
// to be compared after the call.
struct Pushed {
    TuningModel::Push kind;
    std::vector<float> values;
};

// Fixture with one engine, one preference file and one driver per test; open() adds the model. It
// can be called again within a test to start a new model over the same preferences.
class TuningModelTest : public ::testing::Test {
protected:
    // The process id and the test's name keep folders apart when tests run side by side. The
    // folder is emptied first, because preferences left by an aborted run would change the
    // starting state.
    TuningModelTest() {
        folder =
            fs::temp_directory_path() / ("tuning-model-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        prefs = foundation::PreferenceSuite::openFile(folder / "standard.json");
        engine = std::make_shared<OrvaneKit::OrvaneEngine>(OrvaneKit::OrvaneEngine::adopting, real.h(),
                                                           MirelumeTest::RealEngine::kRate,
                                                           MirelumeTest::RealEngine::kBlock);
        AutoPlayerDriver::Setup setup;
        setup.engine = engine;
        setup.patch = std::make_shared<OrvaneKit::OrvanePatch>(OrvanePresetParams{});
        setup.preferences = prefs;
        driver = AutoPlayerDriver::make(std::move(setup));
        // Root note 60 is what the expected tables are computed from: with the reference at 440 Hz
        // it sounds at exactly 60.0.
        driver->setBaseNote(60);
    }
    // The model is released before the driver it was given, and also before `pushes`, which its
    // observer writes to and which would otherwise be destroyed first. The folder goes last, once
    // neither of them is left to use it.
    ~TuningModelTest() override {
        model.reset();
        driver.reset();
        fs::remove_all(folder);
    }

    static std::optional<fs::path> shippedBank() { return OrvaneKit::ScaleBank::folderOfThisModule(); }

    // `restored` stands for the host's saved state; null lets the preferences choose the start. An
    // empty `bank` becomes a folder that does not exist, so the model finds no scales. The
    // observer is attached after make(), so tables pushed while the model starts are not in
    // `pushes`. Callers reset `model` before a second call.
    TuningModel& open(const OrvanePresetParams* restored = nullptr,
                      std::optional<fs::path> bank = shippedBank(),
                      std::weak_ptr<OrvaneKit::OrvaneMIDIInput> input = {}) {
        TuningModel::Services services;
        services.preferences = prefs;
        services.scalesFolder = bank ? bank : std::optional<fs::path>(folder / "no-bank");
        model = TuningModel::make(engine, driver, input, restored, services);
        model->setPushObserver([this](TuningModel::Push kind, std::span<const float> values) {
            pushes.push_back({kind, std::vector<float>(values.begin(), values.end())});
        });
        return *model;
    }

    // A missing name is reported as a failure and answered with 0, the index of STANDARD, so the
    // test can run on and report the rest.
    std::int64_t indexOf(const std::string& name) const {
        const auto& entries = model->bankEntries.get();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name) return static_cast<std::int64_t>(i);
        ADD_FAILURE() << "no bank entry " << name;
        return 0;
    }

    // Writes the manifest alone, without the scale files it names. Binary mode keeps the bytes as
    // given, which the test with the invalid UTF-8 byte relies on.
    fs::path writeBank(const std::string& manifest) {
        const fs::path bank = folder / "bank";
        fs::create_directories(bank);
        std::ofstream(bank / "manifest.txt", std::ios::binary) << manifest;
        return bank;
    }

    // Declared first and therefore destroyed last, because the engine object and the driver work
    // on its handle.
    MirelumeTest::RealEngine real;
    fs::path folder;
    std::shared_ptr<foundation::PreferenceSuite> prefs;
    std::shared_ptr<OrvaneKit::OrvaneEngine> engine;
    std::shared_ptr<AutoPlayerDriver> driver;
    std::shared_ptr<TuningModel> model;
    std::vector<Pushed> pushes;
};

TEST_F(TuningModelTest, ManifestLinesFollowTheBankRules) {
    using OrvaneKit::ScaleBankLine;
    // A line counts when three fields remain after empty ones are dropped:
    // "Equal||19-EDO|edo19.scl" passes with three, while two or four fields are refused. Blanks
    // are kept as part of the field, so " Just " stays as written, and lines that are empty or
    // start with # are skipped.
    const struct {
        const char* text;
        std::vector<ScaleBankLine> entries;
    } cases[] = {
        {"Just|5-limit|just5.scl", {{"Just", "5-limit", "just5.scl"}}},
        {"#Just|5-limit|just5.scl", {}},
        {"Just|just5.scl", {}},
        {"Just|5-limit|just5.scl|extra", {}},
        {"\n\n", {}},
        {"Equal||19-EDO|edo19.scl", {{"Equal", "19-EDO", "edo19.scl"}}},
        {" Just | Pure |p.scl", {{" Just ", " Pure ", "p.scl"}}},
        {"A|a|a.scl\n\nB|b|b.scl\n# c|c|c.scl\n", {{"A", "a", "a.scl"}, {"B", "b", "b.scl"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(OrvaneKit::ScaleBank::parseManifest(c.text), c.entries) << c.text;
}

TEST_F(TuningModelTest, TheBankStartsWithStandardAndTakesTheFirstOfTwinNames) {
    // A folder that does not exist still gives a usable bank of one entry, so index 0 can be
    // relied on to be STANDARD.
    open(nullptr, folder / "missing");
    ASSERT_EQ(model->bankEntries.get().size(), 1u);
    EXPECT_EQ(model->bankEntries.get()[0].name, "STANDARD");
    EXPECT_EQ(model->bankEntries.get()[0].category, "Default");
    EXPECT_EQ(model->bankEntries.get()[0].fileName, "");

    // A manifest that is not UTF-8 reads as none.
    model.reset();
    open(nullptr, writeBank("Just|J\xff|j.scl\n"));
    EXPECT_EQ(model->bankEntries.get().size(), 1u);

    model.reset();
    // Names are all the preferences store, so a repeated name is ambiguous: the first entry wins,
    // here index 1. The ids differ all the same, so a list can tell the two rows apart.
    prefs->set("tuning.scale", "Twin");
    open(nullptr, writeBank("A|Twin|a.scl\nB|Twin|b.scl\n"));
    ASSERT_EQ(model->bankEntries.get().size(), 3u);
    EXPECT_EQ(model->selectedIndex.get(), 1);
    EXPECT_NE(model->bankEntries.get()[1].id, model->bankEntries.get()[2].id);
}

TEST_F(TuningModelTest, StandardStoresTheReferenceButLeavesTheEngineAlone) {
    open();
    // The pitch is saved for later but has no effect yet: under STANDARD no tables are composed,
    // notes map to themselves, and there is no grid table at all.
    model->referenceA4.set(432.0);
    EXPECT_EQ(prefs->real("tuning.refA4"), 432.0);
    EXPECT_TRUE(pushes.empty());
    EXPECT_EQ(model->resonatorNote(60), 60.0f);
    EXPECT_FALSE(model->gridTable(60, OrvaneKit::GlissScale::major, 2).has_value());
    EXPECT_EQ(model->hostPersistenceFields().bankName, "");
    EXPECT_EQ(model->currentLabel(), "STANDARD");
    EXPECT_FALSE(model->refreshRunning());
}

TEST_F(TuningModelTest, ABankScaleComposesTheTablesFromTheReferencePitch) {
    open();
    model->referenceA4.set(432.0);
    model->selectBankScale(indexOf("Pythagorean"));
    EXPECT_EQ(model->currentLabel(), "Pythagorean");
    EXPECT_EQ(prefs->string("tuning.scale"), "Pythagorean");
    // The root sounds at 432 × 2^(−9/12) ≈ 256.87 Hz: 59.682 as a fractional MIDI note.
    const float rootPitch =
        static_cast<float>(69.0 + 12.0 * std::log2(432.0 * std::exp2(-9.0 / 12.0) / 440.0));
    EXPECT_NEAR(rootPitch, 59.682f, 1e-3f);
    ASSERT_NE(model->tuning(), nullptr);
    EXPECT_NEAR(model->tuning()->fractionalMidi(0), rootPitch, 1e-3f);
    EXPECT_NEAR(model->resonatorNote(60), 59.682f, 1e-3f);

    // Changing the reference under STANDARD pushed nothing, so these three come from choosing the
    // scale. Their order is fixed: auto-player, layer, ladder.
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes[0].kind, TuningModel::Push::autoTable);
    EXPECT_EQ(pushes[1].kind, TuningModel::Push::layerTable);
    EXPECT_EQ(pushes[2].kind, TuningModel::Push::ladder);
    EXPECT_EQ(pushes[0].values, model->tuning()->noteTable(60, driver->scale(), driver->config().octaves));
    EXPECT_NEAR(pushes[0].values.front(), rootPitch, 1e-3f);
    // The layer's three octaves: the scale's steps three times, and the root three periods up.
    EXPECT_EQ(pushes[1].values.size(), 3 * OrvaneKit::intervals(driver->scale()).size() + 1);
    EXPECT_NEAR(pushes[1].values.back(), rootPitch + 36.0f, 1e-3f);
    // Unlike the two note tables, the ladder holds offsets in semitones around 0, two octaves to
    // each side, so the 432 Hz reference does not shift it: the ends stay at -24 and 24.
    const std::vector<float>& ladder = pushes[2].values;
    EXPECT_LE(ladder.size(), 64u);
    EXPECT_TRUE(std::is_sorted(ladder.begin(), ladder.end()));
    EXPECT_NEAR(ladder.front(), -24.0f, 1e-3f);
    EXPECT_NEAR(ladder.back(), 24.0f, 1e-3f);
    // A Pythagorean fifth is 701.955 cents.
    EXPECT_NE(
        std::find_if(ladder.begin(), ladder.end(), [](float v) { return std::fabs(v - 7.01955f) < 1e-3f; }),
        ladder.end());
    // The box follows the push.
    EXPECT_TRUE(model->midiTuningBox()->tuned());
    EXPECT_NEAR(model->midiTuningBox()->pitch(60), rootPitch, 1e-3f);

    // The driver's own push ends with the tuned tables, not its equal-tempered ones.
    pushes.clear();
    // The same three pushes must follow when the driver itself sends its table, for instance after
    // a change of its scale or root; otherwise equal-tempered notes would replace the tuned ones.
    driver->pushNoteTable();
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes[0].kind, TuningModel::Push::autoTable);

    // The grid table follows the given base note.
    const auto grid = model->gridTable(48, OrvaneKit::GlissScale::major, 1);
    ASSERT_TRUE(grid.has_value());
    // Note 48 lies one octave below the driver's root of 60, so the table starts 12 lower, near
    // 47.682. The driver's own base note plays no part here.
    EXPECT_NEAR(grid->front(), rootPitch - 12.0f, 1e-3f);
}

TEST_F(TuningModelTest, TheRefreshResendsEverySecondUntilStandard) {
    open();
    model->selectBankScale(indexOf("19-EDO"));
    EXPECT_TRUE(model->refreshRunning());
    pushes.clear();
    // One second on the fake clock is one round of three pushes; the two seconds that follow add
    // two rounds, which makes nine.
    real.mainQueue.advance(1.0);
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes[2].kind, TuningModel::Push::ladder);
    real.mainQueue.advance(2.0);
    EXPECT_EQ(pushes.size(), 9u);

    model->selectBankScale(0);
    EXPECT_FALSE(model->refreshRunning());
    ASSERT_FALSE(pushes.empty());
    EXPECT_EQ(pushes.back().kind, TuningModel::Push::ladder);
    // Going back to STANDARD sends an empty ladder, which takes the tuned one away. With the
    // refresh stopped as well, nothing is sent in the three seconds after that.
    EXPECT_TRUE(pushes.back().values.empty());
    EXPECT_FALSE(model->midiTuningBox()->tuned());
    EXPECT_EQ(model->resonatorNote(60), 60.0f);
    pushes.clear();
    real.mainQueue.advance(3.0);
    EXPECT_TRUE(pushes.empty());
}

TEST_F(TuningModelTest, StandardAfterACustomScaleClearsItsPreferences) {
    open();
    // The third line is the note count, followed by that many pitches: 600.0 is in cents and 2/1
    // is a ratio, the octave. That makes two degrees per period.
    model->loadCustomScl("! m.scl\nmine\n2\n600.0\n2/1\n", "mine");
    // -1 marks a custom scale, which has no place in the bank. The stored bank name is emptied at
    // the same time, so the preferences do not name two scales at once.
    EXPECT_EQ(model->selectedIndex.get(), -1);
    EXPECT_EQ(prefs->string("tuning.customName"), "mine");
    EXPECT_EQ(prefs->string("tuning.scale"), "");
    EXPECT_EQ(model->hostPersistenceFields().customScaleText, "! m.scl\nmine\n2\n600.0\n2/1\n");
    EXPECT_EQ(model->tuning()->degreesPerPeriod(), 2);

    model->selectBankScale(0);
    // The keys themselves must be gone: a stored custom text wins over a bank name at the next
    // start and would bring the old scale back.
    EXPECT_FALSE(prefs->contains("tuning.customScl"));
    EXPECT_FALSE(prefs->contains("tuning.customName"));
    EXPECT_EQ(prefs->string("tuning.scale"), "");
    EXPECT_FALSE(model->refreshRunning());
    EXPECT_TRUE(pushes.back().values.empty());
    EXPECT_FALSE(model->customScaleName.get().has_value());
}

TEST_F(TuningModelTest, TextWithoutACountChangesNothing) {
    open();
    model->selectBankScale(indexOf("Vallotti"));
    pushes.clear();
    // Comparing a snapshot of the whole suite catches a write to any key, not just to the ones
    // this test knows about.
    const auto before = prefs->snapshot();
    // "x" stands where the note count belongs, so the text is turned down before anything changes.
    // The indices 99 and -2 name no entry and are ignored in the same way, and Vallotti stays
    // selected.
    model->loadCustomScl("! x.scl\nbroken\nx\n100.0\n", "broken");
    model->selectBankScale(99);
    model->selectBankScale(-2);
    EXPECT_EQ(model->selectedIndex.get(), indexOf("Vallotti"));
    EXPECT_FALSE(model->customScaleName.get().has_value());
    EXPECT_TRUE(pushes.empty());
    EXPECT_EQ(prefs->snapshot(), before);
}

TEST_F(TuningModelTest, ThePreferencesChooseTheStartWithoutHostState) {
    // The rows show the order of choice: custom text first, then a bank name, then STANDARD. An
    // unknown name ends at STANDARD too. The reference is accepted from 415 up, edge included;
    // 414.9 and 466.1 fall outside the window and give 440, not the nearest edge.
    const struct {
        const char* name;
        std::function<void(foundation::PreferenceSuite&)> stored;
        std::int64_t index; // -1 custom, -2 the entry "Vallotti"
        std::optional<std::string> customName;
        double a4;
    } cases[] = {
        {"custom wins over a bank name",
         [](auto& p) {
             p.set("tuning.customScl", "! c.scl\nc\n1\n2/1\n");
             p.set("tuning.customName", "c");
             p.set("tuning.scale", "Vallotti");
         },
         -1, "c", 440.0},
        {"an empty stored name stays empty",
         [](auto& p) {
             p.set("tuning.customScl", "! c.scl\nc\n1\n2/1\n");
             p.set("tuning.customName", "");
         },
         -1, "", 440.0},
        {"no stored name is Custom", [](auto& p) { p.set("tuning.customScl", "! c.scl\nc\n1\n2/1\n"); }, -1,
         "Custom", 440.0},
        {"a bank name", [](auto& p) { p.set("tuning.scale", "Vallotti"); }, -2, std::nullopt, 440.0},
        {"an unknown bank name", [](auto& p) { p.set("tuning.scale", "Nowhere"); }, 0, std::nullopt, 440.0},
        {"a pitch below the window", [](auto& p) { p.set("tuning.refA4", 414.9); }, 0, std::nullopt, 440.0},
        {"a pitch above the window", [](auto& p) { p.set("tuning.refA4", 466.1); }, 0, std::nullopt, 440.0},
        {"a pitch at the window's edge", [](auto& p) { p.set("tuning.refA4", 415.0); }, 0, std::nullopt,
         415.0},
        {"nothing stored", [](auto&) {}, 0, std::nullopt, 440.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous model is released before its preferences are cleared and refilled, so it
        // cannot react to the changes or write over them.
        model.reset();
        for (const char* key : {"tuning.customScl", "tuning.customName", "tuning.scale", "tuning.refA4"})
            prefs->remove(key);
        // This key is planted to show that a start without host state removes it, as checked
        // below.
        prefs->set("tuning.root", 62);
        c.stored(*prefs);
        open();
        // Vallotti's place depends on the bank's manifest, so -2 is swapped for the real index
        // once the bank has been read.
        const std::int64_t index = c.index == -2 ? indexOf("Vallotti") : c.index;
        EXPECT_EQ(model->selectedIndex.get(), index);
        EXPECT_EQ(model->customScaleName.get(), c.customName);
        EXPECT_EQ(model->referenceA4.get(), c.a4);
        EXPECT_FALSE(prefs->contains("tuning.root"));
        // Custom scales, at -1, need the refresh just as bank scales do; index 0 is the one case
        // without it.
        EXPECT_EQ(model->refreshRunning(), index != 0);
    }
}

TEST_F(TuningModelTest, HostStateRulesAndLeavesThePreferencesAlone) {
    prefs->set("tuning.customScl", "! c.scl\nc\n1\n2/1\n");
    prefs->set("tuning.scale", "Vallotti");
    prefs->set("tuning.refA4", 430.0);
    prefs->set("tuning.root", 62);
    const auto before = prefs->snapshot();

    OrvanePresetParams host;
    // This flag alone makes the host's state count. Its scale fields are still empty, and that
    // means STANDARD, not a fall back to the stored custom text.
    host.hasHostTuningState = true;
    host.tuningRefA4 = 500.0; // outside the window: ignored
    open(&host);
    EXPECT_EQ(model->selectedIndex.get(), 0);
    EXPECT_FALSE(model->customScaleName.get().has_value());
    // The rejected 500 gives the default 440 and not the stored 430: once the host has spoken, the
    // preferences are not consulted for single values either.
    EXPECT_EQ(model->referenceA4.get(), 440.0);
    EXPECT_FALSE(model->refreshRunning());

    model.reset();
    host.tuningRefA4 = 442.0;
    host.tuningCustomSclText = "! h.scl\nh\n1\n2/1\n";
    open(&host);
    EXPECT_EQ(model->referenceA4.get(), 442.0);
    // The host state set here carries a text but no name for it, so the scale is shown as
    // "Custom".
    EXPECT_EQ(model->customScaleName.get(), std::optional<std::string>("Custom"));
    EXPECT_EQ(model->selectedIndex.get(), -1);
    EXPECT_TRUE(model->refreshRunning());

    model.reset();
    // Cleared so that the bank name is the one scale left in the host state.
    host.tuningCustomSclText.clear();
    host.tuningBankName = "31-EDO";
    open(&host);
    EXPECT_EQ(model->selectedIndex.get(), indexOf("31-EDO"));
    EXPECT_EQ(model->tuning()->degreesPerPeriod(), 31);
    // Even "tuning.root" is still there, although a start from the preferences would have removed
    // it.
    EXPECT_EQ(prefs->snapshot(), before);
}

TEST_F(TuningModelTest, TheMapRetunesTheKitsMidiInput) {
    FakeMidiBackend::Counts counts;
    // The test keeps the owning pointer, because open() takes the input as a weak one and would
    // not keep it alive.
    auto input = std::make_shared<OrvaneKit::OrvaneMIDIInput>(
        real.h(), std::make_unique<FakeMidiBackend>(counts), foundation::PreferenceSuite::inMemory("midi"));
    open(nullptr, shippedBank(), input);
    EXPECT_FALSE(input->tuningMap());
    model->selectBankScale(indexOf("19-EDO"));
    ASSERT_TRUE(input->tuningMap());
    // Consecutive keys are one step of 12/19 semitone apart: key 61 sounds at about 60.632, and
    // key 79, nineteen steps above the root, lands on the octave at 72.
    EXPECT_NEAR(input->tuningMap()(61), 60.0f + 12.0f / 19.0f, 1e-4f);
    EXPECT_NEAR(input->tuningMap()(60), 60.0f, 1e-4f);
    EXPECT_NEAR(input->tuningMap()(79), 72.0f, 1e-4f);

    // A new reference pitch reaches the map the input holds.
    model->referenceA4.set(466.0);
    // The root moves up with the reference, by 12 * log2(466 / 440), about 0.994 semitones. The
    // map is fetched again here but was not replaced by a new choice of scale.
    EXPECT_NEAR(input->tuningMap()(60), 60.0f + 12.0f * std::log2(466.0f / 440.0f), 1e-4f);

    model->selectBankScale(0);
    EXPECT_FALSE(input->tuningMap());
    // Built over the box after it was reset, the map returns each tried key unchanged, the ends 0
    // and 127 among them.
    const auto map = TuningModel::tuningMapOver(model->midiTuningBox());
    for (int note : {0, 60, 61, 127}) EXPECT_EQ(map(note), static_cast<float>(note));
}

TEST_F(TuningModelTest, TheShippedBankReadsWhole) {
    const auto bank = shippedBank();
    ASSERT_TRUE(bank.has_value()) << "no resources/scales beside the test program";
    open();
    const auto& entries = model->bankEntries.get();
    const std::vector<std::string> wanted = {"Pythagorean",  "Meantone 1/4", "Werckmeister III", "Vallotti",
                                             "Just 5-limit", "Just 7-limit", "19-EDO",           "22-EDO",
                                             "24-EDO",       "31-EDO"};
    // Greater than 0 also covers a missing name, since indexOf() then returns 0.
    for (const auto& name : wanted) EXPECT_GT(indexOf(name), 0) << name;
    std::set<std::string> names;
    // Starts at 1 because entry 0 is STANDARD, which has no file to read.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        // Names must be unique in the shipped bank, as the preferences find a scale by name and
        // would not reach the second of two.
        EXPECT_TRUE(names.insert(entries[i].name).second) << "twice: " << entries[i].name;
        const auto text = OrvaneKit::ScaleBank::readBounded(*bank / entries[i].fileName);
        ASSERT_TRUE(text.has_value()) << entries[i].fileName;
        EXPECT_TRUE(OrvaneKit::OrvaneTuning::sclDegreeCount(*text).has_value()) << entries[i].fileName;
        model->selectBankScale(static_cast<std::int64_t>(i));
        // Selects every scale in turn and compares the composed tuning with the count in the
        // file's text, so a file that has a count but cannot be used as a tuning is found as well.
        EXPECT_EQ(model->tuning()->degreesPerPeriod(), *OrvaneKit::OrvaneTuning::sclDegreeCount(*text));
    }
}

} // namespace
