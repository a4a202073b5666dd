// The gliss strip's model: the grid, the octave column's rules, the key button's texts, and the
// touch play over a recording note seam with the fake uptime clock (speeds, velocities, plucks on
// the main queue, every release path, the diagnostic line); then the same drags over a real
// engine, read back from its MIDI output.
#include "gliss/model/GlissStripModel.h"
#include "autoplay/model/VelocityBrightnessSetting.h"
#include "model/RealEngine.h"

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <OrvaneKit/CustomScaleStore.h>
#include <OrvaneKit/OrvaneEngine.h>

#include <orvane.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::GlissScale;
using OrvaneKit::RidgeDensity;

// One entry per call on the note seam. RecordingNotes also writes "bright" and "dull" here for the
// velocity switch. Note and velocity stay 0 where the call carries none, and the time lets the
// texture test check when a pluck ran, not just that it did.
struct Call {
    std::string what; // "on", "off", "all", "res"
    float note = 0;
    std::int64_t velocity = 0;
    double at = 0; // fake clock seconds
};

// Calls are stamped with the fake clock as they arrive, so the list holds both their order and
// their times. The clock is held by reference and must outlive this object; the fixture declares
// it before the notes for that reason.
class RecordingNotes final : public GlissNotes {
public:
    explicit RecordingNotes(foundation::ManualDriver& clock) : clock_(clock) {}
    void noteOn(float note, std::int64_t velocity) override {
        calls.push_back({"on", note, velocity, now()});
    }
    void noteOff(float note) override { calls.push_back({"off", note, 0, now()}); }
    void allNotesOff() override { calls.push_back({"all", 0, 0, now()}); }
    void setResonatorNote(float note) override { calls.push_back({"res", note, 0, now()}); }
    bool vocalSynthOn() const override { return sung; }
    std::optional<bool> velocityToBrightness() const override { return engineBright; }
    void setVelocityToBrightness(bool on) override {
        engineBright = on;
        calls.push_back({on ? "bright" : "dull", 0, 0, now()});
        // The preference is read in the middle of the call. Looking at it afterwards would give
        // the same value whether it was stored before or after the engine was told, so this is the
        // step that proves the order. Without a storedNow function the entry is none.
        storedWhenTold.push_back(storedNow ? storedNow() : std::nullopt);
    }

    std::vector<Call> calls;
    bool sung = false;
    std::optional<bool> engineBright; // none: a seam without an engine
    // What the preference held at each moment the engine was told.
    std::function<std::optional<bool>()> storedNow;
    std::vector<std::optional<bool>> storedWhenTold;

private:
    double now() const { return clock_.nowSeconds(); }
    foundation::ManualDriver& clock_;
};

// A single manual clock drives everything here: it gives the model its uptime, runs the plucks
// queued on the main queue and stamps the recorded calls. Scale and base are plain members that a
// test can change behind the model's back, as a host would.
class Strip : public ::testing::Test {
protected:
    Strip() {
        notes = std::make_shared<RecordingNotes>(clock);
        clock.advance(10.0); // uptime well past zero
    }
    // The probe's sink is static and some tests give it a lambda over a local vector. Clearing it
    // here keeps a later test from writing into a vector that is gone.
    ~Strip() override { GlissDesktopProbe::setSink({}); }

    // Replaces the model but keeps the fixture's scale, base and notes. The callback is copied
    // into the inputs, so a test has to set it before calling this. The calls are cleared last,
    // because setting the mode can itself silence the strip and those entries would upset the
    // counts.
    GlissStripModel& make(GlissMode mode = GlissMode::notes, RidgeDensity density = RidgeDensity::fine) {
        GlissStripModelInputs in;
        in.notes = notes;
        in.scale = {[this] { return scale; }, [this](GlissScale s) { scale = s; }};
        in.baseNote = {[this] { return base; }, [this](std::int64_t b) { base = b; }};
        in.spanOctaves = 2;
        in.randomSeed = 7;
        in.onGestureActiveChanged = callback;
        model = std::make_unique<GlissStripModel>(std::move(in));
        model->appeared();
        model->setLocalMode(mode);
        model->setLocalDensity(density);
        notes->calls.clear();
        return *model;
    }
    // A drag event at x of a 600-point ribbon, `dt` seconds after the previous one.
    void drag(double x, double dt = 1.0 / 120.0) {
        // The clock moves before the event, so plucks that fall due within dt run first, and the
        // event itself is stamped with the later time.
        clock.advance(dt);
        model->handleDrag(x, 600);
    }
    static double xForNorm(double norm) { return norm * 600.0; }

    foundation::ManualDriver clock;
    std::shared_ptr<RecordingNotes> notes;
    GlissScale scale = GlissScale::dorian;
    std::int64_t base = 48;
    std::function<void(bool)> callback;
    std::unique_ptr<GlissStripModel> model;
};

TEST_F(Strip, TheGridFollowsBaseScaleSpanAndDensity) {
    make();
    const auto g = model->grid();
    // Seven dorian degrees over two octaves give 14, but the ribbon has 15 zones, 0 to 14, because
    // the top root gets its own. So 0.30 × 15 = 4.5 is zone 4, and 0.999 × 15 = 14.985 is zone 14,
    // at 48 + 24 = 72.
    EXPECT_EQ(g.degreeCount(), 14);
    EXPECT_EQ(g.degreeAt(0.999), 14);
    EXPECT_EQ(g.degreeMidi(14), 72);
    EXPECT_EQ(g.degreeAt(0.30), 4);
    EXPECT_EQ(g.degreeMidi(4), 55);
    // Fine density has 16 ridges to a degree, 14 × 16 = 224, and coarse has 4, 14 × 4 = 56.
    EXPECT_EQ(g.ridgeCount(), 224);
    model->setLocalDensity(RidgeDensity::coarse);
    EXPECT_EQ(model->grid().ridgeCount(), 56);
    EXPECT_EQ(glissModeFromRaw(2), GlissMode::texture);
    EXPECT_FALSE(glissModeFromRaw(3).has_value());
    EXPECT_EQ(glissModeName(GlissMode::free), "FREE");
}

TEST_F(Strip, OctaveRootAndKeyTexts) {
    make();
    EXPECT_EQ(model->keyNoteText(), "C3");
    EXPECT_EQ(model->keyAccessibilityLabel(), "Key: C Dorian. Opens root and scale picker.");
    // A new root stays in the octave that holds the base: 48 with pitch class 7 becomes 55, and 50
    // with pitch class 0 goes down to 48, not up to 60.
    model->setRootPC(7);
    EXPECT_EQ(base, 55);
    base = 50;
    model->setRootPC(0);
    EXPECT_EQ(base, 48);
    base = 62;
    EXPECT_EQ(model->rootPC(), 2);

    // The base stays within 24 to 84 and is limited rather than refused: 80 + 12 = 92 becomes 84,
    // and 30 - 12 = 18 becomes 24. The last row starts at the limit and doesn't move, yet the
    // strip is silenced there as well.
    const struct {
        std::int64_t from, delta, to;
    } shifts[] = {{80, 1, 84}, {30, -1, 24}, {48, 1, 60}, {84, 1, 84}};
    for (const auto& s : shifts) {
        base = s.from;
        drag(300, 1.0); // something sounding
        notes->calls.clear();
        model->shiftOctave(s.delta);
        EXPECT_EQ(base, s.to) << s.from;
        ASSERT_FALSE(notes->calls.empty());
        EXPECT_EQ(notes->calls.back().what, "all"); // silenced before the move
        EXPECT_FALSE(model->touchNorm().has_value());
    }
}

TEST_F(Strip, AFreshStripStartsFromItsInitialState) {
    make();
    EXPECT_EQ(model->localMode(), GlissMode::notes);
    EXPECT_FALSE(model->localFixed());
    EXPECT_EQ(model->localDensity(), RidgeDensity::fine);
    EXPECT_FALSE(model->touchNorm().has_value());
    EXPECT_FALSE(model->gateNote().has_value());
    EXPECT_FALSE(model->fixedGate().has_value());
    // Degree, ridge and pitch start at -1 because 0 is a real degree and a real ridge; starting
    // from 0 would look like a touch that had already been there.
    EXPECT_EQ(model->lastDegree(), -1);
    EXPECT_EQ(model->lastRidge(), -1);
    EXPECT_EQ(model->lastTexPitch(), -1.0f);
    EXPECT_EQ(model->lastX(), 0.0);
    EXPECT_EQ(model->autoPanelAnchor(), AutoPanelAnchor::none);
    EXPECT_FALSE(model->autoPanelShowsPlayingOptions());
    EXPECT_EQ(model->localFixedMidi(), 60.0f);
    EXPECT_EQ(model->scaleRevision(), 0);
    EXPECT_TRUE(model->markerNorms().empty());
    EXPECT_FALSE(model->browsingFamily().has_value());
    EXPECT_FALSE(model->showStudioSettings());
    EXPECT_FALSE(model->showKey());
    EXPECT_FALSE(model->horizontalSizeClass().has_value());
    ASSERT_NE(model->customScales(), nullptr); // made over the standard preferences
}

// The velocity-to-brightness switch is the standard preference the engine reads at start: the
// strip reads it through the suite of its custom-scale store, false while unset or not a switch.
TEST_F(Strip, VelocityToBrightnessIsTheStandardPreference) {
    const auto prefs = foundation::PreferenceSuite::inMemory("gliss-standard");
    GlissStripModelInputs in;
    in.notes = notes;
    in.scale = {[this] { return scale; }, [this](GlissScale s) { scale = s; }};
    in.baseNote = {[this] { return base; }, [this](std::int64_t b) { base = b; }};
    in.customScales = std::make_shared<OrvaneKit::CustomScaleStore>(prefs);
    GlissStripModel strip(std::move(in));
    const std::string key(OrvaneKit::OrvaneEngine::velocityToBrightnessKey);
    EXPECT_FALSE(strip.velToBright());
    // A string under the key is not a switch and has to read as false, even one that looks like a
    // yes.
    ASSERT_TRUE(prefs->set(key, "yes"));
    EXPECT_FALSE(strip.velToBright());
    strip.setVelToBright(true);
    EXPECT_EQ(prefs->boolean(key), std::optional<bool>(true));
    EXPECT_TRUE(strip.velToBright());
    // Written straight to the suite, past the strip. The next read has to see it, so the strip
    // can't answer from a copy made earlier.
    ASSERT_TRUE(prefs->set(key, false));
    EXPECT_FALSE(strip.velToBright());
    EXPECT_EQ(strip.customScales()->defaults(), prefs);
}

TEST_F(Strip, RootPitchClassKeepsTheOctave) {
    make();
    // The octave's start is kept and the new pitch class added: 62 lies in the octave from 60, so
    // writing 6 gives 66. For the negative base -3 the expected octave starts at 0, not at -12.
    const struct {
        std::int64_t base, write, expected;
    } cases[] = {{62, 6, 66}, {71, 0, 60}, {0, 11, 11}, {-3, 0, 0}};
    base = 62;
    EXPECT_EQ(model->rootPC(), 2);
    base = -3;
    EXPECT_EQ(model->rootPC(), 9); // lifted into 0 to 11
    for (const auto& c : cases) {
        base = c.base;
        model->setRootPC(c.write);
        EXPECT_EQ(base, c.expected) << c.base << " <- " << c.write;
    }
}

// The pickers write the host's value when it gave a binding and leave the strip's own alone;
// without one they write the strip's own. A mode or fixed change silences the strip at once.
TEST_F(Strip, PickersWriteTheHostsBindingElseTheirOwn) {
    GlissMode hostMode = GlissMode::notes;
    bool hostFixed = false;
    RidgeDensity hostDensity = RidgeDensity::medium;
    GlissStripModelInputs in;
    in.notes = notes;
    in.scale = {[this] { return scale; }, [this](GlissScale s) { scale = s; }};
    in.baseNote = {[this] { return base; }, [this](std::int64_t b) { base = b; }};
    in.externalMode = OvBinding<GlissMode>{[&] { return hostMode; }, [&](GlissMode m) { hostMode = m; }};
    in.externalFixed = OvBinding<bool>{[&] { return hostFixed; }, [&](bool f) { hostFixed = f; }};
    in.externalDensity =
        OvBinding<RidgeDensity>{[&] { return hostDensity; }, [&](RidgeDensity d) { hostDensity = d; }};
    GlissStripModel hosted(std::move(in));
    hosted.appeared();
    // Something has to be sounding, so that the mode change below has a note to silence.
    hosted.handleDrag(300, 600);
    notes->calls.clear();
    hosted.setMode(GlissMode::free);
    EXPECT_EQ(hostMode, GlissMode::free);
    EXPECT_EQ(hosted.localMode(), GlissMode::notes);
    ASSERT_FALSE(notes->calls.empty());
    EXPECT_EQ(notes->calls.back().what, "all");
    hosted.setFixed(true);
    EXPECT_TRUE(hostFixed);
    EXPECT_FALSE(hosted.localFixed());
    hosted.setDensity(RidgeDensity::coarse);
    EXPECT_EQ(hostDensity, RidgeDensity::coarse);
    EXPECT_EQ(hosted.localDensity(), RidgeDensity::fine);
    // The strip's own density is still fine, so 56 ridges can come only from the host's coarse
    // value: the grid is built from the binding.
    EXPECT_EQ(hosted.grid().ridgeCount(), 56);

    make();
    drag(300, 1.0);
    notes->calls.clear();
    model->setMode(GlissMode::texture);
    EXPECT_EQ(model->localMode(), GlissMode::texture);
    EXPECT_EQ(model->mode(), GlissMode::texture);
    ASSERT_FALSE(notes->calls.empty());
    EXPECT_EQ(notes->calls.back().what, "all");
    model->setFixed(true);
    model->setDensity(RidgeDensity::medium);
    EXPECT_TRUE(model->fixed());
    EXPECT_EQ(model->density(), RidgeDensity::medium);
    // A new strip starts again from its own initial values.
    make();
    EXPECT_FALSE(model->fixed());
    EXPECT_EQ(model->localDensity(), RidgeDensity::fine);
}

TEST_F(Strip, TheCustomSlotFollowsTheScaleWithoutATuning) {
    make();
    // Slots count from 0, so custom1 is slot 0 and custom4 is slot 3. A built-in scale has no
    // slot, which is none and must not be confused with slot 0.
    const struct {
        GlissScale scale;
        std::optional<std::int64_t> slot;
    } cases[] = {{GlissScale::custom1, 0},
                 {GlissScale::custom2, 1},
                 {GlissScale::custom4, 3},
                 {GlissScale::dorian, std::nullopt},
                 {GlissScale::chromatic, std::nullopt}};
    for (const auto& c : cases) {
        scale = c.scale;
        EXPECT_EQ(model->editedCustomSlot(), c.slot) << static_cast<int>(c.scale);
    }
    EXPECT_FALSE(model->tuningReplacesScale()); // no tuning model
}

// VELOCITY writes the preference through the suite's one observable before the engine hears it;
// the first showing brings an engine that disagrees with the stored value in line.
TEST_F(Strip, TheVelocitySwitchStoresFirstThenTellsTheEngine) {
    const auto prefs = foundation::PreferenceSuite::inMemory("gliss-velocity");
    const std::string key(OrvaneKit::OrvaneEngine::velocityToBrightnessKey);
    notes->storedNow = [&] { return prefs->boolean(key); };
    notes->engineBright = false;
    // Each call builds a new strip over the same preferences and the same note seam, so a second
    // one stands for the app after a restart.
    const auto strip = [&] {
        GlissStripModelInputs in;
        in.notes = notes;
        in.scale = {[this] { return scale; }, [this](GlissScale s) { scale = s; }};
        in.baseNote = {[this] { return base; }, [this](std::int64_t b) { base = b; }};
        in.customScales = std::make_shared<OrvaneKit::CustomScaleStore>(prefs);
        return std::make_unique<GlissStripModel>(std::move(in));
    };
    auto first = strip();
    first->appeared();
    EXPECT_TRUE(notes->calls.empty()); // both off: nothing to tell
    const auto setting = first->velocitySetting();
    std::vector<bool> heard;
    // Subscribing delivers the current value at once. Dropping that first one leaves only real
    // changes in the list.
    auto sub = setting->subscribe([&](const bool& on) { heard.push_back(on); }, {.dropFirst = 1});
    first->setVelocityBinding(true);
    EXPECT_EQ(heard, std::vector<bool>{true});
    ASSERT_EQ(notes->storedWhenTold.size(), 1u);
    EXPECT_EQ(notes->storedWhenTold[0], std::optional<bool>(true));
    EXPECT_EQ(notes->engineBright, std::optional<bool>(true));
    EXPECT_TRUE(first->velocityBinding());

    // A restart: the engine comes back off while the preference says on.
    notes->engineBright = false;
    notes->calls.clear();
    auto second = strip();
    EXPECT_TRUE(notes->calls.empty()); // nothing before it is shown
    second->appeared();
    ASSERT_EQ(notes->calls.size(), 1u);
    EXPECT_EQ(notes->calls[0].what, "bright");
    second->appeared(); // in line now: shown again, nothing more
    EXPECT_EQ(notes->calls.size(), 1u);
    // A seam without an engine is never told on showing.
    notes->engineBright.reset();
    notes->calls.clear();
    strip()->appeared();
    EXPECT_TRUE(notes->calls.empty());
}

TEST_F(Strip, PopoversShareOneAnchor) {
    make();
    model->setShowAutoPanel(true);
    EXPECT_TRUE(model->showAutoPanel());
    // Opening the key popover takes the shared anchor, which by itself closes the auto panel.
    // Closing it then leaves the anchor at none and doesn't bring the auto panel back.
    model->pressKey();
    EXPECT_TRUE(model->showKeyPanel());
    EXPECT_FALSE(model->showAutoPanel());
    model->setShowKeyPanel(false);
    EXPECT_EQ(model->autoPanelAnchor(), AutoPanelAnchor::none);
}

TEST_F(Strip, NotesPlayZonesWithSpeedVelocities) {
    std::vector<std::string> lines;
    GlissDesktopProbe::setSink([&](const std::string& line) { lines.push_back(line); });
    make();
    drag(300);
    drag(310);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "GLISS mode=NOTES fixed=false down=true x=300.0 rawDx=0.00 dx=0.00 vel=80");
    EXPECT_EQ(lines[1], "GLISS mode=NOTES fixed=false down=false x=310.0 rawDx=10.00 dx=10.00 vel=100");
    // 300 of 600 is zone 7; 310 stays in it: one note-on only, at the first contact's 80.
    ASSERT_EQ(notes->calls.size(), 1u);
    EXPECT_EQ(notes->calls[0].what, "on");
    EXPECT_EQ(notes->calls[0].velocity, 80);
    EXPECT_EQ(notes->calls[0].note, 60.0f);

    // The next zone: the old note's off before the new note's on.
    lines.clear();
    // Zones are 40 points wide: 315 is still in zone 7, which ends at 320, so this event plays
    // nothing. 325 is in zone 8, the second degree of the upper octave, 48 + 14 = 62.
    drag(315, 1.0 / 120);
    drag(325, 1.0 / 1000);
    ASSERT_EQ(notes->calls.size(), 3u);
    EXPECT_EQ(notes->calls[1].what, "off");
    EXPECT_EQ(notes->calls[1].note, 60.0f);
    EXPECT_EQ(notes->calls[2].what, "on");
    EXPECT_EQ(notes->calls[2].note, 62.0f);
    EXPECT_EQ(notes->calls[2].velocity, 124); // 10 points in 1/1000 s: speed 40
    EXPECT_NE(lines.back().find("dx=40.00 vel=124"), std::string::npos) << lines.back();

    // The distance is rescaled to a 1/120 s frame, and the expected figures fit a frame time held
    // between 1/480 and 1/20 s. Ten points in 0.2 s count as 1/20 s, 10 ÷ 6 = 1.67, and the 1/1000
    // s above counts as 1/480 s, 10 × 4 = 40. 335 stays in zone 8, so the velocity shows in the
    // line but no note is played.
    drag(335, 0.2);
    EXPECT_NE(lines.back().find("dx=1.67 vel=45"), std::string::npos) << lines.back();

    // Zone 4 of dorian from 48, then the release.
    drag(xForNorm(0.30), 1.0 / 120);
    EXPECT_EQ(notes->calls.back().note, 55.0f);
    model->handleRelease();
    EXPECT_EQ(notes->calls.back().what, "off");
    EXPECT_EQ(notes->calls.back().note, 55.0f);
    // The release has already given up the held note. Releasing again by either path must not send
    // a second note-off, which could cut a note that something else is playing at that pitch.
    const auto count = notes->calls.size();
    model->handleRelease();
    model->releaseGatedNotes();
    EXPECT_EQ(notes->calls.size(), count);
}

TEST_F(Strip, TheSungVoiceFirstContactIsLoud) {
    // With the sung voice on, the first contact goes out at 100 where other sounds get 80.
    notes->sung = true;
    make();
    drag(300, 5.0);
    ASSERT_EQ(notes->calls.size(), 1u);
    EXPECT_EQ(notes->calls[0].velocity, 100);
}

TEST_F(Strip, FreeGlidesTheResonatorAndHoldsTheFirstPitch) {
    make(GlissMode::free);
    // Free mode maps the position straight onto the span: 48 + 0.25 × 24 = 54, then 48 + 0.5 × 24
    // = 60. The note-on is sent once, and later movement goes to the resonator alone.
    drag(xForNorm(0.25));
    ASSERT_EQ(notes->calls.size(), 2u);
    EXPECT_EQ(notes->calls[0].what, "on");
    EXPECT_EQ(notes->calls[0].note, 54.0f);
    EXPECT_EQ(notes->calls[0].velocity, 100);
    EXPECT_EQ(notes->calls[1].what, "res");
    drag(xForNorm(0.5));
    EXPECT_EQ(notes->calls.back().what, "res");
    EXPECT_EQ(notes->calls.back().note, 60.0f);
    EXPECT_EQ(notes->calls.size(), 3u);
    model->handleRelease();
    EXPECT_EQ(notes->calls.back().what, "off");
    // The note-off names 54, the pitch that was switched on, not the 60 the glide had reached. An
    // off for 60 would leave 54 sounding.
    EXPECT_EQ(notes->calls.back().note, 54.0f);
}

TEST_F(Strip, FixedPitchHoldsDegreeZero) {
    for (GlissMode mode : {GlissMode::notes, GlissMode::free}) {
        make(mode);
        model->setLocalFixed(true);
        notes->calls.clear();
        // Three places far apart on the ribbon give one note-on at the base. In free mode this
        // also shows that no resonator call follows the pointer while the pitch is fixed.
        drag(xForNorm(0.9));
        drag(xForNorm(0.1));
        drag(xForNorm(0.5));
        ASSERT_EQ(notes->calls.size(), 1u);
        EXPECT_EQ(notes->calls[0].note, 48.0f);
        EXPECT_EQ(notes->calls[0].velocity, 100);
        model->handleRelease();
        EXPECT_EQ(notes->calls.back().what, "off");
        EXPECT_EQ(notes->calls.back().note, 48.0f);
    }
}

TEST_F(Strip, TextureCrossingsPluckOnTheMainQueue) {
    make(GlissMode::texture, RidgeDensity::coarse);
    // The middle of ridge r, so that rounding can't push the point into a neighbour: ridge 3 is at
    // 3.5 × 600 / 56 = 37.5.
    const auto ridgeX = [](int r) { return xForNorm((r + 0.5) / 56.0); };
    // A first contact just notes its ridge, and a second event on the same ridge crosses nothing.
    // The 0.02 s that follow are longer than the longest pluck delay, so an empty list really
    // means no plucks.
    drag(ridgeX(3));
    drag(ridgeX(3));
    clock.advance(0.02);
    EXPECT_TRUE(notes->calls.empty());
    EXPECT_EQ(model->lastRidge(), 3);

    notes->calls.clear();
    // Worked out in advance, because drag() moves the clock by 1/120 s before it sends the event.
    const double eventAt = clock.nowSeconds() + 1.0 / 120;
    drag(ridgeX(20));
    EXPECT_TRUE(notes->calls.empty()); // nothing before its delay
    EXPECT_EQ(model->lastRidge(), 20);
    clock.advance(0.011);
    // From ridge 3 to ridge 20 there are 17 crossings but just six plucks, so a wide jump is
    // thinned out. With four ridges to a degree, ridge 20 is degree 5, which is 57, and the two
    // 53s come from two picked ridges within degree 3.
    ASSERT_EQ(notes->calls.size(), 12u);
    std::vector<float> on;
    // A pluck is an on and an off for the same note at the same moment, recorded side by side, so
    // the list is read in pairs. The delay of each pair after the event is at most 10 ms.
    for (std::size_t i = 0; i < notes->calls.size(); i += 2) {
        const Call& a = notes->calls[i];
        const Call& b = notes->calls[i + 1];
        EXPECT_EQ(a.what, "on");
        EXPECT_EQ(b.what, "off");
        EXPECT_EQ(a.note, b.note);
        EXPECT_EQ(a.at, b.at);
        EXPECT_GE(a.at, eventAt);
        EXPECT_LE(a.at, eventAt + 0.0100001);
        on.push_back(a.note);
    }
    std::sort(on.begin(), on.end()); // delays may reorder them
    EXPECT_EQ(on, (std::vector<float>{50, 51, 53, 53, 55, 57}));

    // Exactly eight ridges: eight plucks, velocities within v ± j limited to 12…127.
    notes->calls.clear();
    drag(ridgeX(28), 1.0 / 120); // 8 ridges of 600/56 points in 1/120 s: speed ≈ 85.7, v 124
    clock.advance(0.011);
    EXPECT_EQ(notes->calls.size(), 16u);
    for (const auto& c : notes->calls)
        if (c.what == "on") {
            // The lower bound is 124 - 14 = 110. The upper one would be 138, but the velocity
            // limit of 127 comes first.
            EXPECT_TRUE(c.velocity >= 124 - 14 && c.velocity <= 127) << c.velocity;
        }

    // With the fixed switch every pluck is degree 0.
    model->setLocalFixed(true);
    // Turning the fixed switch on ends the touch, so ridge 10 counts as a first contact and plucks
    // nothing. Ridges 11 to 14 are then four plucks, eight calls in all.
    drag(ridgeX(10));
    notes->calls.clear();
    drag(ridgeX(14));
    clock.advance(0.011);
    ASSERT_EQ(notes->calls.size(), 8u);
    for (const auto& c : notes->calls) EXPECT_EQ(c.note, 48.0f);
}

TEST_F(Strip, EveryReleasePathEndsTheNote) {
    std::vector<bool> told;
    make();
    // A mode change mid-drag: the held note's off, all notes off, then a new touch.
    std::vector<std::string> lines;
    GlissDesktopProbe::setSink([&](const std::string& line) { lines.push_back(line); });
    drag(300);
    model->setLocalMode(GlissMode::free);
    ASSERT_GE(notes->calls.size(), 3u);
    EXPECT_EQ(notes->calls[1].what, "off");
    EXPECT_EQ(notes->calls[2].what, "all");
    // The finger never left the ribbon, yet the line reports a new contact, because the mode
    // change dropped the touch.
    drag(320);
    EXPECT_NE(lines.back().find("down=true"), std::string::npos);

    // A scale change ends the gated note only; the drag's next event sounds the zone anew.
    model->setLocalMode(GlissMode::notes);
    drag(xForNorm(0.30));
    notes->calls.clear();
    scale = GlissScale::major;
    model->scaleChanged();
    ASSERT_EQ(notes->calls.size(), 1u);
    EXPECT_EQ(notes->calls[0].what, "off");
    EXPECT_EQ(notes->calls[0].note, 55.0f);
    // One point further is still zone 4. Had the note still been held, this event would have been
    // silent, so the new note-on shows that the scale change really let go of it.
    drag(xForNorm(0.30) + 1);
    EXPECT_EQ(notes->calls.back().what, "on");
    EXPECT_EQ(notes->calls.back().note, 55.0f); // zone 4 of major from 48 is G too

    // A cancelled drag: only the gesture value falls, and that releases.
    model->setRibbonGestureActive(true);
    drag(xForNorm(0.5));
    notes->calls.clear();
    // No handleRelease() comes here. A cancelled gesture doesn't report an end, so the falling
    // value has to do the release by itself.
    model->setRibbonGestureActive(false);
    ASSERT_EQ(notes->calls.size(), 1u);
    EXPECT_EQ(notes->calls[0].what, "off");
    model->releaseAll();
    EXPECT_EQ(notes->calls.back().what, "all");
    // After releaseAll() nothing is held, and each of the other release paths must find that out
    // and send nothing.
    const auto count = notes->calls.size();
    model->handleRelease();
    model->releaseGatedNotes();
    model->releaseParkedFingers();
    EXPECT_EQ(notes->calls.size(), count);

    // With a host callback it hears each change, and leaving the screen ends with false.
    callback = [&](bool active) { told.push_back(active); };
    // A new model is needed, as the callback is handed over when the model is built.
    make();
    model->setRibbonGestureActive(true);
    drag(300);
    model->setRibbonGestureActive(false);
    model->setRibbonGestureActive(true);
    drag(300);
    // The gesture is still active here, so leaving the screen has to release the note and send the
    // closing false. Without that the host would go on believing that a finger is down.
    model->disappeared();
    EXPECT_EQ(told, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(notes->calls.back().what, "off");
}

TEST_F(Strip, AHostsModeOrScaleChangeIsNoticedAtTheNextEvent) {
    GlissMode hostMode = GlissMode::notes;
    bool hostFixed = false;
    GlissStripModelInputs in;
    in.notes = notes;
    in.scale = {[this] { return scale; }, [this](GlissScale s) { scale = s; }};
    in.baseNote = {[this] { return base; }, [this](std::int64_t b) { base = b; }};
    in.externalMode = OvBinding<GlissMode>{[&] { return hostMode; }, [&](GlissMode m) { hostMode = m; }};
    in.externalFixed = OvBinding<bool>{[&] { return hostFixed; }, [&](bool f) { hostFixed = f; }};
    GlissStripModel strip(std::move(in));
    strip.appeared();
    strip.handleDrag(300, 600);
    ASSERT_EQ(notes->calls.size(), 1u);
    // The host changes its value without telling the strip. The strip has to compare the value
    // with the last one it saw before it handles the next event, or the note from the old mode
    // would stay on.
    hostMode = GlissMode::free;
    strip.handleDrag(310, 600);
    // The held note's off and all notes off, then the free glide's first contact.
    ASSERT_GE(notes->calls.size(), 4u);
    EXPECT_EQ(notes->calls[1].what, "off");
    EXPECT_EQ(notes->calls[2].what, "all");
    EXPECT_EQ(notes->calls[3].what, "on");
    notes->calls.clear();
    hostFixed = true;
    strip.noticeHostChanges();
    EXPECT_EQ(notes->calls.back().what, "all");
    // Switched back and noticed before the next drag, so that drag starts a clean touch and the
    // scale is the one thing that changes after it.
    hostFixed = false;
    strip.noticeHostChanges();
    strip.handleDrag(300, 600);
    notes->calls.clear();
    scale = GlissScale::major;
    // A scale change ends the held note alone. A mode or fixed change also sends all notes off, so
    // a count of one call tells the two apart.
    strip.noticeHostChanges();
    ASSERT_EQ(notes->calls.size(), 1u);
    EXPECT_EQ(notes->calls[0].what, "off");
}

TEST_F(Strip, PlucksAfterTheEngineIsGoneDoNothing) {
    auto engine = std::make_shared<OrvaneKit::OrvaneEngine>(48000.0, 512);
    GlissStripModelInputs in;
    in.notes = glissNotesOver(engine);
    in.scale = {[this] { return scale; }, [this](GlissScale s) { scale = s; }};
    in.baseNote = {[this] { return base; }, [this](std::int64_t b) { base = b; }};
    GlissStripModel strip(std::move(in));
    strip.setLocalMode(GlissMode::texture);
    strip.handleDrag(10, 600);
    clock.advance(0.01);
    strip.handleDrag(590, 600);
    // The jump from 10 to 590 has queued plucks that are still waiting when the test lets go of
    // its engine. The clock then moves 0.02 s, past their longest delay of 10 ms, so they come due
    // after that.
    engine.reset();
    EXPECT_NO_FATAL_FAILURE(clock.advance(0.02));
}

// The same rules over a real engine: its MIDI output holds the strip's notes in order.
TEST(StripOnEngine, ARealEngineEchoesTheStripsNotes) {
    MirelumeTest::RealEngine real;
    GlissScale scale = GlissScale::dorian;
    std::int64_t base = 48;
    const auto xForNorm = [](double norm) { return norm * 600.0; };
    auto engine = std::make_shared<OrvaneKit::OrvaneEngine>(OrvaneKit::OrvaneEngine::adopting, real.h(),
                                                            MirelumeTest::RealEngine::kRate,
                                                            MirelumeTest::RealEngine::kBlock);
    GlissStripModelInputs in;
    in.notes = glissNotesOver(engine);
    in.scale = {[&] { return scale; }, [&](GlissScale s) { scale = s; }};
    in.baseNote = {[&] { return base; }, [&](std::int64_t b) { base = b; }};
    GlissStripModel strip(std::move(in));
    const auto drain = [&] {
        // A block is rendered first, so that the engine takes in the notes and puts them on its
        // MIDI output. Events whose source isn't 2, the one for notes played by the strip, are
        // passed over, and velocity is written for note-ons alone.
        real.render(1);
        std::array<CMidiOutEvent, 64> events{};
        std::vector<std::string> out;
        const int n = orve_drain_midi_out(real.h(), events.data(), static_cast<int>(events.size()));
        for (int i = 0; i < n; ++i) {
            const auto& e = events[static_cast<std::size_t>(i)];
            if (e.source != 2) continue;
            out.push_back((e.kind == 0   ? "on "
                           : e.kind == 1 ? "off "
                                         : "retune ") +
                          std::to_string(static_cast<int>(e.note)) +
                          (e.kind == 0 ? " v" + std::to_string(e.velocity) : std::string()));
        }
        return out;
    };
    real.mainQueue.advance(1.0);
    strip.handleDrag(xForNorm(0.30), 600);
    EXPECT_EQ(drain(), (std::vector<std::string>{"on 55 v80"}));
    real.mainQueue.advance(1.0 / 120);
    // From zone 4 to zone 14, the root two octaves up at 72. The velocity depends on the drag's
    // speed, so the check below compares only the start of the text.
    strip.handleDrag(xForNorm(0.999), 600);
    const auto moved = drain();
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0], "off 55");
    EXPECT_EQ(moved[1].rfind("on 72 v", 0), 0u) << moved[1];
    strip.handleRelease();
    EXPECT_EQ(drain(), (std::vector<std::string>{"off 72"}));
}

} // namespace
