#include "exciters/StrumExciter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cmath>

#include "dspkit/Math.h"
#include "dspkit/SampleChecks.h"
#include "exciters/SampleRate.h"

namespace Orvane {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kMinHistoryLength = 2048;
// Sample counts are held far below anything that could overflow later arithmetic.
constexpr double kMaxSampleCount = 1.0e12;

std::size_t HistoryLengthFor(double sampleRate) noexcept {
    return std::max(kMinHistoryLength, static_cast<std::size_t>(2.0 * sampleRate));
}

// Truncated sample count of a duration; infinite or huge durations saturate instead of reaching an
// undefined float-to-integer conversion.
std::size_t SamplesFromMs(double ms, double sampleRate) noexcept {
    const double samples = ms * 0.001 * sampleRate;
    if (!(samples > 0.0)) return 0;
    return static_cast<std::size_t>(std::min(samples, kMaxSampleCount));
}

// Raises a control to its floor; NaN takes the floor too.
float AtLeast(float value, float floor) noexcept { return value > floor ? value : floor; }

} // namespace

StrumExciter::StrumExciter() noexcept : historyLength_(HistoryLengthFor(sampleRate_)) { updateDerived(); }

void StrumExciter::init(double sampleRate) {
    sampleRate_ = UsableSampleRate(sampleRate);
    historyLength_ = HistoryLengthFor(sampleRate_);
    history_.assign(historyLength_, 0.0f);
    historyWritePos_ = 0;
    historyZeroRun_ = history_.size();
    updateDerived();
    bursts_.fill(Burst{});
    noiseState_ = kInitialNoiseState;
    eventReadIndex_.store(0, std::memory_order_relaxed);
    eventWriteIndex_.store(0, std::memory_order_release);
}

void StrumExciter::setCharacter(float attackMs, float decayMs, float releaseMs, float highPassHz,
                                float burstLengthMs, float level, bool noiseOnly) noexcept {
    burstLengthMs_ = AtLeast(burstLengthMs, 4.0f);
    attackMs_ = AtLeast(attackMs, 0.05f);
    decayMs_ = AtLeast(decayMs, 1.0f);
    releaseMs_ = AtLeast(releaseMs, 0.5f);
    highPassHz_ = AtLeast(highPassHz, 20.0f);
    // An infinite gain would turn the burst's silent first sample into NaN; treat it as no gain.
    level_ = std::isfinite(level) ? AtLeast(level, 0.0f) : 0.0f;
    noiseOnly_ = noiseOnly;
    updateDerived();
}

void StrumExciter::updateDerived() noexcept {
    // Each member is written once with its final value: the engine may change the character from
    // the control side between (or, with plain stores, during) blocks, and a half-updated value
    // such as a burst longer than the ring must never be visible.
    const double sr = sampleRate_;
    const std::size_t attack = std::max<std::size_t>(1, SamplesFromMs(attackMs_, sr));
    const std::size_t release = std::max<std::size_t>(1, SamplesFromMs(releaseMs_, sr));
    // The envelope needs room for its attack and release; the replayed stretch must fit the ring.
    const std::size_t burst = std::max(SamplesFromMs(burstLengthMs_, sr), attack + release + 8);
    const double rc = 1.0 / (2.0 * kPi * static_cast<double>(highPassHz_));
    attackSamples_ = attack;
    releaseSamples_ = release;
    decaySamples_ = static_cast<float>(std::max<std::size_t>(1, SamplesFromMs(decayMs_, sr)));
    burstLength_ = std::min(burst, historyLength_ - 1);
    highPassCoefficient_ = static_cast<float>(rc / (rc + 1.0 / sr));
}

bool StrumExciter::queueStrum(float position, float amplitude) noexcept {
    const uint32_t write = eventWriteIndex_.load(std::memory_order_relaxed);
    const uint32_t next = (write + 1) % kEventRingSize;
    if (next == eventReadIndex_.load(std::memory_order_acquire)) return false;
    events_[write] = StrumEvent{dspkit::Clamp(amplitude, 0.0f, 1.0f), dspkit::Clamp(position, 0.0f, 1.0f)};
    eventWriteIndex_.store(next, std::memory_order_release);
    return true;
}

uint32_t StrumExciter::pendingStrums() const noexcept {
    const uint32_t write = eventWriteIndex_.load(std::memory_order_acquire);
    const uint32_t read = eventReadIndex_.load(std::memory_order_acquire);
    return (write + kEventRingSize - read) % kEventRingSize;
}

std::size_t StrumExciter::activeBurstCount() const noexcept {
    return static_cast<std::size_t>(
        std::count_if(bursts_.begin(), bursts_.end(), [](const Burst& b) { return b.active; }));
}

void StrumExciter::pushHistory(const float* left, const float* right, int32_t n) noexcept {
    if (history_.empty() || n <= 0) return;
    // (+0 + +0) * 0.5 is +0: silence over a silent history stores what is already there.
    const bool zeros = left != nullptr && right != nullptr && dspkit::AllPositiveZero(left, n) &&
                       dspkit::AllPositiveZero(right, n);
    const std::size_t length = history_.size();
    const auto count = static_cast<std::size_t>(n);
    if (zeros && historyZeroRun_ >= length) {
        historyWritePos_ = (historyWritePos_ + count) % length;
        return;
    }
    historyZeroRun_ = zeros ? std::min(length, historyZeroRun_ + count) : 0;
    // A NaN kept here would be replayed by every later strum, and the engine clamps the excitation
    // so that NaN would land as a full-scale click; silence is stored instead.
    float* const history = history_.data();
    std::size_t position = historyWritePos_;
    if (left != nullptr && right != nullptr) {
        // Up to the ring's end and on from its start, four samples per vector where a run allows
        // (every sample as the plain loop computes it: the mean, a value that is not finite as 0).
        using Four = float __attribute__((vector_size(16)));
        using FourBits = uint32_t __attribute__((vector_size(16)));
        const Four infinity{INFINITY, INFINITY, INFINITY, INFINITY};
        std::size_t i = 0;
        while (i < count) {
            const std::size_t run = std::min(count - i, length - position);
            std::size_t k = 0;
            for (; k + 4 <= run; k += 4) {
                Four l, r;
                std::memcpy(&l, left + i + k, sizeof l);
                std::memcpy(&r, right + i + k, sizeof r);
                const Four mean = (l + r) * 0.5f;
                const Four magnitude = reinterpret_cast<Four>(reinterpret_cast<FourBits>(mean) & 0x7fffffffu);
                const Four kept = magnitude < infinity ? mean : Four{};
                std::memcpy(history + position + k, &kept, sizeof kept);
            }
            for (; k < run; ++k)
                history[position + k] = dspkit::Sanitize((left[i + k] + right[i + k]) * 0.5f);
            i += run;
            position += run;
            if (position >= length) position = 0;
        }
    } else {
        for (int32_t i = 0; i < n; ++i) {
            const float l = left != nullptr ? left[i] : 0.0f;
            const float r = right != nullptr ? right[i] : 0.0f;
            history[position] = dspkit::Sanitize((l + r) * 0.5f);
            if (++position >= length) position = 0;
        }
    }
    historyWritePos_ = position;
}

float StrumExciter::render(float* out, int32_t n, float gain) noexcept {
    if (history_.empty()) return 0.0f;
    takeEvents();
    if (n <= 0 || out == nullptr) return 0.0f;
    // The engine's duck is finite; anything else would poison the excitation, so add nothing.
    const float renderGain = std::isfinite(gain) ? gain : 0.0f;
    float peak = 0.0f;
    for (Burst& burst : bursts_) {
        if (burst.active)
            peak = std::max(peak, renderBurst(burst, out, static_cast<std::size_t>(n), renderGain));
    }
    return peak;
}

void StrumExciter::takeEvents() noexcept {
    const uint32_t write = eventWriteIndex_.load(std::memory_order_acquire);
    uint32_t read = eventReadIndex_.load(std::memory_order_relaxed);
    if (read == write) return;
    while (read != write) {
        startBurst(events_[read]);
        read = (read + 1) % kEventRingSize;
    }
    eventReadIndex_.store(read, std::memory_order_release);
}

void StrumExciter::startBurst(const StrumEvent& event) noexcept {
    const std::size_t length = history_.size();
    const std::size_t burstLength = burstLength_;
    const std::size_t span = length - 1 - burstLength;
    const std::size_t base = length + historyWritePos_ - burstLength;

    // A new strum takes a free slot; when all eight ring, the first one is restarted.
    auto slot = std::find_if(bursts_.begin(), bursts_.end(), [](const Burst& b) { return !b.active; });
    Burst& burst = slot != bursts_.end() ? *slot : bursts_[0];
    burst.active = true;
    burst.playedSamples = 0;
    burst.previousInput = 0.0f;
    burst.previousOutput = 0.0f;
    burst.gain = (event.amplitude * 0.7f + 0.3f) * level_;
    // Position 0 replays the newest stretch, position 1 the oldest one in the ring.
    const auto offset =
        static_cast<std::size_t>(static_cast<double>(event.position) * static_cast<double>(span));
    burst.start = (base - offset) % length;

    if (noiseOnly_) {
        burst.useNoise = true;
        return;
    }
    // A sparse energy probe (at most 17 points) is enough to tell silence from sound.
    const std::size_t step = burstLength / 16 + 1;
    float energy = 0.0f;
    for (std::size_t k = 0; k < burstLength; k += step) {
        const float x = history_[(burst.start + k) % length];
        energy += x * x;
    }
    burst.useNoise = kEnergyThreshold > energy;
}

float StrumExciter::nextNoise() noexcept {
    noiseState_ = noiseState_ * 1664525u + 1013904223u;
    return static_cast<float>(noiseState_ >> 9) * (1.0f / 4194304.0f) - 1.0f;
}

float StrumExciter::renderBurst(Burst& burst, float* out, std::size_t n, float gain) noexcept {
    const std::size_t length = history_.size();
    const std::size_t burstLength = burstLength_;
    const std::size_t attack = attackSamples_;
    const std::size_t release = releaseSamples_;
    // Signed, because a ring shorter than attack + release leaves the release longer than the burst.
    const auto releaseStart = static_cast<int64_t>(burstLength) - static_cast<int64_t>(release);
    const float a = highPassCoefficient_;
    float peak = 0.0f;
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t i = burst.playedSamples;
        if (i >= burstLength) {
            burst.active = false;
            break;
        }
        const float x = burst.useNoise ? nextNoise() : history_[(i + burst.start) % length];
        const float y = (burst.previousOutput + x - burst.previousInput) * a;
        burst.previousInput = x;
        burst.previousOutput = y;
        float envelope = i < attack ? static_cast<float>(i) / static_cast<float>(attack)
                                    : std::exp(-static_cast<float>(i - attack) / decaySamples_);
        if (static_cast<int64_t>(i) >= releaseStart) {
            envelope *= static_cast<float>(burstLength - i) / static_cast<float>(release);
        }
        // Extreme history or level values can overflow, alone or summed with other bursts; such a
        // sample is dropped rather than handed on as inf or NaN.
        const float sample = dspkit::Sanitize(y * envelope * burst.gain * gain);
        out[j] = dspkit::Sanitize(out[j] + sample);
        peak = std::max(peak, std::fabs(sample));
        burst.playedSamples = i + 1;
    }
    return peak;
}

} // namespace Orvane
