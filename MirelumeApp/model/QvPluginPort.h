#pragma once
// The editor model's only way to the plug-in object: one function per flat `qv_*` function the
// editor calls, each taking the opaque plug-in pointer first exactly as the flat function does.
// The model library never links the plug-in; the application and the plug-in hand it a port that
// forwards to the flat functions (FlatPluginPort), tests hand it a fake.
//
// Every function accepts a null plug-in and then gives the flat function's neutral value (named
// beside it). Main thread only; nothing throws.
#include <cstdint>

namespace MirelumeApp {

// One incoming MIDI message as the plug-in's audio thread handled it: the bridge's record of the
// same name, field for field (16 bytes), so the model needs none of the plug-in's headers.
struct MidiActivityRecord {
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::uint8_t ignored = 0;      // 1 when the plug-in did not act on the message
    std::int32_t sampleOffset = 0; // within its block
    std::uint64_t blockIndex = 0;

    friend bool operator==(const MidiActivityRecord&, const MidiActivityRecord&) = default;
};

class QvPluginPort {
public:
    virtual ~QvPluginPort() = default;

    // ---- edition ----
    virtual bool isHostedFormat(void* plugin) = 0; // null: false

    // ---- whether the plug-in answers MIDI controllers from its host ----
    virtual int getMidiCcEnabled(void* plugin) = 0; // null: 0; the application: always 1
    // Ignored in the application, whose controllers are always on.
    virtual void setMidiCcEnabled(void* plugin, int on) = 0;

    // ---- shadows of editor choices the audio block needs ----
    virtual int getExciterModeShadow(void* plugin) = 0; // null: 0
    virtual void setExciterModeShadow(void* plugin, int mode) = 0;
    virtual void setExciterSlotAKindShadow(void* plugin, int kind) = 0;
    virtual void setExciterSlotBKindShadow(void* plugin, int kind) = 0;

    // ---- sends ----
    virtual float getToResonatorSend(void* plugin) = 0; // null: 0
    virtual void setToResonatorSend(void* plugin, float send) = 0;
    virtual float getToParticlesSend(void* plugin) = 0; // null: 0
    virtual void setToParticlesSend(void* plugin, float send) = 0;
    virtual float getParticlesResonatorSend(void* plugin) = 0; // null: 1
    // Clamped to 0..1 by the plug-in (NaN and anything not below 1 become 1).
    virtual void setParticlesResonatorSend(void* plugin, float send) = 0;

    // ---- host parameters ----
    virtual double getParamValue(void* plugin, unsigned index) = 0;  // plain value; index >= 71 or null: 0
    virtual bool isParamHostDirty(void* plugin, unsigned index) = 0; // null: false

    // ---- auto-player shadows: getters fill the outs (each may be null) only when set ----
    virtual void setAutoShadow(void* plugin, int mode, float lock, float probability, float depth) = 0;
    virtual bool getAutoShadow(void* plugin, int* mode, float* lock, float* probability,
                               float* depth) = 0; // null: false
    virtual void setAutoGate(void* plugin, float gate) = 0;
    virtual bool getAutoGate(void* plugin, float* gate) = 0; // null: false
    virtual void setAutoAccent(void* plugin, int accent) = 0;
    virtual bool getAutoAccent(void* plugin, int* accent) = 0; // null: false

    // Valid until the calling thread's next call. null: "".
    virtual const char* getPresetNameShadow(void* plugin) = 0;
    virtual void setPresetNameShadow(void* plugin, const char* name) = 0; // null name: ""

    // ---- the active factory bank (the process's: the instrument bank, or the effect bank in the
    // effect edition), so no plug-in pointer ----
    virtual int factoryPresetCount() = 0;
    // The display name of a preset of the bank; never null.
    virtual const char* factoryPresetName(int index) = 0;

    // ---- the editor document (1 to 1,048,576 bytes) ----
    // The open editor's live document; ignored for null bytes or a length outside 1..1,048,576.
    virtual void publishEditorState(void* plugin, const std::uint8_t* bytes, unsigned length) = 0;
    // Replaces the stored document (null or length < 1 clears it; over 1,048,576 is refused).
    virtual void storeEditorState(void* plugin, const std::uint8_t* bytes, int length) = 0;
    virtual int editorStateSize(void* plugin) = 0; // null: 0
    // min(capacity, size) bytes. null, no dst or capacity <= 0: 0.
    virtual int copyEditorState(void* plugin, std::uint8_t* dst, int capacity) = 0;

    // ---- diagnostics ----
    virtual bool perfDiagEnabled(void* plugin) = 0; // null: false
    // Each out may be null. null plug-in: nothing.
    virtual void perfBlockStats(void* plugin, std::uint64_t* blocks, std::uint64_t* overruns,
                                double* lastSampleRate, std::int32_t* lastBlockFrames) = 0;
    // Block costs (microseconds) from *cursor on; advances it. null or capacity <= 0: 0.
    virtual int perfDrainBlockCosts(void* plugin, std::uint64_t* cursor, std::int32_t* dst, int capacity) = 0;

    // ---- the Signal Bench's capture (a port that has no plug-in behind it keeps the neutral
    // answers given here) ----
    // Reference-counted: MIDI capture and block timing stay on while the count is above 0.
    virtual void setBenchTelemetryEnabled(void* /*plugin*/, bool /*on*/) {}
    // Pending MIDI-activity records, oldest first. null, no dst, capacity <= 0 or capture off: 0.
    virtual int drainMidiActivity(void* /*plugin*/, MidiActivityRecord* /*dst*/, int /*capacity*/) {
        return 0;
    }
    virtual std::uint64_t midiActivityDropped(void* /*plugin*/) { return 0; } // null: 0
    // The smoothed audio-input level.
    virtual float inputLevel(void* /*plugin*/) { return 0.0f; } // null: 0
};

// The largest editor document the plug-in keeps.
inline constexpr int kMaxEditorStateBytes = 1048576;
// The plug-in's host parameter count.
inline constexpr unsigned kHostParamCount = 71;

} // namespace MirelumeApp
