/*
 * Drives the four-voice bank that mixes two exciter slots per voice, shapes the sum with the
 * voice's envelope and hands out one buffer pointer per voice. Notes enter through StartVoice and
 * leave through NoteOff or ReleaseAll, and Render then advances the voices a block of up to 24
 * samples at a time. The Fixture feeds ones into the external-voice input, so envelope timing can
 * be read straight from the output. Other tests cover voice and slot addressing, when a voice gets
 * a buffer, and how out-of-range or non-finite arguments are absorbed.
 */
#include "exciters/ExciterFrontEndBank.h"
#include "ExcitersNonFinite.h"

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace Orvane;

using exciters_test::kNaN;
constexpr std::size_t kBlock = 24;

// A bank at 48 kHz whose external-voice input is all ones: a voice with the external kind in a
// slot then outputs its envelope (times the slot gain) directly.
struct Fixture {
    std::unique_ptr<ExciterFrontEndBank> bank = std::make_unique<ExciterFrontEndBank>();
    std::array<float, kBlock> ones{};

    explicit Fixture(float rate = 48000.0f) {
        ones.fill(1.0f);
        bank->SetSampleRate(rate);
    }

    // n must not exceed kBlock, as the array of ones has only that many samples. The source is set
    // anew before each Render and cleared after it, so the bank is left with no pointer into the
    // fixture between blocks.
    const float* const* RenderBlock(std::size_t n = kBlock) {
        bank->SetExternalSource(ones.data(), n);
        const float* const* pointers = bank->Render(n);
        bank->SetExternalSource(nullptr, 0);
        return pointers;
    }

    // Renders `blocks` blocks and returns voice `voice`'s output (zeros where it had no buffer).
    std::vector<float> RenderVoice(int32_t voice, std::size_t blocks) {
        std::vector<float> out;
        // The whole bank advances with every block, not just the voice that is read. Successive
        // calls continue where the last one stopped, which lets a test send a note-off in between
        // and join the two parts.
        for (std::size_t b = 0; b < blocks; ++b) {
            const float* const* pointers = RenderBlock();
            const float* buffer = pointers != nullptr ? pointers[voice] : nullptr;
            for (std::size_t i = 0; i < kBlock; ++i) out.push_back(buffer != nullptr ? buffer[i] : 0.0f);
        }
        return out;
    }
};

TEST(ExciterBankSetup, ConstructionAndSampleRateLeaveEveryVoiceIdle) {
    ExciterFrontEndBank bank;
    for (int32_t v = 0; v < 4; ++v) {
        EXPECT_EQ(bank.GatedNote(v), -1);
        EXPECT_TRUE(bank.EnvelopeIsIdle(v));
        EXPECT_EQ(bank.frontEnd(v).gainA(), 1.0f);
        EXPECT_EQ(bank.frontEnd(v).gainB(), 0.0f);
    }
    EXPECT_EQ(bank.Render(kBlock), nullptr);

    bank.SetSlotKind(-1, 0, kSlotMorph);
    bank.StartVoice(1, 60, 60.0f, 1.0f, 0.0f);
    // Rendering once gives voice 1 an excitation pointer, so the loop can check that a rate change
    // takes it away again.
    ASSERT_NE(bank.Render(kBlock), nullptr);
    for (float rate : {44100.0f, 0.0f, -5.0f, kNaN}) {
        bank.SetSampleRate(rate);
        EXPECT_TRUE(bank.EnvelopeIsIdle(1));
        EXPECT_EQ(bank.GatedNote(1), -1);
        EXPECT_FALSE(bank.frontEnd(1).slotA.active());
        EXPECT_FALSE(bank.HasExcitationPointer(1));
        // 0, -5 and NaN fall back to 48 kHz and its 240-sample minimum; 44.1 kHz gives 221.
        EXPECT_EQ(bank.frontEnd(1).envelope.minAttackSamples(), rate == 44100.0f ? 221 : 240);
        EXPECT_EQ(bank.SlotKind(1, 0), kSlotMorph); // kinds survive
        // Restarting the voice gives the next rate something to reset; without it the later rounds
        // would only look at an idle bank.
        bank.StartVoice(1, 60, 60.0f, 1.0f, 0.0f);
    }
}

TEST(ExciterBankMix, GainsAndVoiceAddressing) {
    struct Case {
        // Any negative index addresses all four voices, as -1 and -7 show, while 4 is past the end
        // and is ignored.
        int32_t voice;
        float mix;
        float gainA, gainB;
        std::array<bool, 4> changed;
    };
    // The gains are cos and sin of mix times pi/2, so at 0.5 both are about 0.7071 and their
    // squares add up to 1.
    const float half = std::cos(1.57079632679f * 0.5f);
    const Case cases[] = {
        {-1, 0.5f, half, std::sin(1.57079632679f * 0.5f), {true, true, true, true}},
        {2, 1.0f, 0.0f, 1.0f, {false, false, true, false}},
        {0, 3.0f, 0.0f, 1.0f, {true, false, false, false}},
        {3, -1.0f, 1.0f, 0.0f, {false, false, false, false}}, // equals the default
        {-7, kNaN, 0.0f, 1.0f, {true, true, true, true}},     // NaN counts as 1
        {4, 1.0f, 0.0f, 0.0f, {false, false, false, false}},  // no such voice
    };
    for (const Case& c : cases) {
        ExciterFrontEndBank bank;
        bank.SetMix(c.voice, c.mix);
        for (int32_t v = 0; v < 4; ++v) {
            const auto& frontEnd = bank.frontEnd(v);
            if (c.changed[static_cast<std::size_t>(v)]) {
                // Against an expected 0 this comparison leaves practically no slack. At mix 1, cos
                // of the rounded pi/2 would give about -4e-8 and fail, so the end of the crossfade
                // has to be an exact 0.
                EXPECT_FLOAT_EQ(frontEnd.gainA(), c.gainA) << "voice " << c.voice << " -> " << v;
                EXPECT_FLOAT_EQ(frontEnd.gainB(), c.gainB) << "voice " << c.voice << " -> " << v;
            } else {
                EXPECT_EQ(frontEnd.gainA(), 1.0f) << "voice " << c.voice << " -> " << v;
                EXPECT_EQ(frontEnd.gainB(), 0.0f) << "voice " << c.voice << " -> " << v;
            }
        }
    }
}

TEST(ExciterBankMix, SlotAAloneIgnoresTheMix) {
    Fixture f;
    f.bank->SetSlotKind(0, 0, kSlotExternalVoice);
    // Mix 1 sets gainA to 0, which would mute slot A if it were applied. With slot B off, slot A
    // has to come through regardless.
    f.bank->SetMix(-1, 1.0f);
    f.bank->StartVoice(0, 60, 60.0f, 1.0f, 0.0f);
    const auto out = f.RenderVoice(0, 10);
    EXPECT_GT(out[100], 0.5f); // the envelope times the ones
}

TEST(ExciterBankMix, TwoSlotsCrossfadeWithEqualPower) {
    Fixture f;
    f.bank->SetSlotKind(0, 0, kSlotExternalVoice);
    f.bank->SetSlotKind(0, 1, kSlotExternalVoice);
    f.bank->SetMix(0, 0.5f);
    f.bank->StartVoice(0, 60, 60.0f, 1.0f, 0.0f);
    const auto out = f.RenderVoice(0, 20); // past the 2 ms attack: sustain 1
    EXPECT_FLOAT_EQ(out[400], f.bank->frontEnd(0).gainA() + f.bank->frontEnd(0).gainB());
    // Equal power holds for unrelated signals. Both slots carry the same ones here, so the
    // amplitudes add: 0.7071 + 0.7071 = 1.4142.
    EXPECT_NEAR(out[400], std::sqrt(2.0f), 1e-5f);
}

TEST(ExciterBankEnvelope, NoteOffOneMillisecondIntoALongAttackReleasesAtSample240) {
    Fixture f;
    f.bank->SetEnvelopeParams({0.05f, 0.1f, 1.0f, 0.01f});
    f.bank->SetSlotKind(0, 0, kSlotExternalVoice);
    f.bank->StartVoice(0, 64, 64.0f, 1.0f, 0.0f);
    auto out = f.RenderVoice(0, 2); // 48 samples = 1 ms
    f.bank->NoteOff(64);
    // The gate is cleared at once, although the envelope goes on with its attack until the minimum
    // has passed.
    EXPECT_EQ(f.bank->GatedNote(0), -1);
    EXPECT_EQ(f.bank->frontEnd(0).envelope.stage(), ExciterEnvelope::kAttack);
    const auto rest = f.RenderVoice(0, 20);
    out.insert(out.end(), rest.begin(), rest.end());
    for (std::size_t i = 1; i < 240; ++i) ASSERT_GT(out[i], out[i - 1]) << "attack sample " << i;
    // 0.05 s are 2400 samples, so the 240th step stands at 0.1. Sample 240 is also the first of
    // block 10, since 240 / 24 = 10.
    EXPECT_NEAR(out[239], 240.0f / 2400.0f, 1e-4f);
    EXPECT_LT(out[240], out[239]); // sample 240 is the first of the release
    EXPECT_LT(out[300], out[240]);
}

TEST(ExciterBankEnvelope, NoteOffDuringTheOnsetDelayPlaysTheWholeAttack) {
    Fixture f;
    f.bank->SetEnvelopeParams({0.02f, 0.1f, 1.0f, 0.01f}); // 960-sample attack
    f.bank->SetSlotKind(0, 0, kSlotExternalVoice);
    f.bank->StartVoice(0, 60, 60.0f, 1.0f, 0.01f); // 480-sample onset delay
    EXPECT_EQ(f.bank->OnsetDelaySamples(0), 480);
    auto out = f.RenderVoice(0, 2);
    // Only 48 of the 480 delay samples have passed, so the release has to wait for the peak and
    // not just for the minimum attack, which would end at level 0.25.
    f.bank->NoteOff(60);
    const auto rest = f.RenderVoice(0, 80);
    out.insert(out.end(), rest.begin(), rest.end());
    for (std::size_t i = 0; i < 480; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    std::size_t peak = 480;
    while (peak < out.size() && out[peak] < 1.0f) ++peak;
    ASSERT_LT(peak, out.size());
    // 480 silent samples, then the 960th attack step at index 959: sample 1439, well inside the 82
    // * 24 = 1968 rendered.
    EXPECT_NEAR(static_cast<double>(peak), 480.0 + 959.0, 1.0);
    EXPECT_LT(out[peak + 1], 1.0f);
}

TEST(ExciterBankEnvelope, OnsetDelayEndsInsideABlockToTheSample) {
    Fixture f;
    f.bank->SetSlotKind(0, 0, kSlotExternalVoice);
    // A delay of 30 samples fills block 0 and the first 6 samples of block 1, so both the skipped
    // block and the per-sample path are used.
    f.bank->StartVoice(0, 60, 60.0f, 1.0f, 30.0f / 48000.0f);
    EXPECT_EQ(f.bank->OnsetDelaySamples(0), 30);
    const auto out = f.RenderVoice(0, 3);
    for (std::size_t i = 0; i < 30; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    // The default attack of 2 ms has 96 samples; its first step must fall on sample 30, not on the
    // next block boundary.
    EXPECT_NEAR(out[30], 1.0f / 96.0f, 1e-6f);
    EXPECT_NEAR(out[31], 2.0f / 96.0f, 1e-6f);
}

TEST(ExciterBankEnvelope, ParamsReachAllFourVoices) {
    ExciterFrontEndBank bank;
    bank.SetSampleRate(48000.0f);
    bank.SetEnvelopeParams({0.5f, 2.0f, 0.3f, 9.0f});
    for (int32_t v = 0; v < 4; ++v) {
        const auto& params = bank.frontEnd(v).envelope.params();
        EXPECT_EQ(params.attack, 0.5f);
        EXPECT_EQ(params.decay, 2.0f);
        EXPECT_EQ(params.sustain, 0.3f);
        // The 9 s asked for is held at the envelope's upper limit of 8 s.
        EXPECT_EQ(params.release, 8.0f);
        EXPECT_FLOAT_EQ(bank.frontEnd(v).envelope.attackIncrement(), 1.0f / 24000.0f);
    }
}

TEST(ExciterBankStrike, MalletStrikesOnceInTheFirstBlockAfterThePeak) {
    Fixture f;
    f.bank->SetEnvelopeParams({0.5f, 0.1f, 1.0f, 0.01f});
    f.bank->SetSlotKind(0, 0, kSlotMallet);
    f.bank->StartVoice(0, 60, 60.0f, 1.0f, 0.0f);
    std::size_t peakBlock = 0;
    std::vector<float> out;
    for (std::size_t b = 0; b < 3000; ++b) {
        const float* const* pointers = f.bank->Render(kBlock);
        // The voice has a buffer from the start: before the strike it is present and filled with
        // zeros.
        ASSERT_NE(pointers, nullptr);
        out.insert(out.end(), pointers[0], pointers[0] + kBlock);
        // The stage is read after the block is rendered, so this finds the block in which the
        // attack ended. Zero doubles as "not found yet", which works because the attack lasts
        // about 1000 blocks.
        if (peakBlock == 0 && f.bank->frontEnd(0).envelope.stage() != ExciterEnvelope::kAttack) peakBlock = b;
    }
    ASSERT_GT(peakBlock, 0u);
    EXPECT_NEAR(static_cast<double>(peakBlock), 999.0, 1.0); // 0.5 s = 1000 blocks
    // The peak is noticed only once its block is done, so the strike belongs to the following
    // block: with peakBlock 999 it starts at sample 24000.
    const std::size_t strike = (peakBlock + 1) * kBlock;
    for (std::size_t i = 0; i < strike; ++i) ASSERT_EQ(out[i], 0.0f) << "before the strike, " << i;
    float strikePeak = 0.0f;
    for (std::size_t i = strike; i < strike + 240; ++i) strikePeak = std::max(strikePeak, std::fabs(out[i]));
    EXPECT_GT(strikePeak, 0.01f);
    float later = 0.0f;
    // From 100 ms after the strike to the end of the 1.5 s run, the output must stay 60 dB below
    // the strike's peak.
    for (std::size_t i = strike + 4800; i < out.size(); ++i) later = std::max(later, std::fabs(out[i]));
    EXPECT_LT(later, strikePeak * 1e-3f); // no second strike while the note sustains
}

TEST(ExciterBankBuffers, VoiceWithBothSlotsOffNeverProducesABuffer) {
    Fixture f;
    f.bank->StartVoice(0, 60, 60.0f, 1.0f, 0.0f);
    f.bank->StartVoice(1, 62, 62.0f, 1.0f, 0.01f);
    // The envelope runs even with nothing to shape, so the missing buffer comes from the empty
    // slots and not from an idle voice.
    EXPECT_FALSE(f.bank->EnvelopeIsIdle(0));
    for (std::size_t b = 0; b < 50; ++b) {
        EXPECT_EQ(f.RenderBlock(), nullptr) << b;
        // The remaining 29 blocks cover the release as well, which must not produce a buffer
        // either.
        if (b == 20) f.bank->ReleaseAll();
    }
    EXPECT_FALSE(f.bank->HasExcitationPointer(0));
    EXPECT_FALSE(f.bank->HasExcitationPointer(1));
}

TEST(ExciterBankBuffers, OnlySoundingVoicesGetPointers) {
    Fixture f;
    f.bank->SetSlotKind(-1, 0, kSlotExternalVoice);
    f.bank->StartVoice(1, 60, 60.0f, 1.0f, 0.0f);
    f.bank->StartVoice(3, 62, 62.0f, 1.0f, 0.0f);
    const float* const* pointers = f.RenderBlock();
    ASSERT_NE(pointers, nullptr);
    // The array has an entry for each of the four voices; those without a note hold null, so
    // callers must check every entry before reading it.
    EXPECT_EQ(pointers[0], nullptr);
    EXPECT_EQ(pointers[1], f.bank->excitationBuffer(1));
    EXPECT_EQ(pointers[2], nullptr);
    EXPECT_EQ(pointers[3], f.bank->excitationBuffer(3));
    EXPECT_TRUE(f.bank->HasExcitationPointer(3));
    EXPECT_FALSE(f.bank->HasExcitationPointer(2));

    f.bank->ResetVoices();
    // The pointers go with the reset itself, without waiting for another Render.
    EXPECT_FALSE(f.bank->HasExcitationPointer(1));
    EXPECT_EQ(f.RenderBlock(), nullptr);
}

TEST(ExciterBankBuffers, BlocksLongerThan24AreCut) {
    Fixture f;
    f.bank->SetSlotKind(0, 0, kSlotFixedSine);
    f.bank->StartVoice(0, 60, 60.0f, 1.0f, 0.0f);
    const float* const* pointers = f.bank->Render(100);
    ASSERT_NE(pointers, nullptr);
    // The envelope has taken 24 attack steps, not 100: the excess samples are dropped rather than
    // rendered in further blocks.
    EXPECT_EQ(f.bank->frontEnd(0).envelope.attackCount(), 24);
}

TEST(ExciterBankSlotKind, AddressingAndIgnoredIndices) {
    struct Case {
        int32_t voice, slot;
        // The 5 in the rows is the numeric value of kSlotMallet and 0 means off, so renumbering
        // the kinds makes this test fail.
        std::array<int32_t, 4> slotAKinds, slotBKinds;
    };
    const Case cases[] = {
        {-1, 0, {5, 5, 5, 5}, {0, 0, 0, 0}},
        {-1, 1, {0, 0, 0, 0}, {5, 5, 5, 5}},
        {2, 1, {0, 0, 0, 0}, {0, 0, 5, 0}},
        {-1, 2, {0, 0, 0, 0}, {0, 0, 0, 0}}, // no slot 2: nothing changes
        {4, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {0, -1, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ExciterFrontEndBank bank;
        bank.SetSlotKind(c.voice, c.slot, kSlotMallet);
        for (int32_t v = 0; v < 4; ++v) {
            EXPECT_EQ(bank.SlotKind(v, 0), c.slotAKinds[static_cast<std::size_t>(v)])
                << c.voice << "," << c.slot;
            EXPECT_EQ(bank.SlotKind(v, 1), c.slotBKinds[static_cast<std::size_t>(v)])
                << c.voice << "," << c.slot;
            const bool mallet = bank.SlotKind(v, 0) == kSlotMallet || bank.SlotKind(v, 1) == kSlotMallet;
            // The exciter model is set up only in a slot that was given a modal kind. The index
            // picks the slot the case addressed, or slot 0 when that slot does not exist.
            EXPECT_EQ(bank.frontEnd(v).slot(c.slot == 1 ? 1 : 0).exciterReady(), mallet);
        }
    }
}

TEST(ExciterBankSlotKind, ArmingAnEmptyVoiceWithoutANoteResetsIt) {
    Fixture f;
    f.bank->SetSlotKind(0, 0, kSlotExternalVoice);
    f.bank->SetEnvelopeParams({0.002f, 0.1f, 1.0f, 8.0f}); // a long release tail
    f.bank->StartVoice(0, 60, 60.0f, 1.0f, 0.0f);
    f.RenderVoice(0, 10);

    // Emptied while the note is held: arming again keeps the running envelope.
    f.bank->SetSlotKind(0, 0, kSlotOff);
    // The gate still holds note 60, so the voice counts as playing and the new slot joins the
    // envelope where it stands.
    f.bank->SetSlotKind(0, 0, kSlotMorph);
    EXPECT_FALSE(f.bank->EnvelopeIsIdle(0));
    EXPECT_TRUE(f.bank->frontEnd(0).slotA.active());

    // Emptied after the note-off: arming again starts from silence instead of the stale tail.
    f.bank->NoteOff(60);
    f.bank->SetSlotKind(0, 0, kSlotOff);
    // Emptying the slots does not stop the envelope: with an 8 s release it is still falling, and
    // arming a slot now would otherwise let that tail be heard.
    EXPECT_FALSE(f.bank->EnvelopeIsIdle(0));
    f.bank->SetSlotKind(0, 1, kSlotMorph);
    EXPECT_TRUE(f.bank->EnvelopeIsIdle(0));
    EXPECT_FALSE(f.bank->frontEnd(0).slotA.active());
    EXPECT_EQ(f.RenderBlock(), nullptr);
}

TEST(ExciterBankNotes, NoteOffReleasesOnlyTheVoicesOfThatNote) {
    Fixture f;
    // The half-second release keeps released voices in kRelease for the checks, and the 1 ms
    // attack is long over after the 480 samples rendered below.
    f.bank->SetEnvelopeParams({0.001f, 0.1f, 1.0f, 0.5f});
    f.bank->SetSlotKind(-1, 0, kSlotExternalVoice);
    f.bank->StartVoice(0, 60, 60.0f, 1.0f, 0.0f);
    f.bank->StartVoice(1, 62, 62.0f, 1.0f, 0.0f);
    f.bank->StartVoice(2, 60, 60.0f, 1.0f, 0.0f);
    f.RenderVoice(0, 20);
    // -1 is also what GatedNote reports for a voice without a note, so it must not be matched like
    // a real note number.
    f.bank->NoteOff(-1); // "no note" is not a note
    f.bank->NoteOff(61);
    for (int32_t v = 0; v < 3; ++v)
        EXPECT_NE(f.bank->frontEnd(v).envelope.stage(), ExciterEnvelope::kRelease);
    f.bank->NoteOff(60);
    EXPECT_EQ(f.bank->frontEnd(0).envelope.stage(), ExciterEnvelope::kRelease);
    EXPECT_EQ(f.bank->frontEnd(2).envelope.stage(), ExciterEnvelope::kRelease);
    EXPECT_EQ(f.bank->frontEnd(1).envelope.stage(), ExciterEnvelope::kSustain);
    EXPECT_EQ(f.bank->GatedNote(0), -1);
    EXPECT_EQ(f.bank->GatedNote(1), 62);
    f.bank->ReleaseAll();
    EXPECT_EQ(f.bank->frontEnd(1).envelope.stage(), ExciterEnvelope::kRelease);
    EXPECT_EQ(f.bank->GatedNote(1), -1);
}

TEST(ExciterBankNotes, StartingAVoiceTunesBothSlots) {
    ExciterFrontEndBank bank;
    bank.SetSampleRate(48000.0f);
    bank.SetSlotKind(2, 0, kSlotNoteSine);
    bank.SetSlotKind(2, 1, kSlotMorph);
    // The two notes differ on purpose: 57 is the key that a note-off must match, 45.0 the pitch
    // that the slots play.
    bank.StartVoice(2, 57, 45.0f, 0.7f, 0.0f);
    EXPECT_EQ(bank.GatedNote(2), 57);
    EXPECT_EQ(bank.SlotNote(2), 45.0f);
    EXPECT_EQ(bank.frontEnd(2).slotB.note(), 45.0f);
    EXPECT_EQ(bank.frontEnd(2).slotB.velocity(), 0.7f);
    bank.Render(kBlock);
    // Note 45 lies 24 semitones below 69, so 440 Hz is halved twice to 110 Hz.
    EXPECT_FLOAT_EQ(bank.SlotPhaseIncrement(2, 0), 110.0f / 48000.0f);
    EXPECT_FLOAT_EQ(bank.SlotPhaseIncrement(2, 1), 110.0f / 48000.0f);
    bank.StartVoice(7, 60, 60.0f, 1.0f, 0.0f); // no such voice: ignored
}

TEST(ExciterBankNotes, StrumOnsetDelayAddsUpToThreeSpreads) {
    ExciterFrontEndBank bank;
    bank.SetSpread(0.1f);
    // Onset delay plus spread times the strum position, which stops counting at 3: positions 3 and
    // 4 both get 0.3 s.
    const float expected[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.3f};
    for (int32_t k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(bank.StrumOnsetDelay(k), expected[k]) << k;
    bank.SetOnsetDelay(1.9f);
    bank.SetSpread(0.5f);
    // 1.9 + 3 * 0.5 = 3.4 s is cut to the limit. The setters below also clamp on their own: 5
    // becomes 2 and -1 becomes 0.
    EXPECT_FLOAT_EQ(bank.StrumOnsetDelay(3), 2.0f); // at most 2 s in total
    bank.SetOnsetDelay(5.0f);
    bank.SetSpread(-1.0f);
    EXPECT_EQ(bank.onsetDelay(), 2.0f);
    EXPECT_EQ(bank.spread(), 0.0f);
}

TEST(ExciterBankNotes, OnsetDelayIsConvertedAtTheBankRateAndBounded) {
    struct Case {
        float rate, seconds;
        int32_t samples;
    };
    // Times are capped at 2 s, so 5 s gives 96000 samples. Negative and NaN times start the note
    // without delay.
    const Case cases[] = {
        {48000.0f, 0.1f, 4800}, {44100.0f, 0.1f, 4410}, {48000.0f, 5.0f, 96000},
        {48000.0f, -1.0f, 0},   {48000.0f, kNaN, 0},
    };
    for (const Case& c : cases) {
        ExciterFrontEndBank bank;
        bank.SetSampleRate(c.rate);
        bank.StartVoice(0, 60, 60.0f, 1.0f, c.seconds);
        EXPECT_EQ(bank.OnsetDelaySamples(0), c.samples) << c.rate << " " << c.seconds;
    }
}

TEST(ExciterBankControls, SlotControlsAddressSlotsOfAllVoices) {
    ExciterFrontEndBank bank;
    // These setters take a slot, not a voice: -1 means both slots, and the value reaches all four
    // voices.
    bank.SetWave(-1, 0.3f);
    bank.SetWave(1, 0.7f);
    bank.SetWave(2, 0.9f); // no slot 2: nothing
    bank.SetPulseWidth(0, kNaN);
    bank.SetPulseWidth(1, 0.25f);
    bank.SetRate(-1, kNaN);
    bank.SetStepSmoothing(0, 2.0f);
    for (int32_t v = 0; v < 4; ++v) {
        EXPECT_EQ(bank.SlotParam(v, 0, 0), 0.3f);
        EXPECT_EQ(bank.SlotParam(v, 1, 0), 0.7f);
        // SlotParam numbers the controls 0 wave, 1 pulse width, 2 rate, 3 step smoothing. A NaN
        // pulse width reads back as 1 and a NaN rate as 0; slot 1 keeps its default smoothing of
        // 0.
        EXPECT_EQ(bank.SlotParam(v, 0, 1), 1.0f);
        EXPECT_EQ(bank.SlotParam(v, 1, 1), 0.25f);
        EXPECT_EQ(bank.SlotParam(v, 0, 2), 0.0f);
        EXPECT_EQ(bank.SlotParam(v, 0, 3), 1.0f);
        EXPECT_EQ(bank.SlotParam(v, 1, 3), 0.0f);
    }
}

TEST(ExciterBankControls, ReadOutsGiveNeutralValuesOutOfRange) {
    ExciterFrontEndBank bank;
    bank.SetWave(-1, 0.5f);
    // -1 means "all voices" to the setters, but a read-out has no single answer for it and treats
    // it like 4, one past the end.
    for (int32_t v : {-1, 4}) {
        EXPECT_TRUE(bank.EnvelopeIsIdle(v));
        EXPECT_EQ(bank.OnsetDelaySamples(v), 0);
        EXPECT_EQ(bank.GatedNote(v), -1);
        EXPECT_EQ(bank.SlotNote(v), 0.0f);
        EXPECT_EQ(bank.SlotKind(v, 0), 0);
        EXPECT_EQ(bank.SlotParam(v, 0, 0), 0.0f);
        EXPECT_EQ(bank.SlotPhaseIncrement(v, 0), 0.0f);
        EXPECT_FALSE(bank.HasExcitationPointer(v));
    }
    EXPECT_EQ(bank.SlotParam(0, 2, 0), 0.0f);
    EXPECT_EQ(bank.SlotParam(0, 0, 4), 0.0f);
    EXPECT_EQ(bank.SlotParam(0, 0, 0), 0.5f);
}

TEST(ExciterBankControls, ExternalVoiceKindIsReported) {
    ExciterFrontEndBank bank;
    EXPECT_FALSE(bank.UsesExternalVoice());
    // The last slot of the last voice is used, so a search that stops early would miss it.
    bank.SetSlotKind(3, 1, kSlotExternalVoice);
    EXPECT_TRUE(bank.UsesExternalVoice());
    bank.SetSlotKind(3, 1, kSlotNoise);
    EXPECT_FALSE(bank.UsesExternalVoice());
}

TEST(ExciterBankSafety, NonFiniteNotesAndControlsKeepTheOutputFinite) {
    Fixture f;
    f.bank->SetSlotKind(-1, 0, kSlotMorph);
    f.bank->SetSlotKind(-1, 1, kSlotSampleHold);
    f.bank->SetMix(-1, 0.5f);
    f.bank->SetWave(-1, kNaN);
    f.bank->SetRate(-1, kNaN);
    // NaN times turn into the upper limits, here a 4 s attack. The 4800 samples rendered lie
    // wholly inside it, with the envelope climbing only to about 0.025.
    f.bank->SetEnvelopeParams({kNaN, kNaN, kNaN, kNaN});
    f.bank->StartVoice(0, 60, kNaN, kNaN, 0.0f);
    f.bank->StartVoice(1, 61, std::numeric_limits<float>::infinity(), 1.0f, 0.0f);
    for (std::size_t b = 0; b < 200; ++b) {
        const float* const* pointers = f.RenderBlock();
        ASSERT_NE(pointers, nullptr);
        for (int32_t v = 0; v < 2; ++v) {
            // Voice 0 has a NaN note and velocity, voice 1 an infinite note; a single NaN in the
            // phase or the envelope would spread into the buffer and stop the test here.
            for (std::size_t i = 0; i < kBlock; ++i) ASSERT_TRUE(std::isfinite(pointers[v][i])) << v;
        }
    }
}

} // namespace
