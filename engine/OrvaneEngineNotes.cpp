// Note entry, the four-slot voice table, polyphony, chords and the layer voice.
#include "OrvaneEngineImpl.h"

#include "dspkit/Math.h"
#include "reson/Part.h"

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {
// Held-note bit for a pitch, or -1 when the pitch is outside 0..127 (or not a number).
int heldBitFor(float note) noexcept {
    // Tested before rounding, since converting NaN or infinity to int is undefined. Rounding comes
    // before the range test, so 127.4 maps to 127 while 127.5 becomes 128 and gives -1.
    if (!std::isfinite(note)) return -1;
    const float n = dspkit::RoundHalfAway(note);
    return (n >= 0.0f && n <= 127.0f) ? static_cast<int>(n) : -1;
}
} // namespace

// Plays voice A, then records the note in the slot table round-robin, reusing the next slot even
// if it is still gated. The slot table also feeds the sung voices and GetActiveVoices.
void OrvaneEngineImpl::NoteOn(float note, int velocity) noexcept {
    if (!std::isfinite(note)) return; // a note nobody can play
    // While the first sung voice is live, voice A is just retuned and gets no new strike.
    if (sungVoiceMode && sungVoices[0].live)
        voiceA.SetNote(note);
    else
        voiceA.NoteOn(note, velocity);

    // Two 64-bit words cover the 128 pitches: note 72 is bit 8 of word 1.
    if (const int bit = heldBitFor(note); bit >= 0)
        heldNoteBits[bit / 64].fetch_or(uint64_t{1} << (bit % 64), std::memory_order_acq_rel);
    lastNotePitch = note;
    if (parallelMode == 1) voiceB.SetNote(note);

    const int32_t p = polyphony < 2 ? 1 : polyphony.load();
    // nextSlot may date from a higher polyphony, so it is wrapped again: 3 stored under four
    // voices becomes slot 1 under two.
    const int slot = nextSlot % p;

    int32_t choice;
    // A syllable list wins over a fixed key, and the hash is the fallback. List choices start at
    // 1000: with three syllables and the cursor at 4, the choice is 1001.
    if (syllableCount > 0) {
        choice = 1000 + static_cast<int32_t>(syllableCursor % static_cast<uint32_t>(syllableCount));
        ++syllableCursor;
    } else if (autoSyllableKey >= 0) {
        choice = autoSyllableKey;
    } else {
        ++syllableHash;
        choice = static_cast<int32_t>((syllableHash * 0x9E3779B1u) >> 24);
    }
    sungSyllable[slot] = choice;
    sungVelocity[slot] = velocity;
    // Raised after the syllable and velocity are stored, so a reader that acquires the new count
    // also sees them. Keep this order.
    sungTrigger[slot].fetch_add(1, std::memory_order_acq_rel);

    midiNote[slot] = note;
    generation[slot].fetch_add(1, std::memory_order_acq_rel);
    gated[slot] = 1u;
    energy[slot] = 1.0f;
    nextSlot = (nextSlot + 1) % p;
}

void OrvaneEngineImpl::NoteOff(float note) noexcept {
    if (!std::isfinite(note)) return;
    const float rounded = dspkit::RoundHalfAway(note);
    // The voice matches its own notes by integer pitch; keep the conversion in range.
    voiceA.NoteOff(static_cast<int>(dspkit::Clamp(rounded, -1.0f, 128.0f)));
    if (const int bit = heldBitFor(note); bit >= 0)
        heldNoteBits[bit / 64].fetch_and(~(uint64_t{1} << (bit % 64)), std::memory_order_acq_rel);
    // Matching uses the exact pitch within a quarter semitone, and one note-off releases each slot
    // holding that pitch. Energy is left alone, so a released slot still counts as active while it
    // rings down.
    for (int s = 0; s < kVoiceSlots; ++s)
        if (gated[s] != 0u && std::fabs(midiNote[s] - note) < 0.25f) gated[s] = 0u;
}

// Unlike NoteOff, this also zeroes the energies, so GetActiveVoices drops to 0 at once.
void OrvaneEngineImpl::AllNotesOff() noexcept {
    for (int i = 0; i < 128; ++i) voiceA.NoteOff(i);
    heldNoteBits[0].store(0, std::memory_order_release);
    heldNoteBits[1].store(0, std::memory_order_release);
    for (int s = 0; s < kVoiceSlots; ++s) {
        energy[s] = 0.0f;
        gated[s] = 0u;
    }
}

int OrvaneEngineImpl::GetActiveVoices() const noexcept {
    int count = 0;
    // Energy starts at 1 and is decayed by endControlCell. At damping 0.5 it takes about 2.85 s to
    // fall to 0.1.
    for (int s = 0; s < kVoiceSlots; ++s) count += energy[s] > 0.1f;
    // Slots above a lowered polyphony may still hold energy, hence the cap.
    return std::min<int>(count, polyphony);
}

void OrvaneEngineImpl::SetResonatorPolyphony(int n) noexcept {
    const int v = std::clamp(n, 1, 4);
    const int32_t stored = n >= 4 ? 4 : (n == 2 ? 2 : 1);
    // polyphonySet lets the first call through even when the value equals the initial one, so the
    // voices are told at least once.
    if (polyphonySet && stored == polyphony) return;
    polyphonySet = true;
    voiceA.SetPolyphony(v);
    voiceB.SetPolyphony(v);
    polyphony = stored;
    // The number of chords in a table depends on polyphony, so the chord is picked again.
    reapplyChordRouting();
}

void OrvaneEngineImpl::SetResonatorChord(int chord) noexcept {
    chordIndex = chord;
    reapplyChordRouting();
}

void OrvaneEngineImpl::SetResonatorChordTable(int table) noexcept {
    chordTable = table;
    reapplyChordRouting();
}

void OrvaneEngineImpl::reapplyChordRouting() noexcept {
    const bool quantized = resonatorModel == 4;
    const int table = quantized ? chordTable.load() : 0;
    voiceA.SetChordTable(table);
    voiceB.SetChordTable(table);
    int chord = chordIndex;
    if (quantized) {
        const int k = reson::Part::num_chords_for(table, polyphony);
        // An empty table counts as one chord, so the index stays at 0 rather than going negative.
        const int m = std::max(k, 1) - 1;
        const float picked = dspkit::RoundHalfAway(static_cast<float>(m) *
                                                   dspkit::Clamp(resonatorStructure.load(), 0.0f, 1.0f));
        chord = std::clamp(static_cast<int>(picked), 0, m);
    }
    voiceA.SetChord(chord);
    voiceB.SetChord(chord);
}

void OrvaneEngineImpl::SetResonatorNote(float pitch) noexcept {
    // Kept as the layer voice's fallback pitch when its note table is empty.
    resonatorNote = pitch;
    voiceA.SetNote(pitch);
}

void OrvaneEngineImpl::SetParallelMode(int mode) noexcept {
    // Unknown modes turn the layer off. Mode 1 follows the last played note, 2 the middle table
    // entry and 3 the first.
    parallelMode = (mode >= 0 && mode <= 3) ? mode : 0;
    applyParallelBVoicing();
    switch (parallelMode.load()) {
        case 1:
            voiceB.SetNote(lastNotePitch);
            break;
        case 2:
            voiceB.SetNote(LayerMidNote());
            break;
        case 3:
            voiceB.SetNote(LayerRootNote());
            break;
        default:
            break;
    }
}

void OrvaneEngineImpl::applyParallelBVoicing() noexcept {
    const int32_t model = parallelMode == 3 ? 1 : resonatorModel.load();
    // The model is sent to voice B just when it differs from the last one sent.
    if (model != layerModel) {
        layerModel = model;
        voiceB.SetModel(model);
    }
    // This sets a target only; startControlCell closes 12 % of the gap per cell, so a move from
    // 0.4 to 0.9 begins with 0.46.
    layerDampingTarget = parallelMode == 3 ? 0.9f : resonatorDamping.load();
}

int OrvaneEngineImpl::layerCount() const noexcept { return layerCounts[layerActive]; }

// The index is not checked, so callers must test layerCount first.
float OrvaneEngineImpl::layerEntry(int index) const noexcept { return layerTables[layerActive][index]; }

float OrvaneEngineImpl::LayerMidNote() const noexcept {
    const int c = layerCount();
    // An even count takes the upper middle: four entries give index 2.
    return c >= 1 ? layerEntry(c / 2) : resonatorNote.load();
}

float OrvaneEngineImpl::LayerRootNote() const noexcept {
    return layerCount() >= 1 ? layerEntry(0) : resonatorNote.load();
}

void OrvaneEngineImpl::LayerSetFreqTable(const float* notes, int count) noexcept {
    const int n = notes ? std::clamp(count, 0, 64) : 0;
    // The new table is filled in the idle buffer and its count set before layerActive flips, so
    // readers never pick up a half-written table through the index. A null pointer counts as
    // empty, and entries past 64 are dropped.
    const int target = 1 - layerActive;
    for (int i = 0; i < n; ++i) layerTables[target][i] = notes[i];
    layerCounts[target] = n;
    layerActive = target;
    // Re-anchor the layer voice on its new table.
    if (parallelMode == 3)
        voiceB.SetNote(n > 0 ? layerTables[target][0] : resonatorNote.load());
    else if (parallelMode == 2)
        voiceB.SetNote(n > 0 ? layerTables[target][n / 2] : resonatorNote.load());
}

void OrvaneEngineImpl::LayerSetNoteTable(const uint8_t* notes, int count) noexcept {
    float pitches[64];
    const int n = notes ? std::clamp(count, 0, 64) : 0;
    for (int i = 0; i < n; ++i) pitches[i] = static_cast<float>(notes[i]);
    // With n at 0 the uninitialised array is passed but not read.
    LayerSetFreqTable(pitches, n);
}

} // namespace Orvane
