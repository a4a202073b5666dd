#include "airway/decimator/Decimator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vocalith {
namespace {

constexpr double kKaiserBeta = 8.5;
constexpr int kTapsPerFactor = 24;
constexpr double kCutoff = 0.46; // of the output rate: a little below its Nyquist frequency

std::vector<double> design_taps(int factor) {
    if (factor <= 1) return {1.0};
    const int m = kTapsPerFactor * factor;
    const double fc = kCutoff / factor; // cycles per internal sample
    const double centre = m / 2.0;
    const double norm = bessel_i0(kKaiserBeta);
    std::vector<double> taps(static_cast<std::size_t>(m) + 1);
    double sum = 0.0;
    for (int k = 0; k <= m; ++k) {
        const double x = k - centre;
        const double sinc =
            x == 0.0 ? 2.0 * fc : std::sin(2.0 * std::numbers::pi * fc * x) / (std::numbers::pi * x);
        const double r = 2.0 * k / m - 1.0;
        const double window = bessel_i0(kKaiserBeta * std::sqrt(std::max(1.0 - r * r, 0.0))) / norm;
        taps[static_cast<std::size_t>(k)] = sinc * window;
        sum += taps[static_cast<std::size_t>(k)];
    }
    // Unit gain at DC.
    for (double& t : taps) t /= sum;
    return taps;
}

} // namespace

double bessel_i0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int m = 1; m <= 29; ++m) {
        const double h = x / (2.0 * m);
        term *= h * h;
        sum += term;
        if (term < 1e-12 * sum) break;
    }
    return sum;
}

Decimator::Decimator(int factor) : taps_(design_taps(factor)), factor_(factor < 1 ? 1 : factor) {
    ring_.assign(2 * taps_.size(), 0.0);
}

std::optional<double> Decimator::push(double x) {
    const std::size_t len = taps_.size();
    if (!std::isfinite(x)) x = 0.0;
    // Written downwards: the newest sample sits at write_ and meets tap 0, the older ones follow.
    write_ = write_ == 0 ? len - 1 : write_ - 1;
    ring_[write_] = x;
    ring_[write_ + len] = x;
    if (++phase_ < factor_) return std::nullopt;
    phase_ = 0;
    const double* __restrict window = ring_.data() + write_;
    const double* __restrict taps = taps_.data();
    // Summed tap by tap from tap 0; the products are formed two at a time (the same products).
    double acc = 0.0;
    std::size_t k = 0;
#if defined(__SSE2__)
    for (; k + 2 <= len; k += 2) {
        const __m128d product = _mm_mul_pd(_mm_loadu_pd(taps + k), _mm_loadu_pd(window + k));
        acc += _mm_cvtsd_f64(product);
        acc += _mm_cvtsd_f64(_mm_unpackhi_pd(product, product));
    }
#endif
    for (; k < len; ++k) acc += taps[k] * window[k];
    return acc;
}

} // namespace vocalith
