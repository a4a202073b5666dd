#pragma once
// The engine's reverb: the plate core plus the engine's parameter mapping, gain ramps, a wet
// extraction that lets the wrapper set its own dry level, and a half-rate mode so that the core's
// fixed delay lengths span the same times at 88.2 kHz and above as at 44.1 or 48 kHz.
#include <array>
#include <atomic>
#include <cstdint>

#include "effects/PlateReverbCore.h"

namespace Orvane {

class PlateReverb {
public:
    static constexpr float kDefaultMix = 0.3f;
    static constexpr float kDefaultSize = 0.5f;
    static constexpr float kDefaultDamping = 0.5f;

    PlateReverb() = default;
    PlateReverb(const PlateReverb&) = delete;
    PlateReverb& operator=(const PlateReverb&) = delete;

    // Clears the memory and all ramps, restarts the modulation and picks full or half rate.
    // A rate that is not a number counts as 48000, one below 8000 as 8000.
    void Prepare(double sampleRate) noexcept;

    // Processes one stereo block in place. Allocates nothing.
    void Process(float* left, float* right, uint64_t frames) noexcept;

    // The same block in pieces: BeginCell reads the settings and fixes every ramp over `frames`
    // frames, and ProcessCellPiece then processes those frames in pieces of any size, giving the
    // samples Process gives for them as one block. At half rate the cell's length must be even.
    void BeginCell(uint64_t frames) noexcept;
    void ProcessCellPiece(float* left, float* right, uint64_t frames) noexcept;

    // Engine settings, safe to call from any thread; read once per Process.
    // Values are held to 0..1; a value that is not a number gives the default.
    void SetMix(float mix) noexcept;
    void SetSize(float size) noexcept;
    void SetDamping(float damping) noexcept;
    void SetFreeze(bool freeze) noexcept { freeze_.store(freeze, std::memory_order_relaxed); }

    float Mix() const noexcept { return mix_.load(std::memory_order_relaxed); }
    float Size() const noexcept { return size_.load(std::memory_order_relaxed); }
    float Damping() const noexcept { return damping_.load(std::memory_order_relaxed); }
    bool Freeze() const noexcept { return freeze_.load(std::memory_order_relaxed); }

    int32_t RateDivisor() const noexcept { return rateDivisor_; }
    const plate::Reverb& Core() const noexcept { return core_; }
    // Silent stretches skip the core's lines (on by default; off only to compare in tests).
    void SetSkipSilence(bool skip) noexcept { core_.set_skip_silence(skip); }

private:
    static constexpr uint64_t kChunk = 256;
    using StereoChunk = std::array<plate::Frame<float>, kChunk>;

    // heldSendStep: the send ramp's step per core frame fixed by BeginCell; NaN ramps per call.
    void ProcessHalfRate(float* left, float* right, uint64_t frames, float dryTarget, float& dryRamp,
                         float dryStep, bool freeze, float heldSendStep) noexcept;
    // Ramps the send gain to dryTarget over count frames, keeping the scaled input in copy, then runs
    // the core. Since the core's own dry gain moves in step, core output - copy is the wet signal.
    void RunCore(uint64_t count, float dryTarget, StereoChunk& copy) noexcept;
    void RunCoreWithStep(uint64_t count, float step, StereoChunk& copy) noexcept;
    // A full-rate chunk that the core hears as +0 throughout (silence in, or frozen out) while the
    // core is silent and every ramp stands still: writes the samples the full path gives, without
    // running the lines, and returns true. Otherwise changes nothing and returns false.
    bool SettledSilence(float* left, float* right, uint64_t count, float sendStep, float dry, float dryStep,
                        bool freeze) noexcept;
    // Hands the settings to the core; returns the dry target and whether the input is frozen out.
    float ApplySettings(bool& freeze) noexcept;

    plate::Reverb core_;
    std::array<int16_t, plate::Reverb::kMemorySize> memory_{};
    StereoChunk frames_{};
    float sendRamp_ = 0.0f;
    float dryRamp_ = 1.0f;
    bool resetDryRamp_ = true;
    // The cell in progress (BeginCell): its targets, the running dry gain and the fixed steps.
    float cellDryTarget_ = 1.0f;
    float cellDry_ = 1.0f;
    float cellDryStep_ = 0.0f;
    float cellSendStep_ = 0.0f;
    bool cellFreeze_ = false;
    int32_t rateDivisor_ = 1;
    bool halfRatePhase_ = false;
    plate::Frame<float> pendingInput_{0.0f, 0.0f};
    plate::Frame<float> previousWet_{0.0f, 0.0f};
    std::atomic<float> mix_{kDefaultMix};
    std::atomic<float> size_{kDefaultSize};
    std::atomic<float> damping_{kDefaultDamping};
    std::atomic<bool> freeze_{false};
};

} // namespace Orvane
