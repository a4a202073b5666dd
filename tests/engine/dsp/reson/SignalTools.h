#pragma once
// Measurement helpers shared by the resonator library's tests.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstddef>
#include <vector>

namespace reson_test {

// Magnitude of the frequency f (cycles per sample) in x, by correlation with a complex exponential.
// Only samples in [from, to) count.
inline double ToneLevel(const std::vector<float>& x, double f, std::size_t from = 0,
                        std::size_t to = SIZE_MAX) {
    to = std::min(to, x.size());
    const double w = 2.0 * 3.14159265358979323846 * f;
    double re = 0.0, im = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        re += x[i] * std::cos(w * static_cast<double>(i));
        im += x[i] * std::sin(w * static_cast<double>(i));
    }
    return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(to - from);
}

// Frequency in [lo, hi] (cycles per sample) where x has the most energy, searched in `steps` steps.
inline double StrongestFrequency(const std::vector<float>& x, double lo, double hi, std::size_t from = 0,
                                 int steps = 400) {
    double best = lo, bestLevel = -1.0;
    for (int k = 0; k <= steps; ++k) {
        const double f = lo + (hi - lo) * k / steps;
        const double level = ToneLevel(x, f, from);
        if (level > bestLevel) {
            bestLevel = level;
            best = f;
        }
    }
    return best;
}

// Hann-windowed magnitude of frequency f (cycles per sample) over x[from, from + length).
inline double WindowedLevel(const std::vector<float>& x, double f, std::size_t from, std::size_t length) {
    const double pi = 3.14159265358979323846;
    const std::complex<double> step = std::polar(1.0, -2.0 * pi * f);
    const std::complex<double> windowStep = std::polar(1.0, 2.0 * pi / static_cast<double>(length));
    std::complex<double> rotor = 1.0, window = 1.0, sum = 0.0;
    for (std::size_t i = 0; i < length && from + i < x.size(); ++i) {
        sum += (0.5 - 0.5 * window.real()) * static_cast<double>(x[from + i]) * rotor;
        rotor *= step;
        window *= windowStep;
    }
    return std::abs(sum);
}

// The frequency of the strongest peak of x[from, from + length) within +-cents of f: a scan in
// steps of a twelfth of the span, then a golden-section refinement.
inline double PeakFrequency(const std::vector<float>& x, double f, double cents, std::size_t from,
                            std::size_t length) {
    const double ratio = std::pow(2.0, cents / 1200.0);
    const int steps = 24;
    double best = f, bestLevel = -1.0;
    for (int s = 0; s <= steps; ++s) {
        const double candidate = f / ratio * std::pow(ratio * ratio, static_cast<double>(s) / steps);
        const double level = WindowedLevel(x, candidate, from, length);
        if (level > bestLevel) {
            bestLevel = level;
            best = candidate;
        }
    }
    const double span = std::pow(ratio * ratio, 1.0 / steps);
    double a = best / span, b = best * span;
    const double phi = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int i = 0; i < 30; ++i) {
        const double c = b - phi * (b - a), d = a + phi * (b - a);
        if (WindowedLevel(x, c, from, length) > WindowedLevel(x, d, from, length)) {
            b = d;
        } else {
            a = c;
        }
    }
    return 0.5 * (a + b);
}

// Lag in [minLag, maxLag] with the largest normalised autocorrelation of x over [from, end).
inline std::size_t AutocorrelationPeak(const std::vector<float>& x, std::size_t minLag, std::size_t maxLag,
                                       std::size_t from = 0) {
    std::size_t best = minLag;
    double bestValue = -1e300;
    for (std::size_t lag = minLag; lag <= maxLag; ++lag) {
        double sum = 0.0, energy = 0.0;
        for (std::size_t i = from; i + lag < x.size(); ++i) {
            sum += static_cast<double>(x[i]) * x[i + lag];
            energy += static_cast<double>(x[i + lag]) * x[i + lag];
        }
        const double value = energy > 0.0 ? sum / std::sqrt(energy) : 0.0;
        if (value > bestValue) {
            bestValue = value;
            best = lag;
        }
    }
    return best;
}

inline double Energy(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double e = 0.0;
    for (std::size_t i = from; i < to && i < x.size(); ++i) e += static_cast<double>(x[i]) * x[i];
    return e;
}

inline bool AllFinite(const std::vector<float>& x) {
    for (float v : x)
        if (!std::isfinite(v)) return false;
    return true;
}

} // namespace reson_test
