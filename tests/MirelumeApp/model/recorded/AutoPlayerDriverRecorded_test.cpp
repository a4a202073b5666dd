// The auto-player driver's engine calls, in order, against the recording fake; its preferences;
// its timers on the main queue's fake clock.
#include "model/AutoPlayerDriver.h"

#include "FlatRecorder.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace MirelumeApp;
using nlohmann::json;
using OrvaneKit::ArpPattern;
using OrvaneKit::AutoConfig;
using OrvaneKit::AutoDivision;
using OrvaneKit::AutoMode;
using Texts = std::vector<std::string>;

namespace {

// Dorian from C3 (48): the grid's notes, root to root.
const std::string kDorian2 = "{48, 50, 51, 53, 55, 57, 58, 60, 62, 63, 65, 67, 69, 70, 72}";
// Seven degrees to an octave plus the closing root: two octaves give 2 * 7 + 1 = 15 notes and
// three give 3 * 7 + 1 = 22, the counts sent beside the tables.
const std::string kDorian3 =
    "{48, 50, 51, 53, 55, 57, 58, 60, 62, 63, 65, 67, 69, 70, 72, 74, 75, 77, 79, 81, 82, 84}";

// Each driver runs on an engine that adopts a dummy handle, so its engine calls end up in the
// recorder and its reads get the answers a test has set.
class RecordedDriver : public ::testing::Test {
protected:
    // The recorder is global and outlives a test. The members below are built before this body
    // runs, so calls made while building the engine are dropped too.
    RecordedDriver() { flat_recorder::reset(); }

    // The defaults describe the application with a stopped player. The patch and the preferences
    // are the fixture's own, so what a test puts there beforehand is what the driver finds when it
    // is made.
    std::shared_ptr<AutoPlayerDriver> makeDriver(AutoConfig seed = {}, bool hosted = false,
                                                 bool engineAutoEnabled = false) {
        AutoPlayerDriver::Setup setup;
        setup.engine = engine;
        setup.patch = patch;
        setup.seedConfig = seed;
        setup.hosted = hosted;
        setup.engineAutoEnabled = engineAutoEnabled;
        setup.preferences = prefs;
        return AutoPlayerDriver::make(setup);
    }

    // Writes only, as "name(args)" without the handle.
    static Texts writes() {
        Texts out;
        for (const auto& call : flat_recorder::calls()) {
            bool isRead = false;
            // Whether a call is a read comes from the recorder's function table; a name that is
            // not in the table counts as a write.
            for (const auto& f : flat_recorder::functions())
                if (call.name == f.name) isRead = f.isRead;
            if (isRead) continue;
            std::string text = call.name + "(";
            bool first = true;
            for (const auto& a : call.args) {
                // The handle is recorded as h. Without it a velocity call with 72 and 18 reads
                // orve_auto_set_velocity(72, 18).
                if (a == "h") continue;
                text += (first ? "" : ", ") + a;
                first = false;
            }
            out.push_back(text + ")");
        }
        return out;
    }
    static Texts writesTo(const std::string& name) {
        Texts out;
        // The search is tied to position 0, and the opening bracket is part of the text, so a
        // longer function name with the same beginning does not match.
        for (const auto& w : writes())
            if (w.rfind(name + "(", 0) == 0) out.push_back(w);
        return out;
    }

    // Timers fire only when a test advances this clock, which makes the number of ticks
    // independent of real time.
    foundation::ManualDriver clock;
    std::shared_ptr<foundation::PreferenceSuite> prefs =
        foundation::PreferenceSuite::inMemory("driver-recorded");
    std::shared_ptr<OrvaneKit::OrvaneEngine> engine = std::make_shared<OrvaneKit::OrvaneEngine>(
        OrvaneKit::OrvaneEngine::adopting, flat_recorder::dummyHandle(), 48000.0, 512);
    std::shared_ptr<OrvaneKit::OrvanePatch> patch = std::make_shared<OrvaneKit::OrvanePatch>();
};

// The 15 writes of a full push for a default configuration, in sending order. The two note tables
// must stay last, because the construction test cuts them off the end.
Texts defaultPush() {
    return {
        "orve_auto_set_mode(0)",
        "orve_auto_set_step_seconds(0.75)",
        "orve_auto_set_division_beats(1)",
        "orve_auto_set_sync(1)",
        "orve_auto_set_gate_fraction(0.6)",
        "orve_auto_set_lock(0.85)",
        "orve_auto_set_probability(1)",
        "orve_auto_set_velocity(72, 18)",
        "orve_auto_set_rest_prob(0.12)",
        "orve_auto_set_octaves(2)",
        "orve_auto_set_turing_length(8)",
        "orve_auto_set_gate_lock(0.85)",
        "orve_auto_set_turing_range(1)",
        "orve_layer_set_note_table(" + kDorian3 + ", 22)",
        "orve_auto_set_note_table(" + kDorian2 + ", 15)",
    };
}

Texts concat(Texts a, const Texts& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(RecordedDriver, ConstructionPushesTheWholeConfigurationThenTheTablesAgain) {
    auto driver = makeDriver();
    const Texts push = defaultPush();
    // Construction sends the 15 writes and then these two once more, 17 in all.
    const Texts tables(push.end() - 2, push.end());
    EXPECT_EQ(writes(), concat(defaultPush(), tables));
    EXPECT_FALSE(driver->isOn());
    EXPECT_FALSE(driver->pollTimerArmed());
    EXPECT_FALSE(driver->followTimerArmed());
    EXPECT_EQ(driver->scale(), OrvaneKit::GlissScale::dorian);
    EXPECT_EQ(driver->baseNote(), 48);
    EXPECT_TRUE(prefs->snapshot().empty()) << "construction stores nothing";
}

TEST_F(RecordedDriver, ScaleAndRootComeFromTheRestoredPatch) {
    struct Case {
        std::int64_t scaleID;
        OrvaneKit::GlissScale expected;
    };
    // Ids outside the known scales fall back to dorian: 26 is still the fourth custom scale, while
    // 27 and -1 are not scales.
    for (const Case& c : {Case{2, OrvaneKit::GlissScale::major}, Case{26, OrvaneKit::GlissScale::custom4},
                          Case{27, OrvaneKit::GlissScale::dorian}, Case{-1, OrvaneKit::GlissScale::dorian}}) {
        // The patch is edited before the driver is made, because scale and root are taken from it
        // during construction.
        patch->edit([&](auto& p) {
            p.scaleID = c.scaleID;
            p.rootNote = 55;
        });
        auto driver = makeDriver();
        EXPECT_EQ(driver->scale(), c.expected) << c.scaleID;
        EXPECT_EQ(driver->baseNote(), 55);
    }
}

TEST_F(RecordedDriver, EveryConfigAssignmentPersistsAndPushesAllOfIt) {
    auto driver = makeDriver();
    flat_recorder::reset();
    int published = 0;
    // Subscribing delivers the current value at once; dropping that first one leaves only real
    // assignments in the count.
    auto sub = driver->subscribeConfig([&](const AutoConfig&) { ++published; }, {.dropFirst = 1});

    driver->setConfig(driver->config()); // equal: still stored and pushed in full
    EXPECT_EQ(writes(), defaultPush());
    EXPECT_EQ(published, 1);
    // Floats are stored widened to double. 0.85f widened is not the double 0.85, so the expected
    // value takes the same route; 0.75 and 1 are exact either way.
    const json expected = {
        {"auto.mode", "turing"}, {"auto.rate", 0.75}, {"auto.lock", static_cast<double>(0.85f)},
        {"auto.prob", 1.0},      {"auto.sync", true}, {"auto.division", 7}};
    EXPECT_EQ(prefs->snapshot(), expected);

    AutoConfig c = driver->config();
    c.mode = AutoMode::arp(ArpPattern::upDown);
    c.stepSeconds = 2.0;
    c.sync = false;
    // The division has two forms: the preference keeps the number 12, while the engine gets the
    // length in beats, a third, printed as 0.33333334.
    c.division = AutoDivision::eighthTriplet;
    flat_recorder::reset();
    driver->setConfig(c);
    EXPECT_EQ(prefs->value("auto.mode"), json("arp.upDown"));
    EXPECT_EQ(prefs->value("auto.rate"), json(2.0));
    EXPECT_EQ(prefs->value("auto.sync"), json(false));
    EXPECT_EQ(prefs->value("auto.division"), json(12));
    const Texts w = writes();
    // Four fields changed, yet all 15 writes go out again; the first four carry the new values.
    ASSERT_EQ(w.size(), 15u);
    EXPECT_EQ(w[0], "orve_auto_set_mode(3)");
    EXPECT_EQ(w[1], "orve_auto_set_step_seconds(2)");
    EXPECT_EQ(w[2], "orve_auto_set_division_beats(0.33333334)");
    EXPECT_EQ(w[3], "orve_auto_set_sync(0)");
}

TEST_F(RecordedDriver, ModesAreSentInTheEnginesNumbering) {
    auto driver = makeDriver();
    struct Case {
        AutoMode mode;
        std::string sent;
    };
    // The numbers do not follow the pattern order: drift is 5 and sits between the random and
    // converge patterns, so a mode cannot be sent as its pattern's index plus one.
    const std::vector<Case> cases{
        {AutoMode::turing(), "0"},
        {AutoMode::arp(ArpPattern::up), "1"},
        {AutoMode::arp(ArpPattern::down), "2"},
        {AutoMode::arp(ArpPattern::upDown), "3"},
        {AutoMode::arp(ArpPattern::random), "4"},
        {AutoMode::drift(), "5"},
        {AutoMode::arp(ArpPattern::converge), "6"},
        {AutoMode::arp(ArpPattern::diverge), "7"},
        {AutoMode::arp(ArpPattern::pedal), "8"},
        {AutoMode::arp(ArpPattern::shuffle), "9"},
    };
    for (const auto& c : cases) {
        AutoConfig config = driver->config();
        config.mode = c.mode;
        flat_recorder::reset();
        driver->setConfig(config);
        EXPECT_EQ(writesTo("orve_auto_set_mode"), Texts{"orve_auto_set_mode(" + c.sent + ")"});
    }
}

TEST_F(RecordedDriver, GateLockAndRangeReachTheEngineWithinZeroToOne) {
    auto driver = makeDriver();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        std::string sent;
    };
    // Finite values are clamped, so -1 becomes 0 and 7 becomes 1. Values that are not finite all
    // become 0, positive infinity included, so that check has to come before the clamp.
    for (const Case& c : {Case{nan, "0"}, Case{-1.0f, "0"}, Case{7.0f, "1"}, Case{inf, "0"}, Case{-inf, "0"},
                          Case{0.4f, "0.4"}}) {
        AutoConfig config = driver->config();
        config.gateLock = c.value;
        config.range = c.value;
        flat_recorder::reset();
        driver->setConfig(config);
        EXPECT_EQ(writesTo("orve_auto_set_gate_lock"), Texts{"orve_auto_set_gate_lock(" + c.sent + ")"})
            << c.value;
        EXPECT_EQ(writesTo("orve_auto_set_turing_range"), Texts{"orve_auto_set_turing_range(" + c.sent + ")"})
            << c.value;
    }
}

TEST_F(RecordedDriver, NoteTablesCoverEveryDegreeAndTheRootAboveClampedToMidi) {
    auto driver = makeDriver();
    flat_recorder::reset();
    // One call sends both tables: three octaves for the layer, then two for the auto player.
    driver->pushNoteTable();
    EXPECT_EQ(writes(), (Texts{"orve_layer_set_note_table(" + kDorian3 + ", 22)",
                               "orve_auto_set_note_table(" + kDorian2 + ", 15)"}));

    // Notes beyond MIDI's range are kept at its ends rather than wrapped.
    driver->setBaseNote(120);
    // Dorian adds 0, 2, 3, 5, 7, 9, 10 and 12. From 120 the fifth note is exactly 127, and 129,
    // 130 and 132 are held there. From -20 even the highest, -8, is below 0, so the next table is
    // all zeros.
    EXPECT_EQ(driver->noteTable(1), (std::vector<std::uint8_t>{120, 122, 123, 125, 127, 127, 127, 127}));
    driver->setBaseNote(-20);
    EXPECT_EQ(driver->noteTable(1), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0}));

    // A custom scale takes the patch's own intervals.
    driver->setBaseNote(60);
    driver->setScale(OrvaneKit::GlissScale::custom1);
    // The intervals change after the scale was chosen, and the table still shows them, so they are
    // read from the patch when the table is built. Three degrees over two octaves give 3 * 2 + 1 =
    // 7 notes.
    patch->edit([](auto& p) { p.customScaleIntervals = std::vector<std::int64_t>{0, 4, 7}; });
    EXPECT_EQ(driver->noteTable(2), (std::vector<std::uint8_t>{60, 64, 67, 72, 76, 79, 84}));
}

TEST_F(RecordedDriver, AMicrotuningLeavesOnlyTheLayerTableToTheDriver) {
    auto driver = makeDriver();
    int asked = 0;
    // A hook that returns true has taken over the auto player's table, so the driver leaves that
    // one out. Returning false hands it back, and both tables are sent.
    driver->setMicrotonalPush([&] {
        ++asked;
        return true;
    });
    flat_recorder::reset();
    driver->pushNoteTable();
    EXPECT_EQ(writes(), Texts{"orve_layer_set_note_table(" + kDorian3 + ", 22)"});
    EXPECT_EQ(asked, 1);

    driver->setMicrotonalPush([] { return false; });
    flat_recorder::reset();
    driver->pushNoteTable();
    EXPECT_EQ(writes().size(), 2u);

    // The layer table alone never asks the hook.
    driver->setMicrotonalPush([&] {
        ++asked;
        return true;
    });
    flat_recorder::reset();
    driver->pushLayerNoteTable();
    EXPECT_EQ(writes(), Texts{"orve_layer_set_note_table(" + kDorian3 + ", 22)"});
    // Still 1 from the first push: the hook in between does not count, and this last one was not
    // called.
    EXPECT_EQ(asked, 1);
}

TEST_F(RecordedDriver, StartOnlyFromStoppedStopAlways) {
    auto driver = makeDriver();
    flat_recorder::reset();
    driver->stop();
    EXPECT_EQ(writes(), Texts{"orve_auto_set_enabled(0)"}) << "stop while stopped still tells the engine";

    flat_recorder::reset();
    driver->start();
    EXPECT_EQ(writes(), Texts{"orve_auto_set_enabled(1)"});
    EXPECT_TRUE(driver->pollTimerArmed());

    flat_recorder::reset();
    driver->start();
    // Reads are included in this check, so a second start does not even ask for the step counter.
    EXPECT_TRUE(flat_recorder::calls().empty()) << "start while running makes no call at all";
}

TEST_F(RecordedDriver, AttachingToARunningPlayerMakesNoEngineCall) {
    // The last argument says that the engine's player is already running. The driver takes that
    // over as its own state and arms the poll, without enabling the player again.
    auto driver = makeDriver({}, false, true);
    EXPECT_TRUE(driver->isOn());
    EXPECT_TRUE(driver->pollTimerArmed());
    EXPECT_TRUE(writesTo("orve_auto_set_enabled").empty());
}

TEST_F(RecordedDriver, ThePollPublishesStepsAndSnapshotsOnlyWhenTheyChange) {
    // Set before the start, because the driver takes the engine's current counter as its baseline
    // there.
    flat_recorder::setAnswer("orve_auto_get_step_counter", 40);
    auto driver = makeDriver();
    driver->start();
    EXPECT_EQ(driver->lastSeenStepCount(), 40u) << "the step the engine is on is not a new step";

    int dates = 0;
    int registers = 0;
    int drifts = 0;
    auto s1 = driver->subscribeLastStepDate([&](const auto&) { ++dates; }, {.dropFirst = 1});
    auto s2 = driver->subscribeRegisterSnapshot([&](const auto&) { ++registers; }, {.dropFirst = 1});
    auto s3 = driver->subscribeDriftSnapshot([&](const auto&) { ++drifts; }, {.dropFirst = 1});

    // The poll has run and read 40 again, which equals the baseline, so no step is published.
    clock.advance(0.1);
    EXPECT_EQ(dates, 0);
    EXPECT_EQ(driver->lastStepDate(), AutoPlayerDriver::distantPast());

    flat_recorder::setAnswer("orve_auto_get_step_counter", 43); // three steps between two ticks
    flat_recorder::setAnswer("orve_auto_get_register_snapshot", 0xABCD);
    // Step dates come from the system clock and not from the fake one, so the comparison needs a
    // real time taken before the tick.
    const auto before = std::chrono::system_clock::now();
    clock.advance(0.1);
    EXPECT_EQ(dates, 1) << "several steps between ticks count once";
    EXPECT_GE(driver->lastStepDate(), before);
    EXPECT_EQ(driver->registerSnapshot(), 0xABCDu);
    EXPECT_EQ(registers, 1);
    EXPECT_EQ(drifts, 0);

    flat_recorder::setAnswer("orve_auto_get_drift_snapshot", 9);
    // Long enough for several ticks. The new drift value is published on the first of them and the
    // unchanged values not at all.
    clock.advance(0.3);
    EXPECT_EQ(dates, 1);
    EXPECT_EQ(registers, 1);
    EXPECT_EQ(drifts, 1);
    EXPECT_EQ(driver->driftSnapshot(), 9u);

    driver->stop();
    flat_recorder::reset();
    // Stopping ends the poll as well: half a second passes without a read of the step counter.
    clock.advance(0.5);
    EXPECT_TRUE(flat_recorder::callsTo("orve_auto_get_step_counter").empty());
}

TEST_F(RecordedDriver, TheFollowerStopsAPlayerTheStoppedHostIsNotRunning) {
    // The preference is read during construction, so it has to be stored first.
    prefs->set("auto.followHost", true);
    auto driver = makeDriver({}, true);
    EXPECT_TRUE(driver->followsHostTransport());
    EXPECT_TRUE(driver->followTimerArmed());
    driver->start();

    flat_recorder::reset();
    flat_recorder::setAnswer("orve_auto_get_host_transport_running", 0);
    clock.advance(0.1);
    EXPECT_FALSE(driver->isOn()) << "the first tick counts the unknown host state as an edge";
    EXPECT_EQ(writesTo("orve_auto_set_enabled"), Texts{"orve_auto_set_enabled(0)"});
    EXPECT_EQ(driver->lastHostRunning(), false);

    // Started by hand between edges: the follower leaves it.
    driver->start();
    // The host still answers 0, as on the tick before, so there is no edge and the player started
    // by hand keeps running.
    clock.advance(0.3);
    EXPECT_TRUE(driver->isOn());

    // The host starts and stops: the player follows both edges.
    driver->stop();
    // The answer goes from 0 to 1, which starts the player, and then back to 0, which stops it.
    // One tick is enough for each edge.
    flat_recorder::setAnswer("orve_auto_get_host_transport_running", 1);
    clock.advance(0.1);
    EXPECT_TRUE(driver->isOn());
    flat_recorder::setAnswer("orve_auto_get_host_transport_running", 0);
    clock.advance(0.1);
    EXPECT_FALSE(driver->isOn());
}

TEST_F(RecordedDriver, TheFollowerStartsAStoppedPlayerWhenTheHostRuns) {
    prefs->set("auto.followHost", true);
    auto driver = makeDriver({}, true);
    flat_recorder::setAnswer("orve_auto_get_host_transport_running", 1);
    clock.advance(0.1);
    EXPECT_TRUE(driver->isOn());
    // A start made by the follower arms the poll just as a start by hand does.
    EXPECT_TRUE(driver->pollTimerArmed());
}

TEST_F(RecordedDriver, InTheApplicationTheFollowerNeverArms) {
    prefs->set("auto.followHost", true);
    auto driver = makeDriver({}, false);
    EXPECT_FALSE(driver->followsHostTransport());
    EXPECT_FALSE(driver->followTimerArmed());
    // Even a direct request to follow arms no timer outside a host, and the host's transport is
    // not read during the second that passes below.
    driver->setFollowsHostTransport(true);
    EXPECT_FALSE(driver->followTimerArmed());
    driver->start();
    flat_recorder::setAnswer("orve_auto_get_host_transport_running", 0);
    clock.advance(1.0);
    EXPECT_TRUE(driver->isOn());
    EXPECT_TRUE(flat_recorder::callsTo("orve_auto_get_host_transport_running").empty());
}

TEST_F(RecordedDriver, FollowingIsStoredOnlyWhenItChanges) {
    auto driver = makeDriver({}, true);
    EXPECT_FALSE(driver->followsHostTransport());
    EXPECT_FALSE(driver->followTimerArmed());

    driver->setFollowsHostTransport(false);
    EXPECT_FALSE(prefs->contains("auto.followHost")) << "the same value writes nothing";

    driver->setFollowsHostTransport(true);
    EXPECT_EQ(prefs->value("auto.followHost"), json(true));
    EXPECT_TRUE(driver->followTimerArmed());
    flat_recorder::setAnswer("orve_auto_get_host_transport_running", 1);
    clock.advance(0.1);
    EXPECT_EQ(driver->lastHostRunning(), true);

    // Turning it off also clears the remembered host state, so following begins again from
    // unknown, where the first tick counts as an edge.
    driver->setFollowsHostTransport(false);
    EXPECT_EQ(prefs->value("auto.followHost"), json(false));
    EXPECT_FALSE(driver->followTimerArmed());
    EXPECT_EQ(driver->lastHostRunning(), std::nullopt) << "the last host state is forgotten";
}

TEST_F(RecordedDriver, MovementSettersAlwaysReachTheEngine) {
    auto driver = makeDriver();
    flat_recorder::reset();
    driver->setMovementDepth(0.5f);
    // Repeated equal values are sent again and not filtered out. Switch and depth share one engine
    // call, so setting the depth also sends the switch, still 0 here.
    driver->setMovementDepth(0.5f);
    EXPECT_EQ(writes(), (Texts{"orve_mod_set_breathe(0, 0.5)", "orve_mod_set_breathe(0, 0.5)"}));
    EXPECT_EQ(prefs->value("auto.movedepth"), json(0.5));

    flat_recorder::reset();
    driver->setMovementOn(true);
    driver->setMovementOn(true);
    // Switching movement on sends the depth set earlier along with it.
    EXPECT_EQ(writes(), (Texts{"orve_mod_set_breathe(1, 0.5)", "orve_mod_set_breathe(1, 0.5)"}));
}

TEST_F(RecordedDriver, ReseedGivesTheTimeInWholeMicroseconds) {
    auto driver = makeDriver();
    flat_recorder::reset();
    const auto micros = [] {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // The driver reads the clock itself, so the seed can only be bounded by a reading before the
    // call and one after it.
    const auto before = micros();
    driver->reseed();
    const auto after = micros();
    const auto calls = flat_recorder::callsTo("orve_auto_reseed");
    ASSERT_EQ(calls.size(), 1u);
    // Argument 0 is the handle and argument 1 the seed. Microseconds since the epoch need more
    // than 32 bits, hence the long long conversion.
    const auto seed = std::stoll(calls[0].args.at(1));
    EXPECT_GE(seed, before);
    EXPECT_LE(seed, after);
}

TEST_F(RecordedDriver, PersistWritesTheSixKeysInOrderOfTheirShapes) {
    AutoConfig c;
    c.mode = AutoMode::arp(ArpPattern::shuffle);
    c.lock = 0.3f;
    c.probability = 0.7f;
    // Works on a configuration and a suite alone, without a driver, so nothing is sent to an
    // engine. Fields left at their defaults are written as well.
    AutoPlayerDriver::persist(c, *prefs);
    const json expected = {{"auto.mode", "arp.shuffle"},
                           {"auto.rate", 0.75},
                           {"auto.lock", static_cast<double>(0.3f)},
                           {"auto.prob", static_cast<double>(0.7f)},
                           {"auto.sync", true},
                           {"auto.division", 7}};
    EXPECT_EQ(prefs->snapshot(), expected);
}

} // namespace
