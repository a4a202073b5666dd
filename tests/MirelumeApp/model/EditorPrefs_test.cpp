// The editor suite's readers (tolerant: another type reads as the key's default), its writers, and
// the standalone starting patch.
#include "model/QvDesktopInit.h"
#include "model/QvEditorPrefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace MirelumeApp;
using nlohmann::json;
using DelayMode = OrvaneKit::OrvaneEngine::DelayTimeChangeMode;
using OrvaneKit::OrvanePresetParams;

namespace {

// The editor suite lives in the config folder: point it at a fresh temporary folder before any
// test opens it, so nothing here reads or writes the real one.
struct EditorPrefsTestFolders {
    // Sets the variable for the whole process, so it has to happen before the editor suite is
    // first opened: that suite is made once and then kept.
    EditorPrefsTestFolders() {
        std::string pattern = (std::filesystem::temp_directory_path() / "editor-prefs-XXXXXX").string();
        // mkdtemp replaces the six X characters inside the string itself, so it needs a writable
        // buffer. If it fails the process aborts, because carrying on would let the tests write to
        // the user's own settings.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root = pattern;
        // The last argument makes setenv replace a value that is already set.
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    }
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor, which would end the process.
    ~EditorPrefsTestFolders() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
};
// As a namespace-scope object it is built before main starts the tests and destroyed at exit, so
// the folder is there for as long as they run.
const EditorPrefsTestFolders testFolders;

// With nullopt the key is never written, so a case can tell a missing value from one of the wrong
// type.
std::shared_ptr<PrefSuite> suiteWith(std::string_view key, std::optional<json> value) {
    auto suite = PrefSuite::inMemory("editor-prefs-test");
    if (value) suite->set(key, *value);
    return suite;
}

TEST(EditorPrefs, TheThreeNamesReachOneEditorSuite) {
    const auto& suite = QvEditorPrefs::defaults();
    // Asserted, since the suite is dereferenced on the next line.
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->name(), "com.brackwell.mirelume.desktop");
    // The addresses are compared: two suites with the same name would not be enough, because a
    // value set through one of them might not show in the other.
    EXPECT_EQ(QvTuningPrefs::defaults().get(), suite.get());
    EXPECT_EQ(QvAutoPrefs::defaults().get(), suite.get());
    EXPECT_EQ(QvEditorPrefs::defaults().get(), suite.get()) << "made once and kept";
}

TEST(EditorPrefs, ControlTabTakesExactTabNamesAndTheOldNamesOfTheNoteSurface) {
    struct Case {
        std::optional<json> stored;
        std::optional<QvPerformanceTab> expected;
    };
    // The three old names all lead to the note tab. Matching is by exact text, so a capital letter
    // or a trailing space gives nullopt, and so does a number.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt},
        {json("note"), QvPerformanceTab::note},
        {json("free"), QvPerformanceTab::free},
        {json("texture"), QvPerformanceTab::texture},
        {json("ribbon"), QvPerformanceTab::note},
        {json("seq"), QvPerformanceTab::note},
        {json("sequence"), QvPerformanceTab::note},
        {json("Note"), std::nullopt},
        {json("ribbon "), std::nullopt},
        {json(""), std::nullopt},
        {json(1), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto suite = suiteWith(QvEditorPrefs::perfSurfaceKey, c.stored);
        EXPECT_EQ(QvEditorPrefs::controlTab(*suite), c.expected) << (c.stored ? c.stored->dump() : "missing");
    }
}

TEST(EditorPrefs, DelayTimeChangeIsTapeOnlyForTheStoredInteger0) {
    using Mode = DelayMode;
    struct Case {
        std::optional<json> stored;
        Mode expected;
    };
    // The case to watch is false, which converts to 0 in C++: the reader must check the stored
    // type before the value. Text "0" and an array holding 0 are refused as well, and integers
    // other than 0 read as fade.
    const std::vector<Case> cases{
        {std::nullopt, Mode::fade}, {json(0), Mode::tape},          {json(7), Mode::fade},
        {json(1), Mode::fade},      {json(-1), Mode::fade},         {json("0"), Mode::fade},
        {json(false), Mode::fade},  {json::array({0}), Mode::fade},
    };
    for (const auto& c : cases) {
        const auto suite = suiteWith(QvEditorPrefs::delayTimeChangeKey, c.stored);
        EXPECT_EQ(QvEditorPrefs::delayTimeChangeMode(*suite), c.expected)
            << (c.stored ? c.stored->dump() : "missing");
    }
}

TEST(EditorPrefs, ReferencePitchOutsideItsRangeIsThePatchDefault) {
    const double patchDefault = OrvanePresetParams{}.tuningRefA4;
    // The table relies on this: 440 differs from both ends of the range, so falling back to the
    // default cannot be mistaken for clamping.
    ASSERT_EQ(patchDefault, 440.0);
    struct Case {
        std::optional<json> stored;
        double expected;
    };
    // The range runs from 415 to 466 with both ends included. A value just outside, such as 414.9
    // or 466.1, is replaced by 440 and not moved to the nearest end. A stored integer such as 466
    // counts as a number, while text and true do not.
    const std::vector<Case> cases{
        {std::nullopt, patchDefault}, {json(414.9), patchDefault}, {json(415.0), 415.0},
        {json(466), 466.0},           {json(466.1), patchDefault}, {json(432.5), 432.5},
        {json("432"), patchDefault},  {json(true), patchDefault},  {json(-440.0), patchDefault},
    };
    for (const auto& c : cases) {
        const auto suite = suiteWith(QvTuningPrefs::refA4Key, c.stored);
        EXPECT_EQ(QvTuningPrefs::refA4(*suite), c.expected) << (c.stored ? c.stored->dump() : "missing");
    }
}

TEST(EditorPrefs, EveryOtherKeyReadsItsDefaultWhenMissingOrOfAnotherType) {
    // Missing keys come in two kinds: skin and the controller overrides read as nullopt, so the
    // caller can tell that nothing was stored, while the others read as false or an empty string.
    const auto empty = PrefSuite::inMemory("editor-prefs-empty");
    EXPECT_EQ(QvEditorPrefs::skin(*empty), std::nullopt);
    EXPECT_FALSE(QvEditorPrefs::vizMaximized(*empty));
    EXPECT_EQ(QvEditorPrefs::midiCcOverrides(*empty), std::nullopt);
    EXPECT_FALSE(QvEditorPrefs::pluginMidiCc(*empty));
    EXPECT_EQ(QvTuningPrefs::bank(*empty), "");
    EXPECT_EQ(QvTuningPrefs::customName(*empty), "");
    EXPECT_EQ(QvTuningPrefs::customText(*empty), "");

    // Several wrong values come close to a usable one: 1 and "true" for the switches, and an array
    // whose single entry would be a valid override text. None of them may be converted.
    const auto wrong = PrefSuite::inMemory("editor-prefs-wrong-types");
    wrong->set(QvEditorPrefs::skinKey, 3);
    wrong->set(QvEditorPrefs::vizMaximizedKey, 1);
    wrong->set(QvEditorPrefs::midiCcOverridesKey, json::array({"74=bloom"}));
    wrong->set(QvEditorPrefs::pluginMidiCcKey, "true");
    wrong->set(QvTuningPrefs::bankKey, 2);
    wrong->set(QvTuningPrefs::customNameKey, false);
    wrong->set(QvTuningPrefs::customTextKey, json::object());
    EXPECT_EQ(QvEditorPrefs::skin(*wrong), std::nullopt);
    EXPECT_FALSE(QvEditorPrefs::vizMaximized(*wrong));
    EXPECT_EQ(QvEditorPrefs::midiCcOverrides(*wrong), std::nullopt);
    EXPECT_FALSE(QvEditorPrefs::pluginMidiCc(*wrong));
    EXPECT_EQ(QvTuningPrefs::bank(*wrong), "");
    EXPECT_EQ(QvTuningPrefs::customName(*wrong), "");
    EXPECT_EQ(QvTuningPrefs::customText(*wrong), "");

    // A skin is named exactly.
    EXPECT_EQ(QvEditorPrefs::skin(*suiteWith(QvEditorPrefs::skinKey, json("Cloud"))), std::nullopt);
    // The control for the line above: an exact name does read back, so the nullopt there comes
    // from the capital letter.
    EXPECT_EQ(QvEditorPrefs::skin(*suiteWith(QvEditorPrefs::skinKey, json("inkMagma"))),
              OrvaneKit::VisualizerSkinID::inkMagma);
}

TEST(EditorPrefs, WritersStoreWhatTheReadersGiveBack) {
    // The suite starts empty and is passed to each writer explicitly, so the calls leave the
    // shared editor suite alone.
    const auto suite = PrefSuite::inMemory("editor-prefs-writers");
    QvEditorPrefs::setSkin(OrvaneKit::VisualizerSkinID::tidepool, *suite);
    QvEditorPrefs::setControlTab(QvPerformanceTab::texture, *suite);
    QvEditorPrefs::setDelayTimeChangeMode(DelayMode::tape, *suite);
    QvEditorPrefs::setVizMaximized(true, *suite);
    QvEditorPrefs::setMidiCcOverrides("74=bloom", *suite);
    QvEditorPrefs::setPluginMidiCc(true, *suite);
    QvTuningPrefs::setBank("Historical", *suite);
    QvTuningPrefs::setCustomName("werck3", *suite);
    QvTuningPrefs::setCustomText("! werck3.scl\n", *suite);
    QvTuningPrefs::setRefA4(415.0, *suite);

    // Stored in the shapes other readers (the plug-in object, older editors) expect.
    EXPECT_EQ(suite->value(QvEditorPrefs::skinKey), json("tidepool"));
    EXPECT_EQ(suite->value(QvEditorPrefs::perfSurfaceKey), json("texture"));
    // Tape is stored as the integer 0, the one value that the reader takes for tape.
    EXPECT_EQ(suite->value(QvEditorPrefs::delayTimeChangeKey), json(0));
    EXPECT_EQ(suite->value(QvEditorPrefs::pluginMidiCcKey), json(true));

    EXPECT_EQ(QvEditorPrefs::skin(*suite), OrvaneKit::VisualizerSkinID::tidepool);
    EXPECT_EQ(QvEditorPrefs::controlTab(*suite), QvPerformanceTab::texture);
    EXPECT_EQ(QvEditorPrefs::delayTimeChangeMode(*suite), DelayMode::tape);
    EXPECT_TRUE(QvEditorPrefs::vizMaximized(*suite));
    EXPECT_EQ(QvEditorPrefs::midiCcOverrides(*suite), "74=bloom");
    EXPECT_TRUE(QvEditorPrefs::pluginMidiCc(*suite));
    EXPECT_EQ(QvTuningPrefs::bank(*suite), "Historical");
    EXPECT_EQ(QvTuningPrefs::customName(*suite), "werck3");
    EXPECT_EQ(QvTuningPrefs::customText(*suite), "! werck3.scl\n");
    // 415.0 is the lowest accepted pitch, so this also shows that the end of the range survives a
    // write and a read.
    EXPECT_EQ(QvTuningPrefs::refA4(*suite), 415.0);

    // Going back to fade overwrites the 0 with 1 and does not remove the key. Reading it back
    // would prove little, since a missing key reads as fade too.
    QvEditorPrefs::setDelayTimeChangeMode(DelayMode::fade, *suite);
    EXPECT_EQ(suite->value(QvEditorPrefs::delayTimeChangeKey), json(1));
}

TEST(EditorPrefs, PerformanceTabsHaveTheLayoutsRawValues) {
    std::vector<std::string> names;
    // allCases gives the tabs in their declared order, so this pins the order as well as the
    // names.
    for (auto tab : OrvaneKit::allCases<QvPerformanceTab>()) names.emplace_back(rawValue(tab));
    EXPECT_EQ(names, (std::vector<std::string>{"note", "free", "texture"}));
}

TEST(DesktopInit, EveryCallBuildsTheSameFreshPatch) {
    auto first = QvDesktopInit::params();
    const auto second = QvDesktopInit::params();
    EXPECT_EQ(first, second);
    // The first copy is changed in a plain field and inside a vector, so state shared between
    // calls would show in either place.
    first.bloom = 0.9f;
    first.headEnabled[1] = false;
    EXPECT_EQ(QvDesktopInit::params(), second) << "nothing is cached and shared";
}

TEST(DesktopInit, ItsDocumentHoldsTheStartingSoundOverThePatchDefaults) {
    // The patch goes through its encoded form and back, so the checks below apply to the document
    // and not just to the values in memory.
    const auto bytes = QvDesktopInit::params().encode();
    ASSERT_TRUE(bytes.hasValue());
    const auto decoded = OrvanePresetParams::decode(*bytes);
    ASSERT_TRUE(decoded.hasValue());
    OrvanePresetParams p = *decoded;

    EXPECT_EQ(p.resonatorModel, 0);
    // The floats are compared exactly, which means that encoding must keep enough digits to give
    // back the same value.
    EXPECT_EQ(p.resonatorStructure, 0.23935843f);
    EXPECT_EQ(p.resonatorBrightness, 0.3988997f);
    EXPECT_EQ(p.resonatorPosition, 0.635189f);
    EXPECT_EQ(p.resonatorPolyphony, 4);
    EXPECT_EQ(p.bloom, 0.0f);
    EXPECT_EQ(p.parallelMode, 2);
    EXPECT_EQ(p.droneLevel, 0.51949894f);
    EXPECT_EQ(p.voiceWidth, 0.67191374f);
    EXPECT_EQ(p.motorSpeed, 1);
    // The rate is optional in the patch, so it is asserted before being dereferenced.
    ASSERT_TRUE(p.motorRateHz.has_value());
    EXPECT_EQ(*p.motorRateHz, 1.8421361f);
    EXPECT_EQ(p.headEnabled, (std::vector<bool>{true, true, true}));

    // Put the twelve back to the defaults: the rest of the document must be the defaults already.
    const OrvanePresetParams d;
    // The fields put back here must be the same ones checked above. A field that joins the
    // starting sound needs a line in both places.
    p.resonatorModel = d.resonatorModel;
    p.resonatorStructure = d.resonatorStructure;
    p.resonatorBrightness = d.resonatorBrightness;
    p.resonatorPosition = d.resonatorPosition;
    p.resonatorPolyphony = d.resonatorPolyphony;
    p.bloom = d.bloom;
    p.parallelMode = d.parallelMode;
    p.droneLevel = d.droneLevel;
    p.voiceWidth = d.voiceWidth;
    p.motorSpeed = d.motorSpeed;
    p.motorRateHz = d.motorRateHz;
    p.headEnabled = d.headEnabled;
    // This compares whole patches, so a field that departs from the defaults without being listed
    // above makes the test fail.
    EXPECT_EQ(p, d);
}

} // namespace
