// The audio-thread paths of the exciters must never allocate.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "exciters/ExciterFrontEndBank.h"
#include "exciters/StrumExciter.h"

namespace {

using CountAllocations = testing_support::AllocationScope;

// Proves the counter registers heap use; without this check, the zero counts expected below could
// come from a counter that sees nothing.
TEST(ExcitersRealtime, CounterSeesAllocations) {
    CountAllocations scope;
    std::vector<float> buffer(64, 1.0f);
    EXPECT_GE(scope.Count(), 1);
    EXPECT_EQ(buffer.back(), 1.0f);
}

TEST(ExcitersRealtime, StrumPathsDoNotAllocate) {
    auto strum = std::make_unique<Orvane::StrumExciter>();
    strum->init(48000.0);
    std::vector<float> left(512, 0.3f), right(512, -0.1f), out(512, 0.0f);
    // Opened after the exciter and the three buffers exist, so their own allocations stay out of
    // the count.
    CountAllocations scope;
    for (int block = 0; block < 400; ++block) {
        if (block % 3 == 0) strum->queueStrum(0.1f * static_cast<float>(block % 10), 0.8f);
        // Every 50th block changes the character while bursts may still be sounding, switching
        // between noise only and history replay.
        if (block % 50 == 0) strum->setCharacter(2.0f, 40.0f, 4.0f, 200.0f, 50.0f, 3.0f, block % 100 == 0);
        strum->render(out.data(), 512, 0.7f);
        strum->pushHistory(left.data(), right.data(), 512);
    }
    EXPECT_EQ(scope.Count(), 0);
}

TEST(ExcitersRealtime, BankPathsDoNotAllocate) {
    auto bank = std::make_unique<Orvane::ExciterFrontEndBank>();
    bank->SetSampleRate(48000.0f);
    float input[24] = {};
    CountAllocations scope;
    int32_t kind = Orvane::kSlotMorph;
    for (int block = 0; block < 2000; ++block) {
        if (block % 100 == 0) {
            // Arms every kind in turn, including the first use of the struck and blown models.
            kind = kind >= Orvane::kSlotExternalVoice ? Orvane::kSlotFixedSine : kind + 1;
            // The slot alternates with each change: blocks 0, 200 and 400 arm slot 0, blocks 100,
            // 300 and 500 arm slot 1.
            bank->SetSlotKind(-1, block % 200 == 0 ? 0 : 1, kind);
            bank->SetEnvelopeParams({0.01f, 0.1f, 0.5f, 0.05f});
            bank->SetMix(-1, 0.4f);
            bank->StartVoice(block / 100 % 4, 60, 60.0f, 1.0f, 0.002f);
        }
        // Releases the note 50 blocks after its start, so both the held and the released state get
        // rendered before the next kind is armed.
        if (block % 100 == 50) bank->NoteOff(60);
        bank->SetExternalSource(input, 24);
        bank->Render(24);
        bank->SetExternalSource(nullptr, 0);
    }
    EXPECT_EQ(scope.Count(), 0);
}

} // namespace
