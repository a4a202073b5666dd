// The faces' rules without widgets: when the simple face's exciter row shows the chain badge, the
// chain editor's mix readout, where the envelope knobs rest by default, and when the envelope does
// nothing (no front end armed).
#include "panels/resonator/model/ResonatorPanelState.h"

#include "OrvaneKit/KnobCurves.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace MirelumeApp;

TEST(ResonatorFaceRules, TheBadgeReplacesThePickerOnceTheChainIsMoreThanSlotA) {
    struct Case {
        std::optional<std::string> slotB;
        bool envelope, filter, badge;
    };
    for (const Case& c : {Case{std::nullopt, false, false, false}, Case{"Mallet", false, false, true},
                          Case{std::nullopt, true, false, true}, Case{std::nullopt, false, true, true}}) {
        ExciterChainSummary s;
        s.slotAName = "Noise";
        s.slotBName = c.slotB;
        s.showsEnvelope = c.envelope;
        s.showsFilter = c.filter;
        EXPECT_EQ(simpleExciterRowShowsBadge(s), c.badge) << s.hoverText();
    }
}

TEST(ResonatorFaceRules, MixReadoutRoundsToTheNearestPercent) {
    for (auto [mix, text] : {std::pair{0.354f, "35%"}, std::pair{0.0f, "0%"}, std::pair{1.0f, "100%"},
                             std::pair{0.356f, "36%"}, std::pair{0.995f, "100%"}})
        EXPECT_EQ(chainEditorMixReadout(mix), text) << mix;
}

TEST(ResonatorFaceRules, EnvelopeKnobDefaultsAreTheDefaultPatchThroughTheCurves) {
    EXPECT_EQ(exciterEnvelopeKnobDefault(ExciterEnvelopeStage::delay), 0.0f);
    EXPECT_FLOAT_EQ(exciterEnvelopeKnobDefault(ExciterEnvelopeStage::attack), 0.08357162f);
    EXPECT_FLOAT_EQ(exciterEnvelopeKnobDefault(ExciterEnvelopeStage::decay), 0.51241452f);
    EXPECT_EQ(exciterEnvelopeKnobDefault(ExciterEnvelopeStage::sustain), 1.0f);
    EXPECT_FLOAT_EQ(exciterEnvelopeKnobDefault(ExciterEnvelopeStage::release), 0.25620726f);
    // Through the curve and back, the times are a hair off the default patch's.
    EXPECT_EQ(OrvaneKit::exciterDecaySeconds(exciterEnvelopeKnobDefault(ExciterEnvelopeStage::decay)),
              0.09999998659f);
    EXPECT_EQ(OrvaneKit::exciterReleaseSeconds(exciterEnvelopeKnobDefault(ExciterEnvelopeStage::release)),
              0.009999997914f);
}

TEST(ResonatorFaceRules, TheEnvelopeIsInertWithoutAFrontEnd) {
    struct Case {
        std::int64_t model, mode, slotA;
        bool inert;
    };
    // Slot A off with any struck mode: inert. A front-end mode, or an armed slot A: live. On the
    // string-synth models the front-end modes fall back to classic and slot A resolves to off.
    for (const Case& c : {Case{0, 1, 0, true}, Case{0, 0, 0, true}, Case{0, 6, 0, true}, Case{0, 7, 0, false},
                          Case{0, 8, 0, false}, Case{0, 9, 0, false}, Case{0, 1, 9, false},
                          Case{2, 1, 5, false}, Case{7, 7, 0, true}, Case{7, 1, 9, true}}) {
        ResonatorPanelCore core(nullptr, nullptr);
        core.state.model = c.model;
        core.state.exciter = c.mode;
        core.state.exciterSlotA = c.slotA;
        EXPECT_EQ(core.exciterEnvelopeInert(), c.inert) << c.model << " " << c.mode << " " << c.slotA;
    }
}

} // namespace
