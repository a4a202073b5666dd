// Note functions of the flat interface: editor notes with MIDI echo, host notes, drain.
#include "dspkit/Math.h"
#include "orve_handle.h"

#include "reson/Part.h"

#include <algorithm>
#include <cmath>

using Orvane::EngineCommand;
using Orvane::OrvaneEngineImpl;

namespace {
// The held key of a pitch: rounded half away from zero, within 0..127 (NaN keys 0).
int heldKey(float note) { return std::clamp(dspkit::RoundToInt32(note, 0), 0, 127); }

// Sends an editor note two ways: as an event on midiOut and as a command queued for the engine.
// The id drawn here ties the note-on to its later note-off and retune events. A NaN or infinite
// pitch is dropped before an id is used.
void editorNoteOn(OrvaneEngineImpl& e, float note, int velocity) {
    if (!std::isfinite(note)) return;
    const uint32_t id = e.midiOut.NextNoteId();
    // The echo stays within 1..127 because a MIDI note-on with velocity 0 means note-off. The
    // queued command below carries the velocity as given.
    const auto echoVelocity = static_cast<uint8_t>(std::clamp(velocity, 1, 127));
    e.midiOut.PushFromMain(
        Orvane::MakeMidiOutEvent(note, id, echoVelocity, Orvane::kSourceEditor, Orvane::kKindNoteOn));
    // Held notes are filed under the rounded key, so 60.5 is held as 61, while the event and the
    // command keep the exact pitch.
    e.editorHeldNotes.claim(heldKey(note), id);
    // orve_set_resonator_note needs this id to address its retune event to the latest editor note.
    e.editorNoteId = id;
    e.editorNoteHeld = true;
    e.QueueCommand({EngineCommand::Kind::NoteOn, note, velocity, 0});
}

void editorNoteOff(OrvaneEngineImpl& e, float note) {
    if (!std::isfinite(note)) return;
    // The same rounding as in editorNoteOn finds the id again: a note started at 60.2 can be
    // released with 60.0, since both have key 60.
    const uint32_t id = e.editorHeldNotes.release(heldKey(note));
    e.midiOut.PushFromMain(
        Orvane::MakeMidiOutEvent(note, id, 0, Orvane::kSourceEditor, Orvane::kKindNoteOff));
    e.editorNoteHeld = false;
    e.QueueCommand({EngineCommand::Kind::NoteOff, note, 0, 0});
}
} // namespace

extern "C" {

// Shares editorNoteOn with the float version, so whole and fractional notes use the same ids and
// held keys.
void orve_note_on(OrvaneEngine* e, int note, int velocity) {
    if (auto* engine = Orvane::FromHandle(e)) editorNoteOn(*engine, static_cast<float>(note), velocity);
}
void orve_note_on_f(OrvaneEngine* e, float note, int velocity) {
    if (auto* engine = Orvane::FromHandle(e)) editorNoteOn(*engine, note, velocity);
}
void orve_note_off(OrvaneEngine* e, int note) {
    if (auto* engine = Orvane::FromHandle(e)) editorNoteOff(*engine, static_cast<float>(note));
}
void orve_note_off_f(OrvaneEngine* e, float note) {
    if (auto* engine = Orvane::FromHandle(e)) editorNoteOff(*engine, note);
}

// Ends the echoes of both sources, editor and visual strum, each under the id it was started with,
// then queues one AllNotesOff for the engine. The note-offs carry the whole held key, not the
// fractional pitch that was played.
void orve_all_notes_off(OrvaneEngine* e) {
    auto* engine = Orvane::FromHandle(e);
    if (!engine) return;
    engine->editorHeldNotes.releaseAll([engine](int note, uint32_t id) {
        engine->midiOut.PushFromMain(Orvane::MakeMidiOutEvent(static_cast<float>(note), id, 0,
                                                              Orvane::kSourceEditor, Orvane::kKindNoteOff));
    });
    engine->strumNoteIds.releaseAll([engine](int note, uint32_t id) {
        engine->midiOut.PushFromMain(Orvane::MakeMidiOutEvent(
            static_cast<float>(note), id, 0, Orvane::kSourceVisualStrum, Orvane::kKindNoteOff));
    });
    engine->editorNoteHeld = false;
    // With the strum ids gone, this keeps a later echoStrumRelease from sending a second note-off.
    engine->echoActive = false;
    engine->QueueCommand({EngineCommand::Kind::AllNotesOff, 0.0f, 0, 0});
}

// The host functions call the engine directly: unlike the editor ones they queue no command, push
// no echo and leave the editor's held notes alone.
void orve_note_on_host(OrvaneEngine* e, float note, int velocity) {
    if (auto* engine = Orvane::FromHandle(e)) engine->NoteOn(note, velocity);
}
void orve_note_off_host(OrvaneEngine* e, float note) {
    if (auto* engine = Orvane::FromHandle(e)) engine->NoteOff(note);
}
void orve_all_notes_off_host(OrvaneEngine* e) {
    if (auto* engine = Orvane::FromHandle(e)) engine->AllNotesOff();
}

// With a null handle out is not written and the count is 0.
int orve_drain_midi_out(OrvaneEngine* e, CMidiOutEvent* out, int capacity) {
    auto* engine = Orvane::FromHandle(e);
    return engine ? engine->midiOut.Drain(out, capacity) : 0;
}

uint32_t orve_midi_out_dropped(OrvaneEngine* e) {
    auto* engine = Orvane::FromHandle(e);
    return engine ? engine->midiOut.Dropped() : 0;
}

int orve_get_active_voices(OrvaneEngine* e) {
    auto* engine = Orvane::FromHandle(e);
    return engine ? engine->GetActiveVoices() : 0;
}

// The neutral value is 1 here, unlike the 0 of orve_get_active_voices.
int orve_get_polyphony(OrvaneEngine* e) {
    auto* engine = Orvane::FromHandle(e);
    return engine ? engine->GetPolyphony() : 1;
}

void orve_set_resonator_polyphony(OrvaneEngine* e, int voices) {
    if (auto* engine = Orvane::FromHandle(e)) engine->SetResonatorPolyphony(voices);
}
void orve_set_resonator_chord(OrvaneEngine* e, int chord) {
    if (auto* engine = Orvane::FromHandle(e)) engine->SetResonatorChord(chord);
}
void orve_set_resonator_chord_table(OrvaneEngine* e, int table) {
    if (auto* engine = Orvane::FromHandle(e)) engine->SetResonatorChordTable(table);
}

int orve_resonator_num_chords(int table, int polyphony) {
    return reson::Part::num_chords_for(table, polyphony);
}

void orve_set_parallel_mode(OrvaneEngine* e, int mode) {
    if (auto* engine = Orvane::FromHandle(e)) engine->SetParallelMode(mode);
}

void orve_set_resonator_note(OrvaneEngine* e, float pitch) {
    auto* engine = Orvane::FromHandle(e);
    if (!engine) return;
    engine->SetResonatorNote(pitch);
    // While an editor note is held, the echo follows the new pitch: a retune event under that
    // note's id, with no new note-on. With none held, only the resonator changes.
    if (engine->editorNoteHeld)
        engine->midiOut.PushFromMain(Orvane::MakeMidiOutEvent(pitch, engine->editorNoteId, 0,
                                                              Orvane::kSourceEditor, Orvane::kKindRetune));
}

// These four choose the B side's values from their arguments alone, without an engine. Mode 3
// fixes the model at 1 and the damping at 0.9 whatever is passed in.
int orve_parallel_b_model(int mode, int model) { return mode == 3 ? 1 : model; }
float orve_parallel_b_damping(int mode, float damping) { return mode == 3 ? 0.9f : damping; }
// Mode 2 gives 36 and mode 3 the anchor note; other modes follow the last note.
float orve_parallel_b_strum_note(int mode, float lastNote, float anchorNote) {
    return mode == 2 ? 36.0f : (mode == 3 ? anchorNote : lastNote);
}
float orve_parallel_b_output_gain(int sustainOn, float droneLevel, float strumGain) {
    return sustainOn != 0 ? droneLevel : strumGain;
}

// Splits 0..1 into n equal steps: with n = 7, x = 0.5 gives 3.5 and so degree 3. Fewer than two
// notes leave only degree 0.
int orve_layer_note_degree(int n, float x) {
    if (n < 2) return 0;
    const auto d = dspkit::TruncateToInt64(static_cast<double>(n) * dspkit::Clamp(x, 0.0f, 1.0f));
    // x = 1 lands on n itself, one past the last degree, so it is pulled back: 7 becomes 6 for n =
    // 7.
    return d >= n ? n - 1 : static_cast<int>(std::max<int64_t>(d, 0));
}

void orve_layer_set_note_table(OrvaneEngine* e, const uint8_t* notes, int count) {
    if (auto* engine = Orvane::FromHandle(e)) engine->LayerSetNoteTable(notes, count);
}
void orve_layer_set_freq_table(OrvaneEngine* e, const float* notes, int count) {
    if (auto* engine = Orvane::FromHandle(e)) engine->LayerSetFreqTable(notes, count);
}

} // extern "C"
