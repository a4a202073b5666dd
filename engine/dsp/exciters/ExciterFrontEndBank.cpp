/*
 * Owns a front end, an output buffer and a gated note for every voice. Settings are passed on to
 * the voices, StartVoice and NoteOff drive their envelopes, and Render returns a table of
 * per-voice buffers in which null means nothing to play. gatedNote_ links a note-off to its voices
 * and is -1 once a voice is released, even while its tail still sounds.
 */
#include "exciters/ExciterFrontEndBank.h"

#include <algorithm>

#include "dspkit/Math.h"

namespace Orvane {

ExciterFrontEndBank::ExciterFrontEndBank() noexcept {
    gatedNote_.fill(-1);
    excitationPointers_.fill(nullptr);
}

void ExciterFrontEndBank::SetSampleRate(float sampleRate) noexcept {
    for (ExciterFrontEnd& voice : voices_) {
        voice.slotA.SetSampleRate(sampleRate);
        voice.slotB.SetSampleRate(sampleRate);
        voice.envelope.SetSampleRate(sampleRate);
    }
    // Delay counts and envelope steps were worked out for the old rate, so running notes are
    // dropped instead of carried over.
    ResetVoices();
}

void ExciterFrontEndBank::SetEnvelopeParams(const ExciterEnvelopeParams& params) noexcept {
    for (ExciterFrontEnd& voice : voices_) voice.envelope.SetParams(params);
}

void ExciterFrontEndBank::SetMix(int32_t voice, float mix) noexcept {
    if (voice < 0) {
        for (ExciterFrontEnd& v : voices_) v.SetMix(mix);
    } else if (ValidVoice(voice)) {
        voices_[Index(voice)].SetMix(mix);
    }
}

void ExciterFrontEndBank::SetSlotKind(int32_t voice, int32_t slot, int32_t kind) noexcept {
    if (!ValidSlot(slot)) return;
    // A negative voice widens the range to all voices; any other voice gives a range of one.
    const int32_t first = voice < 0 ? 0 : voice;
    const int32_t last = voice < 0 ? kVoices - 1 : voice;
    if (!ValidVoice(first) || !ValidVoice(last)) return;
    for (int32_t v = first; v <= last; ++v) {
        ExciterFrontEnd& frontEnd = voices_[Index(v)];
        // An envelope stands still while both slots are off. Without this reset, turning a slot on
        // would resume the stale tail of a note released long ago. A voice whose note is still
        // held keeps its envelope and becomes audible from where that stood.
        if (kind != kSlotOff && frontEnd.IsEmpty() && gatedNote_[Index(v)] == -1) frontEnd.Reset();
        frontEnd.slot(slot).SetKind(kind);
    }
}

// Slot 0 reaches slot A, 1 reaches slot B, a negative slot reaches both, and anything above 1 is
// ignored.
template <typename Setter> void ExciterFrontEndBank::ForSlots(int32_t slot, Setter setter) noexcept {
    if (slot > 1) return;
    for (ExciterFrontEnd& voice : voices_) {
        if (slot != 1) setter(voice.slotA);
        if (slot != 0) setter(voice.slotB);
    }
}

void ExciterFrontEndBank::SetWave(int32_t slot, float value) noexcept {
    ForSlots(slot, [value](ExciterSource& s) { s.SetWave(value); });
}
void ExciterFrontEndBank::SetPulseWidth(int32_t slot, float value) noexcept {
    ForSlots(slot, [value](ExciterSource& s) { s.SetPulseWidth(value); });
}
void ExciterFrontEndBank::SetRate(int32_t slot, float value) noexcept {
    ForSlots(slot, [value](ExciterSource& s) { s.SetRate(value); });
}
void ExciterFrontEndBank::SetStepSmoothing(int32_t slot, float value) noexcept {
    ForSlots(slot, [value](ExciterSource& s) { s.SetStepSmoothing(value); });
}

void ExciterFrontEndBank::SetOnsetDelay(float seconds) noexcept {
    onsetDelay_ = dspkit::Clamp(seconds, 0.0f, kMaxOnsetDelay);
}
void ExciterFrontEndBank::SetSpread(float seconds) noexcept {
    spread_ = dspkit::Clamp(seconds, 0.0f, kMaxSpread);
}

// Each strum step adds one spread to the common onset delay, and steps outside 0..3 count as the
// nearest end. With an onset delay of 0.1 s and a spread of 0.02 s, step 2 starts after 0.14 s,
// provided that lies within the limit.
float ExciterFrontEndBank::StrumOnsetDelay(int32_t strumStep) const noexcept {
    const float step = static_cast<float>(std::clamp(strumStep, 0, 3));
    return dspkit::Clamp(step * spread_ + onsetDelay_, 0.0f, kMaxOnsetDelay);
}

// gatedNote is the integer key that NoteOff looks for, while note is the pitch given to the slots.
// Starting a voice that is still sounding restarts its envelope from level 0.
void ExciterFrontEndBank::StartVoice(int32_t voice, int32_t gatedNote, float note, float velocity,
                                     float delaySeconds) noexcept {
    if (!ValidVoice(voice)) return;
    ExciterFrontEnd& frontEnd = voices_[Index(voice)];
    // Bounded before the conversion: at most 2 s at the highest usable rate.
    const float delay = delaySeconds > 0.0f ? std::min(delaySeconds, kMaxOnsetDelay) : 0.0f;
    // Rounds to the nearest sample, so 0.14 s at 48 kHz is 6720 samples and anything under half a
    // sample means no delay.
    const auto delaySamples = static_cast<int32_t>(delay * frontEnd.envelope.sampleRate() + 0.5f);
    gatedNote_[Index(voice)] = gatedNote;
    frontEnd.Start(note, velocity, delaySamples);
}

void ExciterFrontEndBank::NoteOff(int32_t note) noexcept {
    if (note < 0) return; // -1 marks a voice without a note, not a note to release
    for (int32_t v = 0; v < kVoices; ++v) {
        // No early exit, since several voices may hold the same note.
        if (gatedNote_[Index(v)] == note) ReleaseVoice(v);
    }
}

void ExciterFrontEndBank::ReleaseVoice(int32_t voice) noexcept {
    if (voice < 0) {
        for (int32_t v = 0; v < kVoices; ++v) ReleaseVoice(v);
        return;
    }
    if (!ValidVoice(voice)) return;
    voices_[Index(voice)].envelope.Release();
    // Cleared at once even if the envelope defers its release, so a repeated note-off for the same
    // note leaves this voice alone.
    gatedNote_[Index(voice)] = -1;
}

void ExciterFrontEndBank::ResetVoices() noexcept {
    for (ExciterFrontEnd& voice : voices_) voice.Reset();
    gatedNote_.fill(-1);
    // The buffers still hold the last block, so the table must stop pointing at them.
    excitationPointers_.fill(nullptr);
}

void ExciterFrontEndBank::SetExternalSource(const float* samples, std::size_t count) noexcept {
    for (ExciterFrontEnd& voice : voices_) {
        voice.slotA.SetExternal(samples, count);
        voice.slotB.SetExternal(samples, count);
    }
}

// Looks at slot kinds alone, so a voice that is not sounding counts too.
bool ExciterFrontEndBank::UsesExternalVoice() const noexcept {
    return std::any_of(voices_.begin(), voices_.end(), [](const ExciterFrontEnd& v) {
        return v.slotA.kind() == kSlotExternalVoice || v.slotB.kind() == kSlotExternalVoice;
    });
}

// The result is null when no voice rendered; otherwise entries of voices that did not render are
// null. The buffers are reused, so the data holds only until the next call. No more than kMaxBlock
// samples are written, whatever n asks for.
const float* const* ExciterFrontEndBank::Render(std::size_t n) noexcept {
    const std::size_t m = std::min(n, kMaxBlock);
    bool rendered = false;
    for (std::size_t v = 0; v < voices_.size(); ++v) {
        ExciterFrontEnd& voice = voices_[v];
        // Tested before rendering: a voice whose envelope runs out within this block still
        // delivers it and turns null on the next call. A voice in its onset delay is not idle and
        // delivers zeros.
        if (!voice.envelope.IsIdle() && !voice.IsEmpty()) {
            voice.Render(excitationBuffers_[v].data(), m);
            excitationPointers_[v] = excitationBuffers_[v].data();
            rendered = true;
        } else {
            excitationPointers_[v] = nullptr;
        }
    }
    return rendered ? excitationPointers_.data() : nullptr;
}

// Applies the same test as Render, so true means that a Render call now would return null. A
// running envelope with both slots off counts as silent.
bool ExciterFrontEndBank::Silent() const noexcept {
    for (const ExciterFrontEnd& voice : voices_)
        if (!voice.envelope.IsIdle() && !voice.IsEmpty()) return false;
    return true;
}

bool ExciterFrontEndBank::EnvelopeIsIdle(int32_t voice) const noexcept {
    // A voice out of range reads as idle, whereas a valid one is judged by its envelope alone,
    // even with both slots off.
    return !ValidVoice(voice) || voices_[Index(voice)].envelope.IsIdle();
}

int32_t ExciterFrontEndBank::OnsetDelaySamples(int32_t voice) const noexcept {
    return ValidVoice(voice) ? voices_[Index(voice)].envelope.delaySamples() : 0;
}

int32_t ExciterFrontEndBank::GatedNote(int32_t voice) const noexcept {
    return ValidVoice(voice) ? gatedNote_[Index(voice)] : -1;
}

float ExciterFrontEndBank::SlotNote(int32_t voice) const noexcept {
    // Slot A can speak for both, as a start hands the same note to each slot.
    return ValidVoice(voice) ? voices_[Index(voice)].slotA.note() : 0.0f;
}

float ExciterFrontEndBank::SlotPhaseIncrement(int32_t voice, int32_t slot) const noexcept {
    if (!ValidVoice(voice) || !ValidSlot(slot)) return 0.0f;
    return voices_[Index(voice)].slot(slot).phaseIncrement();
}

int32_t ExciterFrontEndBank::SlotKind(int32_t voice, int32_t slot) const noexcept {
    if (!ValidVoice(voice) || !ValidSlot(slot)) return kSlotOff;
    return voices_[Index(voice)].slot(slot).kind();
}

float ExciterFrontEndBank::SlotParam(int32_t voice, int32_t slot, int32_t which) const noexcept {
    if (!ValidVoice(voice) || !ValidSlot(slot)) return 0.0f;
    const ExciterSource& source = voices_[Index(voice)].slot(slot);
    switch (which) {
        case 0:
            return source.wave();
        case 1:
            return source.pulseWidth();
        case 2:
            return source.rate();
        case 3:
            return source.stepSmoothing();
        default:
            return 0.0f;
    }
}

// Reflects the last Render or reset, so a voice started since then does not show up yet.
bool ExciterFrontEndBank::HasExcitationPointer(int32_t voice) const noexcept {
    return ValidVoice(voice) && excitationPointers_[Index(voice)] != nullptr;
}

} // namespace Orvane
