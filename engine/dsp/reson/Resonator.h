#pragma once
// Modal resonator: a bank of band-pass filters tuned to a stretched harmonic series, with decay set
// by damping and brightness and a pickup position that weights the partials.
#include <array>
#include <cstddef>
#include <cstdint>

#include "dspkit/Svf.h"
#include "dspkit/WideClones.h"

namespace reson {

class Resonator {
public:
    static constexpr int kMaxModes = 64;

    void Init() noexcept;

    // Plain stores; the owner passes values already in range. Frequency is in cycles per sample.
    void SetFrequency(float frequency) noexcept { frequency_ = frequency; }
    void SetStructure(float structure) noexcept { structure_ = structure; }
    void SetBrightness(float brightness) noexcept { brightness_ = brightness; }
    void SetDamping(float damping) noexcept { damping_ = damping; }
    void SetPosition(float position) noexcept { position_ = position; }
    void SetResolution(int32_t resolution) noexcept { resolution_ = resolution; }

    // Retunes the filters from the current settings; returns the number of modes below 0.49 cycles
    // per sample.
    int ComputeFilters() noexcept;

    // Writes n samples of the sum of modes 0, 2, 4... to out and of modes 1, 3, 5... to aux.
    void Process(const float* in, float* out, float* aux, std::size_t n) noexcept;

    dspkit::Svf filter(int index) const noexcept;
    int32_t resolution() const noexcept { return resolution_; }
    float previousPosition() const noexcept { return previousPosition_; }

private:
    // Samples the vector loops take at a time (the owner's steps are this long).
    static constexpr std::size_t kChunk = 24;

    template <typename T> static constexpr std::array<T, kMaxModes> Filled(T value) noexcept {
        std::array<T, kMaxModes> a{};
        a.fill(value);
        return a;
    }

    // The filters field by field, so that neighbouring modes share one vector.
    struct alignas(16) Bank {
        std::array<float, kMaxModes> g = Filled(dspkit::Svf::kInitialG);
        std::array<float, kMaxModes> r = Filled(dspkit::Svf::kInitialR);
        std::array<float, kMaxModes> h = Filled(dspkit::Svf::kInitialH);
        std::array<float, kMaxModes> s1 = Filled(0.0f);
        std::array<float, kMaxModes> s2 = Filled(0.0f);
    };

    // The settings the filters were last computed from (bit patterns), so an unchanged call skips it.
    struct Tuning {
        uint32_t frequency = 0;
        uint32_t structure = 0;
        uint32_t brightness = 0;
        uint32_t damping = 0;
        int32_t resolution = -1;
        bool operator==(const Tuning&) const noexcept = default;
    };
    Tuning CurrentTuning() const noexcept;

    // Four modes' band-pass outputs at one sample, in the lanes of a vector.
    using GroupSample = float __attribute__((vector_size(16)));
    static constexpr std::size_t kMaxGroups = kMaxModes / 4;
    // Rings kGroups groups of four modes from mode `first` over n samples of x, into band (each
    // group's row of samples). Inlined into ProcessChunk, which is built for each vector unit the
    // processor may have.
    template <std::size_t kGroups>
    [[gnu::always_inline]] inline void RingGroups(std::size_t first, const float* x, std::size_t n,
                                                  GroupSample (&band)[kMaxGroups][kChunk]) noexcept;
    // Built for each vector unit the processor may have (see WideClones.h).
    DSPKIT_WIDE_CLONES void ProcessChunk(const float* in, float* out, float* aux, std::size_t n,
                                         std::size_t active, float positionStep, float& position) noexcept;
    // Pickup weights of the first `active` modes with the pickup at a fixed place.
    const float* StillWeights(float position, std::size_t active) noexcept;

    float frequency_ = 220.0f / 48000.0f;
    float structure_ = 0.25f;
    float brightness_ = 0.5f;
    float position_ = 0.999f;
    float previousPosition_ = 0.0f;
    float damping_ = 0.3f;
    int32_t resolution_ = kMaxModes;
    Bank bank_{};

    bool tuned_ = false;
    Tuning tuning_{};
    int tunedModes_ = 0;

    // Weights for a pickup standing still, kept while it stays at the same place.
    std::array<float, kMaxModes> stillWeights_{};
    uint32_t stillPosition_ = 0;
    std::size_t stillActive_ = 0; // 0: nothing kept
};

} // namespace reson
