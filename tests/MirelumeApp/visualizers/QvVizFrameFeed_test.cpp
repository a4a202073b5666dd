// The frame feed: its time steps, the frame without an engine, and the live road through a real
// engine (onsets from played notes, stage scopes on request).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "orvane.h"
#include "visualizers/QvVizFrameFeed.h"

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

namespace {

VizFrameInput frameAt(QvVizFrameFeed& feed, double now) {
    return feed.makeFrame(VizQuality::high, {640, 380}, {320, 190}, VizTouchState::idle, now);
}

struct Engine {
    OrvaneEngine* e = orve_create(512, 48000);
    ~Engine() { orve_destroy(e); }
    void render(int blocks) {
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
    const std::vector<Step> steps{
        {100.0, 0.0, 1.0f / 30.0f},                                  // first frame: no difference yet
        {100.5, 0.5, 1.0f / 15.0f},                                  // clamped above
        {100.5, 0.5, 1.0f / 30.0f},                                  // same instant
        {100.501, 0.501, 1.0f / 120.0f},                             // clamped below
        {100.521, 0.521, 0.02f},         {100.0, 0.0, 1.0f / 30.0f}, // clock went backwards
    };
    for (const Step& s : steps) {
        const VizFrameInput frame = frameAt(feed, s.now);
        EXPECT_NEAR(frame.time, s.time, 1e-9) << s.now;
        EXPECT_NEAR(frame.dt, s.dt, 1e-6f) << s.now;
    }
}

TEST(QvVizFrameFeed, AClockStartingAtZeroKeepsItsTimeBase) {
    QvVizFrameFeed feed(nullptr, nullptr);
    EXPECT_EQ(frameAt(feed, 0.0).time, 0.0);
    const VizFrameInput second = frameAt(feed, 0.5);
    EXPECT_EQ(second.time, 0.5);
    EXPECT_FLOAT_EQ(second.dt, 1.0f / 15.0f);
}

TEST(QvVizFrameFeed, WithoutAnEngineTheFrameCarriesOnlyTimingSizesPatchAndTouch) {
    QvVizFrameFeed feed(nullptr, nullptr);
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

    orve_note_on(engine.e, 60, 100);
    engine.render(2);
    const VizFrameInput first = frameAt(feed, 1.0);
    EXPECT_TRUE(first.noteOnsets.empty()) << "the first frame only learns the generations";
    EXPECT_FALSE(first.voices.empty());
    EXPECT_FALSE(first.scope.empty());
    EXPECT_TRUE(first.scopeExciter.empty());
    EXPECT_EQ(first.feedbackLevel, 0.0f);

    engine.render(2);
    EXPECT_TRUE(frameAt(feed, 1.0 + 1.0 / 60.0).noteOnsets.empty());

    orve_note_on(engine.e, 67, 100);
    engine.render(2);
    feed.wantsStageScopes = true;
    const VizFrameInput third = frameAt(feed, 1.0 + 2.0 / 60.0);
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
    link->sungWord = 12;
    feed.vocalLink = link;
    engine.render(1);
    const VizFrameInput frame = frameAt(feed, 3.0);
    EXPECT_EQ(frame.vocal, link);
    EXPECT_FALSE(link->active);
    EXPECT_EQ(link->sungWord, -1);
}
