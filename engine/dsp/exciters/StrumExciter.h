#pragma once
// Strum exciter: each strum gesture starts a short burst that replays a stretch of the instrument's
// own recent output (chosen by the strum position) through a one-pole high-pass and an
// attack/decay/release envelope. A quiet stretch, or the noise-only setting, uses white noise
// instead. Up to eight bursts overlap.
//
// Threads: queueStrum is the one producer of the strum ring (control side); render is its one
// consumer (audio thread). init allocates and runs where the engine prepares; pushHistory and
// render run on the audio thread and never allocate.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvane {

class StrumExciter {
public:
    static constexpr std::size_t kMaxBursts = 8;
    // One slot stays free to tell a full ring from an empty one: at most 7 strums wait.
    static constexpr uint32_t kEventRingSize = 8;
    static constexpr uint32_t kInitialNoiseState = 625341585u;
    // Below this energy (sum of squares over at most 17 points) a history stretch counts as silent.
    static constexpr float kEnergyThreshold = 0.0001f;

    struct Burst {
        bool active = false;
        bool useNoise = false;
        std::size_t playedSamples = 0;
        std::size_t start = 0; // first history index replayed
        float gain = 0.0f;
        float previousInput = 0.0f;
        float previousOutput = 0.0f;
    };

    struct StrumEvent {
        float amplitude = 0.0f; // 0..1
        float position = 0.0f;  // 0..1: 0 = the most recent audio, 1 = the oldest
    };

    StrumExciter() noexcept;

    // Allocates the two-second history ring (at least 2048 samples) and resets everything else:
    // bursts, queued strums and the noise generator.
    void init(double sampleRate);

    // Burst shape. Each value is raised to its floor (burst 4 ms, attack 0.05 ms, decay 1 ms,
    // release 0.5 ms, high-pass 20 Hz, level 0; NaN takes the floor, an infinite level counts as
    // 0); running bursts follow from their next sample on. Plain stores, read at the next render.
    void setCharacter(float attackMs, float decayMs, float releaseMs, float highPassHz, float burstLengthMs,
                      float level, bool noiseOnly) noexcept;

    // Queues one strum; both values are clamped to 0..1. Returns false (and drops the strum) when
    // seven strums are already waiting. Control side.
    bool queueStrum(float position, float amplitude) noexcept;

    // Appends the mono mix (left + right) / 2 of n output frames to the history ring. A null channel
    // counts as silence and a non-finite frame is stored as 0. Does nothing before init.
    void pushHistory(const float* left, const float* right, int32_t n) noexcept;

    // Starts the queued strums, then adds n samples of every running burst, times gain, into out.
    // With n <= 0 (or no buffer) the strums are still taken but nothing is added. A non-finite gain
    // adds nothing, and a sample that would overflow is dropped, so no inf or NaN is ever written.
    // Returns the peak magnitude of what was added. Does nothing before init (strums stay queued).
    float render(float* out, int32_t n, float gain) noexcept;

    double sampleRate() const noexcept { return sampleRate_; }
    // The ring's length; the ring itself exists only after init.
    std::size_t historyLength() const noexcept { return historyLength_; }
    bool initialised() const noexcept { return !history_.empty(); }
    float historySample(std::size_t index) const noexcept {
        return history_.empty() ? 0.0f : history_[index % history_.size()];
    }
    std::size_t historyWritePosition() const noexcept { return historyWritePos_; }
    std::size_t burstLength() const noexcept { return burstLength_; }
    std::size_t attackSamples() const noexcept { return attackSamples_; }
    std::size_t releaseSamples() const noexcept { return releaseSamples_; }
    float decaySamples() const noexcept { return decaySamples_; }
    float highPassCoefficient() const noexcept { return highPassCoefficient_; }
    float level() const noexcept { return level_; }
    bool noiseOnly() const noexcept { return noiseOnly_; }
    const Burst& burst(std::size_t index) const noexcept { return bursts_[index % kMaxBursts]; }
    std::size_t activeBurstCount() const noexcept;
    uint32_t pendingStrums() const noexcept;

private:
    void updateDerived() noexcept;
    void takeEvents() noexcept;
    void startBurst(const StrumEvent& event) noexcept;
    float renderBurst(Burst& burst, float* out, std::size_t n, float gain) noexcept;
    float nextNoise() noexcept;

    double sampleRate_ = 48000.0;
    std::vector<float> history_;
    std::size_t historyLength_ = 0;
    std::size_t historyWritePos_ = 0;
    // Most recent history samples known to be +0, up to the history's length: a history of
    // nothing but +0 takes more +0 samples by moving its write position only.
    std::size_t historyZeroRun_ = 0;
    float burstLengthMs_ = 35.0f;
    float attackMs_ = 1.0f;
    float decayMs_ = 30.0f;
    float releaseMs_ = 3.0f;
    float highPassHz_ = 350.0f;
    float level_ = 4.0f;
    bool noiseOnly_ = true;
    std::size_t burstLength_ = 0;
    std::size_t attackSamples_ = 1;
    std::size_t releaseSamples_ = 1;
    float decaySamples_ = 1.0f;
    float highPassCoefficient_ = 0.0f;
    std::array<Burst, kMaxBursts> bursts_{};
    std::array<StrumEvent, kEventRingSize> events_{};
    // Each index is written by one side only; release/acquire publishes the event slots.
    std::atomic<uint32_t> eventReadIndex_{0};
    std::atomic<uint32_t> eventWriteIndex_{0};
    uint32_t noiseState_ = kInitialNoiseState;
};

} // namespace Orvane
