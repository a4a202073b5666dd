// The vocal tract's state and drawing plan without a display: the resting tract and the geometry
// at two canvas sizes, section counts, the header's syllable, note, voice-count and two-cycle
// texts, the level meter, Advance's smoothing, fading and peaks (in place, allocating nothing; a
// failed read changes nothing), the sounding rule (entry 0 and at least one voice rendered), and
// records holding values that are not numbers.
#include "panels/voice/model/VocalTract.h"

#include "AllocationCounter.h"
#include "model/RealEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
using Anchor = VocalTractPlan::Anchor;

// A record of a sounding voice: 36 sections, 18 of them throat, 8.7 + 9.8 cm, 440 Hz, one voice.
std::vector<float> soundingRecord() {
    // The entries these tests rely on: 0 and 1 decide whether a voice sounds, 2 and 3 count the
    // sections, 4 and 5 hold the two lengths, 6 the pitch, 10 and 11 the syllable and vowel. From
    // 16 on lie blocks of 64 with one value per section: areas at 16, pressure at 80, flow at 144.
    std::vector<float> r(336, 0.0f);
    r[0] = 1;
    r[1] = 1;
    r[2] = 36;
    r[3] = 18;
    r[4] = 8.7f;
    r[5] = 9.8f;
    r[6] = 440;
    r[8] = 0.2f;
    r[10] = 3;
    r[11] = 0;
    for (int i = 0; i < 36; ++i) r[16 + static_cast<std::size_t>(i)] = 2.0f;
    return r;
}

// Feeds one record `frames` times to a fresh tract. Values are smoothed, so a single frame goes
// only part of the way to the record and further frames come closer.
VocalTract fed(const std::vector<float>& record, int frames = 1) {
    VocalTract t;
    for (int i = 0; i < frames; ++i) t.advance(record.data(), true);
    return t;
}

VocalTractPlan plan(const VocalTract& t, double w = 800, double h = 520, VocalWordLookup word = {}) {
    return planVocalTract(t, w, h, word);
}

TEST(VocalTractPlan, TheRestingTractBeforeAnyTelemetry) {
    const VocalTract t;
    const VocalTractPlan p = plan(t);
    EXPECT_FALSE(p.active);
    EXPECT_TRUE(p.resting);
    EXPECT_EQ(p.sections, 36);
    EXPECT_EQ(p.throat, 18);
    EXPECT_DOUBLE_EQ(p.s, 1.0);
    // At 800 by 520 these come to plain shares of the canvas: 67.6 is 0.13 of the height, 72 is
    // 0.09 of the width, 228.8 is 0.44 of the height and 78 is 0.15 of it.
    EXPECT_NEAR(p.T, 67.6, 1e-9);
    EXPECT_NEAR(p.x0, 72, 1e-9);
    EXPECT_NEAR(p.x1, 728, 1e-9);
    EXPECT_NEAR(p.cy, 228.8, 1e-9);
    EXPECT_NEAR(p.m, 78, 1e-9);
    for (int i = 0; i < 36; ++i) EXPECT_NEAR(p.halfWidths[static_cast<std::size_t>(i)], 48.08, 0.005) << i;
    // The boundary is placed by length, not by section count: 72 + 656 * 8.7 / 18.5 = 380.50,
    // while 18 of 36 sections would give 400.
    EXPECT_NEAR(p.xb, 380.50, 0.005);
    EXPECT_NEAR(p.boundaryTop, 136.8, 1e-9);
    EXPECT_NEAR(p.boundaryBottom, 320.8, 1e-9);
    EXPECT_DOUBLE_EQ(p.outlineOpacity, 0.45);
    for (int i = 0; i < 36; ++i) EXPECT_EQ(p.stops[static_cast<std::size_t>(i)].opacity, 0.0) << "no glow";
    ASSERT_NE(p.find("18.5 cm"), nullptr);
    ASSERT_NE(p.find("VOCAL TRACT"), nullptr);
    EXPECT_EQ(p.find("VOCAL TRACT")->size, 16);
    ASSERT_NE(p.find("Choose Vocal Synth in the EXCITER menu to bring it to life"), nullptr);
    EXPECT_NEAR(p.scope.x, 72, 1e-9);
    EXPECT_NEAR(p.scope.y, 364, 1e-9);
    EXPECT_NEAR(p.scope.x + p.scope.w, 728, 1e-9);
    EXPECT_NEAR(p.scope.y + p.scope.h, 465.4, 1e-9);
    EXPECT_NEAR(p.scopeMiddle, 400, 1e-9);
    // The track is 110 wide and ends at the tract's right edge; the meter checks in
    // NoteVoicesAndMeter depend on that width.
    EXPECT_NEAR(p.meterTrack.x, 618, 1e-9);
    EXPECT_NEAR(p.meterTrack.x + p.meterTrack.w, 728, 1e-9);
    EXPECT_NEAR(p.meterTrack.y, 474.9, 1e-9);
    EXPECT_NEAR(p.meterTrack.y + p.meterTrack.h, 479.9, 1e-9);
    // The closed outline: both ends, every section on each side.
    const auto outline = p.outline();
    // Two sides of 36 sections plus two ends each make 76 points. Index 0 is the left end of the
    // first side and index 37 its right end.
    ASSERT_EQ(outline.size(), 76u);
    EXPECT_NEAR(outline.front().first, 72, 1e-9);
    EXPECT_NEAR(outline[37].first, 728, 1e-9);

    const VocalTractPlan small = plan(t, 400, 300);
    // Sizes do not shrink in step with the canvas: half the width still gives 0.85, and T is 58
    // where 0.13 of 300 would be 39.
    EXPECT_DOUBLE_EQ(small.s, 0.85);
    EXPECT_DOUBLE_EQ(small.T, 58);
    EXPECT_DOUBLE_EQ(small.find("VOCAL TRACT")->size, 16 * 0.85);
}

TEST(VocalTractPlan, SectionCountsAreLimited) {
    std::vector<float> r = soundingRecord();
    r[2] = 20;
    // A throat of 25 does not fit into 20 sections, so it stops at 19 and leaves the mouth one
    // section. The throat of 0 below is raised to 1 in the same spirit.
    r[3] = 25;
    VocalTractPlan p = plan(fed(r));
    EXPECT_EQ(p.sections, 20);
    EXPECT_EQ(p.throat, 19);
    r[2] = 200;
    r[3] = 0;
    p = plan(fed(r));
    EXPECT_EQ(p.sections, 64);
    EXPECT_EQ(p.throat, 1);
    // Each length is raised to 1 before the two are added, so 0.2 and -3 read 2.0 cm and not a
    // negative sum.
    r[4] = 0.2f;
    r[5] = -3;
    p = plan(fed(r));
    EXPECT_EQ(p.throatLength, 1.0);
    EXPECT_EQ(p.mouthLength, 1.0);
    ASSERT_NE(p.find("2.0 cm"), nullptr);
}

TEST(VocalTractPlan, TheSyllableOfTheHeader) {
    std::vector<float> r = soundingRecord();
    struct Case {
        float syllable, vowel;
        const char* text;
    };
    // Knows word 0 alone, so that any other number exercises the missing-word path.
    const VocalWordLookup words = [](std::int64_t s) -> std::optional<std::string> {
        if (s == 0) return "hello";
        return std::nullopt;
    };
    // Syllable -1 falls back to the vowel, with out-of-range vowels limited: -3 reads as vowel 0,
    // AH. Syllable 16 has no text of its own and also falls back. From 1000 on the lookup is asked
    // for the number less 1000, so 1004 asks for word 4, gets nothing and shows an ellipsis.
    for (const Case& c : std::vector<Case>{{-1, 7, "OH"},
                                           {-1, -3, "AH"},
                                           {-1, 2, "OO"},
                                           {3, 0, "SO"},
                                           {15, 0, "HEY"},
                                           {16, 1, "EE"},
                                           {1000, 0, "hello"},
                                           {1004, 0, "\u2026"}}) {
        r[10] = c.syllable;
        r[11] = c.vowel;
        const VocalTractPlan p = plan(fed(r), 800, 520, words);
        const VocalTractPlan::Text* header = p.find(c.text);
        ASSERT_NE(header, nullptr) << c.syllable << " " << c.vowel;
        EXPECT_EQ(header->size, 30);
        EXPECT_EQ(header->anchor, Anchor::leading);
        EXPECT_NEAR(header->y, p.T + 8, 1e-9);
    }
    r[10] = 1000;
    EXPECT_NE(plan(fed(r)).find("\u2026"), nullptr) << "without a lookup";
}

TEST(VocalTractPlan, NoteVoicesAndMeter) {
    std::vector<float> r = soundingRecord();
    VocalTractPlan p = plan(fed(r));
    ASSERT_TRUE(p.active);
    ASSERT_NE(p.find("A4"), nullptr);
    EXPECT_EQ(p.find("A4")->anchor, Anchor::trailing);
    EXPECT_NE(p.find("440 Hz"), nullptr);
    // Two cycles at 440 Hz: 2 / 440 s = 4.545 ms, shown with one decimal.
    EXPECT_NE(p.find("4.5 ms"), nullptr);
    EXPECT_EQ(p.find("LEAD OF 1 VOICES"), nullptr);
    EXPECT_EQ(vocalTractNote(261.63f), "C4");
    EXPECT_EQ(vocalTractNote(27.5f), "A0");
    EXPECT_EQ(vocalTractNote(20.0f), std::nullopt);
    EXPECT_EQ(vocalTractNote(std::nanf("")), std::nullopt);

    // 20 Hz is too low to name a note, so the note, the frequency and the cycle time must all
    // disappear together.
    r[6] = 20;
    r[1] = 3;
    p = plan(fed(r));
    EXPECT_EQ(p.find("A4"), nullptr);
    // Searching inside every text catches a frequency or time whatever number stands before the
    // unit.
    for (const auto& t : p.texts) {
        EXPECT_EQ(t.text.find(" Hz"), std::string::npos) << t.text;
        EXPECT_EQ(t.text.find(" ms"), std::string::npos) << t.text;
    }
    EXPECT_NE(p.find("LEAD OF 3 VOICES"), nullptr);

    VocalTract t;
    t.level = 0.5f;
    // The bar is the level times 2.6 times the track's 110, held at the full track: 0.1 gives
    // 28.6, while 0.5 would give 143 and stops at 110.
    EXPECT_NEAR(plan(t).meterBar, 110, 1e-9);
    t.level = 0.1f;
    EXPECT_NEAR(plan(t).meterBar, 28.6, 1e-6);
}

TEST(VocalTractAdvance, SmoothsFadesAndKeepsPeaks) {
    std::vector<float> r = soundingRecord();
    r[16] = 4.0f;
    r[144] = 1.0f;
    r[80] = 2.0f;
    VocalTract t;
    t.advance(r.data(), true);
    EXPECT_TRUE(t.hasData);
    EXPECT_FLOAT_EQ(t.areas[0], 2.25f);
    EXPECT_FLOAT_EQ(t.flow[0], 0.55f);
    // One frame covers 0.3 of the way from zero: 0.3 * 2 = 0.6, and likewise 0.06 for the level
    // from 0.2.
    EXPECT_FLOAT_EQ(t.pressure[0], 0.6f);
    EXPECT_FLOAT_EQ(t.level, 0.06f);
    EXPECT_FLOAT_EQ(t.pressureMax, 1.0f) << "never below 1";
    EXPECT_FLOAT_EQ(t.foldMax, 0.01f) << "never below 0.01";

    r[0] = 0; // silent
    // Set to a round value so that the silent frame's fade shows as a plain factor of 0.8.
    t.pressure[0] = 1.0f;
    const float area = t.areas[0];
    t.advance(r.data(), true);
    EXPECT_FLOAT_EQ(t.pressure[0], 0.8f);
    EXPECT_EQ(t.areas[0], area) << "the tract keeps its last shape";
    EXPECT_FALSE(plan(t).active);

    // Peaks follow the largest value, then decay slowly.
    r[0] = 1;
    r[80] = 50.0f;
    // After 30 frames about 0.7^30, or 0.00002, of the gap to 50 is left, so the peak must have
    // passed 49.
    for (int i = 0; i < 30; ++i) t.advance(r.data(), true);
    EXPECT_GT(t.pressureMax, 49.0f);
    const float peak = t.pressureMax;
    r[80] = 0;
    t.advance(r.data(), true);
    // The pressure itself drops to about 35 in this frame, so the slowly decaying peak is the
    // larger of the two.
    EXPECT_FLOAT_EQ(t.pressureMax, std::max(peak * 0.9995f, t.pressure[0]));
}

TEST(VocalTractAdvance, AFailedReadChangesNothingAndNothingIsAllocated) {
    const std::vector<float> r = soundingRecord();
    VocalTract t = fed(r, 3);
    const VocalTract before = t;
    // No entry of the good record is 9, so anything taken from this one would show in the
    // comparisons.
    std::vector<float> garbage(336, 9.0f);
    t.advance(garbage.data(), false);
    EXPECT_EQ(t.raw, before.raw);
    EXPECT_EQ(t.areas, before.areas);
    EXPECT_EQ(t.level, before.level);

    // Built before the scope opens, so the engine's own allocations are not counted.
    MirelumeTest::RealEngine real;
    testing_support::AllocationScope scope;
    t.advance(r.data(), true);
    t.advance(&real.engine);
    EXPECT_EQ(scope.Count(), 0);
    EXPECT_EQ(t.raw.size(), 336u);
}

TEST(VocalTractAdvance, EntryZeroAloneIsNotASoundingVoice) {
    std::vector<float> r = soundingRecord();
    r[1] = 0; // the sung voice is the exciter, but no voice rendered
    // 110 Hz would be named A2, so the missing A2 below shows that the pitch is held back and not
    // merely unnamed.
    r[6] = 110;
    const VocalTract t = fed(r);
    EXPECT_FALSE(t.sounding());
    const VocalTractPlan p = plan(t);
    EXPECT_FALSE(p.active);
    EXPECT_NE(p.find("VOCAL TRACT"), nullptr);
    EXPECT_EQ(p.find("A2"), nullptr);
    EXPECT_EQ(t.level, 0.0f);
}

TEST(VocalTractAdvance, ValuesThatAreNotNumbersKeepTheTractDrawable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> r = soundingRecord();
    r[2] = nan;
    VocalTractPlan p = plan(fed(r));
    EXPECT_TRUE(p.resting) << "no section count: the resting tract";
    r = soundingRecord();
    r[3] = inf;
    r[1] = 1e12f; // beyond 2^31: counts as no voice
    EXPECT_FALSE(fed(r).sounding());
    r = soundingRecord();
    // An infinite count is limited like any other number, so the throat becomes 1; a length that
    // is not a number becomes the smallest length, 1.0.
    r[3] = -inf;
    r[10] = nan;
    r[11] = inf;
    r[6] = inf;
    r[4] = nan;
    // A step of 7 alternates even and odd indices, so infinities and NaNs take turns through all
    // the blocks.
    for (std::size_t i = 16; i < 336; i += 7) r[i] = (i % 2) ? nan : inf;
    // Several frames, because a bad value that entered the smoothed state would be carried into
    // the later ones.
    const VocalTract t = fed(r, 4);
    p = plan(t);
    EXPECT_EQ(p.throat, 1);
    EXPECT_EQ(p.throatLength, 1.0);
    EXPECT_NE(p.find("AH"), nullptr) << "no syllable, vowel 0";
    EXPECT_EQ(p.find("A4"), nullptr);
    for (int i = 0; i < p.sections; ++i) {
        EXPECT_TRUE(std::isfinite(p.halfWidths[static_cast<std::size_t>(i)]));
        EXPECT_TRUE(std::isfinite(p.stops[static_cast<std::size_t>(i)].opacity));
    }
    for (std::size_t j = 0; j < 96; ++j) {
        EXPECT_TRUE(std::isfinite(p.foldY[j]));
        EXPECT_TRUE(std::isfinite(p.flowY[j]));
    }
    EXPECT_TRUE(std::isfinite(p.meterBar));
}

} // namespace
