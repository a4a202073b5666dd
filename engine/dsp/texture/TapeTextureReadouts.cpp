// Read-outs of the tape for the editor's tape view and the test hooks. The display functions read
// relaxed mirrors and the tape through the views' relaxed loads, so they never race with the
// recording; the Debug* hooks are for an idle engine.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "texture/TapeTexture.h"

namespace Orvane {

namespace {

// A display never samples more than about this many tape samples per point.
constexpr int32_t kMaxSamplesPerPoint = 192;

} // namespace

// Splits the active length into equal stretches, one per point, and stores the largest magnitude
// of each, taken over both channels on a stereo tape. Returns the number of points written, or 0
// with the output left untouched when there is nothing to read.
int32_t TapeTexture::CopyWaveform(float* out, int32_t points) const noexcept {
    if (out == nullptr || points < 1) return 0;
    // Read once into a local, so that the capacity limit, the channel count and the choice of
    // views all follow the same mode even if the active one changes during the call.
    const int32_t tapeMode = activeTapeMode_;
    // Never beyond the memory of the mode read, even if the mode and length change meanwhile.
    const int32_t length = std::min<int32_t>(std::max<int32_t>(activeLength_, 0), RawCapacity(tapeMode));
    if (length < 1) return 0;
    const bool stereo = FormatOf(tapeMode).channels == 2;
    const float samplesPerPoint = static_cast<float>(length) / static_cast<float>(points);

    auto peaks = [&](const auto* views) {
        for (int32_t i = 0; i < points; ++i) {
            const auto begin = static_cast<int32_t>(std::floor(static_cast<float>(i) * samplesPerPoint));
            const int32_t end = std::min(
                static_cast<int32_t>(std::floor(static_cast<float>(i + 1) * samplesPerPoint)), length);
            // With more points than samples some stretches are empty: 4 samples over 8 points give
            // 0.5 samples per point, so point 0 covers nothing and reads 0, while point 1 covers
            // sample 0.
            if (begin >= end) {
                out[i] = 0.0f;
                continue;
            }
            const int32_t span = end - begin;
            // Long stretches are sampled sparsely to bound the cost: a span of 1000 gives a step
            // of 5, about 200 reads. A peak lying between the steps can be missed.
            const int32_t step = span <= kMaxSamplesPerPoint ? 1 : span / kMaxSamplesPerPoint;
            int32_t peak = views[0].PeakMagnitude(begin, end, step);
            if (stereo) peak = std::max(peak, views[1].PeakMagnitude(begin, end, step));
            out[i] = static_cast<float>(peak) / 32768.0f;
        }
    };
    switch (tapeMode) {
        case kTapeMuLawStereo:
            peaks(muLawStereoViews_.data());
            break;
        case kTapeMono16:
            peaks(mono16Views_.data());
            break;
        case kTapeMuLawMono:
            peaks(muLawMonoViews_.data());
            break;
        default:
            peaks(stereo16Views_.data());
            break;
    }
    return points;
}

float TapeTexture::WriteHeadNorm() const noexcept {
    const int32_t length = activeLength_;
    return length > 0 ? static_cast<float>(writeHeadMirror_) / static_cast<float>(length) : 0.0f;
}

// In stretch mode every head takes its position setting from head 0, and with locked heads its
// phase too; otherwise each head uses its own. The sum may pass the loop end, so only its fraction
// is kept: 0.75 + 0.5 gives 0.25.
float TapeTexture::HeadPositionNorm(int32_t head) const noexcept {
    if (head < 0 || head >= kHeads) return 0.0f;
    const bool stretch = activeEngineMode_ == kEngineStretch;
    const int32_t positionHead = stretch ? 0 : head;
    const int32_t phaseHead = stretch && stretchHeadsLocked ? 0 : head;
    const float sum = FiniteSetting(cloudPosition, 0.0f, 0.0f, 1.0f) +
                      FiniteSetting(headPosition[positionHead], 0.0f, -1.0e6f, 1.0e6f) + headPhase[phaseHead];
    return Frac(sum);
}

// The result is in tape loops per second. A 96000-sample tape at 48000 Hz passes 0.5 times a
// second at normal speed.
float TapeTexture::HeadVelocity(int32_t head) const noexcept {
    if (head < 0 || head >= kHeads) return 0.0f;
    const int32_t length = activeLength_;
    const float loopsPerSecond = length >= 1 ? sampleRate_ / static_cast<float>(length) : 0.0f;
    const bool stretch = activeEngineMode_ == kEngineStretch;
    const int32_t k = stretch && stretchHeadsLocked ? 0 : head;
    // Unsynced speed is a percentage, negative for reverse: 100 gives one tape length per tape
    // duration.
    if (!headSync[k]) return loopsPerSecond * 0.01f * FiniteSetting(headSpeed[k], 0.0f, -200.0f, 200.0f);
    const float beats = FiniteSetting(headSyncBeats[k], 0.0f, -1.0e30f, 1.0e30f);
    if (beats == 0.0f) return 0.0f;
    // In stretch mode 4 beats mean normal speed and 8 mean half. In the other modes the beats are
    // the time for one whole loop, so 4 beats at 120 BPM give 0.5 loops per second.
    const float velocity =
        stretch ? loopsPerSecond * 4.0f / beats : FiniteSetting(tempo, 120.0f, 20.0f, 300.0f) / 60.0f / beats;
    // A tiny but non-zero beat count can overflow the division, so an infinite result is reported
    // as standing still.
    return std::isfinite(velocity) ? velocity : 0.0f;
}

float TapeTexture::TexturePlayhead() const noexcept {
    return Frac(FiniteSetting(cloudPosition, 0.0f, 0.0f, 1.0f) +
                FiniteSetting(headPosition[0], 0.0f, -1.0e6f, 1.0e6f) + headPhase[0]);
}

float TapeTexture::BufferLengthSeconds() const noexcept {
    return sampleRate_ > 0.0f ? static_cast<float>(activeLength_) / sampleRate_ : 0.0f;
}

// ---- test hooks ----

void TapeTexture::DebugWriteKnownTapeSignal(const float* left, const float* right, int32_t frames) {
    if (left == nullptr || right == nullptr || frames < 1 || !initialised_) return;
    if (ActiveChannels() == 1) {
        std::vector<float> mono(static_cast<std::size_t>(frames));
        // A mono tape gets the average of both inputs, so 0.5 and 0.25 are written as 0.375. The
        // temporary vector allocates.
        for (int32_t i = 0; i < frames; ++i) mono[static_cast<std::size_t>(i)] = (left[i] + right[i]) * 0.5f;
        WithActiveViews([&](auto* views) { views[0].WriteFade(mono.data(), frames, 1, true); });
    } else {
        WithActiveViews([&](auto* views) {
            views[0].WriteFade(left, frames, 1, true);
            views[1].WriteFade(right, frames, 1, true);
        });
    }
    // Both channels were written with the same frame count, so the first view's head stands for
    // the pair.
    WithActiveViews([this](auto* views) { writeHeadMirror_ = views[0].writeHead(); });
}

void TapeTexture::DebugResyncWriteHeads() noexcept {
    if (!initialised_) return;
    ResetActiveWriteHeads();
    // The mirror is cleared together with the heads, or WriteHeadNorm would keep showing the old
    // place.
    writeHeadMirror_ = 0;
}

float TapeTexture::DebugDecodeSample(int32_t channel, int32_t index) const noexcept {
    if (!initialised_ || index < 0) return 0.0f;
    float value = 0.0f;
    WithActiveViews([&](const auto* views) {
        const auto& view = views[channel == 1 ? 1 : 0];
        // Indices in the interpolation tail past the capacity are readable too; anything beyond
        // returns 0.
        if (index < view.capacity() + texture::kInterpolationTail)
            value = static_cast<float>(view.LoadSample(index)) / 32768.0f;
    });
    return value;
}

float TapeTexture::DebugRawInt16Read(int32_t channel, int32_t index) const noexcept {
    const int64_t words = static_cast<int64_t>(tape_.size());
    // The second channel starts halfway through the memory: with 1000 words, channel 1 at index 10
    // reads word 510. The word is returned as stored, without decoding the tape format.
    const int64_t word = (channel == 1 ? words / 2 : 0) + static_cast<int64_t>(index);
    if (index < 0 || word >= words) return 0.0f;
    // The tape memory itself is not const; the read is a relaxed atomic load like the display's.
    auto* memory = const_cast<int16_t*>(tape_.data());
    const int16_t v = std::atomic_ref<int16_t>(memory[word]).load(std::memory_order_relaxed);
    return static_cast<float>(v) / 32768.0f;
}

} // namespace Orvane
