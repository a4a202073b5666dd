// A resonator model change while a note rings: the old model is rebuilt away, but under a fade, so
// the change never steps the output further than the ringing note itself moves from one sample to
// the next.
#include "AllocationCounter.h"
#include "EngineTestRate.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kBlock = 256;

struct Take {
    std::vector<float> left, right;
    StereoBlock out{kBlock};
};

void renderInto(OrvaneEngine* e, Take& take, int blocks) {
    StereoBlock& out = take.out;
    for (int b = 0; b < blocks; ++b) {
        orve_render(e, nullptr, out.left.data(), out.right.data(), kBlock);
        take.left.insert(take.left.end(), out.left.begin(), out.left.end());
        take.right.insert(take.right.end(), out.right.begin(), out.right.end());
    }
}

// Largest change from one sample to the next over [from, to), either channel.
float largestStep(const Take& t, std::size_t from, std::size_t to) {
    float step = 0.0f;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i)
        step = std::max({step, std::fabs(t.left[i] - t.left[i - 1]), std::fabs(t.right[i] - t.right[i - 1])});
    return step;
}

float peakOver(const Take& t, std::size_t from, std::size_t to) {
    float p = 0.0f;
    for (std::size_t i = from; i < to; ++i) p = std::max({p, std::fabs(t.left[i]), std::fabs(t.right[i])});
    return p;
}

} // namespace

// The note rings on model `from`; the model changes to `to` after 0.5 s (or never, with -1).
Take ringAndChange(int from, int to, std::size_t& change) {
    orve_debug_seed_dsp_rng_for_test(104u); // a twin engine hears the same noise
    EnginePtr e = MakeEngine(kBlock, kRate);
    // Only the resonator bus reaches the output, so what the change does is not smeared.
    orve_set_texture_mix(e.get(), 0.0f);
    orve_set_reverb_mix(e.get(), 0.0f);
    orve_set_delay_mix(e.get(), 0.0f);
    orve_set_resonator_damping(e.get(), 0.9f); // rings on well past the change
    orve_set_resonator_model(e.get(), from);
    Take take;
    take.left.reserve(static_cast<std::size_t>(kRate));
    take.right.reserve(static_cast<std::size_t>(kRate));
    renderInto(e.get(), take, 2);
    orve_note_on_host(e.get(), 60.0f, 110);
    renderInto(e.get(), take, static_cast<int>(0.5 * kRate) / kBlock);
    change = take.left.size();
    if (to >= 0) orve_set_resonator_model(e.get(), to);
    testing_support::AllocationScope scope;
    renderInto(e.get(), take, static_cast<int>(0.1 * kRate) / kBlock);
    EXPECT_EQ(scope.Count(), 0);
    return take;
}

TEST(EngineModelChange, EveryModelChangeUnderARingingNoteFadesWithoutAStep) {
    for (int from = 0; from < 12; ++from) {
        std::size_t change = 0;
        // The same note left ringing: its own largest step from 0.2 s before the change to the end.
        const Take ringing = ringAndChange(from, -1, change);
        const float ownStep =
            largestStep(ringing, change - static_cast<std::size_t>(0.2 * kRate), ringing.left.size());
        const float level = peakOver(ringing, change - static_cast<std::size_t>(0.05 * kRate), change);
        ASSERT_GT(level, 1e-3f) << "model " << from << " still rings when the model changes";
        for (int to = 0; to < 12; ++to) {
            if (to == from) continue;
            SCOPED_TRACE(testing::Message() << "model " << from << " to " << to);
            const Take take = ringAndChange(from, to, change);
            EXPECT_LE(largestStep(take, change, take.left.size()), ownStep);
            // The change still rebuilds the resonator: the old note is gone 50 ms later.
            const std::size_t gone = change + static_cast<std::size_t>(0.05 * kRate);
            EXPECT_LT(peakOver(take, gone, take.left.size()), 0.1f * level);
        }
    }
}

TEST(EngineModelChange, ANoteStruckWithTheChangeSoundsOnTheNewModel) {
    // The note waits out the old model's fade and is then struck on the new one, not cut with the
    // old one.
    for (int to : {2, 7}) {
        SCOPED_TRACE(to);
        EnginePtr e = MakeEngine(kBlock, kRate);
        orve_set_texture_mix(e.get(), 0.0f);
        orve_set_reverb_mix(e.get(), 0.0f);
        orve_set_resonator_damping(e.get(), 0.9f);
        orve_set_resonator_model(e.get(), 0);
        Take take;
        renderInto(e.get(), take, 2);
        orve_note_on_host(e.get(), 48.0f, 110);
        renderInto(e.get(), take, 40);
        const std::size_t change = take.left.size();
        orve_set_resonator_model(e.get(), to);
        orve_note_on_host(e.get(), 67.0f, 110);
        renderInto(e.get(), take, 40);
        EXPECT_GT(peakOver(take, change + static_cast<std::size_t>(0.1 * kRate), take.left.size()), 1e-2f);
    }
}
