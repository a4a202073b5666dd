#pragma once
// The texture engine's tape stage. It records its stereo input without pause onto a 16-second
// circular tape (in one of four formats) and plays the tape back through up to three heads with
// one of four engines: granular clouds, a looping delay, a WSOLA time-stretcher, or a phase
// vocoder on the live input. A saturating feedback path returns the output to the tape one
// 32-frame sub-block later, a one-pole tone filter shapes the output, and format or engine changes
// fade out, swap (clearing the tape for a new format) and fade back in, so they never click.
//
// Threads:
// - Init: never concurrently with Process. It is the only place that allocates.
// - Process: the audio thread.
// - The public settings below are written by the engine's setters on the editor thread (or on the
//   audio thread between blocks) and read by Process once per call or once per sub-block. They are
//   relaxed atomics; Process replaces a non-finite value by the setting's neutral value and clamps
//   finite ones to their range where it uses them, so a NaN from a setter never reaches a position,
//   a rate or a filter state.
// - Tape and engine modes change only through the two configuration slots (PublishConfiguration,
//   RequestTapeMode, RequestEngineMode), which Process reads at the start of each call.
// - Telemetry leaves through triple buffers and an event ring; the Copy* functions are their one
//   reader (a single editor thread).
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "dspkit/LargeBlocks.h"
#include "dspkit/Relaxed.h"
#include "dspkit/WideClones.h"
#include "texture/AudioBuffer.h"
#include "texture/GrainPlayer.h"
#include "texture/LoopPlayer.h"
#include "texture/Parameters.h"
#include "texture/PhaseVocoder.h"
#include "texture/StretchVoice.h"
#include "texture/TapeFormat.h"
#include "texture/TapeHeads.h"
#include "texture/TapeTelemetryStores.h"
#include "orvane_texture_records.h"

namespace Orvane {

class TapeTexture {
public:
    static constexpr int32_t kHeads = kTapeHeads;
    static constexpr int32_t kSubBlock = 32;
    static constexpr int32_t kMinTapeLength = 2048;
    static constexpr float kTapeSeconds = 16.0f;
    // A clear writes this many bytes per frame of the sub-block, so no block clears megabytes.
    static constexpr int32_t kClearBytesPerFrame = 4096;
    // Input the phase vocoder must have seen before it may freeze.
    static constexpr int32_t kSpectralPrimeSamples = 8192;
    static constexpr int32_t kGrainSnapshotCapacity = 96;
    static constexpr uint32_t kSpliceRingSize = 64;
    // Sizes the engine's constant reporters give out.
    static constexpr int32_t kStretchVoices = kHeads;
    static constexpr int32_t kSpectralVoices = 1;
    static constexpr int32_t kSpectralArenaBytesPerChannel =
        static_cast<int32_t>(texture::PhaseVocoder::kWorkAreaBytes);
    static constexpr int32_t kSpectralArenaBytes = 2 * kSpectralArenaBytesPerChannel;
    static constexpr int32_t kSpectralTextures = texture::PhaseVocoder::kTextureSlots;

    // transitionState values.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kFadingOut = 1;
    static constexpr int32_t kClearing = 2;
    static constexpr int32_t kFadingIn = 3;

    struct ConfigSlot {
        dspkit::Relaxed<int32_t> tapeMode{0};
        dspkit::Relaxed<int32_t> tapeLength{0};
        dspkit::Relaxed<int32_t> engineMode{0};
    };

    TapeTexture() = default;
    TapeTexture(const TapeTexture&) = delete;
    TapeTexture& operator=(const TapeTexture&) = delete;

    // Prepares the stage. The first call sets every default (the buffer length to `seconds`); later
    // calls keep the settings and, at an unchanged sample rate and tape mode, the recording. A
    // sample rate that is not finite or not positive counts as 48000; rates above 768000 are
    // capped, which bounds the tape memory. May throw std::bad_alloc.
    void Init(float sampleRate, float seconds);

    // Audio thread. Writes every output frame; the outputs may alias the inputs. Non-finite input
    // samples count as silence.
    void Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 uint64_t frames) noexcept;

    // ---- editor-thread configuration protocol (one writer) ----
    // Requests both modes at once: fills the unpublished slot with them and the current
    // requestedLength, then publishes it. Ignored when either mode is outside 0..3.
    void PublishConfiguration(int32_t tapeMode, int32_t engineMode) noexcept;
    // Tape-mode setter: recomputes requestedLength for the new mode, then publishes.
    void RequestTapeMode(int32_t tapeMode) noexcept;
    // Engine-mode setter: publishes with the requested tape mode.
    void RequestEngineMode(int32_t engineMode) noexcept;
    // The latest request, before the audio thread has switched.
    int32_t PublishedTapeMode() const noexcept;
    int32_t PublishedEngineMode() const noexcept;

    // Loop length for the buffer settings (seconds, or beats at the tempo when buffer sync is on),
    // in samples, limited to the usable capacity of `tapeMode`.
    int32_t RequestedLengthForMode(int32_t tapeMode) const noexcept;
    // requestedLength = RequestedLengthForMode(requestedTapeMode), for the tempo and buffer setters.
    void RecomputeRequestedLength() noexcept;
    // Samples per channel a tape mode's memory holds (outside 0..3: stereo16), 0 before Init.
    int32_t RawCapacity(int32_t tapeMode) const noexcept;
    // The longest loop of a mode: the raw capacity, at most 16 s, at least 2048 samples.
    int32_t UsableCapacity(int32_t tapeMode) const noexcept;
    // Both in seconds; 0 for a mode outside 0..3 or before Init.
    float CapacitySeconds(int32_t tapeMode) const noexcept;
    float MaxLengthSeconds(int32_t tapeMode) const noexcept;

    // The delay's time-change mode ("fade" = true) also picks how the looping heads change delay.
    void SetDelayTimeChangeMode(bool fade) noexcept;
    // Unlocking locked stretch heads asks the audio thread to realign heads 1 and 2 with head 0.
    void SetStretchHeadsLocked(bool locked) noexcept;
    // Switching telemetry on starts a new generation: older taps and splices become invisible and
    // the next taps report velocity 0.
    void SetVizTelemetryEnabled(bool on) noexcept;
    // On by default: while the tape reads as silence the grains only move on, and silence through
    // output filters at rest is written without running them (the output is the same either way).
    // Tests turn it off to compare. Not for the audio thread's concurrent use.
    void SetSkipSilence(bool skip) noexcept;
    // True while the active tape reads as silence everywhere (what the skipping goes by).
    bool TapeSilent() const noexcept;
    // Audio thread (the engine copies the ladder there): semitone entries head pitches snap to.
    void SetTuningLadder(const float* ladder, int32_t count) noexcept {
        tuningLadder = ladder;
        tuningLadderCount = ladder != nullptr && count > 0 ? count : 0;
    }

    // ---- telemetry copy-out (one reader thread) ----
    // Each returns the number of records written; a null array or a capacity <= 0 gives 0.
    int32_t CopyGrainSnapshot(OrvaneGrainSnapshotC* out, int32_t capacity) noexcept;
    // 0 while telemetry is off or when the latest taps predate the last switch-on.
    int32_t CopyLoopTelemetry(OrvaneLoopTapC* out, int32_t capacity) noexcept;
    // Splices not yet taken, of the current generation; outside the stretch engine the waiting
    // ones are dropped and 0 is returned.
    int32_t CopySpliceEvents(OrvaneSpliceEventC* out, int32_t capacity) noexcept;
    // Any thread: `points` peak values (0..1) of the active tape ring in storage order. Reads race
    // benignly with the recording: a point may mix old and new samples.
    int32_t CopyWaveform(float* out, int32_t points) const noexcept;

    // ---- read-outs for the tape view (any thread) ----
    float WriteHeadNorm() const noexcept;
    float HeadPositionNorm(int32_t head) const noexcept;
    // Loop lengths per second (the tape loop, or the head's synced loop).
    float HeadVelocity(int32_t head) const noexcept;
    // Head 0's place on the tape.
    float TexturePlayhead() const noexcept;
    // The loop length in use, in seconds.
    float BufferLengthSeconds() const noexcept;

    // ---- test hooks (idle engine only) ----
    // Records the frames onto the active tape as the recorder would (mono formats: the mean of
    // both sides); no feedback, fade or freeze. Allocates for the mono mix.
    void DebugWriteKnownTapeSignal(const float* left, const float* right, int32_t frames);
    // Recording restarts at index 0 of both active views.
    void DebugResyncWriteHeads() noexcept;
    // Sample `index` of a channel's view (channel 1: the right view) in the active format, / 32768;
    // 0 outside the view's memory.
    float DebugDecodeSample(int32_t channel, int32_t index) const noexcept;
    // The tape as 16-bit words, channel 1 starting half-way, / 32768; 0 outside the tape.
    float DebugRawInt16Read(int32_t channel, int32_t index) const noexcept;
    int32_t SpectralPrimeSamples() const noexcept { return spectralPrimeSamples_; }

    // ---- audio-side state, for the engine's getters and for tests ----
    float sampleRate() const noexcept { return sampleRate_; }
    int32_t tapeBytes() const noexcept { return tapeBytes_; }
    bool initialised() const noexcept { return initialised_; }
    int32_t activeLength() const noexcept { return activeLength_; }
    int32_t activeTapeMode() const noexcept { return activeTapeMode_; }
    int32_t activeEngineMode() const noexcept { return activeEngineMode_; }
    int32_t transitionState() const noexcept { return transitionState_; }
    float fadeGain() const noexcept { return fadeGain_; }
    const std::array<float, kSubBlock>& feedbackLeft() const noexcept { return feedbackLeft_; }
    const std::array<float, kSubBlock>& feedbackRight() const noexcept { return feedbackRight_; }
    const texture::GrainPlayer& grainPlayer(int32_t h) const noexcept { return grainPlayers_[Index(h)]; }
    const texture::LoopPlayer& loopPlayer(int32_t h) const noexcept { return loopPlayers_[Index(h)]; }
    const texture::StretchPlayer& stretchPlayer(int32_t h) const noexcept {
        return stretchVoices_[Index(h)].player;
    }
    uint32_t PendingSpliceEvents() const noexcept { return splices_.Pending(); }

    // ---- settings written by the engine's setters ----
    dspkit::Relaxed<int32_t> requestedLength{kMinTapeLength}; // samples
    dspkit::Relaxed<bool> bufferSync{false};
    dspkit::Relaxed<float> bufferLengthSeconds{6.0f};
    dspkit::Relaxed<float> bufferSyncBeats{4.0f};
    dspkit::Relaxed<bool> delayTimeChangeMode{false}; // through SetDelayTimeChangeMode

    std::array<ConfigSlot, 2> configSlots{};
    std::atomic<int32_t> publishedSlot{0};
    dspkit::Relaxed<int32_t> requestedTapeMode{0};
    dspkit::Relaxed<int32_t> requestedEngineMode{0};

    dspkit::Relaxed<float> cloudSize{0.5f};
    dspkit::Relaxed<float> cloudDensity{0.6f};
    dspkit::Relaxed<float> cloudTexture{0.5f};
    dspkit::Relaxed<float> cloudSpread{0.7f};
    dspkit::Relaxed<bool> freeze{false}; // the audio thread clears it when the tape format changes
    dspkit::Relaxed<bool> vizTelemetryEnabled{false}; // through SetVizTelemetryEnabled
    std::atomic<int32_t> telemetryGeneration{0};
    std::atomic<bool> telemetryResetRequest{false};
    dspkit::Relaxed<bool> seedDeterministic{false};
    dspkit::Relaxed<float> positionJitter{0.2f};
    dspkit::Relaxed<float> cloudFeedback{0.0f};
    dspkit::Relaxed<float> cloudPosition{0.0f};
    dspkit::Relaxed<float> cloudTone{0.0f}; // -1 (dark) .. 1 (thin)
    // Beats between grain triggers, 0 = free seeding. The heads' grain players follow it (beat
    // lock on while it is above 0); the setter writes only this field.
    dspkit::Relaxed<float> grainBeats{0.0f};

    dspkit::Relaxed<bool> headEnabled[kHeads] = {true, false, false};
    dspkit::Relaxed<float> headSpeed[kHeads] = {0.0f, 0.0f, 0.0f}; // percent of real time
    // Running phase of each head (tape fraction). Written by the audio thread only.
    dspkit::Relaxed<float> headPhase[kHeads] = {0.0f, 0.0f, 0.0f};
    std::atomic<bool> headResyncRequest{false};
    dspkit::Relaxed<float> headPitch[kHeads] = {0.0f, 0.0f, 0.0f}; // semitones
    dspkit::Relaxed<float> headPosition[kHeads] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
    dspkit::Relaxed<float> headPan[kHeads] = {0.0f, -0.6f, 0.6f};
    dspkit::Relaxed<float> headLoopLength[kHeads] = {-1.0f, -1.0f, -1.0f}; // < 0: the cloud size
    dspkit::Relaxed<bool> stretchHeadsLocked{true};
    dspkit::Relaxed<float> tempo{120.0f}; // beats per minute
    dspkit::Relaxed<bool> headSync[kHeads] = {false, false, false};
    dspkit::Relaxed<float> headSyncBeats[kHeads] = {0.0f, 0.0f, 0.0f};

    // Set on the audio thread (SetTuningLadder).
    const float* tuningLadder = nullptr;
    int32_t tuningLadderCount = 0;

private:
    struct CallSettings;
    using Linear16View = texture::AudioBuffer<texture::Resolution::Linear16>;
    using MuLawView = texture::AudioBuffer<texture::Resolution::MuLaw8>;

    static std::size_t Index(int32_t h) noexcept { return static_cast<std::size_t>(h); }

    // Calls fn with the active tape mode's view pair (left view first); one body serves the
    // const and the non-const callers.
    template <typename Self, typename Fn> static void WithActiveViewsOf(Self& self, Fn&& fn) {
        switch (self.activeTapeMode_.load()) {
            case kTapeMuLawStereo:
                fn(self.muLawStereoViews_.data());
                break;
            case kTapeMono16:
                fn(self.mono16Views_.data());
                break;
            case kTapeMuLawMono:
                fn(self.muLawMonoViews_.data());
                break;
            default:
                fn(self.stereo16Views_.data());
                break;
        }
    }
    template <typename Fn> void WithActiveViews(Fn&& fn) { WithActiveViewsOf(*this, fn); }
    template <typename Fn> void WithActiveViews(Fn&& fn) const { WithActiveViewsOf(*this, fn); }

    // Tape memory and views.
    void InitTapeViews() noexcept;
    void ResizeActiveTape(int32_t length) noexcept;
    void ResetActiveWriteHeads() noexcept;
    // After the whole tape has been filled with the active format's silence.
    void MarkActiveTapeSilent() noexcept;
    void FillTape(int32_t beginByte, int32_t endByte, int32_t tapeMode) noexcept;
    int32_t ActiveChannels() const noexcept { return FormatOf(activeTapeMode_).channels; }

    // Processors and transitions.
    void ReinitProcessors(bool resetHeadPhases) noexcept;
    void InitStretchVoices(int32_t channels) noexcept;
    void InitPhaseVocoder() noexcept;
    void ResetFilterStates() noexcept;
    void ResetTelemetryStores() noexcept;
    void BeginTapeClear() noexcept;
    void BeginEngineSwap() noexcept;

    // Process steps.
    void TakePublishedConfiguration() noexcept;
    void ApplyRequestedLength() noexcept;
    CallSettings ReadCallSettings() const noexcept;
    void ClearStep(float* outLeft, float* outRight, int32_t m) noexcept;
    void RenderSubBlock(const CallSettings& s, const float* inLeft, const float* inRight, float* outLeft,
                        float* outRight, int32_t m) noexcept;
    void AdvanceHeads(const CallSettings& s, int32_t m) noexcept;
    void RunBeatClock(const CallSettings& s, int32_t m, bool* triggers) noexcept;
    template <typename View>
    void WriteTape(View* views, const CallSettings& s, const float* inLeft, const float* inRight,
                   int32_t m) noexcept;
    template <typename View>
    void PlayHeads(View* views, const CallSettings& s, const bool* triggers, float* accumulator,
                   int32_t m) noexcept;
    void PlaySpectral(const CallSettings& s, const float* inLeft, const float* inRight, float* accumulator,
                      int32_t m) noexcept;
    texture::Parameters BaseParameters(const CallSettings& s) const noexcept;
    void UpdateTone() noexcept;
    bool SilentOutput(const float* accumulator, int32_t m, float* frame) const noexcept;
    // WriteOutput's loop while no fade runs, for a tone filter off (0), low-pass (-1) or high-pass (+1).
    template <int kToneSign>
    void WriteSteadyOutput(float gain, const float* accumulator, float* outLeft, float* outRight,
                           int32_t m) noexcept;
    // Built for each vector unit the processor may have (see WideClones.h).
    DSPKIT_WIDE_CLONES void WriteOutput(const CallSettings& s, const float* accumulator, float* outLeft,
                                        float* outRight, int32_t m) noexcept;

    // Telemetry producers.
    void PublishGrainSnapshot() noexcept;
    void PublishLoopTelemetry(uint64_t frames) noexcept;
    void RecordSpliceEvents(int32_t m, bool stretch) noexcept;

    float sampleRate_ = 0.0f;
    dspkit::Relaxed<int32_t> activeLength_{0};
    int32_t tapeBytes_ = 0;
    bool initialised_ = false;
    bool skipSilence_ = true;

    std::array<Linear16View, 2> stereo16Views_{};
    std::array<MuLawView, 2> muLawStereoViews_{};
    std::array<Linear16View, 2> mono16Views_{};
    std::array<MuLawView, 2> muLawMonoViews_{};
    // The active left view's write head, mirrored after each call for other threads.
    dspkit::Relaxed<int32_t> writeHeadMirror_{0};

    std::array<texture::GrainPlayer, kHeads> grainPlayers_{};
    std::array<texture::LoopPlayer, kHeads> loopPlayers_{};
    std::array<texture::StretchVoice, kHeads> stretchVoices_{};
    texture::PhaseVocoder phaseVocoder_{};
    std::array<std::vector<float>, 2> spectralWorkAreas_{};
    dspkit::Relaxed<int32_t> spectralPrimeSamples_{kSpectralPrimeSamples};

    std::vector<int16_t, dspkit::LargeBlockAllocator<int16_t>> tape_;
    std::vector<int16_t> tailLeft_;
    std::vector<int16_t> tailRight_;

    dspkit::Relaxed<int32_t> activeTapeMode_{0};
    dspkit::Relaxed<int32_t> activeEngineMode_{0};
    int32_t transitionState_ = kIdle;
    float fadeGain_ = 1.0f;
    float fadeStep_ = 1.0f / 480.0f;
    int32_t pendingTapeMode_ = 0;
    int32_t pendingLength_ = 0;
    int32_t pendingEngineMode_ = 0;
    bool pendingTapeModeChanged_ = false;
    int32_t clearCursor_ = 0; // bytes
    int32_t clearEnd_ = 0;

    double beatClock_ = 0.0; // beats
    std::array<int64_t, kHeads> lastBeat_{};
    bool beatClockRunning_ = false;

    float dcCoef_ = 0.0f;
    std::array<float, 2> dcState_{};
    float lowpassCoef_ = 0.0f;
    std::array<float, 2> lowpassState_{};
    std::array<float, kSubBlock> feedbackLeft_{};
    std::array<float, kSubBlock> feedbackRight_{};

    float toneCoef_ = 0.0f;
    int32_t toneSign_ = 0; // -1 low-pass, 0 off, +1 high-pass
    float appliedTone_ = 0.0f;
    std::array<float, 2> toneState_{};

    TripleBuffer<OrvaneGrainSnapshotC, kGrainSnapshotCapacity> grainSnapshots_;
    TripleBuffer<OrvaneLoopTapC, kHeads> loopTaps_; // tagged with the telemetry generation
    std::array<float, kHeads> lastTapPosition_{};
    EventRing<OrvaneSpliceEventC, kSpliceRingSize> splices_;
    std::array<int32_t, kHeads> lastSpliceMarker_{};
    bool spliceArmed_ = false;
    uint64_t spliceSampleCounter_ = 0;
};

} // namespace Orvane
