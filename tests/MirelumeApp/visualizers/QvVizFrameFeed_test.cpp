// The frame feed: its time steps, the frame without an engine, and the live road through a real
// engine (onsets from played notes, stage scopes on request, nothing to draw over silence).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "orvane.h"
#include "telemetry/StereoPushBuffer.h"
#include "visualizers/QvVizFrameFeed.h"

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

namespace {

// Holds everything but the clock constant, so that frames differ only by time, in seconds, and by
// what the feed reads from its sources.
VizFrameInput feedFrameAt(QvVizFrameFeed& feed, double now) {
    return feed.makeFrame(VizQuality::high, {640, 380}, {320, 190}, VizTouchState::idle, now);
}

// Owns one engine for the length of a test. It must not be copied, or two destructors would
// destroy the same engine. Declare it before the feed that gets its pointer: locals are destroyed
// in reverse order, so the feed goes first.
struct Engine {
    OrvaneEngine* e = orve_create(512, 48000);
    ~Engine() { orve_destroy(e); }
    void render(int blocks) {
        // One block of 400 samples at 48000 Hz lasts 1/120 s. The sound itself is dropped; the
        // call only moves the engine on.
        std::vector<float> left(400), right(400);
        for (int b = 0; b < blocks; ++b) orve_render(e, nullptr, left.data(), right.data(), 400);
    }
};

} // namespace

TEST(QvVizFrameFeed, TimeStepsAreClampedAndUnusableOnesAreNominal) {
    QvVizFrameFeed feed(nullptr, nullptr);
    struct Step {
        double now;
        double time;
        float dt;
    };
    // Each dt comes from the row before, so the order of the rows matters. From 100.5 to 100.501
    // is 0.001 s, raised to 1/120; the 0.02 after it passes unchanged. The time is counted from
    // the first row's 100.0.
    const std::vector<Step> steps{
        {100.0, 0.0, 1.0f / 30.0f},                                  // first frame: no difference yet
        {100.5, 0.5, 1.0f / 15.0f},                                  // clamped above
        {100.5, 0.5, 1.0f / 30.0f},                                  // same instant
        {100.501, 0.501, 1.0f / 120.0f},                             // clamped below
        {100.521, 0.521, 0.02f},         {100.0, 0.0, 1.0f / 30.0f}, // clock went backwards
    };
    for (const Step& s : steps) {
        const VizFrameInput frame = feedFrameAt(feed, s.now);
        EXPECT_NEAR(frame.time, s.time, 1e-9) << s.now;
        EXPECT_NEAR(frame.dt, s.dt, 1e-6f) << s.now;
    }
}

TEST(QvVizFrameFeed, AClockStartingAtZeroKeepsItsTimeBase) {
    QvVizFrameFeed feed(nullptr, nullptr);
    EXPECT_EQ(feedFrameAt(feed, 0.0).time, 0.0);
    // If a start of 0.0 were taken for "not started yet", this frame would become the base and its
    // time would be 0 instead of 0.5.
    const VizFrameInput second = feedFrameAt(feed, 0.5);
    EXPECT_EQ(second.time, 0.5);
    EXPECT_FLOAT_EQ(second.dt, 1.0f / 15.0f);
}

TEST(QvVizFrameFeed, WithoutAnEngineTheFrameCarriesOnlyTimingSizesPatchAndTouch) {
    QvVizFrameFeed feed(nullptr, nullptr);
    // Stage scopes and a vocal link are set up on purpose: without an engine the scopes must stay
    // empty and the link must not be passed on.
    feed.wantsStageScopes = true;
    feed.vocalLink = std::make_shared<VizVocalLink>();
    VizPatchState patch;
    patch.cloudDensity = 0.9f;
    feed.patchProvider = [patch] { return patch; };
    VizTouchState touch;
    touch.generation = 3;
    const VizFrameInput frame = feed.makeFrame(VizQuality::low, {640, 380}, {320, 190}, touch, 2.0);
    EXPECT_TRUE(frame.impulses.empty() && frame.heads.empty() && frame.voices.empty() &&
                frame.noteOnsets.empty() && frame.scope.empty() && frame.scopeDry.empty() &&
                frame.scopeExciter.empty() && frame.scopeReverb.empty());
    EXPECT_EQ(frame.feedbackLevel, 0.0f);
    EXPECT_EQ(frame.vocal, nullptr);
    EXPECT_EQ(frame.patch, patch);
    EXPECT_EQ(frame.touch, touch);
    EXPECT_EQ(frame.quality, VizQuality::low);
    EXPECT_EQ(frame.drawableSize, (VizSize{640, 380}));
    EXPECT_EQ(frame.viewSize, (VizSize{320, 190}));
}

TEST(QvVizFrameFeed, PlayedNotesBecomeOneOnsetEachAfterTheFirstFrame) {
    Engine engine;
    QvVizFrameFeed feed(engine.e, nullptr);
    EXPECT_TRUE(orve_get_viz_telemetry_enabled(engine.e));

    // This note starts before the first frame. It shows up among the voices but not as an onset,
    // because the feed has no earlier generation to compare with.
    orve_note_on(engine.e, 60, 100);
    engine.render(2);
    const VizFrameInput first = feedFrameAt(feed, 1.0);
    EXPECT_TRUE(first.noteOnsets.empty()) << "the first frame only learns the generations";
    EXPECT_FALSE(first.voices.empty());
    EXPECT_FALSE(first.scope.empty());
    EXPECT_TRUE(first.scopeExciter.empty());
    EXPECT_EQ(first.feedbackLevel, 0.0f);

    // No note starts between these two frames, so the held one must not be reported again.
    engine.render(2);
    EXPECT_TRUE(feedFrameAt(feed, 1.0 + 1.0 / 60.0).noteOnsets.empty());

    // Note 60 has not been released, yet only 67 may count as new.
    orve_note_on(engine.e, 67, 100);
    engine.render(2);
    // The flag can change between frames and acts on the next makeFrame: the exciter scope was
    // empty in the first frame and is filled in the third.
    feed.wantsStageScopes = true;
    const VizFrameInput third = feedFrameAt(feed, 1.0 + 2.0 / 60.0);
    ASSERT_EQ(third.noteOnsets.size(), 1u);
    EXPECT_FLOAT_EQ(third.noteOnsets[0].midiNote, 67.0f);
    EXPECT_EQ(third.noteOnsets[0].count, 1);
    EXPECT_GE(third.noteOnsets[0].velocity, 0.2f);
    EXPECT_LE(third.noteOnsets[0].velocity, 1.0f);
    EXPECT_FALSE(third.scopeExciter.empty());
    EXPECT_LE(third.scope.size(), 639u);
    EXPECT_LE(third.scopeReverb.size(), 511u);
}

TEST(QvVizFrameFeed, VocalLinkIsRefreshedAndSharedWithAnEngine) {
    Engine engine;
    QvVizFrameFeed feed(engine.e, nullptr);
    auto link = std::make_shared<VizVocalLink>();
    // A leftover value: finding -1 afterwards proves that the feed wrote to this very object.
    // Comparing the shared pointers likewise shows that the frame holds the same link and not a
    // copy.
    link->sungWord = 12;
    feed.vocalLink = link;
    engine.render(1);
    const VizFrameInput frame = feedFrameAt(feed, 3.0);
    EXPECT_EQ(frame.vocal, link);
    EXPECT_FALSE(link->active);
    EXPECT_EQ(link->sungWord, -1);
}

namespace {

// The parts of a frame that come from the sound and its analysis: the particles, the voices and
// onsets, the scopes. The playheads are left out: they are places on the tape that travel with
// the audio clock (and the looping taps are published only once blocks run), sound or none.
void expectSameEngineInput(const VizFrameInput& running, const VizFrameInput& quiet, const char* mode,
                           int frame) {
    // EXPECT rather than ASSERT, so a bad frame reports every compared field that differs, not
    // just the first.
    EXPECT_EQ(running.impulses, quiet.impulses) << mode << ", frame " << frame;
    EXPECT_EQ(running.voices, quiet.voices) << mode << ", frame " << frame;
    EXPECT_EQ(running.noteOnsets, quiet.noteOnsets) << mode << ", frame " << frame;
    EXPECT_EQ(running.scope, quiet.scope) << mode << ", frame " << frame;
    EXPECT_EQ(running.scopeDry, quiet.scopeDry) << mode << ", frame " << frame;
}

struct RestMode {
    const char* name;
    // Run on both engines of a pair, before their feeds are made, so that the two start out alike.
    std::function<void(OrvaneEngine*)> setUp;
};

const RestMode kRestModes[] = {
    {"default patch", [](OrvaneEngine*) {}},
    {"tape, granular heads",
     [](OrvaneEngine* e) {
         // This entry and the looping one enable the same heads, 0 to 2, and differ only in the
         // mode value, 0 against 1.
         orve_set_cloud_engine(e, 0);
         orve_set_cloud_engine_mode(e, 0);
         for (int head = 0; head < 3; ++head) orve_set_cloud_head_enabled(e, head, true);
     }},
    {"tape, looping heads",
     [](OrvaneEngine* e) {
         orve_set_cloud_engine(e, 0);
         orve_set_cloud_engine_mode(e, 1);
         for (int head = 0; head < 3; ++head) orve_set_cloud_head_enabled(e, head, true);
     }},
    {"tape, spectral", [](OrvaneEngine* e) { orve_set_cloud_engine_mode(e, 3); }},
    {"granular voice", [](OrvaneEngine* e) { orve_set_cloud_engine(e, 1); }},
};

// Renders the blocks of one display frame and pushes them into the analysis ring, as the plug-in
// does on its audio thread.
void renderFrameOfAudio(OrvaneEngine* e, qvviz::AnalysisPushBuffer& ring) {
    // Two blocks of 400 samples at 48000 Hz make 1/60 s, the step by which the tests below move
    // the clock. Change one and the other must follow, or sound and clock drift apart.
    std::vector<float> left(400), right(400);
    for (int b = 0; b < 2; ++b) {
        orve_render(e, nullptr, left.data(), right.data(), 400);
        ring.push(left.data(), right.data(), 400);
    }
}

} // namespace

TEST(QvVizFrameFeed, AtRestRunningAudioGivesTheInputOfNoAudio) {
    for (const RestMode& mode : kRestModes) {
        // Engines, rings and feeds are new for each mode, so nothing carries over. The quiet
        // engine is never rendered and its ring never filled, which makes it the reference.
        Engine quiet, running;
        mode.setUp(quiet.e);
        mode.setUp(running.e);
        const auto quietRing = std::make_unique<qvviz::AnalysisPushBuffer>();
        const auto runningRing = std::make_unique<qvviz::AnalysisPushBuffer>();
        QvVizFrameFeed quietFeed(quiet.e, quietRing.get());
        QvVizFrameFeed runningFeed(running.e, runningRing.get());
        // Two seconds of frames: the resting bed's grains come and go the same way in both.
        for (int frame = 0; frame < 120; ++frame) {
            renderFrameOfAudio(running.e, *runningRing);
            // Both feeds get the same time in each frame; otherwise grains that depend on the
            // clock would not line up.
            const double now = 10.0 + frame / 60.0;
            expectSameEngineInput(feedFrameAt(runningFeed, now), feedFrameAt(quietFeed, now), mode.name,
                                  frame);
        }
    }
}

TEST(QvVizFrameFeed, OnceTheSoundHasDiedAwayOnlyTheRestingBedIsLeft) {
    for (const RestMode& mode : kRestModes) {
        Engine quiet, played;
        mode.setUp(quiet.e);
        mode.setUp(played.e);
        const auto quietRing = std::make_unique<qvviz::AnalysisPushBuffer>();
        const auto playedRing = std::make_unique<qvviz::AnalysisPushBuffer>();
        QvVizFrameFeed quietFeed(quiet.e, quietRing.get());
        QvVizFrameFeed playedFeed(played.e, playedRing.get());
        // No note off follows: the test relies on the sound ending by itself.
        orve_note_on(played.e, 60, 110);
        std::vector<float> left(400), right(400);
        // The sound dies away within a minute or two; the tape then holds it for one loop at most.
        bool settled = false;
        int silentBlocks = 0;
        // 150 * 48000 / 400 is 18000 blocks, or 150 s of sound. The bound turns an engine that
        // never falls silent into a failed test instead of an endless loop.
        for (int b = 0; b < 150 * 48000 / 400 && !settled; ++b) {
            orve_render(played.e, nullptr, left.data(), right.data(), 400);
            bool silent = true;
            // Silence means exact zeros in both channels, with no threshold. A single other sample
            // sets the count back to 0, so the quiet must be unbroken.
            for (int i = 0; i < 400; ++i) silent = silent && left[i] == 0.0f && right[i] == 0.0f;
            silentBlocks = silent ? silentBlocks + 1 : 0;
            // 17 * 48000 / 400 is 2040 blocks, so the silence has to last longer than 17 s; a late
            // repeat from the tape starts the wait again.
            settled = silentBlocks > 17 * 48000 / 400;
        }
        ASSERT_TRUE(settled) << mode.name << ": the engine never fell silent";
        for (int frame = 0; frame < 120; ++frame) {
            // The ring got nothing while the sound died away, so it fills only with blocks
            // rendered from here on.
            renderFrameOfAudio(played.e, *playedRing);
            const double now = 10.0 + frame / 60.0;
            // Neither feed has made a frame before this loop, so both begin at 10.0 with the same
            // past. Only the impulses are compared here.
            EXPECT_EQ(feedFrameAt(playedFeed, now).impulses, feedFrameAt(quietFeed, now).impulses)
                << mode.name << ", frame " << frame;
        }
    }
}
