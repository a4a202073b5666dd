#pragma once
// The plug-in's calls into the editor side: its view controller (open, view, close, live state,
// reseed, controller targets, drone level) and the state-restore bridge that turns a stored patch
// document into engine settings. The editor lives in a higher layer, so it reaches the shell
// through one registration hook (qv::registerEditorServices): the application's main and the
// VST3 module's entry register the editor's implementation before any plug-in object exists.
// With nothing registered, or a required argument null, each call does nothing and returns the
// value named beside it; the plug-in then runs without an editor.
//
// Main thread only (reseeds requested from other threads are queued by the plug-in). No call
// throws.

#include <stdbool.h>
#include <stdint.h>

#include "orvane.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- the editor's view controller ----
// A new controller attached to the plug-in, its engine and its two push rings (the analysis and
// the recording ring); its view is added to `parent` when one is given. Null plug-in: null.
void* QvEditorOpen(void* parent, void* plugin, OrvaneEngine* engine, void* analysis_ring,
                   void* recording_ring);
void* QvEditorView(void* controller); // null
// Detaches the controller from the plug-in, removes its view and releases it.
void QvEditorClose(void* controller);
// The open editor's live patch document into dst: bytes written; -1 when it does not fit whole
// (dst untouched), without an engine, or for capacity <= 0. -1
int QvEditorPullState(void* controller, uint8_t* dst, int capacity);
// The open editor re-reads the restored editor state and the host parameter values.
void QvEditorReseedFromState(void* controller);
// A learned controller value for an engine target that is not a host parameter.
void QvEditorMidiCcEngineTarget(void* controller, uint16_t target, float value);
float QvEditorDebugDroneLevel(void* controller); // -1
void QvEditorDebugSetDroneLevel(void* controller, float level);

// ---- the state-restore bridge ----
// Modulation slots of a patch document pushed into the engine: their number, or -1 when the
// document does not decode. Null engine, null bytes or count <= 0: -1.
int QvPushModSlotsFromState(OrvaneEngine* engine, double sample_rate, int block_size, const uint8_t* bytes,
                            int count);
// The whole patch pushed into the engine; the document's exciter mode and slot B and slot A kinds
// go to the non-null outs on success only. Null engine, null bytes or count < 1: false.
bool QvPushPatchFromState(OrvaneEngine* engine, double sample_rate, int block_size, const uint8_t* bytes,
                          int count, int* exciter_mode, int* slot_b_kind, int* slot_a_kind);
// A factory patch document merged with the current one (hold key on: the current key and pattern
// stay; a finite positive tempo replaces the factory tempo), copied into dst when it fits: its
// length. No current document (null or count < 1) merges with nothing. Null or empty factory
// document, no destination, no result or too small a destination: -1.
int QvResolveFactoryPatch(const uint8_t* factory_bytes, int factory_count, const uint8_t* current_bytes,
                          int current_count, bool hold_key, double tempo_bpm, uint8_t* dst, int capacity);
// The application's initial patch document copied into dst when it fits: its length. -1
int QvDesktopInitPatch(uint8_t* dst, int capacity);
// The document with its factory-baseline fields reset, copied into dst when it fits: its length.
// -1 (also when the document does not decode).
int QvApplyFactoryBaseline(const uint8_t* bytes, int count, uint8_t* dst, int capacity);

#ifdef __cplusplus
} // extern "C"

#include <cstdint>
#include <vector>

namespace iplug {
class IPluginBase;
}

namespace qv {

// The plug-in object behind the opaque pointer the editor is handed, as its editor delegate (host
// edit brackets, parameter ranges and defaults, the host-change receiver). Null for null.
iplug::IPluginBase* editorDelegateOf(void* plugin) noexcept;

// What the editor side provides: plain functions, any of which may be null (the call then gives
// its neutral value). The editor's view controller is an opaque pointer here.
struct EditorServices {
    // The editor's view controller.
    void* (*open)(void* parent, void* plugin, OrvaneEngine* engine, void* analysisRing, void* recordingRing);
    void* (*view)(void* controller);
    void (*close)(void* controller);
    int (*pullState)(void* controller, std::uint8_t* dst, int capacity);
    void (*reseed)(void* controller);
    void (*midiCcEngineTarget)(void* controller, std::uint16_t target, float value);
    float (*debugDroneLevel)(void* controller);
    void (*debugSetDroneLevel)(void* controller, float level);

    // The state-restore bridge. The three document results return false for "none".
    int (*pushModSlots)(OrvaneEngine* engine, double sampleRate, int blockSize, const std::uint8_t* bytes,
                        int count);
    bool (*pushPatch)(OrvaneEngine* engine, double sampleRate, int blockSize, const std::uint8_t* bytes,
                      int count, int* exciterMode, int* slotBKind, int* slotAKind);
    bool (*factoryState)(const std::uint8_t* factoryBytes, int factoryCount, const std::uint8_t* currentBytes,
                         int currentCount, bool holdKey, double tempoBpm, std::vector<std::uint8_t>& out);
    bool (*desktopInitPatch)(std::vector<std::uint8_t>& out);
    bool (*factoryBaseline)(const std::uint8_t* bytes, int count, std::vector<std::uint8_t>& out);
};

// The one registration hook. The table must outlive every plug-in object; null unregisters.
// Register before any plug-in object exists (tests swap it between objects).
void registerEditorServices(const EditorServices* services) noexcept;
const EditorServices* editorServices() noexcept;

} // namespace qv
#endif
