#pragma once
// The engine's MIDI controller assignments: controller values arrive on the audio thread,
// are scaled and stored, and are applied once per render call, continuous controllers that
// move fast gliding instead of stepping. The editor's main thread learns and clears
// assignments, persists them as override text and is told which controllers changed.
//
// Cross-thread fields are atomics. An assignment word is zeroed before its range is
// rewritten and stored last with release order, so a receiver that sees a new word also
// sees its range. Received controllers are published by atomic OR into two bit sets that
// the tick and the editor each take with an exchange, so neither misses one nor blocks.
#include "MidiCcMapTable.h"
#include "dspkit/Relaxed.h"

#include <atomic>
#include <cstdint>

namespace Orvane {

class MidiControllerMap {
public:
    using ApplyFn = OrvaneMidiCcApplyFn;
    static constexpr float kGlideTimeConstant = 0.02f; // seconds
    static constexpr float kFastMoveWindow = 0.05f;    // seconds between messages that still glide

    // No callback, all channels, learn disarmed, the default map on every controller.
    MidiControllerMap() noexcept;
    MidiControllerMap(const MidiControllerMap&) = delete;
    MidiControllerMap& operator=(const MidiControllerMap&) = delete;

    // ---- set-up (installed before rendering starts) ----
    void SetApplyCallback(ApplyFn fn, void* context) noexcept;
    void SetChannel(int channel) noexcept; // 0..15, anything else: all channels (-1)
    int Channel() const noexcept { return channel_.load(); }

    // ---- audio thread ----
    // One controller message: learn capture, then scale and store the value of an assigned
    // controller. True when the value was stored.
    bool OnControlChange(int channel, int cc, int value) noexcept;
    // Applies the received values, gliding fast continuous moves. Host-parameter targets go
    // to the installed callback; the three engine-internal targets to `controls`, any type
    // with SetCloudFeedback(float), SetCloudFreeze(bool) and SetReverbFreeze(bool).
    template <typename EngineControls>
    void Tick(int32_t frames, double sampleRate, EngineControls& controls) noexcept;

    // ---- main thread ----
    // Controllers received since the last call that are still assigned, ascending; later
    // ones beyond the capacity are dropped.
    int TakeChanges(CMidiCcChange* out, int capacity) noexcept;
    // Status of a controller (0 outside 0..127); `assigned` and `out` may be null, and
    // `out` is written only for an assigned controller.
    uint8_t Slot(int cc, bool* assigned, CMidiCcMapEntry* out) const noexcept;
    void Learn(int cc, int target, int kind, float min, float max) noexcept;
    void Clear(int cc) noexcept;
    void Restore(int cc) noexcept;
    void Reset() noexcept;
    void ArmLearn(int target, int kind, float min, float max) noexcept;
    void CancelLearn() noexcept { learnWord_.store(0, std::memory_order_release); }
    bool LearnArmed() const noexcept { return learnWord_.load(std::memory_order_acquire) != 0; }
    int TakeLearned() noexcept { return learnCaptured_.exchange(-1, std::memory_order_acq_rel); }

    // ---- override text (main thread) ----
    // Learned controllers as "cc=L,target,kind,minbits,maxbits;" and cleared ones as "cc=X;".
    // Writes whole pieces while they fit with a terminator; returns the full length.
    int EncodeOverrides(char* out, int capacity) const noexcept;
    // Restores the default map, then applies the text. The text comes from outside, so
    // malformed entries stop decoding and out-of-range or non-finite ones are skipped.
    void DecodeOverrides(const char* text) noexcept;

private:
    struct Smoother {
        float current = 0.0f;
        float target = 0.0f;
        float sinceChange = 0.0f; // seconds since the last message, counted while not gliding
        uint16_t lastTarget = 0;
        bool seen = false;
        bool smoothing = false;
    };
    // The engine-internal targets, type-erased so the tick itself need not be a template.
    struct InternalTargets {
        void* context;
        void (*apply)(void* context, int target, float value);
    };
    struct Applier;

    void tick(int32_t frames, double sampleRate, const InternalTargets& internal) noexcept;
    void glideStep(int cc, Smoother& s, float alpha, int target, const Applier& applier) noexcept;
    void assign(int cc, int32_t word, float min, float max, uint8_t status) noexcept;
    static bool validCc(int cc) noexcept { return cc >= 0 && cc < kMidiCcCount; }

    std::atomic<ApplyFn> applyFn_{nullptr};
    std::atomic<void*> applyContext_{nullptr};
    dspkit::Relaxed<int32_t> channel_{-1};

    std::atomic<int32_t> slotWords_[kMidiCcCount] = {};
    dspkit::Relaxed<float> slotMin_[kMidiCcCount] = {};
    dspkit::Relaxed<float> slotMax_[kMidiCcCount] = {};
    dspkit::Relaxed<uint8_t> slotStatus_[kMidiCcCount] = {};
    dspkit::Relaxed<float> slotValue_[kMidiCcCount] = {};
    std::atomic<uint64_t> tickDirty_[2] = {0, 0};
    std::atomic<uint64_t> changeDirty_[2] = {0, 0};

    std::atomic<int32_t> learnWord_{0};
    dspkit::Relaxed<float> learnMin_{0.0f};
    dspkit::Relaxed<float> learnMax_{0.0f};
    std::atomic<int32_t> learnCaptured_{-1};

    Smoother smoothers_[kMidiCcCount] = {}; // audio thread only
};

template <typename EngineControls>
void MidiControllerMap::Tick(int32_t frames, double sampleRate, EngineControls& controls) noexcept {
    const InternalTargets internal{&controls, [](void* context, int target, float value) {
                                       EngineControls& engine = *static_cast<EngineControls*>(context);
                                       switch (target) {
                                           case ORVE_MIDI_CC_TARGET_CLOUD_FEEDBACK:
                                               engine.SetCloudFeedback(value);
                                               break;
                                           case ORVE_MIDI_CC_TARGET_CLOUD_FREEZE:
                                               engine.SetCloudFreeze(value >= 0.5f);
                                               break;
                                           case ORVE_MIDI_CC_TARGET_REVERB_FREEZE:
                                               engine.SetReverbFreeze(value >= 0.5f);
                                               break;
                                           default:
                                               break;
                                       }
                                   }};
    tick(frames, sampleRate, internal);
}

} // namespace Orvane
