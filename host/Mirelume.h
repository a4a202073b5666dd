#pragma once
// The plug-in object: the one object a host creates. It owns the sound engine, declares the 71
// host parameters and the factory presets, turns queued MIDI and the audio input into engine
// calls once per block, renders, sends the engine's own notes out as MPE and feeds the rings
// through which audio, block costs and MIDI activity leave the audio thread.
//
// Threads: ProcessBlock and ProcessMidiMsg (and the engine's controller callback MidiCcApply)
// run on the audio thread and take no lock; OnReset runs while processing is stopped; everything
// else runs on the main thread; the host's state calls may come from any thread. The state mutex
// guards the shadows, the preset name, the editor blobs and flags and the host-dirty tracking; it
// is never held across a render or a call into the editor.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "AutoDriver.h"
#include "InputStage.h"
#include "OrvaneTuning.h"
#include "iplug/IMidiQueue.h"
#include "iplug/IPlugAPP.h"
#include "mpe/MpeEncoder.h"
#include "orvane.h"
#include "qvstate/SessionBlock.h"
#include "rings/BlockCostRing.h"
#include "rings/MidiActivityRing.h"
#include "telemetry/StereoPushBuffer.h"

class Mirelume : public iplug::IPlugAPP {
public:
    static constexpr int kParamCount = 71;
    static constexpr int kMidiQueueCapacity = 4096;
    static constexpr int kMidiOutEventCapacity = 256;
    static constexpr int kMidiCcChangeBatch = 128;
    static constexpr std::size_t kMidiMessageScratch = 96;
    // Heads of the engine's particle cloud.
    static constexpr int kCloudHeads = 3;
    // The largest editor state (a patch document) the object keeps or persists.
    static constexpr int kMaxEditorStateBytes = 1048576;

    // Shared with main-queue jobs that must not outlive the object or a closed editor.
    struct ReseedToken {
        std::atomic<bool> alive{true};
        std::atomic<std::uint64_t> generation{0};
    };

    using AnalysisRing = qvviz::AnalysisPushBuffer;
    using RecordingRing = qvviz::RecordingPushBuffer;

    // The framework configuration of the given edition.
    static iplug::Config MakeConfig(iplug::EEdition edition);

    explicit Mirelume(const iplug::InstanceInfo& info);
    ~Mirelume() override;

    // ----- framework operations -----
    using IPlugAPP::OnParamChange;
    void OnParamChange(int paramIdx) override;
    void OnIdle() override;
    void OnReset() override;
    bool SerializeState(iplug::IByteChunk& chunk) const override;
    int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;
    // The editor window: at most one editor; opening again closes the old one first.
    void* OpenWindow(void* parent) override;
    void CloseWindow() override;
    void OnParentWindowResize(int width, int height) override;
    void OnUIOpen() override;
    void OnUIClose() override;
    void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
    // Audio thread: only queues the message for the next block (dropped and counted when full).
    void ProcessMidiMsg(const iplug::IMidiMsg& msg) override;

    // ----- parameters into the engine -----
    static double ReadParamForApply(void* context, int index);
    // The engine's controller callback (audio thread, during rendering).
    static void MidiCcApply(void* context, int target, float value);
    void PushAllParamsToEngine();
    // Every parameter but the auto-player's transport and pattern rows.
    void PushParamsAfterHostReset();
    void ReapplyHostDirty(const std::uint64_t bits[2]);
    // Every parameter's normalised value reported to the host as an editor edit.
    void PushAllParamsToHostUI();
    // Controller changes the engine applied since the last call, mirrored into the parameters
    // and the editor (main thread, from OnIdle).
    void MirrorMidiCcIntoParams();
    // A factory preset applied directly (no chunk): parameters through the host, name, note table
    // unless "preset.holdKey" is on, then the extended fields.
    void selectPreset(int index);
    // What a factory preset holds beyond the host parameters: sends, exciter mode and, with an
    // engine, either its reference document merged with `current` (null: the editor state to
    // persist) or the texture engine, freeze, heads and buffer sync. An index outside the bank
    // applies the bank's sentinel record.
    void ApplyExtendedFactoryFields(int index, const std::vector<std::uint8_t>* current);
    std::vector<std::uint8_t> CaptureEditorPatchState() const { return EditorStateForPersistence(); }
    // Root and scale of the auto-player's note table last sent by the object (-1, -1 before any).
    std::pair<int, int> lastNoteTable() const noexcept {
        return {lastNoteTableRoot_.load(std::memory_order_relaxed),
                lastNoteTableScale_.load(std::memory_order_relaxed)};
    }
    // Recalls framework preset `index` (its registered chunk through UnserializeState), keeping the
    // auto-player's transport and pattern when "preset.holdKey" is on. False when it was refused.
    bool applyFactoryPreset(int index);

    // ----- editor state (state mutex) -----
    // Over the limit: refused, the previous state stays. Null bytes or a length below 1 clear it.
    // Refreshes the host baseline.
    void storeEditorState(const std::uint8_t* bytes, int length);
    // The open editor's live document; ignored for null bytes or a length outside 1..limit.
    void publishEditorSnapshot(const std::uint8_t* bytes, int length);
    // The live snapshot while an editor is open and has published one, else the stored state.
    std::vector<std::uint8_t> EditorStateForPersistence() const;
    int editorStateSize() const;
    // min(capacity, size) bytes of the stored state; 0 for a null destination or capacity < 1.
    int copyEditorState(std::uint8_t* dst, int capacity) const;
    bool editorOpen() const;

    // ----- host-dirty tracking (state mutex) -----
    // Parameters that differ from the baseline taken when the editor state was last replaced.
    // Bits accumulate until the next refresh. Without `force`, an open editor with a published
    // snapshot reports none (its document already carries every change).
    std::array<std::uint64_t, 2> HostDirtyBits(bool force) const;
    bool isParamHostDirty(int index) const;
    double hostParamValue(int index) const;

    // ----- state chunk -----
    qvstate::SessionBlock CaptureSessionBlock() const;
    // A whole state sets every session field: those the block leaves out go back to what a new
    // object starts with. A preset changes only the fields its block holds.
    enum class SessionScope { kWholeState, kPreset };
    void ApplySessionBlock(const qvstate::SessionBlock& block, SessionScope scope);
    void ApplyFactoryBaselineToStoredPatch();
    void PushEditorStatePatchFromBlob();
    void PushLegacyEnginePatchFields();
    // Has an open editor re-read the restored state: at once on the main thread, else through a
    // main-queue job that does nothing once the editor was closed or the object destroyed.
    void RequestEditorReseed();
    void DebugInjectEditorState(const std::uint8_t* bytes, int length);
    // A chunk of the first n parameters, the session block with the auto lock forced, and an empty
    // tail: its length, or -1 (n outside 0..71, no destination, or too small).
    int DebugBuildSessionChunk(int n, float autoLock, std::uint8_t* dst, int capacity) const;
    void* viewController() const noexcept { return viewController_; }

    // ----- shadows (state mutex) -----
    void setAutoShadow(int mode, float lock, float probability, float depth);
    bool autoShadow(int* mode, float* lock, float* probability, float* depth) const;
    void setAutoGate(float gate);
    bool autoGate(float* gate) const;
    void setAutoAccent(int accent);
    bool autoAccent(int* accent) const;
    void setPresetNameShadow(const char* name);
    std::string presetName() const;
    // A copy in a buffer owned by the calling thread, valid until that thread's next call.
    const char* presetNameShadow() const;
    void ApplyAutoShadowToEngine();

    // ----- editor choices the audio block reads (atomic) -----
    void setExciterModeShadow(int mode) noexcept { exciterMode_.store(mode, std::memory_order_relaxed); }
    int exciterModeShadow() const noexcept { return exciterMode_.load(std::memory_order_relaxed); }
    void setExciterSlotAKindShadow(int kind) noexcept { slotAKind_.store(kind, std::memory_order_relaxed); }
    int exciterSlotAKindShadow() const noexcept { return slotAKind_.load(std::memory_order_relaxed); }
    void setExciterSlotBKindShadow(int kind) noexcept { slotBKind_.store(kind, std::memory_order_relaxed); }
    int exciterSlotBKindShadow() const noexcept { return slotBKind_.load(std::memory_order_relaxed); }
    // The sends a new object starts with (before any host call), which a loaded state without
    // sends returns to.
    void setStartingSends(float toResonator, float toParticles) noexcept;
    void setToResonatorSend(float send) noexcept { toResonatorSend_.store(send, std::memory_order_relaxed); }
    float toResonatorSend() const noexcept { return toResonatorSend_.load(std::memory_order_relaxed); }
    void setToParticlesSend(float send) noexcept { toParticlesSend_.store(send, std::memory_order_relaxed); }
    float toParticlesSend() const noexcept { return toParticlesSend_.load(std::memory_order_relaxed); }
    // Clamped to 0..1 (anything not below 1, NaN included, is 1), stored and sent to the engine.
    void setParticlesResonatorSend(float send);
    float particlesResonatorSend() const noexcept {
        return particlesResonatorSend_.load(std::memory_order_relaxed);
    }
    float inputLevel() const noexcept { return inputStage_->inputLevel(); }
    // The effect edition puts its own input stage in; only while processing is stopped.
    void SetInputStage(std::unique_ptr<mirelume::InputStage> stage) {
        if (stage) inputStage_ = std::move(stage);
    }

    bool isHostedFormat() const noexcept { return GetEdition() != iplug::EEdition::kApplication; }
    bool midiCcEnabled() const noexcept { return midiCcEnabled_.load(std::memory_order_relaxed); }
    // Honoured only by a hosted build; the application always listens to controllers.
    void setMidiCcEnabled(bool on) noexcept;

    // ----- diagnostics -----
    bool perfDiagEnabled() const noexcept { return perfDiag_; }
    // Reference-counted switch of MIDI capture and bench timing.
    void setBenchTelemetryEnabled(bool on);
    int benchReferenceCount() const noexcept { return benchRefs_.load(std::memory_order_relaxed); }
    bool benchTimingEnabled() const noexcept { return benchTiming_.load(std::memory_order_relaxed); }
    const qvperf::BlockCostRing& blockCosts() const noexcept { return blockCosts_; }
    qvperf::MidiActivityRing& midiActivity() noexcept { return midiActivity_; }

    // ----- MPE output -----
    void SendEngineMidiOut(int nFrames);
    // Encodes and sends engine events at their offsets clamped into a block of nFrames.
    void EncodeAndSendEngineEvents(const CMidiOutEvent* events, int count, int nFrames);
    void SendMpeMessages(const qvmpe::Message* messages, int count, int offset);

    // ----- what hosts, the editor and tests reach -----
    OrvaneEngine* engine() const noexcept { return engine_; }
    AnalysisRing& analysisRing() noexcept { return analysisRing_; }
    RecordingRing& recordingRing() noexcept { return recordingRing_; }
    std::uint64_t midiQueueDropped() const noexcept { return midiQueue_.DroppedCount(); }
    const qvbrain::AutoConfig& autoConfig() const noexcept { return autoConfig_; }
    const std::shared_ptr<ReseedToken>& reseedToken() const noexcept { return reseedToken_; }
    std::uint64_t blockCounter() const noexcept { return blockCounter_.load(std::memory_order_relaxed); }

private:
    struct AutoShadow {
        bool hasValue = false;
        int mode = 0;
        float lock = 0.85f;
        float probability = 1.0f;
        float depth = 0.25f;
    };

    void initParams();
    void registerFactoryPresets();
    void readMidiControllerPreferences();
    void handleQueuedMidi(int nFrames, std::uint64_t blockIndex);
    void applyHostTransport();
    void writeOutputs(double** outputs, int nFrames, bool silent);
    void seedFirstReset();
    void pushNoteTable(int root, qvbrain::GlissScale scale);
    // The bank index a factory preset-reference chunk names, or -1 when the chunk is not one (see
    // MirelumeFactoryPresets.cpp). `paramEnd` and `tailEnd` are the reader's positions.
    int presetReferenceIndex(const iplug::IByteChunk& chunk, int paramEnd, int tailEnd, bool tailEmpty) const;
    // The reference chunk's own ending once its parameters are in: name, note table, extended fields.
    void completePresetReference(int index, const std::vector<std::uint8_t>& editorStateBefore);
    void storeInitialEditorState();
    void pushStoredPatchOnReset();
    void refreshHostBaselineLocked();
    std::array<std::uint64_t, 2> hostDirtyBitsLocked(bool force) const;
    // Marks the editor closed: queued reseeds go stale and its last live snapshot becomes the
    // stored state.
    void MarkEditorClosed();
    void sendAllParamsToEditor();
    // Bench switch and MIDI-activity capture off, as the editor's leaving requires.
    void stopBenchTelemetry();
    bool pushPatch(const std::vector<std::uint8_t>& state);
    // Changes with no host-parameter target belong to the editor; nothing receives them while no
    // editor is attached.
    void ForwardEngineTargetToEditor(int target, float value);

    OrvaneEngine* engine_ = nullptr;
    std::shared_ptr<ReseedToken> reseedToken_ = std::make_shared<ReseedToken>();

    // Editor choices and sends, read by the audio block.
    std::atomic<int> exciterMode_{0};
    std::atomic<int> slotBKind_{0};
    std::atomic<int> slotAKind_{0};
    std::atomic<float> toResonatorSend_{0.0f};
    std::atomic<float> toParticlesSend_{0.0f};
    std::atomic<float> particlesResonatorSend_{1.0f};
    std::atomic<bool> midiCcEnabled_{true};
    float startingToResonatorSend_ = 0.0f;
    float startingToParticlesSend_ = 0.0f;

    mutable std::mutex stateMutex_;
    std::string presetName_;
    AutoShadow autoShadow_;
    bool gateHasValue_ = false;
    float gate_ = 0.6f;
    bool accentHasValue_ = false;
    int accent_ = 18;
    std::vector<std::uint8_t> storedEditorState_;
    std::vector<std::uint8_t> liveSnapshot_;
    bool snapshotPublished_ = false;
    bool editorOpen_ = false;
    std::array<double, kParamCount> hostBaseline_{};
    // Accumulated by HostDirtyBits, which state saving calls on a const object.
    mutable std::array<std::uint64_t, 2> hostDirty_{};

    // The open editor's view controller (main thread only).
    void* viewController_ = nullptr;

    // Diagnostics.
    bool perfDiag_ = false;
    std::atomic<bool> benchTiming_{false};
    std::atomic<int> benchRefs_{0};
    double microsecondsPerTick_ = 0.001;
    qvperf::BlockCostRing blockCosts_;
    qvperf::MidiActivityRing midiActivity_;
    std::atomic<std::uint64_t> blockCounter_{0};

    iplug::IMidiQueue midiQueue_{kMidiQueueCapacity};

    // MPE output.
    qvmpe::Encoder mpe_;
    std::array<CMidiOutEvent, kMidiOutEventCapacity> midiOutEvents_{};
    std::array<qvmpe::Message, kMidiMessageScratch> mpeScratch_{};
    std::uint32_t lastEngineDrops_ = 0;
    bool mpeConfigSent_ = false;
    std::atomic<bool> mpeResetRequest_{true};

    // Block scratch, sized by OnReset.
    std::vector<float> exciterIn_;
    std::vector<float> outLeft_;
    std::vector<float> outRight_;
    std::vector<float> effectLeft_;
    std::vector<float> effectRight_;
    std::unique_ptr<mirelume::InputStage> inputStage_;

    AnalysisRing analysisRing_;
    RecordingRing recordingRing_;

    qvbrain::AutoConfig autoConfig_;
    qvbrain::AutoDriver autoDriver_;
    qvbrain::OrvaneTuning tuning_;
    bool firstResetDone_ = false;
    std::atomic<int> lastNoteTableRoot_{-1};
    std::atomic<int> lastNoteTableScale_{-1};
};
