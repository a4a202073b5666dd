#pragma once
// The spectral processing of one channel between the forward and the inverse transform: magnitudes
// and phases, a bank of stored magnitude "textures" written and replayed at a position, a spectral
// warp, a pitch shift by bin stretching, magnitude quantisation and a phase advance with
// randomisation.
//
// Spectra use the FFT layout (cosine parts at 1..c-1, sine parts at c + 1..2c - 1, c = fftSize / 2).
// Only the lowest fftSize / 2 - 16 bins are processed; the top 16 below Nyquist are always cleared.
// All memory is the caller's (the phase vocoder's work areas); nothing is allocated.
#include <array>
#include <cstddef>
#include <cstdint>

#include "texture/Parameters.h"

namespace texture {

// Warp curves, cubic coefficients highest power first. Row 2 is the identity; warp 0..1 sweeps
// rows 0..4 (row 5 repeats row 4 so that warp 1 can interpolate towards it).
inline constexpr float kWarpPolynomials[6][4] = {
    {10.5882f, -14.8824f, 5.29412f, 0.0f},
    {-7.3333f, 9.0f, -1.79167f, 0.125f},
    {0.0f, 0.0f, 1.0f, 0.0f},
    {0.0f, 0.5f, 0.5f, 0.0f},
    {-7.3333f, 9.5f, -2.416667f, 0.25f},
    {-7.3333f, 9.5f, -2.416667f, 0.25f},
};

class SpectralFrameTransform {
public:
    static constexpr int32_t kMaxTextureSlots = 7;
    static constexpr int32_t kSkippedTopBins = 16;

    // Floats needed per texture slot for a frame size.
    static constexpr int32_t BinsFor(int32_t fftSize) noexcept { return fftSize / 2 - kSkippedTopBins; }

    // `memory` holds `slots` arrays of BinsFor(fftSize) floats: the first slots - 1 store magnitudes,
    // the last holds the 16-bit phases and phase steps. Everything is zeroed. With fewer than two
    // slots, no memory or a frame too small to process, the transform passes spectra unchanged.
    void Init(float* memory, int32_t fftSize, int32_t slots) noexcept;

    // One frame: `in` is the forward transform's spectrum (used as scratch), `out` receives the
    // spectrum for the inverse transform. Both hold fftSize floats and must not overlap.
    void Process(const Parameters& parameters, float* in, float* out) noexcept;

    bool active() const noexcept { return numTextures_ >= 1; }
    int32_t numTextures() const noexcept { return numTextures_; }
    int32_t size() const noexcept { return size_; }
    const float* texture(int32_t index) const noexcept { return textures_[static_cast<std::size_t>(index)]; }
    const uint16_t* phases() const noexcept { return phases_; }
    const uint16_t* phaseDeltas() const noexcept { return phaseDeltas_; }

    // The steps of Process, public so that each can be checked on its own. Positions, rates and
    // amounts are expected in 0..1 (Process clamps them).

    // Cosine/sine pairs of bins 1..size-1 -> magnitude in x[i]. Records the phase and its change
    // from the stored phase, which the last SetPhases had already advanced by its step.
    void RectangularToPolar(float* x) noexcept;
    // Blends the magnitudes into the two textures around `position` at `refreshRate`.
    void StoreMagnitudes(const float* magnitudes, float position, float refreshRate) noexcept;
    void ReplayMagnitudes(float* out, float position) const noexcept;
    // dst[i] = src read at warp curve(i / size) * size, for bins 1..size-1.
    void WarpMagnitudes(const float* src, float* dst, float warp) const noexcept;
    // Stretches (ratio > 1) or squeezes (ratio < 1) the magnitudes along the bins; bin 1 stays put.
    void ShiftMagnitudes(const float* src, float* dst, float ratio) const noexcept;
    void QuantizeMagnitudes(float* x, float amount) const noexcept;
    // Writes each bin's output phase (16-bit units, as int32) into the sine half of x and advances
    // the stored phases by their steps times `ratio`.
    void SetPhases(float* x, float randomization, float ratio) noexcept;
    void PolarToRectangular(float* x) const noexcept;

    // 2^(semitones / 12) from the semitone tables; non-finite input counts as 0.
    static float PitchRatio(float semitones) noexcept;

private:
    struct TexturePair {
        float* a;
        float* b;
        float fraction;
    };
    TexturePair PairAt(float position) const noexcept;

    int32_t fftSize_ = 0;
    int32_t numTextures_ = 0;
    int32_t size_ = 0;
    std::array<float*, kMaxTextureSlots> textures_{};
    uint16_t* phases_ = nullptr;
    uint16_t* phaseDeltas_ = nullptr;
};

} // namespace texture
