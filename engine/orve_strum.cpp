// Strum and visual strum functions of the flat interface (main thread), with the MIDI
// echo of the visual strum's notes.
#include "ModTargets.h"
#include "ModTargetTable.h"
#include "dspkit/Math.h"
#include "orve_handle.h"

#include <algorithm>

using Orvane::OrvaneEngineImpl;

namespace {
// Rounds half up and limits the result to 0..127: 60.49 gives 60 and 60.5 gives 61. The 0.5 is a
// double, so a float just below 0.5 is not rounded up to 1 by the addition.
int strumKey(float pitch) {
    return std::clamp(static_cast<int>(dspkit::TruncateToInt64(pitch + 0.5)), 0, 127);
}

// Ends the echoed visual-strum note, if one is sounding.
void echoStrumRelease(OrvaneEngineImpl& e) {
    // Without this check, a release that follows another release or an all-notes-off would send a
    // second note-off.
    if (!e.echoActive) return;
    // Uses the pitch stored at note-on, so a detune changed in the meantime still leads to the key
    // that was claimed.
    const uint32_t id = e.strumNoteIds.release(strumKey(e.echoPitch));
    e.midiOut.PushFromMain(
        Orvane::MakeMidiOutEvent(e.echoPitch, id, 0, Orvane::kSourceVisualStrum, Orvane::kKindNoteOff));
    e.echoActive = false;
}
} // namespace

extern "C" {

void orve_strum_excite(OrvaneEngine* e, float position, float velocity) {
    if (auto* engine = Orvane::FromHandle(e)) engine->StrumExcite(position, velocity);
}

void orve_set_strum_character(OrvaneEngine* e, float attackMs, float decayMs, float releaseMs,
                              float highPassHz, float burstLengthMs, float level, bool noiseOnly) {
    if (auto* engine = Orvane::FromHandle(e))
        engine->SetStrumCharacter(attackMs, decayMs, releaseMs, highPassHz, burstLengthMs, level, noiseOnly);
}

void orve_set_visual_strum_exciter(OrvaneEngine* e, int mode) {
    if (auto* engine = Orvane::FromHandle(e)) engine->SetVisualStrumExciter(mode);
}

// Plays the strum, then swaps the echoed note, so at most one visual-strum echo sounds at a time.
void orve_visual_strum(OrvaneEngine* e, float velocity, float position) {
    auto* engine = Orvane::FromHandle(e);
    if (!engine) return;
    engine->VisualStrum(velocity, position);
    // Must come before echoPitch is overwritten, because the old note is looked up by its pitch.
    // It also frees the key before the new id claims it, which matters when the same note is
    // strummed twice.
    echoStrumRelease(*engine);
    // The echo includes the drone detune: note 60 with a detune of 7 is sent as 67.
    const float pitch = engine->visualStrumNote + engine->droneDetune;
    const uint32_t id = engine->midiOut.NextNoteId();
    engine->strumNoteIds.claim(strumKey(pitch), id);
    engine->echoPitch = pitch;
    engine->echoActive = true;
    engine->midiOut.PushFromMain(
        Orvane::MakeMidiOutEvent(pitch, id, static_cast<uint8_t>(engine->visualStrumVelocity & 0xFF),
                                 Orvane::kSourceVisualStrum, Orvane::kKindNoteOn));
}

void orve_visual_strum_release(OrvaneEngine* e) {
    auto* engine = Orvane::FromHandle(e);
    if (!engine) return;
    engine->VisualStrumRelease();
    echoStrumRelease(*engine);
}

// Gives the strum note without the drone detune, so it can differ from the echoed pitch.
float orve_layer_last_strum_note(OrvaneEngine* e) {
    auto* engine = Orvane::FromHandle(e);
    return engine ? engine->visualStrumNote.load() : 0.0f;
}

// The neutral velocity is 1, not 0.
int orve_layer_last_strum_velocity(OrvaneEngine* e) {
    auto* engine = Orvane::FromHandle(e);
    return engine ? engine->visualStrumVelocity.load() : 1;
}

// ---- tuning ladder and sync snap ----

void orve_set_tuning_ladder(OrvaneEngine* e, const float* ladder, int n) {
    auto* engine = Orvane::FromHandle(e);
    // A null ladder is refused only when n claims entries; with n of 0 or less the call goes
    // through.
    if (!engine || (n > 0 && !ladder)) return;
    engine->SetTuningLadder(ladder, n);
}

// With no engine there is nothing to snap to, so x comes back unchanged.
float orve_tuning_ladder_snap(OrvaneEngine* e, float x) {
    auto* engine = Orvane::FromHandle(e);
    return engine ? engine->TuningLadderSnap(x) : x;
}

void orve_set_sync_snap_table(OrvaneEngine* e, int table, const float* keys, const float* values, int n) {
    auto* engine = Orvane::FromHandle(e);
    // Keys and values are parallel arrays, so both must be present when n is above 0.
    if (!engine || (n > 0 && (!keys || !values))) return;
    try {
        engine->SetSyncSnapTable(table, keys, values, n);
    } catch (...) {
        // Locking failed (resource exhaustion): the table keeps its old contents.
    }
}

float orve_sync_snap_debug(OrvaneEngine* e, int table, float x) {
    auto* engine = Orvane::FromHandle(e);
    return engine ? engine->SyncSnapDebug(table, x) : x;
}

// Records the knob as the base only; orve_apply_head_div_knob also applies it.
void orve_set_cloud_head_div_base(OrvaneEngine* e, int head, float knob) {
    auto* engine = Orvane::FromHandle(e);
    // head is checked before it helps form the table index below; only 0, 1 and 2 pass.
    if (!engine || head < 0 || head > 2) return;
    const int target = Orvane::HeadTarget(Orvane::kModHead1Div, head);
    const auto& row = Orvane::detail::kModTargetTable[target];
    const float span = row.max - row.min;
    // Places the knob within the row's range: in a row from 0 to 8, a knob of 2 gives 0.25. Values
    // outside are held at 0 or 1, and a row with no span gives 0 instead of dividing by zero.
    engine->ModSetBase(target, span <= 0.0f ? 0.0f : dspkit::Clamp((knob - row.min) / span, 0.0f, 1.0f));
}

void orve_apply_head_div_knob(OrvaneEngine* e, int head, float knob) {
    auto* engine = Orvane::FromHandle(e);
    if (!engine) return;
    engine->ApplyHeadDivKnob(head, knob);
    // Keeps the modulation base in step with the knob just applied. A head outside 0..2 records no
    // base.
    orve_set_cloud_head_div_base(e, head, knob);
}

} // extern "C"
