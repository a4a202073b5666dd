#include "texture/SpectralFrameTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "dspkit/Math.h"
#include "dspkit/Random.h"
#include "dspkit/Tables.h"
#include "texture/AtanLut.h"
#include "texture/FastInverseSqrt.h"
#include "texture/SineTables.h"

namespace texture {

namespace {

constexpr uint16_t kQuarterTurn = 0x4000;
constexpr uint16_t kHalfTurn = 0x8000;

// The phase numbers live in the sine half of the spectrum between SetPhases and PolarToRectangular.
int32_t LoadPhaseNumber(const float* slot) noexcept {
    int32_t value;
    std::memcpy(&value, slot, sizeof value);
    return value;
}

void StorePhaseNumber(float* slot, int32_t value) noexcept { std::memcpy(slot, &value, sizeof value); }

// Pitch ratios the steps accept: the semitone tables' range, wide enough for any pitch and small
// enough that a phase step times the ratio fits an int32. NaN gives 1.
float SafeRatio(float ratio) noexcept {
    return std::isnan(ratio) ? 1.0f : dspkit::Clamp(ratio, 1.0f / 2048.0f, 2048.0f);
}

int32_t AngleIndex(float sine) noexcept {
    // sine <= 1 for finite input (the fast inverse square root never overshoots); the clamp keeps a
    // rounding excess inside the table.
    return std::min(static_cast<int32_t>(sine * 512.0f + 0.5f), 512);
}

} // namespace

float SpectralFrameTransform::PitchRatio(float semitones) noexcept {
    return dspkit::SemitonesToRatio(std::isfinite(semitones) ? semitones : 0.0f);
}

void SpectralFrameTransform::Init(float* memory, int32_t fftSize, int32_t slots) noexcept {
    fftSize_ = fftSize;
    size_ = BinsFor(fftSize);
    textures_.fill(nullptr);
    phases_ = nullptr;
    phaseDeltas_ = nullptr;
    numTextures_ = 0;
    slots = std::min(slots, kMaxTextureSlots);
    // Warping interpolates between neighbouring bins, so at least two bins must be processed.
    if (memory == nullptr || slots < 2 || size_ < 2) return;

    for (int32_t i = 0; i < slots; ++i) textures_[static_cast<size_t>(i)] = memory + i * size_;
    numTextures_ = slots - 1;
    phases_ = reinterpret_cast<uint16_t*>(textures_[static_cast<size_t>(numTextures_)]);
    phaseDeltas_ = phases_ + size_;
    // Magnitudes and phases start from silence whatever the memory held.
    std::memset(memory, 0, sizeof(float) * static_cast<size_t>(slots) * static_cast<size_t>(size_));
}

SpectralFrameTransform::TexturePair SpectralFrameTransform::PairAt(float position) const noexcept {
    position = dspkit::Clamp(position, 0.0f, 1.0f);
    const float t = position * static_cast<float>(numTextures_ - 1);
    const int32_t k = std::clamp(static_cast<int32_t>(t), 0, numTextures_ - 1);
    const int32_t next = (position >= 1.0f) ? k : std::min(k + 1, numTextures_ - 1);
    return {textures_[static_cast<size_t>(k)], textures_[static_cast<size_t>(next)],
            t - static_cast<float>(k)};
}

void SpectralFrameTransform::Process(const Parameters& parameters, float* in, float* out) noexcept {
    if (!active()) {
        std::memcpy(out, in, sizeof(float) * static_cast<size_t>(fftSize_));
        return;
    }
    const int32_t c = fftSize_ / 2;
    in[0] = 0.0f;
    in[c] = 0.0f;
    const float ratio = PitchRatio(parameters.pitch);
    const float position = parameters.position;

    if (!parameters.freeze) {
        RectangularToPolar(in);
        StoreMagnitudes(in, position, parameters.refreshRate);
    }
    ReplayMagnitudes(out, position);
    WarpMagnitudes(out, in, parameters.warp);
    ShiftMagnitudes(in, out, ratio);
    QuantizeMagnitudes(out, parameters.quantization);
    SetPhases(out, parameters.phaseRandomization, ratio);
    PolarToRectangular(out);
    out[0] = 0.0f;
    out[c] = 0.0f;
}

void SpectralFrameTransform::RectangularToPolar(float* x) noexcept {
    const int32_t c = fftSize_ / 2;
    for (int32_t i = 1; i < size_; ++i) {
        const float a = x[i];
        const float b = x[c + i];
        const float power = a * a + b * b;
        float magnitude = 0.0f;
        uint16_t phase = 0;
        // Zero (and, defensively, a non-finite power) has no direction.
        if (power > 0.0f && power <= std::numeric_limits<float>::max()) {
            const float y = FastInverseSqrt(power);
            magnitude = power * y;
            const float absA = std::fabs(a);
            const float absB = std::fabs(b);
            // The table holds asin, so index it with the smaller of the two sines of the angle.
            const uint16_t angle =
                absB > absA ? static_cast<uint16_t>(
                                  kQuarterTurn - dspkit::atan_lut[static_cast<size_t>(AngleIndex(absA * y))])
                            : dspkit::atan_lut[static_cast<size_t>(AngleIndex(absB * y))];
            const bool sameSign = (a < 0.0f) == (b < 0.0f);
            phase = static_cast<uint16_t>((a < 0.0f ? kHalfTurn : 0) + (sameSign ? angle : -angle));
        }
        phaseDeltas_[i] = static_cast<uint16_t>(phase - phases_[i]);
        phases_[i] = phase;
        x[i] = magnitude;
    }
}

void SpectralFrameTransform::StoreMagnitudes(const float* m, float position, float refreshRate) noexcept {
    const TexturePair pair = PairAt(position);
    const float r = dspkit::Clamp(refreshRate, 0.0f, 1.0f);
    float* const A = pair.a;
    float* const B = pair.b;
    const float gA = 1.0f - pair.fraction;
    const float gB = pair.fraction;

    if (r < 0.5f) {
        // Sparse refresh: each bin is rewritten with probability (threshold + 1) / 65536.
        const uint32_t threshold =
            static_cast<uint16_t>(static_cast<int32_t>((2.0f * r) * (2.0f * r) * 65535.0f));
        for (int32_t i = 0; i < size_; ++i) {
            if ((dspkit::Random::GetWord() >> 16) <= threshold) {
                A[i] += (m[i] - A[i]) * gA;
                B[i] += (m[i] - B[i]) * gB;
            }
        }
    } else if (r < 0.75f) {
        const float u = 1.0f - 2.0f * (r - 0.5f);
        for (int32_t i = 0; i < size_; ++i) {
            A[i] += (m[i] - A[i]) * gA * u;
            B[i] += (m[i] - B[i]) * gB * u;
        }
    } else {
        // Accumulate: the stored texture decays by less than it gains, building up a dense average.
        const float l = (2.0f * (r - 0.5f) - 0.5f) * 0.7f + 0.5f;
        const float u = (l - 0.5f) * (l - 0.5f) * 2.0f + 0.5f;
        for (int32_t i = 0; i < size_; ++i) {
            A[i] = A[i] * (1.0f - gA * (1.0f - l)) + m[i] * gA * u;
            B[i] = B[i] * (1.0f - gB * (1.0f - l)) + m[i] * gB * u;
        }
    }
}

void SpectralFrameTransform::ReplayMagnitudes(float* out, float position) const noexcept {
    const TexturePair pair = PairAt(position);
    for (int32_t i = 0; i < size_; ++i) out[i] = pair.a[i] + (pair.b[i] - pair.a[i]) * pair.fraction;
}

void SpectralFrameTransform::WarpMagnitudes(const float* src, float* dst, float warp) const noexcept {
    const float d = 4.0f * dspkit::Clamp(warp, 0.0f, 1.0f);
    const int32_t e = std::clamp(static_cast<int32_t>(d), 0, 4);
    const float g = d - static_cast<float>(e);
    float coefficient[4];
    for (int k = 0; k < 4; ++k)
        coefficient[k] = kWarpPolynomials[e][k] + (kWarpPolynomials[e + 1][k] - kWarpPolynomials[e][k]) * g;

    const float size = static_cast<float>(size_);
    const float step = 1.0f / size;
    // Some curves end a hair above 1 or below 0; the clamp keeps every read inside the processed bins.
    const float last = static_cast<float>(size_ - 1);
    float x = 0.0f;
    for (int32_t i = 1; i < size_; ++i) {
        x += step;
        const float y = std::clamp(
            (((coefficient[0] * x + coefficient[1]) * x + coefficient[2]) * x + coefficient[3]) * size, 0.0f,
            last);
        const int32_t j = std::min(static_cast<int32_t>(y), size_ - 2);
        dst[i] = src[j] + (src[j + 1] - src[j]) * (y - static_cast<float>(j));
    }
}

void SpectralFrameTransform::ShiftMagnitudes(const float* src, float* dst, float ratio) const noexcept {
    ratio = SafeRatio(ratio);
    if (ratio == 1.0f) {
        std::memcpy(dst, src, sizeof(float) * static_cast<size_t>(size_));
        return;
    }
    dst[0] = src[0];
    if (ratio > 1.0f) {
        // Output bin i reads input position 1 + (i - 1) / ratio.
        const float step = 1.0f / ratio;
        float position = 1.0f;
        for (int32_t i = 1; i < size_; ++i) {
            const int32_t j = std::min(static_cast<int32_t>(position), size_ - 2);
            dst[i] = src[j] + (src[j + 1] - src[j]) * (position - static_cast<float>(j));
            position += step;
        }
        return;
    }
    // Input bin i lands on 1 + (i - 1) * ratio, shared between its two neighbours.
    std::fill(dst + 1, dst + size_, 0.0f);
    float position = 1.0f;
    for (int32_t i = 1; i < size_; ++i) {
        const int32_t j = static_cast<int32_t>(position);
        const float fraction = position - static_cast<float>(j);
        if (j < size_) dst[j] += src[i] * (1.0f - fraction);
        if (j + 1 < size_) dst[j + 1] += src[i] * fraction;
        position += ratio;
    }
}

void SpectralFrameTransform::QuantizeMagnitudes(float* x, float amount) const noexcept {
    if (amount <= 0.48f) {
        // Snap to multiples of 1/s: coarse near 0, fine near 0.48.
        const float v = 2.0f * amount;
        const float s = PitchRatio(-108.0f * (1.0f - v * v)) * 0.5f / static_cast<float>(fftSize_);
        for (int32_t i = 0; i < size_; ++i) x[i] = std::trunc(x[i] * s) / s;
    } else if (amount >= 0.52f) {
        // Bend every magnitude relative to the loudest bin towards 4 l (1 - l)^3.
        float g = x[0];
        for (int32_t i = 1; i < size_; ++i) g = std::max(g, x[i]);
        const float b = 2.0f * (amount - 0.52f);
        for (int32_t i = 1; i < size_; ++i) {
            const float l = x[i] / (0.0001f + g);
            const float rest = 1.0f - l;
            x[i] = ((4.0f * l * rest * rest * rest - l) * b + l) * g;
        }
    }
}

void SpectralFrameTransform::SetPhases(float* x, float randomization, float ratio) noexcept {
    const int32_t c = fftSize_ / 2;
    ratio = SafeRatio(ratio);
    const float v = dspkit::Clamp((randomization - 0.05f) * 1.06f, 0.0f, 1.0f);
    const int32_t g = static_cast<int32_t>(v * v * 32768.0f);
    for (int32_t i = 0; i < size_; ++i) {
        int32_t number = phases_[i];
        phases_[i] = static_cast<uint16_t>(phases_[i] +
                                           static_cast<int32_t>(static_cast<float>(phaseDeltas_[i]) * ratio));
        // Drawn for every bin even when g is 0, so the shared random sequence does not depend on
        // the setting.
        const int32_t noise = static_cast<int32_t>(dspkit::Random::GetWord()) >> 16;
        number += (g * noise) >> 14;
        StorePhaseNumber(x + c + i, number);
    }
}

void SpectralFrameTransform::PolarToRectangular(float* x) const noexcept {
    const int32_t c = fftSize_ / 2;
    for (int32_t i = 1; i < size_; ++i) {
        const float m = x[i];
        const size_t k = (static_cast<uint32_t>(LoadPhaseNumber(x + c + i)) & 0xFFFFu) >> 6;
        x[i] = m * lut_sin[k + 256];
        x[c + i] = m * lut_sin[k];
    }
    std::fill(x + size_, x + c, 0.0f);
    std::fill(x + c + size_, x + 2 * c, 0.0f);
}

} // namespace texture
