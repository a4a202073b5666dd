// The live pictures over a real engine: what a miniature and the preview strip draw at a tick, from
// the telemetry the engine reports and the stored slot.
#include "modulation/model/QvModLivePicture.h"
#include "modulation/model/QvModSlotSummary.h"

#include "model/RealEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace MirelumeApp;
using MirelumeTest::RealEngine;
using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvaneModTarget;
using Kind = OrvaneModSlot::Kind;
namespace Preview = OrvaneKit::OrvaneModPreview;

// Checks what a tick draws by comparing QvModLivePictures with pictures the tests build themselves
// from the same slot. Each test writes a slot into a real engine through run, which renders so
// that the phase and value move, and then asks for a miniature or a preview strip at a given time.
// Fixed shapes and Euclidean slots are compared with the pure preview shapes and the engine's
// telemetry, random shapes with the trace. The trace keeps its samples, key and last time between
// calls, so the order of calls within a test matters.
class LivePicture : public ::testing::Test {
protected:
    OrvaneModSlot lfo(std::int64_t shape, bool bipolar = true) {
        OrvaneModSlot s;
        s.type = Kind::lfo;
        s.shape = shape;
        s.sync = false;
        s.rateHz = 1.0f;
        s.bipolar = bipolar;
        s.routes.push_back({OrvaneModTarget::reverbMix, 0.5f});
        return s;
    }
    // Writes the slot into the engine and renders until its phase has moved.
    void run(int index, const OrvaneModSlot& slot, int blocks = 20) {
        real.engine.setModSlot(index, slot);
        real.render(blocks);
    }

    RealEngine real;
    QvModValueTrace trace;
};

TEST_F(LivePicture, AnOffSlotIsAnEmptyTile) {
    OrvaneModSlot off = lfo(0);
    off.type = Kind::off;
    const auto p = QvModLivePictures::miniature(off, 2, real.engine, trace, 1.0, 54, 22);
    EXPECT_TRUE(p.line.empty());
    EXPECT_TRUE(p.fills.empty());
    EXPECT_FALSE(p.marker);
    EXPECT_FALSE(p.head);
    EXPECT_FALSE(trace.lastTime) << "nothing advanced";
}

TEST_F(LivePicture, AFixedShapeIsOneUnfoldedCycleWithTheEnginesPhase) {
    for (const bool bipolar : {true, false}) {
        const OrvaneModSlot sine = lfo(0, bipolar);
        run(1, sine);
        // Nothing renders between this read and the picture below, so phase and value can be
        // compared exactly instead of within a tolerance.
        const auto [phase, value] = real.engine.modTelemetry(1);
        const auto p = QvModLivePictures::miniature(sine, 1, real.engine, trace, 1.0, 54, 22);
        EXPECT_GT(phase, 0.0f);
        EXPECT_EQ(p.phase, phase);
        EXPECT_EQ(p.value, value);
        const auto cycle = Preview::cycle(0, 1.0f, 48, 1.0);
        EXPECT_EQ(p.line, QvModWaveformShape{cycle}.path({0, 0, 54, 22})) << "no polarity fold: " << bipolar;
        ASSERT_TRUE(p.marker);
        // The marker's left edge is the phase scaled to the width, so a phase of 0.25 in a 54 wide
        // tile would put it at 13.5.
        EXPECT_EQ(p.marker->rect.x, 54.0 * phase);
        EXPECT_EQ(p.lineWidth, 1.0);
    }
}

TEST_F(LivePicture, ARandomShapeAdvancesItsTraceUnderItsKey) {
    const OrvaneModSlot sh = lfo(5, true);
    run(3, sh);
    auto p = QvModLivePictures::miniature(sh, 3, real.engine, trace, 10.0, 54, 22);
    // Index 3 gives 3 × 2 + 1 = 7 while bipolar and 6 while unipolar, so switching the polarity
    // alone is already a new key.
    EXPECT_EQ(trace.key, 7) << "index × 2 + 1 while bipolar";
    // The ring holds 60 samples. A stepped line is one move plus two lines for each of the 59
    // following samples, which makes 119 points.
    EXPECT_EQ(p.line.size(), 119u) << "stepped";
    ASSERT_TRUE(p.head);
    EXPECT_EQ(p.head->diameter, 3.0);
    EXPECT_FALSE(p.marker);
    EXPECT_EQ(trace.ring.storage[0], p.value) << "the first advance fills with the live value";

    const OrvaneModSlot uni = lfo(4, false);
    run(3, uni);
    // The time moves on by just 0.1 s, well inside the trace's longest bridged gap, so it is the
    // changed key that restarts the trace. With the old key, this step would have added one sample
    // and left the earlier ones standing.
    p = QvModLivePictures::miniature(uni, 3, real.engine, trace, 10.1, 54, 22);
    EXPECT_EQ(trace.key, 6);
    EXPECT_EQ(p.line.size(), 60u) << "random is unstepped";
    for (float s : trace.ring.storage) EXPECT_EQ(s, p.value) << "the new key restarts flat";
}

TEST_F(LivePicture, TheEuclidMiniatureShowsBarsTheStripFoldsGates) {
    OrvaneModSlot eu;
    eu.type = Kind::euclid;
    eu.euHits = 5;
    eu.euSteps = 8;
    eu.routes.push_back({OrvaneModTarget::reverbMix, 0.5f});
    run(0, eu);
    const auto steps = Preview::euclidSteps(5, 8, 0);
    const auto mini = QvModLivePictures::miniature(eu, 0, real.engine, trace, 0.0, 54, 22);
    EXPECT_EQ(mini.fills, QvModEuclidBars{steps}.fills(54, 22));
    ASSERT_TRUE(mini.marker);

    std::vector<float> gates;
    // The slot keeps its default polarity, which the strip treats as bipolar, so a rest is
    // expected at -1 and not at 0.
    for (bool hit : steps) gates.push_back(hit ? 1.0f : -1.0f);
    const auto strip = QvModLivePictures::preview(eu, 0, real.engine, trace, 0.0, 1000, 64);
    EXPECT_EQ(strip.fills, QvModEuclidGateBars{gates}.fills(1000, 64)) << "bipolar rests hang";
    EXPECT_EQ(strip.marker->rect.x, 1000.0 * static_cast<double>(strip.phase));
}

TEST_F(LivePicture, TheStripFoldsAUnipolarCycleAndLabelsATrace) {
    const OrvaneModSlot tri = lfo(1, false);
    run(4, tri);
    const auto strip = QvModLivePictures::preview(tri, 4, real.engine, trace, 0.0, 1000, 64);
    // The strip asks for its cycle with 240 and 2.0 where the miniature uses 48 and 1.0, and
    // unlike the miniature it folds a unipolar shape.
    const auto folded = QvModPreviewFold::lfo(Preview::cycle(1, 1.0f, 240, 2.0), false);
    EXPECT_EQ(strip.line, QvModWaveformShape{folded}.path({0, 0, 1000, 64}));
    EXPECT_EQ(strip.lineWidth, 1.5);
    EXPECT_FALSE(strip.liveLabel);
    // In a 64 high strip the value 0 lies at y 32 and 1 at y 0. A folded shape stays within 0 to
    // 1, so no point may fall below the middle.
    for (const auto& pt : strip.line) EXPECT_LE(pt.y, 32.0 + 1e-9) << "folded into the upper half";

    const OrvaneModSlot random = lfo(4, true);
    run(4, random);
    const auto live = QvModLivePictures::preview(random, 4, real.engine, trace, 0.0, 1000, 64);
    EXPECT_TRUE(live.liveLabel);
    EXPECT_FALSE(live.marker) << "no marker over the trace";
    EXPECT_EQ(live.head->diameter, 5.0);
    // The 4 s follow from the trace itself: 60 samples at 15 per second. A change to the capacity
    // or the rate has to change this text too.
    EXPECT_EQ(QvModLivePictures::liveLabel(), "LIVE \u00b7 LAST 4 s");
}

} // namespace
