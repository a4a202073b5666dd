// The auto configuration content's and the desktop panel's models over a driver on the recording
// fake: what they show for a configuration, what each control assigns, and the engine calls of the
// tempo, accent and vocalize edits in their order.
#include "autoplay/model/AutoConfigContentModel.h"
#include "autoplay/model/AutoPlayPanelModel.h"
#include "model/AutoPlayerDriver.h"
#include "model/TuningModel.h"

#include "FlatRecorder.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::ArpPattern;
using OrvaneKit::AutoConfig;
using OrvaneKit::AutoDivision;
using OrvaneKit::AutoMode;
using OrvaneKit::GlissScale;
using Readout = AutoPlayPanelModel::Readout;
namespace fs = std::filesystem;

const std::string kDot = "\u00b7";

// The fixture puts a real driver, patch and preference suite over an engine whose calls end in a
// recorder, so no sound is made and each engine call can be read back as text. A test calls
// makeDriver() first; panel() and assign() use that driver. Models change the configuration
// through the driver, which passes it to the engine, and the recorder keeps the calls in order.
// Answers set on the recorder play the engine's part when a model reads. The helpers reset the
// recorder after their own set-up, so that only the step under test is counted.
class RecordedAutoModels : public ::testing::Test {
protected:
    // The recorder's state is shared by the tests in the process. The body runs after the members
    // are built, so it also clears what building the engine recorded.
    RecordedAutoModels() { flat_recorder::reset(); }

    // The reset at the end drops the calls made while the driver was set up. The reference stays
    // good until the fixture goes or makes another driver.
    AutoPlayerDriver& makeDriver(bool hosted = false) {
        AutoPlayerDriver::Setup setup;
        setup.engine = engine;
        setup.patch = patch;
        setup.hosted = hosted;
        setup.preferences = prefs;
        driver = AutoPlayerDriver::make(setup);
        flat_recorder::reset();
        return *driver;
    }
    // Edits a copy and assigns it whole, then forgets the resulting calls, so it serves as set-up
    // and not as the step to be checked. It takes a plain function pointer, so the lambda must not
    // capture anything.
    void assign(void (*edit)(AutoConfig&)) {
        AutoConfig c = driver->config();
        edit(c);
        driver->setConfig(c);
        flat_recorder::reset();
    }
    // The names of the writes since the last reset (reads left out).
    static std::vector<std::string> writeNames() {
        std::vector<std::string> names;
        // A recorded call reads like "orve_set_tempo(h, 121)"; cutting at the bracket leaves
        // "orve_set_tempo".
        for (const auto& text : flat_recorder::callTexts(false))
            names.push_back(text.substr(0, text.find('(')));
        return names;
    }
    // Counts the setters of the auto-player's configuration. The note table has a similar name but
    // is left out, so that the count does not depend on whether the table was sent too.
    static std::size_t autoSetters() {
        std::size_t n = 0;
        for (const auto& name : writeNames())
            if (name.rfind("orve_auto_set_", 0) == 0 && name != "orve_auto_set_note_table") ++n;
        return n;
    }
    // Needs makeDriver() first, because it dereferences the driver. The bindings read and write
    // root, scale and open of the fixture, so a test can set them from outside and see what the
    // model wrote. Without an argument the panel has no tuning model.
    AutoPlayPanelModel panel(TuningModel* tuning = nullptr) {
        AutoPanelBindings b;
        b.rootPitchClass = [this] { return root; };
        b.setRootPitchClass = [this](std::int64_t v) { root = v; };
        b.scale = [this] { return scale; };
        b.setScale = [this](GlissScale s) { scale = s; };
        b.showsPlayingOptions = [this] { return open; };
        b.setShowsPlayingOptions = [this](bool v) { open = v; };
        return AutoPlayPanelModel(*driver, tuning, b, velocity);
    }

    foundation::ManualDriver clock;
    // Kept in memory, so no test touches a user's files. It must stand above the velocity setting,
    // whose initializer uses it.
    std::shared_ptr<foundation::PreferenceSuite> prefs = foundation::PreferenceSuite::inMemory("auto-models");
    // The engine is given a dummy handle instead of creating an instance of its own; the calls on
    // it are answered by the recorder.
    std::shared_ptr<OrvaneKit::OrvaneEngine> engine = std::make_shared<OrvaneKit::OrvaneEngine>(
        OrvaneKit::OrvaneEngine::adopting, flat_recorder::dummyHandle(), 48000.0, 512);
    std::shared_ptr<OrvaneKit::OrvanePatch> patch = std::make_shared<OrvaneKit::OrvanePatch>();
    std::shared_ptr<AutoPlayerDriver> driver;
    std::shared_ptr<VelocityBrightnessSetting> velocity = std::make_shared<VelocityBrightnessSetting>(prefs);
    std::int64_t root = 0;
    GlissScale scale = GlissScale::dorian;
    bool open = false;
};

// ---- compact content ----

TEST_F(RecordedAutoModels, ContentCaptionsFollowTheConfiguration) {
    AutoConfigContentModel m(makeDriver());
    // The loop caption says LOCKED from 0.999 and otherwise cuts off the fraction: 0.9989 gives
    // 99% and 0.857 gives 85%, not 86%. The probability reads "every note" at 0.995, while 0.994
    // is still 99%.
    struct Case {
        float lock;
        float probability;
        const char* loop;
        const char* prob;
    } cases[] = {{0.999f, 0.995f, "LOOP \u00b7 LOCKED", "PROB \u00b7 every note"},
                 {0.9989f, 0.994f, "LOOP \u00b7 99% held", "PROB \u00b7 99%"},
                 {0.857f, 0.0f, "LOOP \u00b7 85% held", "PROB \u00b7 0%"}};
    for (const auto& c : cases) {
        AutoConfig config = driver->config();
        config.lock = c.lock;
        config.probability = c.probability;
        driver->setConfig(config);
        EXPECT_EQ(m.loopCaption(), c.loop);
        EXPECT_EQ(m.probabilityCaption(), c.prob);
    }

    // With sync the interval comes from tempo and division, and the stored seconds are ignored.
    // Four bars at 20 BPM are 16 beats of 3 s, or 48 s; a 1/32 at 300 BPM is an eighth of 0.2 s,
    // or 0.025 s. A tempo of 0 gives no interval, so that part is left out.
    struct RateCase {
        bool sync;
        AutoDivision division;
        double seconds;
        float bpm;
        const char* caption;
    } rates[] = {{true, AutoDivision::quarter, 0.75, 120, "RATE \u00b7 1/4 \u00b7 every 0.5 s"},
                 {true, AutoDivision::fourBars, 0.75, 20, "RATE \u00b7 4 bars \u00b7 every 48 s"},
                 {true, AutoDivision::thirtySecond, 0.75, 300, "RATE \u00b7 1/32 \u00b7 every 0.025 s"},
                 {true, AutoDivision::quarter, 0.75, 0, "RATE \u00b7 1/4"},
                 {false, AutoDivision::quarter, 0.75, 120, "RATE \u00b7 every 0.75 s"},
                 {false, AutoDivision::quarter, 4.0, 120, "RATE \u00b7 every 4 s"}};
    for (const auto& r : rates) {
        patch->edit([&](OrvaneKit::OrvanePresetParams& p) { p.tempoBpm = r.bpm; });
        AutoConfig config = driver->config();
        config.sync = r.sync;
        config.division = r.division;
        config.stepSeconds = r.seconds;
        driver->setConfig(config);
        // The division's name comes from the kit; the rest of the caption is ours.
        std::string expected = r.caption;
        if (r.division == AutoDivision::fourBars)
            expected =
                "RATE \u00b7 " + std::string(OrvaneKit::displayName(r.division)) + " \u00b7 every 48 s";
        EXPECT_EQ(m.rateCaption(), expected);
    }
    // Reads the 4 s that the last case of the table has left in the configuration.
    EXPECT_EQ(m.freeRateReadout(), "4 s");
}

TEST_F(RecordedAutoModels, ContentBlocksFollowTheModeAndClock) {
    AutoConfigContentModel m(makeDriver());
    // The chips belong to the arpeggiator and the loop block to the Turing mode. Drift shows
    // neither.
    struct Case {
        AutoMode mode;
        bool chips;
        bool loop;
    } cases[] = {{AutoMode::turing(), false, true},
                 {AutoMode::arp(ArpPattern::pedal), true, false},
                 {AutoMode::drift(), false, false}};
    for (const auto& c : cases) {
        AutoConfig config = driver->config();
        config.mode = c.mode;
        driver->setConfig(config);
        EXPECT_EQ(m.showsChips(), c.chips);
        EXPECT_EQ(m.showsLoop(), c.loop);
    }
    // The loop ends in drift, which has no pattern of its own, so the selection falls back to up.
    EXPECT_EQ(m.chipSelection(), ArpPattern::up) << "drift reads up";
    flat_recorder::reset();
    m.chooseChip(ArpPattern::converge);
    EXPECT_EQ(driver->config().mode, AutoMode::arp(ArpPattern::converge));
    // The model replaces the mode within a full configuration and assigns that, so the driver
    // sends all thirteen values and not only the changed one.
    EXPECT_EQ(autoSetters(), 13u) << "a chip assigns the whole configuration";
    m.setSync(false);
    EXPECT_FALSE(m.synced());
    EXPECT_EQ(driver->config().division, AutoDivision::quarter) << "the division stays";
}

TEST_F(RecordedAutoModels, ContentRateFadersMapPositionsToSteps) {
    AutoConfigContentModel m(makeDriver());
    // The ends of the fader are the limits of the free step: 0.25 s on the left and 4 s on the
    // right.
    m.moveFreeRate(0.0f);
    EXPECT_DOUBLE_EQ(driver->config().stepSeconds, 0.25);
    m.moveFreeRate(1.0f);
    EXPECT_DOUBLE_EQ(driver->config().stepSeconds, 4.0);
    m.moveDivision(0.5f);
    EXPECT_EQ(driver->config().division, AutoDivision::quarter);
    EXPECT_EQ(static_cast<int>(driver->config().division), 7);
    // Not a number is not passed on as a position. It ends at the dotted quarter, which lies two
    // thirds along the fader.
    m.moveDivision(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(driver->config().division, AutoDivision::quarterDotted);
    EXPECT_FLOAT_EQ(m.divisionPosition(), 0.6666667f);
    // A stored step of 0 from elsewhere: drawn at the left end, nothing written by reading it.
    assign([](AutoConfig& c) { c.stepSeconds = 0.0; });
    EXPECT_EQ(m.freeRatePosition(), 0.0f);
    // Reading the position may ask the engine for something, but it must not write. The next line
    // checks that the stored 0 was not corrected on the way either.
    EXPECT_TRUE(flat_recorder::calls().empty() || writeNames().empty());
    EXPECT_EQ(driver->config().stepSeconds, 0.0);
}

TEST_F(RecordedAutoModels, TheTempoEditWritesPatchThenEngineThenSweeps) {
    AutoConfigContentModel m(makeDriver());
    patch->edit([](OrvaneKit::OrvanePresetParams& p) { p.tempoBpm = 120; });
    flat_recorder::reset();
    // The result tells whether the tempo has changed.
    EXPECT_TRUE(m.editTempo(121));
    EXPECT_EQ(patch->params.get().tempoBpm, 121.0f);
    const auto names = writeNames();
    ASSERT_FALSE(names.empty());
    // The tempo must be the first write, because the sweep that follows works out its values from
    // it.
    EXPECT_EQ(flat_recorder::callTexts(false).front(), "orve_set_tempo(h, 121)");
    EXPECT_GT(names.size(), 1u) << "the particles clock sweep follows the tempo";
    flat_recorder::reset();
    // An equal tempo ends the edit early, without a single engine call, not even a read.
    EXPECT_FALSE(m.editTempo(121)) << "the patch holds it already";
    EXPECT_TRUE(flat_recorder::calls().empty());
    // The tempo is held between 20 and 300, and not a number becomes 20. Each case differs from
    // what the one before has stored (121, 20, 300, 20, 300), so none of them passes merely
    // because nothing was written.
    struct Case {
        double in;
        float stored;
    } cases[] = {{5, 20}, {1000, 300}, {std::numeric_limits<double>::quiet_NaN(), 20}, {300, 300}};
    for (const auto& c : cases) {
        m.editTempo(c.in);
        EXPECT_EQ(patch->params.get().tempoBpm, c.stored) << c.in;
    }
}

TEST_F(RecordedAutoModels, InAHostTheContentReadsTheEnginesTempo) {
    AutoConfigContentModel m(makeDriver(true));
    // The patch is left alone, so 97 can only come from the engine. A quarter then lasts 60 / 97 =
    // 0.619 s.
    flat_recorder::setAnswer("orve_auto_get_tempo_bpm", 97.0);
    EXPECT_TRUE(m.hostTempo());
    EXPECT_EQ(m.hostTempoText(), "HOST \u00b7 97.0");
    EXPECT_EQ(m.rateCaption(), "RATE \u00b7 1/4 \u00b7 every 0.619 s");
}

// ---- desktop panel ----

TEST_F(RecordedAutoModels, PanelCeilingAndHeightRule) {
    makeDriver();
    EXPECT_EQ(AutoPlayPanelModel::ceiling(900.0), 760.0);
    EXPECT_EQ(AutoPlayPanelModel::ceiling(400.0), 320.0);
    // Without a known screen height a fixed ceiling is used.
    EXPECT_EQ(AutoPlayPanelModel::ceiling(std::nullopt), 660.0);
    auto p = panel();
    // The height is the smaller of the ceiling given and the content's reported height, with 650
    // standing in until there is a report. A report of 700 under a ceiling of 760 gives 700, and
    // one of 820 gives 760.
    EXPECT_EQ(p.panelHeight(760), 650.0) << "before the first report";
    EXPECT_EQ(p.panelHeight(320), 320.0);
    EXPECT_TRUE(p.reportContentHeight(700));
    EXPECT_EQ(p.panelHeight(760), 700.0);
    EXPECT_FALSE(p.reportContentHeight(700.5)) << "half a point or less changes nothing";
    EXPECT_FALSE(p.reportContentHeight(699.5));
    // Ignored reports are not stored, so small differences cannot add up and move the height step
    // by step.
    EXPECT_EQ(p.contentHeight(), 700.0);
    EXPECT_TRUE(p.reportContentHeight(820));
    EXPECT_EQ(p.panelHeight(760), 760.0);
    AutoPanelHeightReporter reporter;
    EXPECT_EQ(reporter.value(), 0.0);
    // The reporter keeps the largest value it is given, so the later 12 does not replace the 40.
    reporter.report(40);
    reporter.report(12);
    EXPECT_EQ(reporter.value(), 40.0);
}

TEST_F(RecordedAutoModels, PanelChipsAssignEvenTheLitOne) {
    makeDriver();
    auto p = panel();
    assign([](AutoConfig& c) { c.mode = AutoMode::arp(ArpPattern::up); });
    std::vector<AutoConfig> seen;
    // A subscriber first receives the current configuration. Dropping that one leaves only the
    // assignments made below.
    auto sub = driver->subscribeConfig([&](const AutoConfig& c) { seen.push_back(c); }, {.dropFirst = 1});
    p.chooseArp(ArpPattern::upDown);
    EXPECT_EQ(driver->config().mode, AutoMode::arp(ArpPattern::upDown));
    flat_recorder::reset();
    p.chooseArp(ArpPattern::upDown);
    // One for each choice, although the second assigned an equal configuration: the driver does
    // not filter out repeats.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(autoSetters(), 13u) << "the lit chip still pushes every setter";
    EXPECT_FALSE(p.isTuring());
    EXPECT_EQ(p.arpPattern(), ArpPattern::upDown);
}

TEST_F(RecordedAutoModels, PanelKeyAndScaleWriteOnlyTheirBindings) {
    makeDriver();
    auto p = panel();
    // Set behind the model's back: the title is read through the binding at each call, not kept.
    // Key names count from C at 0, so 1 is C sharp.
    root = 1;
    EXPECT_EQ(p.keyTitle(), "C\u266f");
    EXPECT_EQ(AutoPlayPanelModel::keyNames().size(), 12u);
    flat_recorder::reset();
    p.chooseKey(9);
    EXPECT_EQ(root, 9);
    // The model only writes the binding; passing the key on to the engine is left to whoever
    // supplies that binding.
    EXPECT_TRUE(flat_recorder::calls().empty()) << "nothing else";
    EXPECT_EQ(p.scaleTitle(), "Dorian");
    const auto sections = AutoPlayPanelModel::scaleSections();
    ASSERT_EQ(sections.size(), 5u);
    EXPECT_EQ(sections.front().title, "Pentatonic");
    EXPECT_EQ(sections.back().rows.size(), 4u);
    p.chooseScale(GlissScale::custom2);
    EXPECT_EQ(scale, GlissScale::custom2);
}

TEST_F(RecordedAutoModels, PanelTuningStatesDecideTheScaleDropdown) {
    makeDriver();
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const fs::path bank = fs::temp_directory_path() / ("auto-panel-bank-" + std::to_string(::getpid()));
    fs::create_directories(bank);
    std::ofstream(bank / "manifest.txt") << "Equal|19-EDO|edo19.scl\nEqual|Twelve|edo12.scl\n";
    {
        // The inner block closes the stream, so the whole text is on disk before the tuning model
        // opens the folder.
        std::ofstream nineteen(bank / "edo19.scl");
        nineteen << "! edo19.scl\n19 tones\n19\n";
        // In a Scala file a number with a point is in cents and one without is a ratio. None of
        // these eighteen steps is a whole number, the first being 1200 / 19 = 63.158, so each is
        // printed with a point. The octave 2/1 is the nineteenth.
        for (int i = 1; i <= 18; ++i) nineteen << (i * 1200.0 / 19.0) << "\n";
        nineteen << "2/1\n";
    }
    {
        std::ofstream twelve(bank / "edo12.scl");
        twelve << "! edo12.scl\n12 tones\n12\n";
        // The products are integers, so ".0" is added to have them read as cents: 100.0 and not
        // the ratio 100.
        for (int i = 1; i <= 11; ++i) twelve << (i * 100) << ".0\n";
        twelve << "2/1\n";
    }
    TuningModel::Services services;
    services.preferences = prefs;
    services.scalesFolder = bank;
    auto tuning = TuningModel::make(engine, driver, {}, nullptr, services);
    // The panel gets a bare pointer, and the tuning model declared before it outlives it.
    auto p = panel(tuning.get());
    EXPECT_FALSE(p.tuningActive());
    EXPECT_FALSE(p.tuningReplacesScale());
    EXPECT_EQ(p.scaleTitle(), "Dorian");
    // The recording fake answers for the tuning library: a loaded Scala text of so many degrees.
    flat_recorder::setAnswer("orvt_tuning_load_scala", 1);
    flat_recorder::setAnswer("orvt_tuning_degree_count", 12);
    // Bank scales are counted from 1 in the order of the manifest, so 2 is the twelve-tone scale
    // and 1 the one with nineteen.
    tuning->selectBankScale(2);
    ASSERT_NE(tuning->tuning(), nullptr);
    EXPECT_TRUE(p.tuningActive());
    EXPECT_FALSE(p.tuningReplacesScale()) << "twelve degrees leave the scale";
    // Has to be set before the selection, because the recorder and not the file's text supplies
    // the degree count.
    flat_recorder::setAnswer("orvt_tuning_degree_count", 19);
    tuning->selectBankScale(1);
    ASSERT_NE(tuning->tuning(), nullptr);
    EXPECT_EQ(tuning->tuning()->degreesPerPeriod(), 19);
    // Nineteen degrees no longer fit a twelve-tone scale, so the tuning takes the dropdown's place
    // and its label becomes the title.
    EXPECT_TRUE(p.tuningReplacesScale());
    EXPECT_EQ(p.scaleTitle(), tuning->currentLabel());
    fs::remove_all(bank);
}

TEST_F(RecordedAutoModels, PanelLengthStepsAlongTheTuringLengths) {
    makeDriver();
    auto p = panel();
    // The length moves along a fixed list and stops at its ends, 2 and 16. A stored 7 is not in
    // the list and is treated as 6: it is shown as 6, plus leads to 8 and minus to 5.
    struct Case {
        std::int64_t steps;
        const char* shown;
        bool shorter;
        bool longer;
        std::int64_t afterPlus;
        std::int64_t afterMinus;
    } cases[] = {{2, "2", false, true, 3, 2}, {16, "16", true, false, 16, 12}, {7, "6", true, true, 8, 5}};
    for (const auto& c : cases) {
        AutoConfig config = driver->config();
        config.steps = c.steps;
        driver->setConfig(config);
        EXPECT_EQ(p.lengthText(), c.shown);
        EXPECT_EQ(p.canShorten(), c.shorter);
        EXPECT_EQ(p.canLengthen(), c.longer);
        p.stepLength(1);
        EXPECT_EQ(driver->config().steps, c.afterPlus);
        // The plus step has changed the length, so the starting value is put back before minus is
        // tried.
        config.steps = c.steps;
        driver->setConfig(config);
        p.stepLength(-1);
        EXPECT_EQ(driver->config().steps, c.afterMinus);
    }
    assign([](AutoConfig& c) { c.steps = 8; });
    EXPECT_EQ(p.lengthAccessibleValue(), "8 steps");
}

TEST_F(RecordedAutoModels, PanelRateTitlesMenusAndReadouts) {
    makeDriver();
    auto p = panel();
    assign([](AutoConfig& c) {
        c.sync = false;
        c.stepSeconds = 0.75;
    });
    EXPECT_EQ(p.rateTitle(), "0.75 s");
    EXPECT_TRUE(p.freeTimeChecked(0.75));
    EXPECT_EQ(AutoPlayPanelModel::freeTimes().size(), 9u);
    // A stored time need not match exactly: 0.7502 still ticks 0.75, while 0.7 below is too far
    // from any entry.
    assign([](AutoConfig& c) { c.stepSeconds = 0.7502; });
    EXPECT_TRUE(p.freeTimeChecked(0.75));
    assign([](AutoConfig& c) { c.stepSeconds = 0.7; });
    for (double s : AutoPlayPanelModel::freeTimes()) EXPECT_FALSE(p.freeTimeChecked(s)) << s;
    p.chooseFreeTime(0.375);
    EXPECT_EQ(p.rateTitle(), "0.375 s");

    assign([](AutoConfig& c) {
        c.sync = true;
        c.division = AutoDivision::quarterTriplet;
    });
    EXPECT_EQ(p.rateTitle(), "1/4T");
    // A quarter at 90 BPM lasts 0.667 s and its triplet two thirds of that, 0.444 s.
    EXPECT_EQ(p.readoutText(90), "90 BPM  " + kDot + "  every 0.444 s");
    p.chooseDivision(AutoDivision::sixteenthTriplet);
    // A sixteenth at 120 BPM lasts 0.125 s and its triplet 0.0833 s.
    EXPECT_EQ(p.readoutText(120), "120 BPM  " + kDot + "  every 0.0833 s");
    // Division and free time are stored side by side, so switching the clock back and forth loses
    // neither of them.
    p.setSync(false);
    p.setSync(true);
    p.setSync(false);
    EXPECT_EQ(driver->config().division, AutoDivision::sixteenthTriplet);
    EXPECT_EQ(driver->config().stepSeconds, 0.375);

    // The application's readout, whatever the clock.
    EXPECT_EQ(p.readout(), Readout::standalone);
    assign([](AutoConfig& c) {
        c.sync = true;
        c.division = AutoDivision::quarter;
    });
    EXPECT_EQ(p.readoutLine(120), "120 BPM  " + kDot + "  every 0.5 s");
    assign([](AutoConfig& c) {
        c.sync = false;
        c.stepSeconds = 4;
    });
    // Unlike in a host, the application keeps the tempo in the line even when the clock runs free.
    EXPECT_EQ(p.readoutLine(120), "120 BPM  " + kDot + "  every 4 s");
}

TEST_F(RecordedAutoModels, InAHostThePanelReadsTheEnginesTempo) {
    makeDriver(true);
    auto p = panel();
    flat_recorder::setAnswer("orve_auto_get_tempo_bpm", 97.0);
    EXPECT_EQ(p.readout(), Readout::hostSynced);
    // The 120 passed in is the application's tempo and is ignored in a host; the engine's 97
    // counts for both number and interval.
    EXPECT_EQ(p.readoutLine(120), "97 BPM  " + kDot + "  every 0.619 s");
    assign([](AutoConfig& c) { c.sync = false; });
    EXPECT_EQ(p.readout(), Readout::hostFree);
    EXPECT_EQ(p.readoutLine(120), "every 0.75 s");
}

TEST_F(RecordedAutoModels, PanelFaderBindingsAndPercents) {
    makeDriver();
    auto p = panel();
    // Percentages are rounded here, 12.5 becoming 13, and a value that is not finite reads as 0%.
    EXPECT_EQ(AutoPlayPanelModel::percent(0.125f), "13%");
    EXPECT_EQ(AutoPlayPanelModel::held(0.85f), "85% held");
    EXPECT_EQ(AutoPlayPanelModel::percent(std::numeric_limits<float>::infinity()), "0%");
    EXPECT_EQ(AutoPlayPanelModel::percent(p.density()), "88%");
    // Density is the reverse of the stored rest probability: a density of 0.25 is stored as 1 -
    // 0.25 = 0.75.
    p.setDensity(0.25f);
    EXPECT_FLOAT_EQ(driver->config().restProb, 0.75f);
    EXPECT_EQ(AutoPlayPanelModel::percent(p.accent()), "28%");
    flat_recorder::reset();
    p.setAccent(1.0f);
    // The full fader is a velocity jitter of 64, so the position is the jitter divided by 64. The
    // engine takes base velocity and jitter in one call, which is why the unchanged 72 goes along.
    EXPECT_EQ(driver->config().velocityJitter, 64);
    EXPECT_EQ(flat_recorder::callsTo("orve_auto_set_velocity").at(0).text(),
              "orve_auto_set_velocity(h, 72, 64)");
    p.setAccent(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(driver->config().velocityJitter, 0);
    // Values stored from elsewhere may lie outside 0 to 64. The fader then shows the nearest end
    // and does not run past it.
    for (auto [stored, text] : {std::pair<std::int64_t, const char*>{100, "100%"}, {-5, "0%"}}) {
        AutoConfig c = driver->config();
        c.velocityJitter = stored;
        driver->setConfig(c);
        EXPECT_EQ(AutoPlayPanelModel::percent(p.accent()), text);
    }
    p.setRange(0.5f);
    p.setLock(0.3f);
    p.setGateLock(0.2f);
    p.setProbability(0.4f);
    EXPECT_EQ(driver->config().range, 0.5f);
    EXPECT_EQ(driver->config().lock, 0.3f);
    EXPECT_EQ(driver->config().gateLock, 0.2f);
    EXPECT_EQ(driver->config().probability, 0.4f);
    EXPECT_EQ(p.gateReadout(), "60%");
}

TEST_F(RecordedAutoModels, VocalizeAnnouncesThenWritesPatchThenEngine) {
    makeDriver();
    auto p = panel();
    // Both conditions are needed: the sung voice must be on and the exciter must be in mode 6.
    EXPECT_FALSE(p.showsVocalize());
    patch->edit([](OrvaneKit::OrvanePresetParams& q) { q.vocalSynth = true; });
    EXPECT_FALSE(p.showsVocalize()) << "the sung voice alone is not enough";
    patch->edit([](OrvaneKit::OrvanePresetParams& q) { q.exciterMode = 6; });
    EXPECT_TRUE(p.showsVocalize());
    std::vector<std::string> order;
    // Both observers write into one list, so their order can be compared. The patch's first
    // delivery is its current value and is dropped.
    auto announced = driver->onObjectWillChange([&] { order.push_back("driver"); });
    auto patched = patch->params.subscribe([&](const auto&) { order.push_back("patch"); }, {.dropFirst = 1});
    flat_recorder::reset();
    p.setVocalize(0.4f);
    // The driver announces before the patch changes, so a view that listens to the driver is told
    // ahead of the new value.
    EXPECT_EQ(order, (std::vector<std::string>{"driver", "patch"}));
    EXPECT_EQ(patch->params.get().vocalVocalize, 0.4f);
    // One engine write and no more: the edit does not send the rest of the patch again.
    EXPECT_EQ(flat_recorder::callTexts(false),
              (std::vector<std::string>{"orve_set_voice_sim_vocalize(h, 0.4)"}));
}

TEST_F(RecordedAutoModels, TheAccentHintFollowsTheVelocitySetting) {
    makeDriver();
    auto p = panel();
    EXPECT_TRUE(p.showsAccentHint());
    // The panel holds this same setting object, so the change reaches it without passing through
    // the driver.
    velocity->set(true);
    EXPECT_FALSE(p.showsAccentHint());
    EXPECT_EQ(prefs->boolean("orvane.velocityToBrightness"), true);
    EXPECT_FALSE(p.playingOptionsOpen());
    // The model keeps no state of its own for this: the toggle goes through the binding and
    // arrives in the fixture's field.
    p.togglePlayingOptions();
    EXPECT_TRUE(open);
}

} // namespace
