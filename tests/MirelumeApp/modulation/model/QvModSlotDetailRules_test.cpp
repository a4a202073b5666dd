// The slot detail's writes through a real facade: every control hands the whole stored slot to
// setModSlot with only its own fields changed, also at a limit; the knob mappings and the texts.
#include "modulation/model/QvModSlotDetailRules.h"
#include "modulation/model/QvModSlotSummary.h"

#include "FacadeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace MirelumeTest {
namespace {

using namespace MirelumeApp;
namespace DetailRules = QvModSlotDetailRules;
using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvaneModTarget;
using Kind = OrvaneModSlot::Kind;

// Checks the slot detail's writes and its pure helpers. The constructor stores a Euclidean slot at
// index 2 and keeps the same value in stored. A test calls a control with the facade and the slot
// index, reads the slot back and compares it as a whole with stored plus the expected change, so a
// field lost on the way shows up. The limits, knob mappings and texts are also called directly,
// without going through a write.
class SlotDetailRules : public FacadeTest {
protected:
    SlotDetailRules() {
        open();
        OrvaneModSlot s;
        s.type = Kind::euclid;
        s.shape = 2;
        s.sync = false;
        s.rateHz = 3.0f;
        s.divisionBeats = 0.5f;
        s.bipolar = false;
        // Hits equal steps on purpose: a step up is then already at its limit, and taking one step
        // away has to pull the hits down as well.
        s.euHits = 8;
        s.euSteps = 8;
        s.euRotation = 0;
        s.euMorph = 0.25f;
        // The route has to survive each control too. It is also what makes the engine report an
        // active target once the slot runs.
        s.routes = {{OrvaneModTarget::reverbMix, 0.5f}};
        facade->setModSlot(2, s);
        stored = s;
    }
    OrvaneModSlot slot() const { return facade->patch().params.get().modSlots[2]; }
    std::int64_t revision() const { return facade->modRevision.get(); }

    OrvaneModSlot stored;
};

TEST_F(SlotDetailRules, EachControlChangesOnlyItsOwnFieldsAndAlwaysWrites) {
    // Each case pairs a call on the facade with an edit of a plain slot. An empty edit marks a
    // call that must leave the slot as it was, such as choosing the same kind or raising hits at
    // the limit.
    const struct {
        const char* name;
        std::function<void()> act;
        std::function<void(OrvaneModSlot&)> expect;
    } cases[] = {
        {"kind lfo", [&] { DetailRules::setKind(*facade, 2, Kind::lfo); },
         [](OrvaneModSlot& s) { s.type = Kind::lfo; }},
        {"kind off", [&] { DetailRules::setKind(*facade, 2, Kind::off); },
         [](OrvaneModSlot& s) { s.type = Kind::off; }},
        {"same kind", [&] { DetailRules::setKind(*facade, 2, Kind::euclid); }, [](OrvaneModSlot&) {}},
        {"shape", [&] { DetailRules::setShape(*facade, 2, 5); }, [](OrvaneModSlot& s) { s.shape = 5; }},
        {"sync on keeps the rate", [&] { DetailRules::setSync(*facade, 2, true); },
         [](OrvaneModSlot& s) { s.sync = true; }},
        {"rate right end", [&] { DetailRules::setRateKnob(*facade, 2, 1.0f); },
         [](OrvaneModSlot& s) { s.rateHz = 20.0f; }},
        {"division default",
         [&] { DetailRules::setDivisionKnob(*facade, 2, DetailRules::divisionKnobDefault()); },
         [](OrvaneModSlot& s) { s.divisionBeats = 1.0f; }},
        {"hits at the limit", [&] { DetailRules::stepHits(*facade, 2, +1); }, [](OrvaneModSlot&) {}},
        {"steps down pulls hits", [&] { DetailRules::stepSteps(*facade, 2, -1); },
         [](OrvaneModSlot& s) {
             // Steps go from 8 to 7. Hits may not exceed steps, so the 8 hits follow down to 7 in
             // the same write.
             s.euSteps = 7;
             s.euHits = 7;
         }},
        {"rotation below zero", [&] { DetailRules::stepRotation(*facade, 2, -1); },
         [](OrvaneModSlot& s) { s.euRotation = -1; }},
        {"morph", [&] { DetailRules::setMorph(*facade, 2, 0.0f); },
         [](OrvaneModSlot& s) { s.euMorph = 0.0f; }},
        {"bipolar", [&] { DetailRules::setBipolar(*facade, 2, true); },
         [](OrvaneModSlot& s) { s.bipolar = true; }},
        {"unipolar again", [&] { DetailRules::setBipolar(*facade, 2, false); }, [](OrvaneModSlot&) {}},
    };
    for (const auto& c : cases) {
        // Puts the starting slot back before each case, so that no case depends on the one before
        // it. This is a write of its own, which is why the revision is read after it.
        facade->setModSlot(2, stored);
        const auto before = revision();
        c.act();
        OrvaneModSlot expected = stored;
        c.expect(expected);
        EXPECT_EQ(slot(), expected) << c.name;
        // Exactly one more write is expected even where nothing changed. A control that skipped an
        // unchanged slot, or wrote its fields one by one, would fail here.
        EXPECT_EQ(revision(), before + 1) << c.name;
    }
    // The engine runs what was written.
    DetailRules::setKind(*facade, 2, Kind::lfo);
    // The engine is asked after a render, here and below, because the active targets are to
    // reflect a slot that has been run.
    real.render(2);
    EXPECT_TRUE(facade->engine().modTargetActive().contains(OrvaneModTarget::reverbMix));
    DetailRules::setKind(*facade, 2, Kind::off);
    real.render(1);
    EXPECT_FALSE(facade->engine().modTargetActive().contains(OrvaneModTarget::reverbMix));
}

TEST_F(SlotDetailRules, SteppersStopAtTheirLimits) {
    // Each row applies both steppers to the same start, independently of each other. Hits stay
    // within 0 and the step count and never pass 16, while steps stay within 1 and 16. In {16, 20,
    // +1, -1} the delta comes before the limit: 20 - 1 is 19, which becomes 16. Limiting first
    // would have given 15. With a step count of 0 or -3 the hits end at 0.
    const struct {
        std::int64_t hits, steps;
        int hitDelta, stepDelta;
        std::int64_t hitsAfterHits;
        std::int64_t stepsAfterSteps, hitsAfterSteps;
    } cases[] = {
        {8, 8, +1, -1, 8, 7, 7},  {5, 16, +1, +1, 6, 16, 5},    {0, 1, -1, -1, 0, 1, 0},
        {3, 8, -1, +1, 2, 9, 3},  {16, 20, +1, -1, 16, 16, 16}, {4, 0, +1, -1, 0, 1, 1},
        {2, -3, -1, +1, 0, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetailRules::hitsAfter(c.hits, c.steps, c.hitDelta), c.hitsAfterHits)
            << c.hits << "/" << c.steps;
        // The result holds steps first and hits second, the reverse of the argument order. Both
        // have the same type, so a swap would compile unnoticed.
        const auto [steps, hits] = DetailRules::stepsAfter(c.hits, c.steps, c.stepDelta);
        EXPECT_EQ(steps, c.stepsAfterSteps) << c.hits << "/" << c.steps;
        EXPECT_EQ(hits, c.hitsAfterSteps) << c.hits << "/" << c.steps;
    }
    // Adding 1 to the largest value would overflow a signed integer, which is undefined behaviour.
    // A stored value this large must still come out at the limits.
    const auto big = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(DetailRules::stepsAfter(big, big, +1), (std::pair<std::int64_t, std::int64_t>{16, 16}));
    EXPECT_EQ(DetailRules::hitsAfter(big, 8, +1), 8);

    OrvaneModSlot rotated = stored;
    rotated.euRotation = 0;
    facade->setModSlot(2, rotated);
    DetailRules::stepRotation(*facade, 2, -1);
    // The rotation is kept as stepped and is not wrapped into the pattern: below 0 comes -1 and
    // not 7, and the label shows it with its sign.
    EXPECT_EQ(slot().euRotation, -1);
    EXPECT_EQ(DetailRules::rotationLabel(slot()), "ROTATION -1");
    EXPECT_EQ(DetailRules::hitsLabel(slot()), "HITS 8");
    EXPECT_EQ(DetailRules::stepsLabel(slot()), "STEPS 8");
}

TEST_F(SlotDetailRules, TheRateKnobIsLogarithmicFromAHundredthToTwentyHertz) {
    EXPECT_EQ(DetailRules::rateForKnob(1.0f), 20.0f);
    EXPECT_NEAR(DetailRules::rateForKnob(0.0f), 0.01f, 1e-9);
    // NaN passes through ordinary comparisons as false, so it needs its own answer: the low end of
    // the range. A knob beyond 1, as in the next line, ends at 20 Hz.
    EXPECT_NEAR(DetailRules::rateForKnob(std::numeric_limits<float>::quiet_NaN()), 0.01f, 1e-9);
    EXPECT_EQ(DetailRules::rateForKnob(3.0f), 20.0f);
    EXPECT_FLOAT_EQ(DetailRules::rateForKnob(DetailRules::kRateKnobDefault), 1.0f);
    EXPECT_EQ(DetailRules::rateKnob(20.0f), 1.0f);
    EXPECT_EQ(DetailRules::rateKnob(400.0f), 1.0f);
    EXPECT_EQ(DetailRules::rateKnob(0.005f), 0.0f);
    // Zero has no finite logarithm, so it has to be caught before the mapping. Like any rate below
    // 0.01 Hz tried here, it gives the left end.
    EXPECT_EQ(DetailRules::rateKnob(0.0f), 0.0f);
    EXPECT_NEAR(DetailRules::rateKnob(1.0f), DetailRules::kRateKnobDefault, 1e-6);
    // Converting to the knob and back has to return the rate. The tolerance grows with the rate,
    // 1e-4 at 10 Hz but 5e-7 at 0.05 Hz, so slow rates are not checked too loosely.
    for (const float hz : {0.05f, 0.5f, 2.0f, 10.0f})
        EXPECT_NEAR(DetailRules::rateForKnob(DetailRules::rateKnob(hz)), hz, hz * 1e-5);
    // The default division is one beat, entry 7 of the 16 on the division ladder, so its knob
    // stands at 7/15.
    EXPECT_FLOAT_EQ(DetailRules::divisionKnobDefault(), 7.0f / 15.0f);
}

TEST_F(SlotDetailRules, Texts) {
    // The header counts from one while the slot index counts from zero. The identifiers below use
    // their number unchanged.
    EXPECT_EQ(DetailRules::header(4), "MOD 5");
    EXPECT_EQ(DetailRules::kindIdentifier(Kind::euclid), "qv-mod-kind-2");
    EXPECT_EQ(DetailRules::shapeIdentifier(5), "qv-mod-shape-5");
    EXPECT_EQ(DetailRules::shapeLabels()[5], "S&H");
    EXPECT_EQ(DetailRules::polarityHint(Kind::euclid),
              "Bipolar swings a rest below the knob. Unipolar only pushes up from it.");
    EXPECT_EQ(DetailRules::polarityHint(Kind::lfo),
              "Unipolar folds the same shape into 0 to 1. It does not shrink it.");
    EXPECT_EQ(DetailRules::morphText(0.25f), "25%");
    EXPECT_EQ(DetailRules::morphText(1.0f), "100%");
}

} // namespace
} // namespace MirelumeTest
