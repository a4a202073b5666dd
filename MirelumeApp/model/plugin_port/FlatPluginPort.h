/*
 * Implements the model's port interface as a stateless adapter. The model calls through
 * QvPluginPort and names the plug-in object by an untyped pointer at each call, and the override
 * passes the request to the flat function behind it. Callers take the one instance from shared()
 * and keep the plug-in pointer themselves.
 */
#pragma once
// The plug-in port over the plug-in's flat functions: what the application and the plug-in hand
// the editor model. Lives beside the model, in a library of its own, so that the model never links
// the plug-in.
#include "model/QvPluginPort.h"

namespace MirelumeApp {

// A data member added here would be shared by every plug-in object in the process, so anything
// kept per plug-in belongs behind the pointer.
class FlatPluginPort final : public QvPluginPort {
public:
    // One port serves every plug-in object: it keeps no state.
    static FlatPluginPort& shared();

    bool isHostedFormat(void* plugin) override;
    int getMidiCcEnabled(void* plugin) override;
    void setMidiCcEnabled(void* plugin, int on) override;
    int getExciterModeShadow(void* plugin) override;
    void setExciterModeShadow(void* plugin, int mode) override;
    void setExciterSlotAKindShadow(void* plugin, int kind) override;
    void setExciterSlotBKindShadow(void* plugin, int kind) override;
    float getToResonatorSend(void* plugin) override;
    void setToResonatorSend(void* plugin, float send) override;
    float getToParticlesSend(void* plugin) override;
    void setToParticlesSend(void* plugin, float send) override;
    float getParticlesResonatorSend(void* plugin) override;
    void setParticlesResonatorSend(void* plugin, float send) override;
    double getParamValue(void* plugin, unsigned index) override;
    bool isParamHostDirty(void* plugin, unsigned index) override;
    void setAutoShadow(void* plugin, int mode, float lock, float probability, float depth) override;
    // The values come back through the four pointers, and the bridge's own answer is returned
    // unchanged.
    bool getAutoShadow(void* plugin, int* mode, float* lock, float* probability, float* depth) override;
    void setAutoGate(void* plugin, float gate) override;
    bool getAutoGate(void* plugin, float* gate) override;
    void setAutoAccent(void* plugin, int accent) override;
    bool getAutoAccent(void* plugin, int* accent) override;
    // The bridge's pointer is handed on without a copy, so the port does nothing to prolong the
    // life of the text.
    const char* getPresetNameShadow(void* plugin) override;
    void setPresetNameShadow(void* plugin, const char* name) override;
    int factoryPresetCount() override;
    // Never null: an index without a name gives an empty string.
    const char* factoryPresetName(int index) override;
    void publishEditorState(void* plugin, const std::uint8_t* bytes, unsigned length) override;
    void storeEditorState(void* plugin, const std::uint8_t* bytes, int length) override;
    int editorStateSize(void* plugin) override;
    int copyEditorState(void* plugin, std::uint8_t* dst, int capacity) override;
    bool perfDiagEnabled(void* plugin) override;
    void perfBlockStats(void* plugin, std::uint64_t* blocks, std::uint64_t* overruns, double* lastSampleRate,
                        std::int32_t* lastBlockFrames) override;
    int perfDrainBlockCosts(void* plugin, std::uint64_t* cursor, std::int32_t* dst, int capacity) override;
    void setBenchTelemetryEnabled(void* plugin, bool on) override;
    // Returns how many records were written to `dst`, from 0 to `capacity`; entries past that
    // count are left untouched.
    int drainMidiActivity(void* plugin, MidiActivityRecord* dst, int capacity) override;
    std::uint64_t midiActivityDropped(void* plugin) override;
    float inputLevel(void* plugin) override;
};

} // namespace MirelumeApp
