#pragma once
// MIDI controller map of the Orvane engine: incoming continuous controllers (0..127) drive
// engine controls through a per-controller assignment table, changed by learn or clear and
// persisted as a short override text.
//
// Every function taking an engine accepts null: setters then do nothing and getters return
// 0 (or the value noted). Controller numbers outside 0..127 are ignored. Nothing throws.
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OrvaneEngine OrvaneEngine;

// Assignment kinds.
enum { ORVE_MIDI_CC_CONTINUOUS = 0, ORVE_MIDI_CC_STEPPED = 1, ORVE_MIDI_CC_TOGGLE = 2 };
// Assignment status of one controller.
enum { ORVE_MIDI_CC_DEFAULT = 0, ORVE_MIDI_CC_LEARNED = 1, ORVE_MIDI_CC_CLEARED = 2 };
// Targets below 1000 are host parameter addresses; these three are engine controls.
enum {
    ORVE_MIDI_CC_TARGET_CLOUD_FEEDBACK = 1000,
    ORVE_MIDI_CC_TARGET_CLOUD_FREEZE = 1001,
    ORVE_MIDI_CC_TARGET_REVERB_FREEZE = 1002
};

// One assignment: the controller, how its value is scaled and what it drives.
typedef struct CMidiCcMapEntry {
    uint8_t cc;
    uint8_t kind;
    uint16_t target;
    float min;
    float max;
    const char* label; // may be null
} CMidiCcMapEntry;

// A controller that changed since the editor last asked.
typedef struct CMidiCcChange {
    uint8_t cc;
    uint16_t target;
    float value;
} CMidiCcChange;

// Applies a scaled value to a host parameter address; called on the audio thread.
typedef void (*OrvaneMidiCcApplyFn)(void* context, int target, float value);

// ---- the built-in default map (no engine needed) ----
int orve_midi_cc_map_count(void); // 36
// Copies default row 0..35; false for other rows or a null out.
bool orve_midi_cc_map_entry(int row, CMidiCcMapEntry* out);
// The default row of a controller, or -1.
int orve_midi_cc_map_index_for_cc(int cc);
// A controller value scaled by a default row; 0 for rows outside 0..35.
float orve_midi_cc_map_value(int row, int value);

// ---- input (audio thread) ----
// Installs the callback that applies host-parameter targets; without one, controllers are ignored.
void orve_midi_cc_set_apply(OrvaneEngine* e, OrvaneMidiCcApplyFn fn, void* context);
// Receive channel 0..15; anything else selects all channels.
void orve_midi_cc_set_channel(OrvaneEngine* e, int channel);
int orve_midi_cc_get_channel(OrvaneEngine* e); // null: -1
// One controller message; true when the controller is assigned and its value was stored.
bool orve_midi_cc_in(OrvaneEngine* e, int channel, int cc, int value);

// ---- editor (main thread) ----
// Controllers received since the last call, ascending; returns how many were written.
int orve_midi_cc_take_changes(OrvaneEngine* e, CMidiCcChange* out, int capacity);
// Status of one controller; assigned and out (either may be null) receive its assignment.
uint8_t orve_midi_cc_slot(OrvaneEngine* e, int cc, bool* assigned, CMidiCcMapEntry* out);
void orve_midi_cc_learn(OrvaneEngine* e, int cc, int target, int kind, float min, float max);
void orve_midi_cc_clear(OrvaneEngine* e, int cc);
void orve_midi_cc_restore(OrvaneEngine* e, int cc);
void orve_midi_cc_reset(OrvaneEngine* e);
// Learn: the next controller received takes the armed assignment.
void orve_midi_cc_learn_arm(OrvaneEngine* e, int target, int kind, float min, float max);
void orve_midi_cc_learn_cancel(OrvaneEngine* e);
bool orve_midi_cc_learn_armed(OrvaneEngine* e);
// The controller captured by learn, once; -1 when none (and for a null engine).
int orve_midi_cc_learn_take(OrvaneEngine* e);

// ---- persistent overrides ----
// Writes the learned and cleared controllers as "cc=L,target,kind,minbits,maxbits;" and
// "cc=X;" pieces, whole pieces only. Returns the full length (without terminator), so a
// result >= capacity means the text was cut; a null out just measures.
int orve_midi_cc_overrides_encode(OrvaneEngine* e, char* out, int capacity);
// Restores the default map, then applies the text; malformed entries stop or are skipped.
void orve_midi_cc_overrides_decode(OrvaneEngine* e, const char* text);

#ifdef __cplusplus
} // extern "C"
#endif
