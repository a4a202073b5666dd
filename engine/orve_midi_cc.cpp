// Flat interface of the engine's MIDI controller map: input, learn, clear and overrides.
#include "MidiControllerMap.h"
#include "orvane_midi_cc.h"
#include "orve_handle.h"

using Orvane::MidiControllerMap;

namespace {
// Turns the handle into the address of the engine's own midiControllers member, so the pointer is
// good only while that engine lives, and every call fetches it anew. A null handle gives null; the
// setters below then do nothing and the getters return a neutral value.
MidiControllerMap* controllersOf(OrvaneEngine* e) noexcept {
    auto* engine = Orvane::FromHandle(e);
    return engine ? &engine->midiControllers : nullptr;
}
} // namespace

extern "C" {

void orve_midi_cc_set_apply(OrvaneEngine* e, OrvaneMidiCcApplyFn fn, void* context) {
    if (auto* map = controllersOf(e)) map->SetApplyCallback(fn, context);
}

void orve_midi_cc_set_channel(OrvaneEngine* e, int channel) {
    if (auto* map = controllersOf(e)) map->SetChannel(channel);
}

int orve_midi_cc_get_channel(OrvaneEngine* e) {
    auto* map = controllersOf(e);
    return map ? map->Channel() : -1;
}

bool orve_midi_cc_in(OrvaneEngine* e, int channel, int cc, int value) {
    auto* map = controllersOf(e);
    return map ? map->OnControlChange(channel, cc, value) : false;
}

// With a null handle nothing is written to out and the count is 0, so read only as many entries as
// the result says.
int orve_midi_cc_take_changes(OrvaneEngine* e, CMidiCcChange* out, int capacity) {
    auto* map = controllersOf(e);
    return map ? map->TakeChanges(out, capacity) : 0;
}

// With a null handle out stays untouched and assigned, if given, becomes false, so test assigned
// before reading out.
uint8_t orve_midi_cc_slot(OrvaneEngine* e, int cc, bool* assigned, CMidiCcMapEntry* out) {
    if (auto* map = controllersOf(e)) return map->Slot(cc, assigned, out);
    if (assigned) *assigned = false;
    return 0;
}

void orve_midi_cc_learn(OrvaneEngine* e, int cc, int target, int kind, float min, float max) {
    if (auto* map = controllersOf(e)) map->Learn(cc, target, kind, min, max);
}

void orve_midi_cc_clear(OrvaneEngine* e, int cc) {
    if (auto* map = controllersOf(e)) map->Clear(cc);
}

void orve_midi_cc_restore(OrvaneEngine* e, int cc) {
    if (auto* map = controllersOf(e)) map->Restore(cc);
}

void orve_midi_cc_reset(OrvaneEngine* e) {
    if (auto* map = controllersOf(e)) map->Reset();
}

void orve_midi_cc_learn_arm(OrvaneEngine* e, int target, int kind, float min, float max) {
    if (auto* map = controllersOf(e)) map->ArmLearn(target, kind, min, max);
}

void orve_midi_cc_learn_cancel(OrvaneEngine* e) {
    if (auto* map = controllersOf(e)) map->CancelLearn();
}

bool orve_midi_cc_learn_armed(OrvaneEngine* e) {
    auto* map = controllersOf(e);
    return map ? map->LearnArmed() : false;
}

// A null handle gives -1 rather than 0, the same neutral value as orve_midi_cc_get_channel.
int orve_midi_cc_learn_take(OrvaneEngine* e) {
    auto* map = controllersOf(e);
    return map ? map->TakeLearned() : -1;
}

int orve_midi_cc_overrides_encode(OrvaneEngine* e, char* out, int capacity) {
    if (auto* map = controllersOf(e)) return map->EncodeOverrides(out, capacity);
    // Without an engine the caller still gets a terminated empty string, provided there is room
    // for one char.
    if (out && capacity > 0) out[0] = '\0';
    return 0;
}

void orve_midi_cc_overrides_decode(OrvaneEngine* e, const char* text) {
    if (auto* map = controllersOf(e)) map->DecodeOverrides(text);
}

} // extern "C"
