#pragma once
// A fake plug-in behind the editor model's plug-in port: one plug-in's state (the 71 host
// parameters with the engine table's ranges and defaults, host-dirty bits, the shadows and sends,
// the stored and the published editor document) and every call in order. A null plug-in pointer
// gets the flat functions' neutral values and changes nothing; any other pointer means this
// plug-in (`plugin()` gives a convenient one).
#include "model/QvPluginPort.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MirelumeTest {

class FakePluginPort final : public MirelumeApp::QvPluginPort {
public:
    struct Call {
        std::string name;              // the flat function's name
        std::vector<std::string> args; // the plug-in as "p" or "null", numbers in shortest form

        std::string text() const; // "name(a, b)"
    };
    struct AutoShadow {
        int mode = 0;
        float lock = 0.0f;
        float probability = 0.0f;
        float depth = 0.0f;
    };

    FakePluginPort();

    // A non-null pointer standing for this plug-in.
    void* plugin() { return this; }

    // ---- the recording ----
    const std::vector<Call>& calls() const { return calls_; }
    std::vector<std::string> callTexts() const;
    std::vector<Call> callsTo(std::string_view name) const;
    void clearCalls() { calls_.clear(); }

    // ---- the test's hands on the state (not recorded) ----
    void setHostedFormat(bool hosted) { hosted_ = hosted; }
    // The hosted edition's controller switch (the application's is always on).
    bool midiCcFlag() const { return midiCc_; }
    // The host (automation, a generic editor) sets a plain value: it is marked host-dirty.
    void setHostParamValue(unsigned index, double value);
    // A value set without marking it dirty, as a restored state does.
    void setParamValueQuietly(unsigned index, double value);
    double paramValue(unsigned index) const {
        return index < MirelumeApp::kHostParamCount ? values_[index] : 0.0;
    }
    double paramMin(unsigned index) const;
    double paramMax(unsigned index) const;
    double paramDefault(unsigned index) const;
    bool hostDirty(unsigned index) const { return index < MirelumeApp::kHostParamCount && dirty_[index]; }

    int exciterModeShadow() const { return exciterMode_; }
    int exciterSlotAKindShadow() const { return slotAKind_; }
    int exciterSlotBKindShadow() const { return slotBKind_; }
    void setPresetName(std::string name) { presetName_ = std::move(name); }
    const std::string& presetName() const { return presetName_; }
    // The factory bank the port reports (empty until set).
    void setFactoryBank(std::vector<std::string> names) { bank_ = std::move(names); }
    std::optional<AutoShadow> autoShadow() const { return autoShadow_; }
    std::optional<float> autoGate() const { return gate_; }
    std::optional<int> autoAccent() const { return accent_; }
    float toResonatorSend() const { return toResonator_; }
    float toParticlesSend() const { return toParticles_; }
    float particlesResonatorSend() const { return particlesResonator_; }

    const std::vector<std::uint8_t>& storedEditorState() const { return stored_; }
    // Empty until the editor published a document.
    const std::vector<std::uint8_t>& publishedEditorState() const { return published_; }

    void setPerfDiag(bool on) { perfDiag_ = on; }
    void addBlockCost(std::int32_t micros) { blockCosts_.push_back(micros); }
    void setBlockStats(std::uint64_t blocks, std::uint64_t overruns, double sampleRate, std::int32_t frames);
    // The bench's capture: the enable count, the queue of pending MIDI records (drained only while
    // the count is above 0, as the plug-in does), the dropped total and the input level.
    int benchCount() const { return benchCount_; }
    void queueMidiActivity(const MirelumeApp::MidiActivityRecord& record) { midi_.push_back(record); }
    std::size_t pendingMidiActivity() const { return midi_.size(); }
    void setMidiActivityDropped(std::uint64_t dropped) { midiDropped_ = dropped; }
    void setInputLevel(float level) { inputLevel_ = level; }

    // ---- QvPluginPort ----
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
    bool getAutoShadow(void* plugin, int* mode, float* lock, float* probability, float* depth) override;
    void setAutoGate(void* plugin, float gate) override;
    bool getAutoGate(void* plugin, float* gate) override;
    void setAutoAccent(void* plugin, int accent) override;
    bool getAutoAccent(void* plugin, int* accent) override;
    const char* getPresetNameShadow(void* plugin) override;
    void setPresetNameShadow(void* plugin, const char* name) override;
    int factoryPresetCount() override;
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
    int drainMidiActivity(void* plugin, MirelumeApp::MidiActivityRecord* dst, int capacity) override;
    std::uint64_t midiActivityDropped(void* plugin) override;
    float inputLevel(void* plugin) override;

private:
    void record(const char* name, void* plugin, std::vector<std::string> args = {});

    std::vector<Call> calls_;
    bool hosted_ = false;
    bool midiCc_ = false;
    std::array<double, MirelumeApp::kHostParamCount> values_{};
    std::array<bool, MirelumeApp::kHostParamCount> dirty_{};
    int exciterMode_ = 0;
    int slotAKind_ = 0;
    int slotBKind_ = 0;
    float toResonator_ = 0.0f;
    float toParticles_ = 0.0f;
    float particlesResonator_ = 1.0f;
    std::optional<AutoShadow> autoShadow_;
    std::optional<float> gate_;
    std::optional<int> accent_;
    std::string presetName_;
    std::string presetNameCopy_;
    std::vector<std::string> bank_;
    std::vector<std::uint8_t> stored_;
    std::vector<std::uint8_t> published_;
    bool perfDiag_ = false;
    std::vector<std::int32_t> blockCosts_;
    std::uint64_t blocks_ = 0;
    std::uint64_t overruns_ = 0;
    double lastSampleRate_ = 0.0;
    std::int32_t lastBlockFrames_ = 0;
    int benchCount_ = 0;
    std::vector<MirelumeApp::MidiActivityRecord> midi_;
    std::uint64_t midiDropped_ = 0;
    float inputLevel_ = 0.0f;
};

} // namespace MirelumeTest
