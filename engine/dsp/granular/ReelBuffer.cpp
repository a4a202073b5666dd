#include "granular/ReelBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dspkit/Math.h"

namespace Daradazadod {

namespace {
using dspkit::kHalfPi;
constexpr float kStoredLimit = 4.0f;

// ceil(seconds x rate), at least 1; a rate of +inf saturates (and its memory is never had).
uint64_t FramesFor(double seconds, double rate) noexcept {
    const int64_t frames = dspkit::TruncateToInt64(std::ceil(seconds * rate), 1);
    return frames < 1 ? 1 : static_cast<uint64_t>(frames);
}

uint64_t TruncatedFrames(double seconds, double rate) noexcept {
    const int64_t frames = dspkit::TruncateToInt64(seconds * rate, 0);
    return frames < 0 ? 0 : static_cast<uint64_t>(frames);
}

float StoredValue(float x) noexcept { return std::clamp(dspkit::Sanitize(x), -kStoredLimit, kStoredLimit); }
} // namespace

ReelBuffer::ReelBuffer(float constructionRate) noexcept
    : sampleRate_(constructionRate >= 1.0f ? constructionRate : 1.0f),
      capacityFrames_(FramesFor(150.0, sampleRate_)), maxLoopFrames_(FramesFor(120.0, sampleRate_)) {
    shadow_.ringSize = TruncatedFrames(0.03, sampleRate_) + 1;
}

ReelBuffer::~ReelBuffer() { std::free(storage_.load(std::memory_order_acquire)); }

bool ReelBuffer::AllocateStorage() noexcept {
    if (HasStorage()) return true;
    const uint64_t ring = shadow_.ringSize;
    constexpr uint64_t kMaxFramesPerHalf = SIZE_MAX / sizeof(float) / 2;
    if (ring > kMaxFramesPerHalf || capacityFrames_ > kMaxFramesPerHalf - ring) return false;
    // calloc: the pages come zeroed from the system and most of the 150 s capacity is never
    // touched by a 0.8 s loop, so it costs little real memory.
    auto* block = static_cast<float*>(std::calloc(2 * capacityFrames_ + 2 * ring, sizeof(float)));
    if (block == nullptr) return false;
    float* expected = nullptr;
    if (!storage_.compare_exchange_strong(expected, block, std::memory_order_acq_rel))
        std::free(block); // another control thread won the race
    return true;
}

void ReelBuffer::Configure(float sampleRateHz) noexcept {
    sampleRate_ = sampleRateHz >= 1.0f ? sampleRateHz : 1.0f;
    loopLength_ = std::min(maxLoopFrames_, TruncatedFrames(0.8, sampleRate_));
    boundaryFadeLength_ =
        loopLength_ < 8 ? 0 : std::min(loopLength_ / 4, TruncatedFrames(0.005, sampleRate_));
    shadow_.Restart(loopLength_ >= 16 ? std::min(loopLength_ / 8, TruncatedFrames(0.03, sampleRate_)) : 0);
    if (float* block = Storage()) {
        const uint64_t ring = shadow_.ringSize;
        std::memset(block, 0, loopLength_ * sizeof(float));
        std::memset(block + capacityFrames_, 0, loopLength_ * sizeof(float));
        std::memset(block + 2 * capacityFrames_, 0, 2 * ring * sizeof(float));
    }
    feedback_ = 0.0f;
    writeIndex_ = 0;
    // Memory just zeroed holds a whole loop of silence already.
    storageSeen_ = Storage() != nullptr;
    silentRun_ = storageSeen_ ? loopLength_ + shadow_.length : 0;
    recording_.store(true, std::memory_order_relaxed);
}

void ReelBuffer::SetFeedback(float amount) noexcept {
    feedback_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

float ReelBuffer::FadeGain(uint64_t w) const noexcept {
    const uint64_t fade = boundaryFadeLength_;
    if (fade == 0 || loopLength_ < 2 * fade) return 1.0f;
    // The ends get sin(pi / 2F), never 0, so the first and last samples of the loop still sound.
    if (w < fade) return std::sin(static_cast<float>(w + 1) / static_cast<float>(fade) * kHalfPi);
    if (w >= loopLength_ - fade)
        return std::sin(static_cast<float>(loopLength_ - w) / static_cast<float>(fade) * kHalfPi);
    return 1.0f;
}

void ReelBuffer::RecordSampleWithFeedback(float left, float right) noexcept {
    if (!IsRecording() || loopLength_ == 0) return;
    const uint64_t w = writeIndex_ < loopLength_ ? writeIndex_ : 0;
    if (float* block = Storage()) {
        // Memory that appeared since the last preparation comes zeroed from the system.
        if (!storageSeen_) {
            storageSeen_ = true;
            silentRun_ = loopLength_ + shadow_.length;
        }
        float* leftChannel = block;
        float* rightChannel = block + capacityFrames_;
        const float oldLeft = leftChannel[w];
        const float oldRight = rightChannel[w];
        const float gain = FadeGain(w);
        const float newLeft = dspkit::Sanitize(left + feedback_ * oldLeft) * gain;
        const float newRight = dspkit::Sanitize(right + feedback_ * oldRight) * gain;
        float* ring = block + 2 * capacityFrames_;
        shadow_.Push(ring, ring + shadow_.ringSize, oldLeft, oldRight);
        leftChannel[w] = StoredValue(newLeft);
        rightChannel[w] = StoredValue(newRight);
        const bool silent = leftChannel[w] == 0.0f && rightChannel[w] == 0.0f;
        silentRun_ = silent ? std::min(silentRun_ + 1, capacityFrames_ + shadow_.ringSize) : 0;
    } else {
        shadow_.Push(nullptr, nullptr, 0.0f, 0.0f);
        silentRun_ = 0; // memory may appear at any time; count only what is stored
    }
    writeIndex_ = w + 1 < loopLength_ ? w + 1 : 0;
}

ReelReader ReelBuffer::Reader() const noexcept {
    const float* block = Storage();
    if (block == nullptr)
        return ReelReader(nullptr, nullptr, nullptr, nullptr, loopLength_, writeIndex_, shadow_);
    const float* ring = block + 2 * capacityFrames_;
    return ReelReader(block, block + capacityFrames_, ring, ring + shadow_.ringSize, loopLength_, writeIndex_,
                      shadow_);
}

} // namespace Daradazadod
