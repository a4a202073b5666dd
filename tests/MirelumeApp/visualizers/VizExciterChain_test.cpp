// The schematic's exciter chain built from a patch value: the slot labels as the picker names them,
// when slot B counts as armed, the envelope passed through in seconds, and the excitation filter's
// mapping with its unset (negative) and not-a-number values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "visualizers/VizFrameInput.h"
#include "AppTestNumbers.h"

using namespace MirelumeApp;
using OrvaneKit::OrvanePresetParams;

namespace {

using app_test::kNaN;

// Starts from the default patch and lets the caller alter it, so a test names just the fields it
// is about. The change runs once, before the patch is returned.
OrvanePresetParams patchWith(const std::function<void(OrvanePresetParams&)>& change) {
    OrvanePresetParams p;
    change(p);
    return p;
}

} // namespace

// Absent things are empty optionals, not empty names or zeros: no armed slot B, no cutoff. The
// resonance still reads 0.25 while the filter is off, because an unset resonance has that value to
// show.
TEST(VizExciterChainFromParams, DefaultPatch) {
    const VizExciterChain c = VizExciterChain::fromParams(OrvanePresetParams{});
    EXPECT_EQ(c.slotAName, "CLASSIC");
    EXPECT_FALSE(c.slotAPerVoice);
    EXPECT_FALSE(c.envelopeLive);
    EXPECT_FALSE(c.slotBName.has_value());
    EXPECT_EQ(c.mix, 0.0f);
    EXPECT_EQ(c.delay, 0.0f);
    EXPECT_EQ(c.attack, 0.002f);
    EXPECT_EQ(c.decay, 0.1f);
    EXPECT_EQ(c.sustain, 1.0f);
    EXPECT_EQ(c.release, 0.01f);
    EXPECT_FALSE(c.filterEngaged);
    EXPECT_FALSE(c.filterInert);
    EXPECT_EQ(c.filterMode, 0.0f);
    EXPECT_FALSE(c.filterCutoff.has_value());
    EXPECT_EQ(c.filterResonance, 0.25f);
}

// The mode decides first. Mode 0 takes slot A's label from the stored slot kind; the other modes
// listed bring their own label and leave the stored kind aside. The model comes before both, as
// model 7 shows.
TEST(VizExciterChainFromParams, SlotLabels) {
    struct Case {
        std::int64_t model, mode, slotA, slotB;
        const char* slotAName;
        bool perVoice;
        std::optional<std::string> slotBName;
    };
    // The rows vary one thing at a time. Mode 1 and kind 5 are both MALLET, but only the kind is
    // per voice. Slot B stays unarmed when it holds the same 5 as slot A, yet kind 2 does arm it,
    // with the label OFF. Model 7 ignores mode 7 and reads CLASSIC. In mode 8 slot B arms although
    // slot A's stored kind is 0.
    const std::vector<Case> cases{
        {0, 1, 0, 0, "MALLET", false, std::nullopt},
        {0, 0, 5, 6, "MALLET", true, "PLECTRUM"},
        {0, 0, 5, 5, "MALLET", true, std::nullopt},
        {0, 0, 9, 2, "NOISE", true, "OFF"},
        {0, 7, 0, 0, "MORPH", true, std::nullopt},
        {7, 7, 0, 0, "CLASSIC", false, std::nullopt},
        {0, 6, 0, 0, "EXT \u00B7 OPEN", false, std::nullopt},
        // A classic slot A never arms slot B, whatever it stores.
        {0, 0, 0, 6, "CLASSIC", false, std::nullopt},
        {0, 8, 0, 9, "S&H", true, "NOISE"},
        {0, 9, 0, 10, "EXT/VOICE", true, std::nullopt},
        // An unknown model draws as the first one, which has the front end.
        {99, 0, 8, 0, "FLOW", true, std::nullopt},
    };
    for (const Case& c : cases) {
        const VizExciterChain chain = VizExciterChain::fromParams(patchWith([&](OrvanePresetParams& p) {
            p.resonatorModel = c.model;
            p.exciterMode = c.mode;
            p.exciterSlotAKind = c.slotA;
            p.exciterSlotBKind = c.slotB;
        }));
        // The four inputs joined, such as 0/0/5/6, name the failing row, since several rows share
        // a label.
        const std::string where = std::to_string(c.model) + "/" + std::to_string(c.mode) + "/" +
                                  std::to_string(c.slotA) + "/" + std::to_string(c.slotB);
        EXPECT_EQ(chain.slotAName, c.slotAName) << where;
        EXPECT_EQ(chain.slotAPerVoice, c.perVoice) << where;
        // The envelope is live exactly when slot A is per voice, so one expected value serves both
        // checks.
        EXPECT_EQ(chain.envelopeLive, c.perVoice) << where;
        EXPECT_EQ(chain.slotBName, c.slotBName) << where;
    }
}

// Attack, decay and release are above 1 on purpose: a clamp to 0 … 1 or a conversion to a knob
// position would change them. The comparison is exact, so even a rounding step on the way would
// show.
TEST(VizExciterChainFromParams, EnvelopeAndMixPassThroughUnchanged) {
    const VizExciterChain c = VizExciterChain::fromParams(patchWith([](OrvanePresetParams& p) {
        p.exciterMix = 0.35f;
        p.exciterDelay = 0.25f;
        p.exciterAttack = 1.5f;
        p.exciterDecay = 2.75f;
        p.exciterSustain = 0.4f;
        p.exciterRelease = 3.0f;
    }));
    EXPECT_EQ(c.mix, 0.35f);
    EXPECT_EQ(c.delay, 0.25f);
    EXPECT_EQ(c.attack, 1.5f);
    EXPECT_EQ(c.decay, 2.75f);
    EXPECT_EQ(c.sustain, 0.4f);
    EXPECT_EQ(c.release, 3.0f);
}

// The cutoff's position is logarithmic over three decades, 20 Hz to 20000 Hz: 200 Hz is one decade
// up, hence 1 / 3, and 800 Hz gives log10(40) / 3 = 0.53402. Frequencies outside the range stop at
// 0 or 1, so 0 Hz never reaches the logarithm as it is.
TEST(VizExciterChainFromParams, FilterCutoffAndResonance) {
    struct Cutoff {
        float hz;
        std::optional<double> position;
    };
    for (const Cutoff& c : std::vector<Cutoff>{{20000, 1.0},
                                               {40000, 1.0},
                                               {10, 0.0},
                                               {0, 0.0},
                                               {200, 0.3333333},
                                               {2000, 0.6666667},
                                               {800, 0.5340200},
                                               {-1, std::nullopt},
                                               {kNaN, std::nullopt}}) {
        const VizExciterChain chain = VizExciterChain::fromParams(
            patchWith([&](OrvanePresetParams& p) { p.excitationCutoffHz = c.hz; }));
        // Presence is asserted first because the position is read through the optional just below.
        ASSERT_EQ(chain.filterCutoff.has_value(), c.position.has_value()) << c.hz;
        if (c.position) {
            EXPECT_NEAR(*chain.filterCutoff, *c.position, 1e-6) << c.hz;
        }
        // Zero is a set value and engages the filter; only negative and not-a-number count as
        // unset. The comparison with NaN is false, so this one expression covers that row too.
        EXPECT_EQ(chain.filterEngaged, c.hz >= 0.0f) << c.hz;
    }
    struct Resonance {
        float value, expected;
    };
    // An unset resonance falls back to 0.25, whereas a set one is kept and limited at 1, so 1.7
    // becomes 1. An explicit 0 stays 0 and does not turn into the fallback.
    for (const Resonance& r :
         std::vector<Resonance>{{-1, 0.25f}, {1.7f, 1.0f}, {kNaN, 0.25f}, {0.6f, 0.6f}, {0, 0}}) {
        const VizExciterChain chain = VizExciterChain::fromParams(
            patchWith([&](OrvanePresetParams& p) { p.excitationResonance = r.value; }));
        EXPECT_EQ(chain.filterResonance, r.expected) << r.value;
        // The resonance alone engages the filter here; cutoff and mode are left as the default
        // patch has them.
        EXPECT_EQ(chain.filterEngaged, r.value >= 0.0f) << r.value;
    }
}

// The mode is handed on as stored, with no limit and no replacement for NaN, so whatever reads
// filterMode must cope with both. Like the cutoff and the resonance, a set mode is enough to
// engage the filter.
TEST(VizExciterChainFromParams, FilterModeAndInertModels) {
    const VizExciterChain nanMode =
        VizExciterChain::fromParams(patchWith([](OrvanePresetParams& p) { p.excitationMode = kNaN; }));
    // NaN is unequal to itself, so an equality check could not confirm that it came through.
    EXPECT_TRUE(std::isnan(nanMode.filterMode));
    EXPECT_FALSE(nanMode.filterEngaged);
    const VizExciterChain highMode =
        VizExciterChain::fromParams(patchWith([](OrvanePresetParams& p) { p.excitationMode = 7.5f; }));
    EXPECT_EQ(highMode.filterMode, 7.5f);
    EXPECT_TRUE(highMode.filterEngaged);

    struct Model {
        std::int64_t raw;
        bool inert;
    };
    // An unknown model above the known ones, 99, makes the filter inert, while -1 does not. This
    // differs from the slot labels, where 99 still shows a working front end, so the two rules
    // must not be merged into one lookup.
    for (const Model& m : std::vector<Model>{{3, true},
                                             {6, true},
                                             {11, true},
                                             {99, true},
                                             {0, false},
                                             {1, false},
                                             {2, false},
                                             {4, false},
                                             {5, false},
                                             {-1, false}}) {
        const VizExciterChain chain =
            VizExciterChain::fromParams(patchWith([&](OrvanePresetParams& p) { p.resonatorModel = m.raw; }));
        EXPECT_EQ(chain.filterInert, m.inert) << m.raw;
    }
}
