// Lifecycle of the tape stage: memory, tape views, the configuration hand-over and the fade-out
// swaps. Process and its steps are in TapeTextureProcess.cpp.
#include "texture/TapeTexture.h"

#include "dspkit/SampleRate.h"

#include <algorithm>
#include <cmath>

#include "dspkit/Math.h"
#include "texture/SineTables.h"

namespace Orvane {

namespace {

// Caps the tape at 16 s x 768 kHz (about 49 MB), far below where the byte counts would overflow.
constexpr double kMaxTapeSampleRate = 768000.0;

float UsableSampleRate(float sampleRate) noexcept {
    return static_cast<float>(dspkit::UsableSampleRate(sampleRate, kMaxTapeSampleRate));
}

// 16 s of samples, at least 2048.
int32_t SixteenSeconds(float sampleRate) noexcept {
    const auto n = static_cast<int32_t>(std::floor(TapeTexture::kTapeSeconds * sampleRate));
    return std::max(n, TapeTexture::kMinTapeLength);
}

} // namespace

void TapeTexture::Init(float sampleRate, float seconds) {
    if (!initialised_) {
        requestedTapeMode = 0;
        requestedEngineMode = 0;
        activeTapeMode_ = 0;
        activeEngineMode_ = 0;
        bufferSync = false;
        bufferLengthSeconds = dspkit::Clamp(seconds, 0.04f, kTapeSeconds);
        bufferSyncBeats = 4.0f;
        initialised_ = true;
    }

    const int32_t previousTapeMode = activeTapeMode_;
    const bool wasClearing = transitionState_ == kClearing;
    activeTapeMode_ = IsValidMode(requestedTapeMode) ? requestedTapeMode.load() : 0;
    activeEngineMode_ = IsValidMode(requestedEngineMode) ? requestedEngineMode.load() : 0;

    const float rate = UsableSampleRate(sampleRate);
    const bool rebuilt = tape_.empty() || rate != sampleRate_;
    if (rebuilt) {
        // Two 16-second 16-bit channels and the interpolation tails: every format fits in it.
        const auto words = static_cast<std::size_t>(SixteenSeconds(rate)) * 2 + 16;
        // New memory, filled once with the active format's silence by plain stores. Relaxed ones are
        // needed only where a display may read, and no display can read this block yet: it reaches
        // the views (and through them the displays) only below, and Init never runs beside a
        // render or a display's read (the memory it replaces is freed here).
        const uint8_t silence = FormatOf(activeTapeMode_).silenceByte;
        // Zero silence (the 16-bit formats, and every new engine) is the value-initialised vector,
        // which the library clears with one memset.
        using Tape = decltype(tape_);
        Tape fresh = silence == 0 ? Tape(words) : Tape(words, static_cast<int16_t>(silence * 0x0101));
        tape_.swap(fresh);
        sampleRate_ = rate; // only once the memory is had, so a failed allocation is tried again
        tailLeft_.assign(texture::kCrossfadeTailSize, 0);
        tailRight_.assign(texture::kCrossfadeTailSize, 0);
        tapeBytes_ = static_cast<int32_t>(words * 2) & ~1;
        InitTapeViews();
        const auto areaFloats = static_cast<std::size_t>(kSpectralArenaBytesPerChannel) / sizeof(float);
        for (std::vector<float>& area : spectralWorkAreas_) area.assign(areaFloats, 0.0f);
    }

    const bool cleared = rebuilt || activeTapeMode_ != previousTapeMode || wasClearing;
    // Kept memory that changes format: a display may be reading it, so it is cleared as a
    // running clear does it.
    if (cleared && !rebuilt) FillTape(0, tapeBytes_, activeTapeMode_);
    if (cleared) freeze = false;

    transitionState_ = kIdle;
    fadeGain_ = 1.0f;
    fadeStep_ = 1.0f / std::max(0.01f * sampleRate_, 1.0f);
    clearCursor_ = 0;
    clearEnd_ = 0;
    pendingEngineMode_ = activeEngineMode_;
    pendingTapeModeChanged_ = false;

    requestedLength = RequestedLengthForMode(activeTapeMode_);
    activeLength_ = requestedLength.load();
    ResizeActiveTape(activeLength_);
    if (cleared) MarkActiveTapeSilent();
    if (cleared) ResetActiveWriteHeads();

    for (ConfigSlot& slot : configSlots) {
        slot.tapeMode = activeTapeMode_.load();
        slot.tapeLength = activeLength_.load();
        slot.engineMode = activeEngineMode_.load();
    }
    publishedSlot.store(0, std::memory_order_release);

    ReinitProcessors(cleared);
    telemetryGeneration.fetch_add(1, std::memory_order_acq_rel);

    dcCoef_ = std::min(188.4956f / sampleRate_, 0.5f);     // 30 Hz
    lowpassCoef_ = std::min(43982.3f / sampleRate_, 0.9f); // 7 kHz
    ResetFilterStates();
    appliedTone_ = std::nanf(""); // forces the coefficient below
    UpdateTone();
    writeHeadMirror_ = 0;
}

// ---- configuration hand-over ----

void TapeTexture::PublishConfiguration(int32_t tapeMode, int32_t engineMode) noexcept {
    if (!IsValidMode(tapeMode) || !IsValidMode(engineMode)) return;
    requestedTapeMode = tapeMode;
    requestedEngineMode = engineMode;
    const int32_t next = 1 - publishedSlot.load(std::memory_order_relaxed);
    ConfigSlot& slot = configSlots[static_cast<std::size_t>(next)];
    slot.tapeMode = tapeMode;
    slot.tapeLength = requestedLength.load();
    slot.engineMode = engineMode;
    publishedSlot.store(next, std::memory_order_release);
}

void TapeTexture::RequestTapeMode(int32_t tapeMode) noexcept {
    if (!IsValidMode(tapeMode)) return;
    requestedTapeMode = tapeMode;
    requestedLength = RequestedLengthForMode(tapeMode);
    PublishConfiguration(tapeMode, requestedEngineMode);
}

void TapeTexture::RequestEngineMode(int32_t engineMode) noexcept {
    PublishConfiguration(requestedTapeMode, engineMode);
}

int32_t TapeTexture::PublishedTapeMode() const noexcept {
    return configSlots[static_cast<std::size_t>(publishedSlot.load(std::memory_order_acquire) & 1)].tapeMode;
}

int32_t TapeTexture::PublishedEngineMode() const noexcept {
    return configSlots[static_cast<std::size_t>(publishedSlot.load(std::memory_order_acquire) & 1)]
        .engineMode;
}

void TapeTexture::TakePublishedConfiguration() noexcept {
    // The writer may refill this slot if it publishes twice while we read it; reading the index
    // again catches all but a double flip, and any mix is still two valid modes that the next call
    // corrects.
    int32_t tapeMode = 0;
    int32_t length = 0;
    int32_t engineMode = 0;
    for (int32_t attempt = 0; attempt < 4; ++attempt) {
        const int32_t index = publishedSlot.load(std::memory_order_acquire) & 1;
        const ConfigSlot& slot = configSlots[static_cast<std::size_t>(index)];
        tapeMode = slot.tapeMode;
        length = slot.tapeLength;
        engineMode = slot.engineMode;
        if ((publishedSlot.load(std::memory_order_acquire) & 1) == index) break;
    }
    if (!IsValidMode(tapeMode) || !IsValidMode(engineMode)) return;
    if (tapeMode == activeTapeMode_ && engineMode == activeEngineMode_) return;
    // A fade-out keeps what it is fading towards; a clear finishes first.
    if (transitionState_ != kIdle && transitionState_ != kFadingIn) return;
    pendingTapeMode_ = tapeMode;
    pendingLength_ = length;
    pendingEngineMode_ = engineMode;
    pendingTapeModeChanged_ = tapeMode != activeTapeMode_;
    // An interrupted fade-in fades out from where it got to.
    transitionState_ = kFadingOut;
}

// ---- lengths and capacities ----

int32_t TapeTexture::RawCapacity(int32_t tapeMode) const noexcept {
    return tapeBytes_ > 0 ? RawTapeCapacity(tapeBytes_, tapeMode) : 0;
}

int32_t TapeTexture::UsableCapacity(int32_t tapeMode) const noexcept {
    return std::max(std::min(RawCapacity(tapeMode), SixteenSeconds(sampleRate_)), kMinTapeLength);
}

float TapeTexture::CapacitySeconds(int32_t tapeMode) const noexcept {
    if (!IsValidMode(tapeMode) || sampleRate_ <= 0.0f) return 0.0f;
    return static_cast<float>(static_cast<double>(RawCapacity(tapeMode)) / sampleRate_);
}

float TapeTexture::MaxLengthSeconds(int32_t tapeMode) const noexcept {
    if (!IsValidMode(tapeMode) || sampleRate_ <= 0.0f) return 0.0f;
    return static_cast<float>(static_cast<double>(UsableCapacity(tapeMode)) / sampleRate_);
}

int32_t TapeTexture::RequestedLengthForMode(int32_t tapeMode) const noexcept {
    const float bpm = tempo;
    const double seconds = bufferSync && bpm > 0.0f ? static_cast<double>(bufferSyncBeats) * 60.0 / bpm
                                                    : static_cast<double>(bufferLengthSeconds);
    // NaN gives 0 and so the shortest loop; infinities saturate and meet the capacity.
    const int64_t frames = std::max<int64_t>(dspkit::TruncateToInt64(seconds * sampleRate_), kMinTapeLength);
    return static_cast<int32_t>(std::min<int64_t>(frames, UsableCapacity(tapeMode)));
}

void TapeTexture::RecomputeRequestedLength() noexcept {
    requestedLength = RequestedLengthForMode(requestedTapeMode);
}

// ---- tape memory ----

void TapeTexture::InitTapeViews() noexcept {
    int16_t* words = tape_.data();
    auto* bytes = reinterpret_cast<uint8_t*>(words);
    const int32_t half = tapeBytes_ / 2; // bytes
    const int32_t tail = texture::kInterpolationTail;
    // The eight views share the one tape, which Init has already filled with the silence of the
    // active format; each view filling it with its own silence would only be overwritten.
    stereo16Views_[0].Bind(words, tapeBytes_ / 4 - tail, tailLeft_.data());
    stereo16Views_[1].Bind(words + half / 2, tapeBytes_ / 4 - tail, tailRight_.data());
    mono16Views_[0].Bind(words, tapeBytes_ / 2 - tail, tailLeft_.data());
    mono16Views_[1].Bind(words, tapeBytes_ / 2 - tail, tailRight_.data());
    muLawStereoViews_[0].Bind(bytes, tapeBytes_ / 2 - tail, tailLeft_.data());
    muLawStereoViews_[1].Bind(bytes + half, tapeBytes_ / 2 - tail, tailRight_.data());
    muLawMonoViews_[0].Bind(bytes, tapeBytes_ - tail, tailLeft_.data());
    muLawMonoViews_[1].Bind(bytes, tapeBytes_ - tail, tailRight_.data());
}

void TapeTexture::FillTape(int32_t beginByte, int32_t endByte, int32_t tapeMode) noexcept {
    if (endByte <= beginByte) return;
    const TapeFormat& format = FormatOf(tapeMode);
    // Relaxed stores: the waveform display may be reading. Byte counts are even, so 16-bit
    // formats clear whole words.
    if (format.bytesPerSample == 2) {
        texture::FillRelaxed<int16_t>(tape_.data() + beginByte / 2, (endByte - beginByte) / 2, 0);
    } else {
        texture::FillRelaxed<uint8_t>(reinterpret_cast<uint8_t*>(tape_.data()) + beginByte,
                                      endByte - beginByte, format.silenceByte);
    }
}

void TapeTexture::ResizeActiveTape(int32_t length) noexcept {
    WithActiveViews([length](auto* views) {
        views[0].Resize(length);
        views[1].Resize(length);
    });
}

void TapeTexture::MarkActiveTapeSilent() noexcept {
    WithActiveViews([](auto* views) {
        views[0].MarkSilent();
        views[1].MarkSilent();
    });
}

void TapeTexture::ResetActiveWriteHeads() noexcept {
    WithActiveViews([](auto* views) {
        views[0].ResetWriteHead();
        views[1].ResetWriteHead();
    });
}

// ---- processors and transitions ----

void TapeTexture::ReinitProcessors(bool resetHeadPhases) noexcept {
    const int32_t channels = ActiveChannels();
    for (int32_t h = 0; h < kHeads; ++h) {
        grainPlayers_[Index(h)].Init(channels);
        loopPlayers_[Index(h)].Init(channels, delayTimeChangeMode);
        if (resetHeadPhases) headPhase[h] = 0.0f;
    }
    ResetTelemetryStores();
    InitStretchVoices(channels);
    InitPhaseVocoder();
}

void TapeTexture::InitStretchVoices(int32_t channels) noexcept {
    for (texture::StretchVoice& voice : stretchVoices_) voice.Init(channels);
}

void TapeTexture::InitPhaseVocoder() noexcept {
    for (std::vector<float>& area : spectralWorkAreas_) std::fill(area.begin(), area.end(), 0.0f);
    void* const areas[2] = {spectralWorkAreas_[0].data(), spectralWorkAreas_[1].data()};
    const uint64_t sizes[2] = {spectralWorkAreas_[0].size() * sizeof(float),
                               spectralWorkAreas_[1].size() * sizeof(float)};
    phaseVocoder_.Init(areas, sizes, texture::lut_sine_window_4096.data(), texture::PhaseVocoder::kFftSize, 2,
                       16, sampleRate_);
    spectralPrimeSamples_ = kSpectralPrimeSamples;
}

void TapeTexture::ResetFilterStates() noexcept {
    dcState_.fill(0.0f);
    lowpassState_.fill(0.0f);
    toneState_.fill(0.0f);
    feedbackLeft_.fill(0.0f);
    feedbackRight_.fill(0.0f);
}

void TapeTexture::ResetTelemetryStores() noexcept {
    loopTaps_.ClearWriteSlot();
    lastTapPosition_.fill(0.0f);
    spliceArmed_ = false;
    spliceSampleCounter_ = 0;
}

void TapeTexture::BeginTapeClear() noexcept {
    activeTapeMode_ = pendingTapeMode_;
    activeLength_ = std::max(std::min(pendingLength_, RawCapacity(pendingTapeMode_)), kMinTapeLength);
    clearCursor_ = 0;
    clearEnd_ = tapeBytes_;
    ReinitProcessors(true);
    activeEngineMode_ = pendingEngineMode_;
    freeze = false;
    ResetFilterStates();
    transitionState_ = kClearing;
}

void TapeTexture::BeginEngineSwap() noexcept {
    activeEngineMode_ = pendingEngineMode_;
    ReinitProcessors(false);
    ResetFilterStates();
    transitionState_ = kFadingIn;
}

void TapeTexture::ClearStep(float* outLeft, float* outRight, int32_t m) noexcept {
    const int32_t bytes = std::min(clearEnd_ - clearCursor_, m * kClearBytesPerFrame);
    FillTape(clearCursor_, clearCursor_ + bytes, activeTapeMode_);
    clearCursor_ += bytes;
    if (clearCursor_ >= clearEnd_) {
        ResizeActiveTape(activeLength_);
        MarkActiveTapeSilent();
        ResetActiveWriteHeads();
        transitionState_ = kFadingIn;
    }
    std::fill(outLeft, outLeft + m, 0.0f);
    std::fill(outRight, outRight + m, 0.0f);
    feedbackLeft_.fill(0.0f);
    feedbackRight_.fill(0.0f);
}

// ---- editor-side switches ----

void TapeTexture::SetDelayTimeChangeMode(bool fade) noexcept {
    delayTimeChangeMode = fade;
    // The players take the request over at their next block.
    for (texture::LoopPlayer& player : loopPlayers_) player.SetFadeOnJump(fade);
}

void TapeTexture::SetStretchHeadsLocked(bool locked) noexcept {
    if (stretchHeadsLocked && !locked) headResyncRequest.store(true, std::memory_order_release);
    stretchHeadsLocked = locked;
}

void TapeTexture::SetSkipSilence(bool skip) noexcept {
    skipSilence_ = skip;
    for (texture::GrainPlayer& player : grainPlayers_) player.SetSkipSilence(skip);
}

bool TapeTexture::TapeSilent() const noexcept {
    bool silent = false;
    const bool mono = ActiveChannels() == 1;
    WithActiveViews([&](const auto* views) { silent = views[0].Silent() && (mono || views[1].Silent()); });
    return silent;
}

void TapeTexture::SetVizTelemetryEnabled(bool on) noexcept {
    if (on && !vizTelemetryEnabled) {
        telemetryResetRequest.store(true, std::memory_order_release);
        telemetryGeneration.fetch_add(1, std::memory_order_acq_rel);
    }
    vizTelemetryEnabled = on;
}

} // namespace Orvane
