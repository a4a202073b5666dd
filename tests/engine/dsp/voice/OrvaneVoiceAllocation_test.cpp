// Rendering, notes and model changes run on the audio thread: none of them may touch the heap.
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "VoiceTestSupport.h"

namespace {
using CountAllocations = testing_support::AllocationScope;

// Guards the test below: a count of zero there means something only if the counter is shown to
// register a known allocation.
TEST(OrvaneVoiceAllocation, CounterSeesHeapAllocations) {
    CountAllocations scope;
    std::vector<float> probe(16);
    EXPECT_EQ(scope.Count(), 1);
}

TEST(OrvaneVoiceAllocation, RenderNotesAndModelChangesAllocateNothing) {
    auto voice = voice_test::MakeVoice();
    voice->SetExciterSlotKind(-1, 0, 3);
    voice->SetExciterSlotKind(-1, 1, 10);
    voice->SetFriction(0.3f);
    voice->SetImpactHardness(0.5f);
    voice->SetStructureEnvelope(0.5f);
    voice->SetExcitationCutoffHz(2000.0f);
    // The voice and these buffers take their heap memory before the scope opens, so the count
    // covers just the calls in the loop.
    std::vector<float> in(1000, 0.1f), left(1000), right(1000);

    CountAllocations scope;
    for (int model = 0; model < Orvane::OrvaneVoice::kNumModels; ++model) {
        voice->SetModel(model);
        voice->SetPolyphony(model % 2 == 0 ? 4 : 2);
        voice->SetExciterMode(model % 6);
        for (int i = 0; i < 4; ++i) voice->NoteOn(60 + 3 * i, 100);
        // Sizes around the voice's 24-frame step: an empty call, 1 and 23 frames that add up to
        // one step, a whole step, and calls that span many.
        for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{23}, std::size_t{24},
                              std::size_t{500}, std::size_t{1000}})
            voice->Render(in.data(), left.data(), right.data(), n);
        for (int i = 0; i < 4; ++i) voice->NoteOff(60 + 3 * i);
        voice->Render(nullptr, left.data(), right.data(), 1000);
    }
    EXPECT_EQ(scope.Count(), 0);
}

} // namespace
