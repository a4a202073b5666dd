#pragma once
// The one sound-engine object behind the opaque `OrvaneEngine` handle: every processor,
// work buffer, stored setting and telemetry ring of one instrument instance.
// Members are declared in construction order; the flat `orve_*` functions reach them
// through the methods below.
#include "AutoSequencer.h"
#include "BloomSideChain.h"
#include "BloomFeed.h"
#include "EngineCommandQueue.h"
#include "MidiOutQueue.h"
#include "ModBank.h"
#include "MidiControllerMap.h"
#include "ModTargetTable.h"
#include "NoteIdTable.h"
#include "ParticlesDcPath.h"
#include "dspkit/Relaxed.h"
#include "ScopeRing.h"
#include "SungVoiceSlot.h"
#include "SyncSnapTable.h"
#include "TuningLadder.h"
#include "VibratoMotor.h"

#include "voice/OrvaneVoice.h"
#include "effects/OrvaneDelay.h"
#include "effects/PlateReverb.h"
#include "effects/ResonanceTamer.h"
#include "granular/GranularVoice.h"
#include "granular/ReelBuffer.h"
#include "texture/TapeTexture.h"
#include "exciters/StrumExciter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orvane {

using dspkit::Relaxed;

struct SungBlockContext; // what every sung voice of one sub-block shares

// A built-in syllable 0..15 for a syllable key, or -1; larger amounts open more syllables.
int voiceSimPickSyllable(float amount, int seed) noexcept;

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

    // ---- notes and voice allocation (audio thread) ----
    void NoteOn(int note, int velocity) noexcept { NoteOn(static_cast<float>(note), velocity); }
    void NoteOn(float note, int velocity) noexcept;
    void NoteOff(int note) noexcept { NoteOff(static_cast<float>(note)); }
    void NoteOff(float note) noexcept;
    void AllNotesOff() noexcept;
    int GetActiveVoices() const noexcept;
    int GetPolyphony() const noexcept { return polyphony; }
    void SetResonatorPolyphony(int n) noexcept;
    void SetResonatorChord(int chord) noexcept;
    void SetResonatorChordTable(int table) noexcept;
    void reapplyChordRouting() noexcept;
    void SetResonatorNote(float pitch) noexcept;
    void SetParallelMode(int mode) noexcept;
    void applyParallelBVoicing() noexcept;
    float LayerMidNote() const noexcept;
    float LayerRootNote() const noexcept;
    void LayerSetNoteTable(const uint8_t* notes, int count) noexcept;
    void LayerSetFreqTable(const float* notes, int count) noexcept;

    // ---- sung voices (settings and voice pool; main thread unless stated) ----
    static constexpr int kVoiceTelemetryFloats = 336;
    void SetVoiceSimBody(float a, float b);
    void SetVoiceSimWords(const char* text);
    void voiceSimRebuild();
    static bool VoiceSimAvailable() noexcept { return true; }
    bool ReadVoiceSimTelemetry(float* destination) const noexcept;
    // Audio thread: writes the telemetry block under its sequence counter.
    void voiceSimPublishTelemetry(bool fromVoice, int voicesRendered, int vowel) noexcept;

    // ---- auto-player ----
    void releaseAutoNote(float note) noexcept; // audio thread

    // ---- editor gestures handed to the audio thread ----
    void QueueCommand(const EngineCommand& command) noexcept { commands.Push(command); }
    void drainCommands() noexcept;

    // ---- resonator and exciter controls ----
    void SetResonatorModel(int model) noexcept;
    void SetResonatorStructure(float x) noexcept;
    void SetResonatorBrightness(float x) noexcept;
    void SetResonatorDamping(float x) noexcept;
    void SetResonatorPosition(float x) noexcept;
    void SetResonatorLevel(float x) noexcept;
    void SetResonatorParity(bool on) noexcept;
    bool GetResonatorParity() const noexcept { return resonatorParity; }
    int GetResonatorModel() const noexcept { return resonatorModel; }
    void SetInternalExciter(bool on) noexcept;
    void SetVelocityToBrightness(bool on) noexcept;
    bool GetVelocityToBrightness() const noexcept { return velocityToBrightness; }
    void SetBloom(float x) noexcept;
    float GetBloom() const noexcept { return bloomAmount; }
    void SetDroneLevel(float x) noexcept;
    void SetDroneDetune(float semitones) noexcept;
    void SetVoiceWidth(float x) noexcept;
    void SetMotorSpeed(int step) noexcept;
    void SetMotorRate(float hz) noexcept;
    void SetMotorDepth(float depth) noexcept;
    void SetExcitationCutoffHz(float hz) noexcept;
    float GetExcitationCutoffHz() const noexcept { return excitationCutoffHz; }
    void SetExcitationCutoffNormalized(float n) noexcept;
    void SetExcitationCutoffFollow(bool follow) noexcept;
    void SetExcitationResonance(float r) noexcept;
    float GetExcitationResonance() const noexcept { return excitationResonance; }
    void SetExcitationResonanceNormalized(float n) noexcept;
    void SetExcitationResonanceFollow(bool follow) noexcept;
    void SetExcitationMode(float x) noexcept;
    void SetExcitationKeyTrack(float x) noexcept;
    void PushExcitationCutoffHzToDSP(float hz) noexcept;
    void PushExcitationResonanceToDSP(float r) noexcept;
    void ApplyExcitationCutoffFromAUState(uint64_t word) noexcept;
    void ApplyExcitationResonanceFromAUState(uint64_t word) noexcept;
    static void UnpackExcitationAUState(uint64_t word, float& value, bool& follow) noexcept;
    static float ExcitationCutoffNormalizedFromHz(float hz) noexcept;
    void SetExciterMode(int mode) noexcept;
    void SetFriction(float x) noexcept;
    void SetImpactHardness(float x) noexcept;
    void SetStructureEnvelope(float x) noexcept;
    void SetExciterSlotAKind(int kind) noexcept;
    void SetExciterSlotBKind(int kind) noexcept;
    void SetExciterSlotBFriction(float x) noexcept;
    void SetExciterSlotBHardness(float x) noexcept;
    void SetExciterMix(float x) noexcept;
    void SetExciterEnvelope(float attack, float decay, float sustain, float release) noexcept;
    void SetExciterAttack(float seconds) noexcept;
    void SetExciterDecay(float seconds) noexcept;
    void SetExciterSustain(float level) noexcept;
    void SetExciterRelease(float seconds) noexcept;
    void SetExciterOnsetDelay(float seconds) noexcept;
    void SetExciterSpread(float seconds) noexcept;
    // Maps the stored exciter settings onto voice A (audio thread; see requestApplyExciter).
    void applyExciter() noexcept;
    // Asks the audio thread to run applyExciter before its next block.
    void requestApplyExciter() noexcept { exciterDirty.store(true, std::memory_order_release); }
    void applyBrightnessWithMotor() noexcept;

    // ---- strum and visual strum (main thread) ----
    void StrumExcite(float position, float velocity) noexcept;
    void SetStrumCharacter(float attackMs, float decayMs, float releaseMs, float highPassHz,
                           float burstLengthMs, float level, bool noiseOnly) noexcept;
    void SetVisualStrumExciter(int mode) noexcept;
    void VisualStrum(float velocity, float position) noexcept;
    void VisualStrumRelease() noexcept;

    // ---- tuning ladder and sync snap ----
    void SetTuningLadder(const float* ladder, int n) noexcept { tuningLadder.Set(ladder, n); }
    void takeTuningLadder() noexcept; // audio thread
    float TuningLadderSnap(float x) const noexcept { return tuningLadder.Snap(x); }
    void SetSyncSnapTable(int table, const float* keys, const float* values, int n);
    float SyncSnapDebug(int table, float x) const noexcept;

    // ---- delay, reverb, send and tamer ----
    void SetDelayMix(float x) noexcept { delayMix = x; }
    void SetDelayFeedback(float x) noexcept { delayFeedback = x; }
    void SetDelayTimePosition(float x) noexcept;
    void SetDelayTone(float x) noexcept { delayTone = x; }
    void SetDelaySync(bool on) noexcept { delaySync = on; }
    void SetDelayPingPong(bool on) noexcept { delayPingPong = on; }
    void SetDelayTimeChangeMode(int mode) noexcept;
    void SetReverbMix(float x) noexcept { reverb.SetMix(x); }
    void SetReverbSize(float x) noexcept { reverb.SetSize(x); }
    void SetReverbDamping(float x) noexcept { reverb.SetDamping(x); }
    void SetReverbFreeze(bool on) noexcept { reverb.SetFreeze(on); }
    void SetParticlesResonatorSend(float x) noexcept;

    // ---- texture (granular voice) and cloud (tape/texture engine) controls ----
    void SetTextureMode(int mode) noexcept;
    void SetTextureSizeMs(float ms) noexcept;
    void SetTextureDensityHz(float hz) noexcept;
    void SetTexturePosition(float x) noexcept;
    void SetTextureJitter(float ms) noexcept;
    void SetTextureCutoff(float x) noexcept;
    void SetTextureMix(float x) noexcept;
    float GetTextureMix() const noexcept { return textureMix; }
    void SetCloudEngine(int engine);
    void SetCloudPosition(float x) noexcept;
    void SetCloudSize(float x) noexcept;
    void SetCloudDensity(float x) noexcept;
    void SetCloudTexture(float x) noexcept;
    void SetCloudSpread(float x) noexcept;
    void SetCloudTone(float x) noexcept;
    void SetCloudFeedback(float x) noexcept;
    void SetCloudFreeze(bool on) noexcept { texture.freeze = on; }
    void SetCloudPositionJitter(float x) noexcept;
    float GetCloudPositionJitterSpan() const noexcept;
    void SetCloudPitch(float semitones) noexcept { SetCloudHeadPitch(0, semitones); }
    void SetCloudScanSpeed(float speed) noexcept { SetCloudHeadSpeed(0, speed); }
    void SetCloudGrainBeats(float beats) noexcept;
    void SetCloudHeadEnabled(int head, bool on) noexcept;
    void SetCloudHeadSpeed(int head, float speed) noexcept;
    void SetCloudHeadPitch(int head, float semitones) noexcept;
    void SetCloudHeadPosition(int head, float x) noexcept;
    float SetCloudHeadPositionAbsolute(int head, float x) noexcept; // returns the stored position
    void SetCloudHeadPan(int head, float pan) noexcept;
    void SetCloudHeadLoopLength(int head, float x) noexcept;
    void SetCloudHeadSync(int head, bool on) noexcept;
    void SetCloudHeadSyncBeats(int head, float beats) noexcept;
    void ApplyHeadDivKnob(int head, float knob) noexcept;
    void SetCloudStretchHeadsLocked(bool locked) noexcept { texture.SetStretchHeadsLocked(locked); }
    void SetTempo(float bpm) noexcept;
    void SetBufferSync(bool on) noexcept;
    void SetBufferLengthSeconds(float seconds) noexcept;
    void SetBufferSyncBeats(float beats) noexcept;
    void SetCloudTapeMode(int mode) noexcept;
    void SetCloudEngineMode(int mode) noexcept;
    float SyncSnap(int table, float x) const noexcept { return SyncSnapDebug(table, x); }

    // Modulation: slots from the editor, bases recorded by the flat setters, the tick.
    void ModSetSlot(int slot, const ModBank::Slot& value);
    void ModClearSlot(int slot);
    void ModSetBreathe(bool on, float amount) noexcept;
    void ModSetBase(int target, float x) noexcept;
    float ModReadTargetValue(int target) const noexcept;
    bool ModReadTargetActive(int target) const noexcept;
    void ModTick(int32_t frames) noexcept;
    bool applyModTarget(int target, float x) noexcept;
    // MIDI controller tick, once per render call.
    void MidiControllerTick(int32_t frames) noexcept;

    // Counters a test can read to see how a host block was cut up.
    struct RenderStats {
        uint64_t modTicks = 0;
        int32_t lastSubBlocks[32] = {};
        int32_t lastSubBlockCount = 0;
    };

    // ---- members, in construction order ----
    // Settings written by control threads and read by the audio thread are Relaxed<>.
    double sampleRate;
    int32_t maxBlock;
    bool prepared = false;

    // MIDI controllers, outgoing MIDI echoes, note ids, editor gestures waiting for the audio thread.
    MidiControllerMap midiControllers;
    MidiOutQueue midiOut;
    NoteIdTable<64> editorHeldNotes;
    NoteIdTable<16> autoNoteIds;
    NoteIdTable<4> strumNoteIds;
    bool editorNoteHeld = false;
    uint32_t editorNoteId = 0;
    EngineCommandQueue commands;

    Relaxed<bool> resonatorParity{false};
    ResonanceTamer tamer;

    // Held notes and the four-slot voice table.
    std::atomic<uint64_t> heldNoteBits[2] = {0, 0};
    Relaxed<int32_t> polyphony{1};
    bool polyphonySet = false;
    int32_t layerModel = -1;
    Relaxed<float> energy[kVoiceSlots] = {};
    Relaxed<float> midiNote[kVoiceSlots] = {};
    std::atomic<uint32_t> generation[kVoiceSlots] = {};
    Relaxed<uint32_t> gated[kVoiceSlots] = {};
    int32_t nextSlot = 0;
    Relaxed<float> resonatorDamping{0.5f};
    Relaxed<float> resonatorStructure{0.5f};
    Relaxed<int32_t> chordIndex{0};
    Relaxed<int32_t> chordTable{0};

    // Sung-voice triggers per slot, consumed by the renderer.
    std::atomic<uint32_t> sungTrigger[kVoiceSlots] = {};
    int32_t sungSyllable[kVoiceSlots] = {};
    int32_t sungVelocity[kVoiceSlots] = {};
    int32_t autoSyllableKey = -1;
    uint32_t syllableHash = 0;
    Relaxed<bool> sungVoiceMode{false};

    StereoScopeRing scopeOutput;
    StereoScopeRing scopeDry;
    MonoScopeRing scopeExciter;
    StereoScopeRing scopeCloud;
    StereoScopeRing scopeResonatorA;
    StereoScopeRing scopeResonatorB;
    StereoScopeRing scopeReverb;

    float feedbackFollower = 0.0f;
    Relaxed<float> feedbackLevel{0.0f};

    Relaxed<int32_t> resonatorModel{1};
    bool modelSet = false;
    Relaxed<float> resonatorNote{48.0f};

    OrvaneVoice voiceA;
    OrvaneVoice voiceB;

    // Note and layer state.
    Relaxed<int32_t> parallelMode{0};
    Relaxed<float> lastNotePitch{48.0f};
    Relaxed<int32_t> visualStrumExciter{1};
    std::atomic<int64_t> visualStrumCountdown{0};
    int32_t visualStrumHeldNote = 48;
    Relaxed<float> droneDetune{0.0f};
    float strumLayerGain = 0.55f;
    float layerTables[2][64] = {};
    Relaxed<int32_t> layerCounts[2] = {0, 0};
    Relaxed<int32_t> layerActive{0};
    float visualStrumPosition = 0.5f;
    Relaxed<float> visualStrumNote{36.0f};
    Relaxed<int32_t> visualStrumVelocity{1};
    bool echoActive = false;
    float echoPitch = 0.0f;

    // Renderer ramps.
    Relaxed<float> resonatorEnvelope{0.0f};
    Relaxed<float> droneLevel{1.0f};
    float droneGainRamp = 1.0f;
    Relaxed<float> voiceWidth{1.0f};
    float voiceWidthRamp = 1.0f;
    Relaxed<float> layerDampingTarget{0.5f};
    float layerDampingCurrent = 0.5f;

    // The resonator section steps its controls (strum duck, layer glide and gain, width, envelope,
    // voice energies) once per cell of kControlFrames frames counted from Prepare, whatever the host
    // block size, so the instrument sounds the same however the host cuts its blocks. Values below
    // are latched at the start of the current cell.
    static constexpr int32_t kControlFrames = 64;
    // A strum shape set by the control side, waiting for the audio thread.
    Relaxed<float> pendingStrumCharacter[6] = {};
    Relaxed<bool> pendingStrumNoiseOnly{true};
    std::atomic<bool> strumCharacterDirty{false};
    int32_t controlPhase = 0;
    float cellPeak = 0.0f;
    bool layerRendersCell = false;
    float layerGainStart = 1.0f;
    float layerGainTarget = 1.0f;
    float widthStart = 1.0f;
    float widthTarget = 1.0f;
    // The chain after the resonators keeps the same cells: parity, the bloom feedback, the texture
    // mix, the delay's settings and the reverb's ramps are taken at the start of a cell, and the
    // bloom side chain averages over the whole cell, so the feedback is the same value on the same
    // frames however the host cuts its blocks.
    bool cellParity = false;
    float cellBloomGain = 0.0f;
    float cellFeedback = 0.0f;
    float cellTextureMix = 0.0f;
    bool cellDelayAudible = false;
    double bloomSumL = 0.0;
    double bloomSumR = 0.0;
    // The particles stage runs once per cell, on the whole cell's input when the cell is complete,
    // so its grains, heads and gains step on the same frames at every host block size; what it
    // makes of a cell is heard during the next one (and feeds the bloom at once).
    float cloudInL[kControlFrames] = {};
    float cloudInR[kControlFrames] = {};
    float cloudOutL[kControlFrames] = {};
    float cloudOutR[kControlFrames] = {};
    ParticlesDcPath particlesDc;

    VibratoMotor motor;
    Relaxed<float> motorRateHz{0.0f};
    Relaxed<float> motorDepth{0.6f};
    Relaxed<float> motorBrightnessDip{0.0f}; // the motor's dip, for setters on other threads
    Relaxed<float> brightnessBase{0.5f};
    Relaxed<float> effectiveBrightness{0.5f};

    // Exciter chain settings.
    Relaxed<int32_t> exciterMode{1};
    Relaxed<float> friction{0.5f};
    Relaxed<float> hardness{0.5f};
    Relaxed<float> structureEnvelope{0.0f};
    Relaxed<int32_t> slotAKind{0};
    Relaxed<int32_t> slotBKind{0};
    Relaxed<float> slotBFriction{0.5f};
    Relaxed<float> slotBHardness{0.5f};
    Relaxed<float> exciterAttack{0.002f};
    Relaxed<float> exciterDecay{0.1f};
    Relaxed<float> exciterSustain{1.0f};
    Relaxed<float> exciterRelease{0.01f};
    Relaxed<float> excitationCutoffHz{-1.0f};
    Relaxed<float> excitationResonance{-1.0f};
    std::atomic<uint64_t> cutoffHostWord;
    std::atomic<uint64_t> resonanceHostWord;
    Relaxed<bool> velocityToBrightness{false};
    std::atomic<bool> exciterDirty{false};

    Daradazadod::GranularVoice granular;
    std::unique_ptr<Daradazadod::ReelBuffer> liveReel;
    TapeTexture texture;
    Relaxed<int32_t> cloudEngine{0};
    BloomSideChain bloom;
    BloomFeed layerFeed;  // the held level into voice B in the layer modes
    BloomFeed playedFeed; // the held level into voice A otherwise
    OrvaneDelay delay;
    Relaxed<float> delayMix{0.0f};
    Relaxed<float> delayFeedback{0.5f};
    Relaxed<float> delayTimePosition{0.5f};
    Relaxed<float> delayTone{0.0f};
    Relaxed<bool> delaySync{false};
    Relaxed<bool> delayPingPong{false};
    Relaxed<int32_t> delayTimeChangeMode{1};
    PlateReverb reverb;
    AutoSequencer autoSequencer;

    TuningLadder tuningLadder;
    // The audio thread's copy of the ladder, which the voices read.
    float audioLadder[TuningLadder::kMaxRungs] = {};
    uint32_t audioLadderGeneration = 0;
    static constexpr int kSyncSnapTables = 12;
    SyncSnapTable syncSnap[kSyncSnapTables];

    StrumExciter strum;

    // Texture and bloom settings.
    float resonatorPeak = 0.0f;
    Relaxed<float> bloomAmount{0.0f};
    float bloomMeanL = 0.0f;
    float bloomMeanR = 0.0f;
    Relaxed<int32_t> textureMode{0};
    Relaxed<float> textureMix{0.65f};
    Relaxed<float> particlesResonatorSend{1.0f};
    Relaxed<float> textureSizeMs{120.0f};
    int64_t liveReelLength = 0;

    std::vector<float> resonatorL, resonatorR, mixL, mixR, excitation;

    // Sung voices.
    SungVoiceSlot sungVoices[kSungVoices];
    Relaxed<float> voiceBodyA{0.0f};
    Relaxed<float> voiceBodyB{0.0f};
    std::string voiceWords;
    std::vector<int32_t> syllableToWord; // main thread only
    int32_t syllableCount = 0;
    uint32_t syllableCursor = 0;
    float voiceDefaultF0 = 110.0f;
    Relaxed<bool> voiceSimFollowKnobs{false};
    Relaxed<float> voiceSimGlide{0.06f};
    Relaxed<float> voiceSimVocalize{0.0f};
    Relaxed<bool> voiceSimLookAhead{true};
    Relaxed<float> voiceSimDynamics{0.5f};
    Relaxed<bool> voiceSimLegato{true};
    Relaxed<float> voiceSendToResonator{0.0f};
    Relaxed<float> voiceSendDirect{1.0f};
    Relaxed<float> voiceSimLevel{1.0f};
    Relaxed<int32_t> voiceSimVowel{0};
    Relaxed<float> voiceSimTone[3] = {0.15f, 0.5f, 0.2f};
    Relaxed<float> voiceTelemetry[kVoiceTelemetryFloats] = {};
    std::atomic<uint32_t> voiceTelemetrySequence{0};
    int32_t reportedVoice = 0;
    int32_t voiceTelemetryCountdown = 0;
    uint64_t voiceBlockCounter = 0;
    uint64_t voiceLastRunBlock = 0; // the block counter when the voices last ran
    bool voiceTelemetryCleared = false;
    std::vector<float> voiceBus, voiceRender, voiceFade;

    std::vector<float> layerL, layerR, layerExcitation, preReverbL, preReverbR;

    ModBank modBank;
    Relaxed<bool> breatheOn{false};
    Relaxed<float> breatheAmount{0.25f};
    Relaxed<double> breatheStart{0.0};
    Relaxed<float> modBase[detail::kModTargetCount] = {};
    Relaxed<float> modValue[detail::kModTargetCount] = {};
    Relaxed<bool> modActive[detail::kModTargetCount] = {};
    // Audio thread: some modActive entry was true after the last tick.
    bool modTargetsActive = false;
    Relaxed<float> modPhaseOut[ModBank::kSlots] = {};
    Relaxed<float> modValueOut[ModBank::kSlots] = {};
    Relaxed<uint64_t> modSampleClock{0};
    double modLastHostBeat;
    double modBeatOffset = 0.0;

    RenderStats stats;

private:
    void renderBlock(const float* exciterIn, const float* throughLeft, const float* throughRight,
                     bool effectMode, float* outLeft, float* outRight, int32_t frames) noexcept;
    // The chain from the excitation on, for frames offset..offset+n of a sub-block that lie in one
    // control cell. Inputs and outputs are the sub-block's (not yet advanced by offset).
    void renderCellPiece(const float* exciterIn, const float* throughLeft, const float* throughRight,
                         bool effectMode, float* outLeft, float* outRight, int32_t offset, int32_t n,
                         bool voicesSang) noexcept;
    void startChainCell() noexcept;
    // Step 15 on the completed cell: cloudIn to cloudOut.
    void renderParticlesCell() noexcept;
    // Steps 5 to 12 of a sub-block (strum, voices, tamer, width, motor, envelope, energies), cut on
    // the control grid; frames at offset..offset+n of the resonator and excitation buffers.
    void renderResonatorSection(int32_t offset, int32_t n, bool parity, bool layerActive,
                                float feedback) noexcept;
    void startControlCell(bool layerActive) noexcept;
    void takeStrumCharacter() noexcept;
    void endControlCell() noexcept;
    bool renderSungVoices(int32_t n) noexcept;
    void takePendingSungVoices() noexcept;
    void voiceSimInvalidate(int slot) noexcept { sungVoices[slot].ResetSchedule(); }
    void renderSungVoiceSlot(int k, int32_t n, SungBlockContext& block) noexcept;
    void autoPlayerStep(int32_t n) noexcept;
    void autoSyncedSteps(int32_t n, double beat, double rate) noexcept;
    void fireAutoStep(float stepSeconds, double rate) noexcept;
    double autoStepSeconds() const noexcept;
    void pushSlotShaping(int slot, int kind, float a, float b) noexcept;
    void sendExcitationCutoff(float hz) noexcept;
    void sendExcitationResonance(float r) noexcept;
    float layerEntry(int index) const noexcept;
    int layerCount() const noexcept;
};

} // namespace Orvane
