#pragma once
// The spectrograph skin apart from the GPU: each frame the output's scope window is mixed to mono,
// windowed and transformed, and one column of compressed magnitudes is planned for the ring
// texture's next column; note onsets and the pointer add ripples the picture overlays.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "visualizers/VizFrameInput.h"

struct PFFFT_Setup;

namespace MirelumeApp {

struct SpectroStyle {
    int cols = 256;
    float gain = 3.4f;
    float compress = 0.35f;
    int maxRipples = 12;
    float rippleLife = 1.3f;
    float touchSpawnGap = 0.04f;
};

// GPU records, little-endian 4-byte fields.
struct SpectroU {
    std::uint32_t writeCol = 0, cols = 256, bins = 128;
    float time = 0, aspect = 1;
    std::uint32_t rippleCount = 0, zero0 = 0, zero1 = 0;
    bool operator==(const SpectroU&) const = default;
};
struct SpectroRipple {
    float u = 0, v = 0, age = 0, amp = 0;
    bool operator==(const SpectroRipple&) const = default;
};
static_assert(sizeof(SpectroU) == 32 && sizeof(SpectroRipple) == 16);

// A real FFT of one length with its work arrays. Made whole or not at all.
class SpectroFFT {
public:
    static std::unique_ptr<SpectroFFT> make(int n);
    ~SpectroFFT();
    SpectroFFT(const SpectroFFT&) = delete;
    SpectroFFT& operator=(const SpectroFFT&) = delete;
    int size() const { return n_; }
    // In place: n samples in, the ordered spectrum out (DC, Nyquist, then bins 1 … n/2 − 1).
    void forward(float* data);

private:
    explicit SpectroFFT(int n) : n_(n) {}
    int n_;
    PFFFT_Setup* setup_ = nullptr;
};

struct SpectroFramePlan {
    std::uint32_t column = 0;  // the texture column `values` go into
    std::vector<float> values; // `bins` rows, row 0 the lowest bin
    SpectroU u;
    std::array<SpectroRipple, 12> ripples{}; // the first u.rippleCount are live
};

class SpectrographPlanner {
public:
    static constexpr std::size_t rippleBufferBytes = 192;

    // Starts with the 256-point transform; `ready()` is false when it could not be made.
    SpectrographPlanner();
    bool ready() const { return fft_ != nullptr; }

    static int fftSize(OrvaneKit::VizQuality quality);
    int n() const { return fft_ ? fft_->size() : 0; }
    int bins() const { return n() / 2; }
    // A transform of a new length and a ring texture of its rows are in place: the ring restarts.
    void adopt(std::unique_ptr<SpectroFFT> fft);

    void setDrawableSize(VizSize size) { drawableSize_ = size; }
    void reset();
    const SpectroFramePlan& plan(const VizFrameInput& frame);

    // Parts of a frame, for tests.
    const std::vector<float>& computeColumn(const std::vector<VizFloatPair>& scope);
    const std::vector<float>& column() const { return column_; }
    const std::vector<float>& taper() const { return taper_; }
    std::uint32_t writeCol() const { return writeCol_; }
    std::size_t rippleCount() const { return rAge_.size(); }
    SpectroRipple ripple(std::size_t i) const { return {rUV_[i].first, rUV_[i].second, rAge_[i], rAmp_[i]}; }
    std::optional<std::size_t> noteRippleIndex() const { return noteRippleIdx_; }
    const SpectroStyle& style() const { return style_; }

private:
    void ageRipples(float dt);
    void noteRipple(const VizFrameInput& frame);
    void pointerRipples(const VizTouchState& touch);
    void spawnRipple(VizFloatPair uv, float amp);
    void removeRipple(std::size_t i);

    SpectroStyle style_;
    std::unique_ptr<SpectroFFT> fft_;
    std::vector<float> taper_, work_, column_;
    std::size_t taperLen_ = 0;
    std::uint32_t writeCol_ = 0;
    std::vector<VizFloatPair> rUV_;
    std::vector<float> rAge_, rAmp_;
    std::optional<VizFloatPair> lastSpawnUV_;
    std::optional<std::size_t> noteRippleIdx_;
    VizSize drawableSize_{1, 1};
    SpectroFramePlan plan_;
};

} // namespace MirelumeApp
