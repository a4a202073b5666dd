#pragma once
// Measures for comparing two renders of the same sung phrase: level, the level of their
// difference, pitch by autocorrelation, formants from an all-pole fit, and the largest step
// between samples against the usual ones.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

namespace signal_figures {

inline double rms(std::span<const float> x) {
    double sum = 0.0;
    for (float v : x) sum += static_cast<double>(v) * v;
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

inline double db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-30)); }

// Level of a − b below the level of a, in dB (negative: the difference is quieter).
inline double difference_db(std::span<const float> a, std::span<const float> b) {
    const std::size_t n = std::min(a.size(), b.size());
    double diff = 0.0, sig = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        diff += d * d;
        sig += static_cast<double>(a[i]) * a[i];
    }
    return 10.0 * std::log10(std::max(diff, 1e-300) / std::max(sig, 1e-300));
}

struct Steps {
    double largest = 0.0;
    double usual = 0.0; // the 99.9th percentile
};

inline Steps sample_steps(std::span<const float> x) {
    std::vector<double> steps;
    steps.reserve(x.size());
    for (std::size_t i = 1; i < x.size(); ++i)
        steps.push_back(std::fabs(static_cast<double>(x[i]) - x[i - 1]));
    if (steps.empty()) return {};
    const auto at = static_cast<std::ptrdiff_t>(static_cast<double>(steps.size() - 1) * 0.999);
    std::nth_element(steps.begin(), steps.begin() + at, steps.end());
    Steps s;
    s.usual = steps[static_cast<std::size_t>(at)];
    s.largest = *std::max_element(steps.begin(), steps.end());
    return s;
}

// Steps of b that stand out as clicks: beyond twice b's 99.9th percentile of steps and beyond
// 1.25 times the largest step a takes within `reach` samples (a plosive's burst in both renders
// is part of the phrase, not a click).
inline std::size_t new_clicks(std::span<const float> a, std::span<const float> b, std::size_t reach) {
    const std::size_t n = std::min(a.size(), b.size());
    const double usual = sample_steps(b.first(n)).usual;
    std::size_t clicks = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const double step = std::fabs(static_cast<double>(b[i]) - b[i - 1]);
        if (step <= 2.0 * usual) continue;
        double nearby = 0.0;
        for (std::size_t j = i > reach ? i - reach : 1; j < std::min(n, i + reach + 1); ++j)
            nearby = std::max(nearby, std::fabs(static_cast<double>(a[j]) - a[j - 1]));
        if (step > 1.25 * nearby) ++clicks;
    }
    return clicks;
}

// Normalised autocorrelation of x at `lag` over the first x.size() − max_lag samples.
inline double correlation(std::span<const float> x, std::size_t lag, std::size_t max_lag) {
    const std::size_t n = x.size() - max_lag - 1;
    double xy = 0.0, xx = 0.0, yy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = x[i], b = x[i + lag];
        xy += a * b;
        xx += a * a;
        yy += b * b;
    }
    return xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : 0.0;
}

// The lag of the strongest correlation peak between min_lag and max_lag, refined by a parabola,
// with its correlation; none when no peak lies inside.
struct Peak {
    double lag = 0.0, strength = 0.0;
};
inline std::optional<Peak> strongest_peak(std::span<const float> x, std::size_t min_lag, std::size_t max_lag,
                                          std::size_t reach) {
    std::vector<double> r(max_lag + 2, 0.0);
    for (std::size_t lag = min_lag - 1; lag <= max_lag + 1; ++lag) r[lag] = correlation(x, lag, reach);
    std::optional<Peak> best;
    for (std::size_t lag = min_lag; lag <= max_lag; ++lag) {
        if (r[lag] < r[lag - 1] || r[lag] < r[lag + 1] || (best && r[lag] <= best->strength)) continue;
        const double curve = r[lag - 1] - 2.0 * r[lag] + r[lag + 1];
        const double shift = curve < 0.0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / curve : 0.0;
        best = Peak{static_cast<double>(lag) + shift, r[lag]};
    }
    return best;
}

// Fundamental of one frame, or none when the frame is not clearly periodic. The shortest lag
// whose peak comes close to the strongest one is the period, which keeps the estimate off its
// multiples.
inline std::optional<double> frame_pitch(std::span<const float> x, double rate, double low_hz,
                                         double high_hz) {
    const auto min_lag = std::max<std::size_t>(2, static_cast<std::size_t>(rate / high_hz));
    const auto max_lag = static_cast<std::size_t>(std::ceil(rate / low_hz));
    if (x.size() < 2 * max_lag + 2) return std::nullopt;
    const auto overall = strongest_peak(x, min_lag, max_lag, max_lag + 1);
    if (!overall || overall->strength < 0.8) return std::nullopt;
    for (std::size_t lag = min_lag; lag <= max_lag; ++lag) {
        if (correlation(x, lag, max_lag + 1) < 0.95 * overall->strength) continue;
        // The peak of this lobe: within 3 % of the lag.
        const auto lobe = strongest_peak(x, std::max(min_lag, lag * 97 / 100),
                                         std::min(max_lag, lag * 103 / 100 + 1), max_lag + 1);
        if (lobe) return rate / lobe->lag;
    }
    return rate / overall->lag;
}

// The fundamental of x near `around_hz` (within a quarter tone): the strongest peak there, when
// it is strong enough for a sharp estimate (a frame across a glide or a consonant is not).
inline std::optional<double> pitch_near(std::span<const float> x, double rate, double around_hz) {
    const auto min_lag = std::max<std::size_t>(2, static_cast<std::size_t>(rate / (around_hz * 1.0145)));
    const auto max_lag = static_cast<std::size_t>(std::ceil(rate / (around_hz / 1.0145)));
    const auto reach = static_cast<std::size_t>(std::ceil(rate / 70.0)) + 1;
    if (x.size() < 2 * reach + 2) return std::nullopt;
    const auto peak = strongest_peak(x, min_lag, max_lag, reach);
    if (!peak || peak->strength < 0.9) return std::nullopt;
    return rate / peak->lag;
}

struct PitchComparison {
    std::size_t frames = 0;  // frames periodic in both renders
    double mean_cents = 0.0; // mean of b against a
    double worst_cents = 0.0;
};

// Pitch of b against a, frame by frame, over the frames both hold a clear period in.
inline PitchComparison compare_pitch(std::span<const float> a, std::span<const float> b, double rate) {
    constexpr std::size_t kFrame = 4096, kHop = 2048;
    PitchComparison c;
    double sum = 0.0;
    for (std::size_t at = 0; at + kFrame <= std::min(a.size(), b.size()); at += kHop) {
        const auto rough = frame_pitch(a.subspan(at, kFrame), rate, 70.0, 900.0);
        if (!rough) continue;
        // Both are measured the same way within a quarter tone of a's period, so that an octave
        // slip of the estimator in one of them does not count as a change of pitch.
        const auto pa = pitch_near(a.subspan(at, kFrame), rate, *rough);
        const auto pb = pitch_near(b.subspan(at, kFrame), rate, *rough);
        if (!pa || !pb) continue;
        const double cents = 1200.0 * std::log2(*pb / *pa);
        sum += cents;
        c.worst_cents = std::max(c.worst_cents, std::fabs(cents));
        ++c.frames;
    }
    c.mean_cents = c.frames > 0 ? sum / static_cast<double>(c.frames) : 0.0;
    return c;
}

// The first three resonances of a stretch of vowel: the stretch is brought down to a quarter of
// the rate (windowed-sinc low-pass), pre-emphasised and Hann-windowed; an order-12 all-pole fit
// of its autocorrelation gives an envelope whose first three peaks above 150 Hz are returned
// (fewer when the envelope has fewer).
inline std::vector<double> formants(std::span<const float> x, double rate) {
    constexpr std::size_t kDown = 4, kTaps = 63, kOrder = 12;
    const double low_rate = rate / static_cast<double>(kDown);
    std::vector<double> taps(kTaps);
    const double cutoff = 0.45 / static_cast<double>(kDown); // cycles per input sample
    for (std::size_t k = 0; k < kTaps; ++k) {
        const double m = static_cast<double>(k) - static_cast<double>(kTaps - 1) / 2.0;
        const double sinc =
            m == 0.0 ? 2.0 * cutoff : std::sin(2.0 * std::numbers::pi * cutoff * m) / (std::numbers::pi * m);
        const double hann =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(k) / (kTaps - 1));
        taps[k] = sinc * hann;
    }
    std::vector<double> y;
    for (std::size_t i = kTaps; i < x.size(); i += kDown) {
        double acc = 0.0;
        for (std::size_t k = 0; k < kTaps; ++k) acc += taps[k] * x[i - k];
        y.push_back(acc);
    }
    if (y.size() < 4 * kOrder) return {};
    for (std::size_t i = y.size() - 1; i > 0; --i) y[i] -= 0.9 * y[i - 1];
    y[0] = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] *= 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                     static_cast<double>(y.size() - 1));

    std::vector<double> r(kOrder + 1, 0.0);
    for (std::size_t lag = 0; lag <= kOrder; ++lag)
        for (std::size_t i = lag; i < y.size(); ++i) r[lag] += y[i] * y[i - lag];
    if (!(r[0] > 0.0)) return {};
    // Levinson–Durbin: a[0] = 1, prediction error e.
    std::vector<double> a(kOrder + 1, 0.0), prev(kOrder + 1, 0.0);
    a[0] = 1.0;
    double e = r[0] * (1.0 + 1e-9);
    for (std::size_t m = 1; m <= kOrder; ++m) {
        double acc = r[m];
        for (std::size_t j = 1; j < m; ++j) acc += a[j] * r[m - j];
        const double k = -acc / e;
        prev = a;
        for (std::size_t j = 1; j < m; ++j) a[j] = prev[j] + k * prev[m - j];
        a[m] = k;
        e *= 1.0 - k * k;
    }

    // Envelope 1/|A| on a 2 Hz grid; a peak is a grid point above both neighbours, refined by a
    // parabola through the log envelope.
    constexpr double kGrid = 2.0;
    auto log_envelope = [&](double hz) {
        const double w = 2.0 * std::numbers::pi * hz / low_rate;
        double re = 0.0, im = 0.0;
        for (std::size_t j = 0; j <= kOrder; ++j) {
            re += a[j] * std::cos(w * static_cast<double>(j));
            im -= a[j] * std::sin(w * static_cast<double>(j));
        }
        return -0.5 * std::log(re * re + im * im);
    };
    std::vector<double> found;
    for (double hz = 150.0; hz < 0.45 * low_rate && found.size() < 3; hz += kGrid) {
        const double l = log_envelope(hz - kGrid), c = log_envelope(hz), r2 = log_envelope(hz + kGrid);
        if (!(c > l && c >= r2)) continue;
        const double curve = l - 2.0 * c + r2;
        found.push_back(hz + (curve < 0.0 ? 0.5 * (l - r2) / curve * kGrid : 0.0));
    }
    return found;
}

} // namespace signal_figures
