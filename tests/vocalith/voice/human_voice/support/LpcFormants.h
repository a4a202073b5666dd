#pragma once
// Formant estimation for tests: decimate, pre-emphasise, window, fit an all-pole model by the
// autocorrelation method, and read the resonances off the roots of its polynomial.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace lpc_support {

// Windowed-sinc low-pass and keep every `factor`-th sample.
inline std::vector<double> decimate(const std::vector<float>& x, std::size_t factor, double cutoff_ratio) {
    const int half = 64;
    std::vector<double> taps(2 * half + 1);
    double sum = 0.0;
    for (int k = -half; k <= half; ++k) {
        const double sinc =
            k == 0 ? 2.0 * cutoff_ratio
                   : std::sin(2.0 * std::numbers::pi * cutoff_ratio * k) / (std::numbers::pi * k);
        const double w = 0.42 + 0.5 * std::cos(std::numbers::pi * k / half) +
                         0.08 * std::cos(2 * std::numbers::pi * k / half);
        taps[static_cast<std::size_t>(k + half)] = sinc * w;
        sum += sinc * w;
    }
    for (double& t : taps) t /= sum;
    std::vector<double> y;
    for (std::size_t n = static_cast<std::size_t>(half); n + static_cast<std::size_t>(half) < x.size();
         n += factor) {
        double acc = 0.0;
        for (int k = -half; k <= half; ++k)
            acc += taps[static_cast<std::size_t>(k + half)] * x[n - static_cast<std::size_t>(k)];
        y.push_back(acc);
    }
    return y;
}

// Prediction polynomial 1 + a1 z^-1 + ... + ap z^-p of one windowed frame (Levinson–Durbin).
inline std::vector<double> lpc(const std::vector<double>& frame, std::size_t order) {
    std::vector<double> r(order + 1, 0.0);
    for (std::size_t lag = 0; lag <= order; ++lag)
        for (std::size_t n = lag; n < frame.size(); ++n) r[lag] += frame[n] * frame[n - lag];
    r[0] *= 1.0 + 1e-9; // tiny white-noise floor keeps the recursion stable
    std::vector<double> a(order + 1, 0.0), prev;
    a[0] = 1.0;
    double err = r[0];
    for (std::size_t i = 1; i <= order && err > 0.0; ++i) {
        double acc = r[i];
        for (std::size_t j = 1; j < i; ++j) acc += a[j] * r[i - j];
        const double k = -acc / err;
        prev = a;
        for (std::size_t j = 1; j < i; ++j) a[j] = prev[j] + k * prev[i - j];
        a[i] = k;
        err *= 1.0 - k * k;
    }
    return a;
}

// All roots of z^p + a1 z^(p-1) + ... + ap (Durand–Kerner).
inline std::vector<std::complex<double>> roots(const std::vector<double>& a) {
    const std::size_t p = a.size() - 1;
    std::vector<std::complex<double>> z(p);
    for (std::size_t i = 0; i < p; ++i) z[i] = std::polar(0.9, 2.0 * std::numbers::pi * (i + 0.25) / p);
    auto poly = [&](std::complex<double> x) {
        std::complex<double> v = 1.0;
        for (std::size_t i = 1; i <= p; ++i) v = v * x + a[i];
        return v;
    };
    for (int iter = 0; iter < 2000; ++iter) {
        double moved = 0.0;
        for (std::size_t i = 0; i < p; ++i) {
            std::complex<double> den = 1.0;
            for (std::size_t j = 0; j < p; ++j)
                if (j != i) den *= z[i] - z[j];
            const std::complex<double> step = poly(z[i]) / den;
            z[i] -= step;
            moved = std::max(moved, std::abs(step));
        }
        if (moved < 1e-12) break;
    }
    return z;
}

// Resonances of one polynomial, ascending: poles in the upper half plane with a bandwidth
// below `max_bandwidth` Hz and a frequency above `min_hz`.
inline std::vector<double> resonances(const std::vector<double>& a, double rate, double min_hz,
                                      double max_bandwidth) {
    std::vector<double> f;
    for (const auto& z : roots(a)) {
        if (z.imag() <= 0.0) continue;
        const double hz = std::arg(z) * rate / (2.0 * std::numbers::pi);
        const double bw = -std::log(std::abs(z)) * rate / std::numbers::pi;
        if (hz > min_hz && bw < max_bandwidth) f.push_back(hz);
    }
    std::sort(f.begin(), f.end());
    return f;
}

// Median over frames of the first `count` formants of a signal at `rate` Hz.
inline std::vector<double> formants(const std::vector<float>& signal, double rate, std::size_t count = 3) {
    const std::size_t factor = 4;
    const double low_rate = rate / factor;
    std::vector<double> x = decimate(signal, factor, 0.45 / factor);
    for (std::size_t n = x.size(); n-- > 1;) x[n] -= 0.97 * x[n - 1]; // pre-emphasis
    const std::size_t frame = static_cast<std::size_t>(0.04 * low_rate);
    const std::size_t hop = frame / 2;
    std::vector<std::vector<double>> per(count);
    for (std::size_t start = 1; start + frame <= x.size(); start += hop) {
        std::vector<double> w(frame);
        for (std::size_t n = 0; n < frame; ++n)
            w[n] = x[start + n] * (0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * n / (frame - 1)));
        const auto f = resonances(lpc(w, 14), low_rate, 150.0, 600.0);
        if (f.size() < count) continue;
        for (std::size_t i = 0; i < count; ++i) per[i].push_back(f[i]);
    }
    std::vector<double> med(count, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        if (per[i].empty()) continue;
        std::sort(per[i].begin(), per[i].end());
        med[i] = per[i][per[i].size() / 2];
    }
    return med;
}

} // namespace lpc_support
