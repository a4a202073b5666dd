// The audio-thread side of the tape stage: per call, take a published configuration and a changed
// loop length, then render in sub-blocks of at most 32 frames (heads, beat clock, tape input with
// feedback, players, tone, output and feedback conditioning).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dspkit/Math.h"
#include "dspkit/SampleChecks.h"
#include "texture/TapeTexture.h"
#include "dspkit/TakeFlag.h"

namespace Orvane {

namespace {

constexpr float kTwoPi = 6.28318530718f;
// Feedback drive per engine: the looping and stretch heads take more than the granular and
// spectral engines.
constexpr float kFeedbackDriveGranular = 0.7f;
constexpr float kFeedbackDriveTapePlayers = 1.1f;
constexpr float kSpectralNormalization = 0.125f;

// A rate in cycles per second that may be used to advance a phase.
float FiniteRate(float rate) noexcept { return std::isfinite(rate) ? rate : 0.0f; }

// std::fill, four samples per store (the plain loop stores one at a time).
void Fill(float* out, int32_t n, float value) noexcept {
    using Lanes = float __attribute__((vector_size(16)));
    const Lanes v = {value, value, value, value};
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(out + i, &v, sizeof v);
    for (; i < n; ++i) out[i] = value;
}

} // namespace

// Values Process reads once per call (and again after a swap).
struct TapeTexture::CallSettings {
    int32_t engineMode = 0;
    bool freeze = false;
    float drive = 0.0f;
    float jitterSpan = 0.0f;
    float tempo = 120.0f;
    std::array<bool, kHeads> enabled{};
    HeadLayout layout;
    std::array<float, kHeads> gainLeft{};
    std::array<float, kHeads> gainRight{};
    std::array<bool, kHeads> sync{};
    std::array<float, kHeads> syncedRate{};        // cycles per second (granular)
    std::array<float, kHeads> stretchSyncFactor{}; // times the tape rate (stretch)
    std::array<float, kHeads> freeFactor{};        // speed as a fraction of real time
    float cloudSize = 0.5f;
    float cloudDensity = 0.6f;
    float cloudTexture = 0.5f;
    float cloudSpread = 0.7f;
    float cloudPosition = 0.0f;
    bool seedDeterministic = false;
};

void TapeTexture::Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                          uint64_t frames) noexcept {
    if (frames > 0 && (outLeft == nullptr || outRight == nullptr)) return;
    if (!initialised_ || (frames > 0 && (inLeft == nullptr || inRight == nullptr))) {
        std::fill(outLeft, outLeft + frames, 0.0f);
        std::fill(outRight, outRight + frames, 0.0f);
        return;
    }

    TakePublishedConfiguration();
    if (transitionState_ != kClearing) ApplyRequestedLength();
    CallSettings settings = ReadCallSettings();

    for (uint64_t done = 0; done < frames;) {
        const auto m = static_cast<int32_t>(std::min<uint64_t>(kSubBlock, frames - done));
        if (transitionState_ == kFadingOut && fadeGain_ <= 0.0f) {
            if (pendingTapeModeChanged_) {
                BeginTapeClear();
            } else {
                BeginEngineSwap();
            }
            settings = ReadCallSettings();
        }
        if (transitionState_ == kClearing) {
            ClearStep(outLeft + done, outRight + done, m);
        } else {
            RenderSubBlock(settings, inLeft + done, inRight + done, outLeft + done, outRight + done, m);
        }
        done += static_cast<uint64_t>(m);
    }

    PublishGrainSnapshot();
    PublishLoopTelemetry(frames);
    WithActiveViews([this](auto* views) { writeHeadMirror_ = views[0].writeHead(); });
}

void TapeTexture::ApplyRequestedLength() noexcept {
    const int32_t length =
        std::max(std::min<int32_t>(requestedLength, RawCapacity(activeTapeMode_)), kMinTapeLength);
    const int32_t old = activeLength_;
    if (length == old) return;
    ResizeActiveTape(length);
    activeLength_ = length;
    if (old > 0 && vizTelemetryEnabled) {
        // Taps keep their place in samples, so their share of the tape scales by old/new; without
        // this the next velocities would jump.
        const float scale = static_cast<float>(old) / static_cast<float>(length);
        for (float& position : lastTapPosition_) position = dspkit::Clamp(position * scale, 0.0f, 1.0f);
    }
}

TapeTexture::CallSettings TapeTexture::ReadCallSettings() const noexcept {
    CallSettings s;
    s.engineMode = activeEngineMode_;
    s.freeze = freeze;
    const float feedback = FiniteSetting(cloudFeedback, 0.0f, 0.0f, 0.98f);
    const bool tapePlayer = s.engineMode == kEngineLoopingDelay || s.engineMode == kEngineStretch;
    s.drive = s.freeze ? 0.0f : feedback * (tapePlayer ? kFeedbackDriveTapePlayers : kFeedbackDriveGranular);

    const float jitter = FiniteSetting(positionJitter, 0.2f, 0.0f, 1.0f);
    const float seconds =
        sampleRate_ > 0.0f && activeLength_ > 0 ? static_cast<float>(activeLength_) / sampleRate_ : 0.0f;
    s.jitterSpan = seconds > 0.0f ? std::min(1.0f, jitter * jitter / seconds) : 0.0f;
    s.tempo = FiniteSetting(tempo, 120.0f, 20.0f, 300.0f);

    for (int32_t h = 0; h < kHeads; ++h) {
        const auto i = Index(h);
        s.enabled[i] = headEnabled[h];
        const float pan = FiniteSetting(headPan[h], 0.0f, -1.0f, 1.0f);
        s.gainLeft[i] = pan <= 0.0f ? 1.0f : 1.0f - pan;
        s.gainRight[i] = pan >= 0.0f ? 1.0f : 1.0f + pan;
        s.sync[i] = headSync[h];
        // Beats that are not finite count as 0: a synced head with 0 beats stands still.
        const float beats = FiniteSetting(headSyncBeats[h], 0.0f, -1.0e30f, 1.0e30f);
        s.syncedRate[i] = beats != 0.0f ? FiniteRate(s.tempo / 60.0f / beats) : 0.0f;
        s.stretchSyncFactor[i] = beats != 0.0f ? FiniteRate(4.0f / beats) : 0.0f;
        s.freeFactor[i] = FiniteSetting(headSpeed[h], 0.0f, -200.0f, 200.0f) * 0.01f;
    }
    s.layout = LayoutHeads(s.enabled);

    s.cloudSize = FiniteSetting(cloudSize, 0.5f, 0.0f, 1.0f);
    s.cloudDensity = FiniteSetting(cloudDensity, 0.6f, 0.0f, 1.0f);
    s.cloudTexture = FiniteSetting(cloudTexture, 0.5f, 0.0f, 1.0f);
    s.cloudSpread = FiniteSetting(cloudSpread, 0.7f, 0.0f, 1.0f);
    s.cloudPosition = FiniteSetting(cloudPosition, 0.0f, 0.0f, 1.0f);
    s.seedDeterministic = seedDeterministic;
    return s;
}

void TapeTexture::RenderSubBlock(const CallSettings& s, const float* inLeft, const float* inRight,
                                 float* outLeft, float* outRight, int32_t m) noexcept {
    // A copy of the input: non-finite samples never reach the tape or the phase vocoder, and the
    // outputs may overwrite the inputs.
    float left[kSubBlock];
    float right[kSubBlock];
    for (int32_t i = 0; i < m; ++i) {
        left[i] = dspkit::Sanitize(inLeft[i]);
        right[i] = dspkit::Sanitize(inRight[i]);
    }

    AdvanceHeads(s, m);
    bool triggers[kHeads] = {};
    RunBeatClock(s, m, triggers);

    float accumulator[2 * kSubBlock] = {};
    WithActiveViews([&](auto* views) {
        WriteTape(views, s, left, right, m);
        if (s.engineMode != kEngineSpectral) PlayHeads(views, s, triggers, accumulator, m);
    });
    if (s.engineMode == kEngineSpectral) PlaySpectral(s, left, right, accumulator, m);

    UpdateTone();
    WriteOutput(s, accumulator, outLeft, outRight, m);
    for (int32_t i = m; i < kSubBlock; ++i) {
        feedbackLeft_[Index(i)] = 0.0f;
        feedbackRight_[Index(i)] = 0.0f;
    }
    RecordSpliceEvents(m, s.engineMode == kEngineStretch);
}

void TapeTexture::AdvanceHeads(const CallSettings& s, int32_t m) noexcept {
    if (dspkit::TakeFlag(headResyncRequest)) {
        const float phase = headPhase[0];
        headPhase[1] = phase;
        headPhase[2] = phase;
    }
    const bool granular = s.engineMode == kEngineGranular;
    const bool stretch = s.engineMode == kEngineStretch;
    // The looping and spectral engines leave the phases where they are.
    if (!granular && !stretch) return;

    const int32_t length = activeLength_;
    const float tapeRate = length >= 1 ? sampleRate_ / static_cast<float>(length) : 0.0f;
    const float writeRate = s.freeze ? 0.0f : tapeRate;
    const float dt = static_cast<float>(m) / sampleRate_;
    const bool locked = stretchHeadsLocked;
    // Every stretch head wraps within head 0's loop span.
    const float loop = FiniteSetting(headLoopLength[0], -1.0f, -1.0f, 1.0f);
    const float span = loop >= 0.0f ? std::max(0.01f, 0.99f * loop * loop * loop + 0.01f) : 1.0f;

    for (int32_t h = 0; h < kHeads; ++h) {
        const auto i = Index(h);
        // A head at 100 % speed keeps its distance from the write head (its phase stands still);
        // at 0 % it falls behind at the tape rate.
        float rate;
        bool advances;
        if (granular) {
            advances = s.enabled[i];
            rate = s.sync[i] ? s.syncedRate[i] : tapeRate * s.freeFactor[i];
        } else {
            advances = h == 0 || (s.enabled[i] && !locked);
            rate = s.sync[i] ? tapeRate * s.stretchSyncFactor[i] : tapeRate * s.freeFactor[i];
        }
        if (!advances) continue;
        float phase = headPhase[h] + (writeRate - rate) * dt;
        if (granular) {
            phase -= std::floor(phase);
        } else {
            phase = std::fmod(phase, span);
            if (phase < 0.0f) phase += span;
        }
        headPhase[h] = std::isfinite(phase) ? phase : 0.0f;
    }
}

void TapeTexture::RunBeatClock(const CallSettings& s, int32_t m, bool* triggers) noexcept {
    const float beats = FiniteSetting(grainBeats, 0.0f, 0.0f, 1.0e30f);
    const bool on = s.engineMode == kEngineGranular && beats > 0.0f;
    for (texture::GrainPlayer& player : grainPlayers_) player.SetBeatLocked(on);
    if (!on) {
        beatClockRunning_ = false;
        return;
    }
    if (!beatClockRunning_) {
        beatClockRunning_ = true;
        beatClock_ = 0.0;
        for (int32_t h = 0; h < kHeads; ++h)
            lastBeat_[Index(h)] = static_cast<int64_t>(std::floor(0.0 - s.layout.beatOffset[Index(h)]));
    }
    beatClock_ += static_cast<double>(m) / sampleRate_ * s.tempo / 60.0;
    for (int32_t h = 0; h < kHeads; ++h) {
        const auto i = Index(h);
        if (!s.enabled[i]) continue;
        // Saturating: a tiny division would otherwise overflow the beat count.
        const int64_t beat = dspkit::TruncateToInt64(std::floor(beatClock_ / beats - s.layout.beatOffset[i]));
        if (beat != lastBeat_[i]) {
            lastBeat_[i] = beat;
            triggers[h] = true;
        }
    }
}

template <typename View>
void TapeTexture::WriteTape(View* views, const CallSettings& s, const float* inLeft, const float* inRight,
                            int32_t m) noexcept {
    const bool write = !s.freeze;
    if (s.drive == 0.0f && dspkit::AllPositiveZero(inLeft, m) && dspkit::AllPositiveZero(inRight, m)) {
        // No feedback and +0 in: the sums and the mono mix below are +0, the input itself.
        views[0].WriteFade(inLeft, m, 1, write);
        if (ActiveChannels() != 1) views[1].WriteFade(inRight, m, 1, write);
        return;
    }
    float left[kSubBlock];
    float right[kSubBlock];
    for (int32_t i = 0; i < m; ++i) {
        // The previous sub-block's conditioned output, softly saturated.
        const float fbLeft =
            s.drive != 0.0f ? std::tanh(feedbackLeft_[Index(i)] * s.drive * 1.5f) * 0.6f : 0.0f;
        const float fbRight =
            s.drive != 0.0f ? std::tanh(feedbackRight_[Index(i)] * s.drive * 1.5f) * 0.6f : 0.0f;
        left[i] = inLeft[i] + fbLeft;
        right[i] = inRight[i] + fbRight;
    }
    if (ActiveChannels() == 1) {
        for (int32_t i = 0; i < m; ++i) left[i] = (left[i] + right[i]) * 0.5f;
        views[0].WriteFade(left, m, 1, write);
    } else {
        views[0].WriteFade(left, m, 1, write);
        views[1].WriteFade(right, m, 1, write);
    }
}

texture::Parameters TapeTexture::BaseParameters(const CallSettings& s) const noexcept {
    texture::Parameters p;
    p.size = s.cloudSize;
    p.density = s.cloudDensity;
    p.overlap = s.cloudDensity;
    p.texture = s.cloudTexture;
    p.windowShape = s.cloudTexture;
    p.stereoSpread = s.cloudSpread;
    p.granularSpread = s.cloudSpread;
    p.dryWet = 1.0f;
    p.freeze = s.freeze;
    p.trigger = false;
    p.gate = true;
    p.useDeterministicSeed = s.seedDeterministic;
    p.jitterSpan = s.jitterSpan;
    return p;
}

template <typename View>
void TapeTexture::PlayHeads(View* views, const CallSettings& s, const bool* triggers, float* accumulator,
                            int32_t m) noexcept {
    const auto n = static_cast<uint64_t>(m);
    const bool locked = stretchHeadsLocked;
    const int32_t length = activeLength_;
    for (int32_t h = 0; h < kHeads; ++h) {
        const auto i = Index(h);
        if (!s.enabled[i]) continue;
        texture::Parameters p = BaseParameters(s);
        p.pitch =
            SnapToLadder(FiniteSetting(headPitch[h], 0.0f, -48.0f, 48.0f), tuningLadder, tuningLadderCount);
        const float position = FiniteSetting(headPosition[h], 0.0f, -1.0e6f, 1.0e6f);
        float scratch[2 * kSubBlock];
        switch (s.engineMode) {
            case kEngineGranular:
                p.position = Frac(position + s.cloudPosition + headPhase[h]);
                p.trigger = triggers[h];
                grainPlayers_[i].Play(views, p, scratch, n);
                break;
            case kEngineLoopingDelay: {
                p.position = Frac(position + s.cloudPosition);
                const float loop = FiniteSetting(headLoopLength[h], -1.0f, -1.0f, 1.0f);
                if (loop >= 0.0f) p.size = loop;
                loopPlayers_[i].Play(views, p, scratch, n);
                break;
            }
            default: {
                texture::StretchPlayer& player = stretchVoices_[i].player;
                // The phase spans the stretch loop; scale it so one span covers the searchable
                // stretch of tape.
                const int32_t reach = length - 4 * player.windowSize();
                const int32_t limit = player.searchLimit();
                const float scale =
                    limit < 1 || reach <= 0
                        ? 1.0f
                        : dspkit::Clamp(static_cast<float>(reach) / static_cast<float>(limit), 0.25f, 4.0f);
                const float phase = locked ? headPhase[0] : headPhase[h];
                // Every stretch head reads from head 0's position.
                const float position0 = FiniteSetting(headPosition[0], 0.0f, -1.0e6f, 1.0e6f);
                p.position = Frac(position0 + s.cloudPosition + scale * phase);
                player.LoadCorrelator(views);
                player.RunSearchSlice();
                player.Play(views, p, scratch, n);
                break;
            }
        }
        for (int32_t k = 0; k < m; ++k) {
            accumulator[2 * k] += scratch[2 * k] * s.gainLeft[i];
            accumulator[2 * k + 1] += scratch[2 * k + 1] * s.gainRight[i];
        }
    }
}

void TapeTexture::PlaySpectral(const CallSettings& s, const float* inLeft, const float* inRight,
                               float* accumulator, int32_t m) noexcept {
    if (!s.enabled[0]) return;
    texture::Parameters p = BaseParameters(s);
    p.position = s.cloudPosition;
    p.pitch = SnapToLadder(FiniteSetting(headPitch[0], 0.0f, -48.0f, 48.0f), tuningLadder, tuningLadderCount);
    p.freeze = s.freeze && spectralPrimeSamples_ <= 0;
    p.trigger = false;
    p.gate = false;
    p.quantization = s.cloudTexture;
    p.refreshRate = 0.01f + 0.99f * s.cloudDensity;
    const float d = s.cloudDensity - 0.5f;
    p.phaseRandomization = dspkit::Clamp(4.2f * d * d - 0.05f, 0.0f, 1.0f);
    const float w = s.cloudSize - 0.5f;
    p.warp = 4.0f * w * w * w + 0.5f;

    // The phase vocoder works on the live input, not the tape.
    float input[2 * kSubBlock];
    for (int32_t i = 0; i < m; ++i) {
        input[2 * i] = inLeft[i];
        input[2 * i + 1] = inRight[i];
    }
    float output[2 * kSubBlock];
    phaseVocoder_.Process(p, input, output, static_cast<uint64_t>(m));
    phaseVocoder_.Buffer();
    spectralPrimeSamples_ = std::max(0, spectralPrimeSamples_ - m);
    for (int32_t k = 0; k < m; ++k) {
        accumulator[2 * k] += output[2 * k] * s.gainLeft[0];
        accumulator[2 * k + 1] += output[2 * k + 1] * s.gainRight[0];
    }
}

void TapeTexture::UpdateTone() noexcept {
    const float tone = FiniteSetting(cloudTone, 0.0f, -1.0f, 1.0f);
    if (tone == appliedTone_) return;
    appliedTone_ = tone;
    const float amount = std::fabs(tone);
    if (amount < 1e-4f) {
        toneSign_ = 0;
        return;
    }
    toneSign_ = tone < 0.0f ? -1 : 1;
    // Dark: a low-pass from 18 kHz down to 700 Hz; thin: a high-pass from 20 Hz up to 2.2 kHz.
    const float cutoff = tone < 0.0f ? 18000.0f - 17300.0f * amount : 20.0f + 2180.0f * amount;
    toneCoef_ = 1.0f - std::exp(-kTwoPi * cutoff / sampleRate_);
}

// The players gave exact zeros (+0: the accumulator starts at +0 and adds scaled grains), and one
// frame of them through the output filters leaves every filter state as it was. Every frame of the
// sub-block then repeats that frame. A state of 0 qualifies, and so does a decay stuck a little
// above the smallest normal number, whose steps flush to nothing on the audio thread. `frame`
// receives the outputs (left, right) and the feedback sample (left, right) of that frame.
bool TapeTexture::SilentOutput(const float* accumulator, int32_t m, float* frame) const noexcept {
    if (!dspkit::AllWithin(accumulator, 2 * m, 0.0f)) return false; // not every sample is 0
    for (int32_t c = 0; c < 2; ++c) {
        const auto k = Index(c);
        const float x = 0.0f;
        // The arithmetic of the frame loop in WriteOutput.
        float y = x;
        if (toneSign_ != 0) {
            const float tone = toneState_[k] + (x - toneState_[k]) * toneCoef_;
            if (tone != toneState_[k]) return false;
            y = toneSign_ < 0 ? tone : x - tone;
        }
        const float dc = dcState_[k] + (x - dcState_[k]) * dcCoef_;
        const float blocked = x - dc;
        const float lowpass = lowpassState_[k] + (blocked - lowpassState_[k]) * lowpassCoef_;
        if (dc != dcState_[k] || lowpass != lowpassState_[k]) return false;
        frame[c] = y;
        frame[2 + c] = lowpass;
    }
    return true;
}

template <int kToneSign>
[[gnu::always_inline]] inline void TapeTexture::WriteSteadyOutput(float gain, const float* accumulator,
                                                                  float* outLeft, float* outRight,
                                                                  int32_t m) noexcept {
    // Lanes 0 and 1 are the left and right channels; the other two follow along unused.
    using Lanes = float __attribute__((vector_size(16)));
    using Bits = uint32_t __attribute__((vector_size(16)));
    const Lanes infinity{INFINITY, INFINITY, INFINITY, INFINITY};
    Lanes tone{toneState_[0], toneState_[1], 0.0f, 0.0f};
    Lanes dc{dcState_[0], dcState_[1], 0.0f, 0.0f};
    Lanes lowpass{lowpassState_[0], lowpassState_[1], 0.0f, 0.0f};
    const float toneCoef = toneCoef_;
    const float dcCoef = dcCoef_;
    const float lowpassCoef = lowpassCoef_;
    float* feedbackLeft = feedbackLeft_.data();
    float* feedbackRight = feedbackRight_.data();
    for (int32_t i = 0; i < m; ++i) {
        Lanes pair{};
        std::memcpy(&pair, accumulator + 2 * i, 2 * sizeof(float));
        const Lanes scaled = pair * gain;
        // dspkit::Sanitize on each lane: a value that is not finite (NaN compares false) becomes 0.
        const Lanes magnitude = reinterpret_cast<Lanes>(
            reinterpret_cast<Bits>(scaled) & Bits{0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu});
        const Lanes x = magnitude < infinity ? scaled : Lanes{};
        Lanes y = x;
        if constexpr (kToneSign != 0) {
            tone += (x - tone) * toneCoef;
            y = kToneSign < 0 ? tone : x - tone;
        }
        // The feedback skips the tone filter: DC blocked at 30 Hz, then softened above 7 kHz.
        dc += (x - dc) * dcCoef;
        const Lanes blocked = x - dc;
        lowpass += (blocked - lowpass) * lowpassCoef;
        outLeft[i] = y[0];
        outRight[i] = y[1];
        feedbackLeft[i] = lowpass[0];
        feedbackRight[i] = lowpass[1];
    }
    for (int32_t c = 0; c < 2; ++c) {
        if constexpr (kToneSign != 0) toneState_[Index(c)] = tone[c];
        dcState_[Index(c)] = dc[c];
        lowpassState_[Index(c)] = lowpass[c];
    }
}

DSPKIT_WIDE_CLONES void TapeTexture::WriteOutput(const CallSettings& s, const float* accumulator,
                                                 float* outLeft, float* outRight, int32_t m) noexcept {
    const float normalization =
        s.engineMode == kEngineSpectral ? kSpectralNormalization : s.layout.normalization;
    float frame[4];
    if (skipSilence_ && transitionState_ == kIdle && SilentOutput(accumulator, m, frame)) {
        Fill(outLeft, m, frame[0]);
        Fill(outRight, m, frame[1]);
        Fill(feedbackLeft_.data(), m, frame[2]);
        Fill(feedbackRight_.data(), m, frame[3]);
        // What the loop leaves: the states it found (a zero of either sign steps to +0).
        for (int32_t c = 0; c < 2; ++c) {
            const auto k = Index(c);
            if (toneSign_ != 0 && toneState_[k] == 0.0f) toneState_[k] = 0.0f;
            if (dcState_[k] == 0.0f) dcState_[k] = 0.0f;
            lowpassState_[k] = frame[2 + c];
        }
        return;
    }
    if (transitionState_ == kIdle) {
        // The gain holds for the whole call: both channels' filters in the lanes of one vector,
        // their states in registers.
        if (toneSign_ < 0) {
            WriteSteadyOutput<-1>(normalization * fadeGain_, accumulator, outLeft, outRight, m);
        } else if (toneSign_ > 0) {
            WriteSteadyOutput<1>(normalization * fadeGain_, accumulator, outLeft, outRight, m);
        } else {
            WriteSteadyOutput<0>(normalization * fadeGain_, accumulator, outLeft, outRight, m);
        }
        return;
    }
    for (int32_t i = 0; i < m; ++i) {
        if (transitionState_ == kFadingOut) {
            fadeGain_ = std::max(0.0f, fadeGain_ - fadeStep_);
        } else if (transitionState_ == kFadingIn) {
            fadeGain_ += fadeStep_;
            if (fadeGain_ >= 1.0f) {
                fadeGain_ = 1.0f;
                transitionState_ = kIdle;
            }
        }
        const float gain = normalization * fadeGain_;
        const float x[2] = {dspkit::Sanitize(accumulator[2 * i] * gain),
                            dspkit::Sanitize(accumulator[2 * i + 1] * gain)};
        float y[2];
        for (int32_t c = 0; c < 2; ++c) {
            if (toneSign_ != 0) {
                float& state = toneState_[Index(c)];
                state += (x[c] - state) * toneCoef_;
                y[c] = toneSign_ < 0 ? state : x[c] - state;
            } else {
                y[c] = x[c];
            }
            // The feedback skips the tone filter: DC blocked at 30 Hz, then softened above 7 kHz.
            dcState_[Index(c)] += (x[c] - dcState_[Index(c)]) * dcCoef_;
            const float blocked = x[c] - dcState_[Index(c)];
            lowpassState_[Index(c)] += (blocked - lowpassState_[Index(c)]) * lowpassCoef_;
        }
        outLeft[i] = y[0];
        outRight[i] = y[1];
        feedbackLeft_[Index(i)] = lowpassState_[0];
        feedbackRight_[Index(i)] = lowpassState_[1];
    }
}

} // namespace Orvane
