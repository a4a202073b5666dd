#pragma once
// The one sound-engine object behind the opaque `OrvaneEngine` handle: every processor,
// work buffer, stored setting and telemetry ring of one instrument instance.
// Members are declared in construction order; the flat `orve_*` functions reach them
// through the methods below.
#include "AutoSequencer.h"
#include "BloomSideChain.h"
#include "ModBank.h"
#include "ModTargetTable.h"
#include "ScopeRing.h"
#include "SungVoiceSlot.h"
#include "VibratoMotor.h"

#include "GranularVoice.h"
#include "OrvaneDelay.h"
#include "OrvaneVoice.h"
#include "PlateReverb.h"
#include "ReelBuffer.h"
#include "ResonanceTamer.h"
#include "StrumExciter.h"
#include "TapeTexture.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orvane {

// Fill byte for the memory of new engines (-1: none); lets tests prove that the
// constructor sets every member rather than inheriting whatever the allocator left.
extern std::atomic<int32_t> gCreateFillForTest;

class OrvaneEngineImpl {
public:
    static constexpr int32_t kMaxBlockLimit = 4096;
    static constexpr int kVoiceSlots = 4;
    static constexpr int kSungVoices = 4;
    static constexpr double kSungVoiceMinRate = 32000.0;

    OrvaneEngineImpl(double sampleRate, int32_t maxBlock);
    ~OrvaneEngineImpl();
    OrvaneEngineImpl(const OrvaneEngineImpl&) = delete;
    OrvaneEngineImpl& operator=(const OrvaneEngineImpl&) = delete;

    // Control thread only; never concurrently with Render.
    void Prepare(double sampleRate, int32_t maxBlock);
    // Audio thread: one host block, cut into sub-blocks of at most maxBlock frames.
    void Render(const float* exciterIn, const float* throughLeft, const float* throughRight, bool effectMode,
                float* outLeft, float* outRight, int32_t frames) noexcept;

    void voiceSimDestroyAll() noexcept;
    void allocateLiveBuffer(double sampleRate);
    void applyDefaultTexture() noexcept;
    void reapplyStoredState() noexcept;
    static uint64_t PackExcitationAUState(float value, bool flag) noexcept;

    // Controls owned by later stages of the chain (only those the core needs so far).
    void SetTextureMix(float x) noexcept;
    void SetReverbMix(float x) noexcept;
    void SetResonatorParity(bool on) noexcept;

    // Modulation: bases recorded by the flat setters, the per-host-block tick.
    void ModSetBase(int target, float x) noexcept;
    void ModTick(int32_t frames) noexcept;
    // MIDI controller tick, once per render call.
    void MidiControllerTick(int32_t frames) noexcept;

    // Counters a test can read to see how a host block was cut up.
    struct RenderStats {
        uint64_t modTicks = 0;
        int32_t lastSubBlocks[32] = {};
        int32_t lastSubBlockCount = 0;
    };

    // ---- members, in construction order ----
    double sampleRate;
    int32_t maxBlock;
    bool prepared = false;

    bool resonatorParity = false;
    ResonanceTamer tamer;

    // Held notes and the four-slot voice table.
    std::atomic<uint64_t> heldNoteBits[2] = {0, 0};
    int32_t polyphony = 1;
    bool polyphonySet = false;
    int32_t layerModel = -1;
    float energy[kVoiceSlots] = {};
    float midiNote[kVoiceSlots] = {};
    uint32_t generation[kVoiceSlots] = {};
    bool gated[kVoiceSlots] = {};
    int32_t nextSlot = 0;
    float resonatorDamping = 0.5f;

    StereoScopeRing scopeOutput;
    StereoScopeRing scopeDry;
    MonoScopeRing scopeExciter;
    StereoScopeRing scopeCloud;
    StereoScopeRing scopeResonatorA;
    StereoScopeRing scopeResonatorB;
    StereoScopeRing scopeReverb;

    float feedbackFollower = 0.0f;
    float feedbackLevel = 0.0f;

    int32_t resonatorModel = 0;
    float resonatorNote = 60.0f;

    OrvaneVoice voiceA;
    OrvaneVoice voiceB;

    // Note and layer state.
    int32_t parallelMode = 0;
    int32_t visualStrumExciter = 0;
    int64_t visualStrumCountdown = 0;
    float layerFrequencyOffset = 0.0f;
    float strumLayerGain = 0.55f;

    // Renderer ramps.
    float resonatorEnvelope = 0.0f;
    float droneLevel = 1.0f;
    float droneGainRamp = 1.0f;
    float voiceWidth = 1.0f;
    float voiceWidthRamp = 1.0f;
    float layerDampingTarget = 0.5f;
    float layerDampingCurrent = 0.5f;

    VibratoMotor motor;
    float brightnessBase = 0.5f;
    float effectiveBrightness = 0.5f;

    Daradazadod::GranularVoice granular;
    std::unique_ptr<Daradazadod::ReelBuffer> liveReel;
    TapeTexture texture;
    int32_t cloudEngine = 0;
    BloomSideChain bloom;
    OrvaneDelay delay;
    int32_t delayTimeChangeMode = 1;
    PlateReverb reverb;
    AutoSequencer autoSequencer;
    StrumExciter strum;

    // Texture and bloom settings.
    float resonatorPeak = 0.0f;
    float bloomAmount = 0.0f;
    float bloomMeanL = 0.0f;
    float bloomMeanR = 0.0f;
    int32_t textureMode = 0;
    float textureMix = 0.65f;
    float particlesResonatorSend = 1.0f;
    float textureSizeMs = 120.0f;
    int64_t liveReelLength = 0;

    std::vector<float> resonatorL, resonatorR, mixL, mixR, excitation;

    // Sung voices.
    SungVoiceSlot sungVoices[kSungVoices];
    float voiceBodyA = 0.0f;
    float voiceBodyB = 0.0f;
    std::string voiceWords;
    int32_t syllableCount = 0;
    int32_t syllableCursor = 0;
    float voiceDefaultF0 = 110.0f;
    float voiceSendToResonator = 0.0f;
    float voiceSendDirect = 1.0f;
    std::vector<float> voiceBus, voiceRender, voiceFade;

    std::vector<float> layerL, layerR, layerExcitation, preReverbL, preReverbR;

    ModBank modBank;
    float modBase[detail::kModTargetCount] = {};
    float modValue[detail::kModTargetCount] = {};
    bool modActive[detail::kModTargetCount] = {};

    RenderStats stats;

private:
    void renderBlock(const float* exciterIn, const float* throughLeft, const float* throughRight,
                     bool effectMode, float* outLeft, float* outRight, int32_t frames) noexcept;
    bool renderSungVoices(int32_t n) noexcept;
    void autoPlayerStep(int32_t n) noexcept;
    void applyBrightnessWithMotor() noexcept;
};

} // namespace Orvane
