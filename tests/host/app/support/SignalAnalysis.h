#pragma once
// Pitch and level of recorded audio, for tests that listen to what a program played.
#include <algorithm>
#include <cmath>
#include <vector>

namespace testing_support {

// Fundamental frequency by autocorrelation: the first lag whose correlation comes near the
// strongest one in 40 Hz .. 2 kHz, refined by a parabola through its neighbours. 0 for silence.
inline double Fundamental(const std::vector<float>& x, double rate) {
    const size_t minLag = size_t(rate / 2000.0), maxLag = size_t(rate / 40.0);
    if (x.size() < 2 * maxLag) return 0.0;
    const size_t n = x.size() - maxLag - 1; // lags reach maxLag + 1
    std::vector<double> r(maxLag + 2, 0.0);
    for (size_t lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i) sum += double(x[i]) * x[i + lag];
        r[lag] = sum;
    }
    const double best = *std::max_element(r.begin() + long(minLag), r.begin() + long(maxLag) + 1);
    if (best <= 0.0) return 0.0;
    size_t lag = minLag;
    while (lag < maxLag && r[lag] < 0.9 * best) ++lag;
    while (lag < maxLag && r[lag + 1] > r[lag]) ++lag;
    const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
    const double denom = a - 2 * b + c;
    const double shift = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
    return rate / (double(lag) + shift);
}

inline double RmsDbfs(const std::vector<float>& x) {
    double sum = 0.0;
    for (float s : x) sum += double(s) * s;
    const double rms = x.empty() ? 0.0 : std::sqrt(sum / double(x.size()));
    return rms > 0.0 ? 20.0 * std::log10(rms) : -400.0;
}

// The part of a recording from its first audible sample on: where a note actually began sounding,
// however late its message arrived.
inline std::vector<float> FromOnset(const std::vector<float>& x, size_t length, float threshold = 1e-4f) {
    size_t start = 0;
    while (start < x.size() && std::abs(x[start]) < threshold) ++start;
    return std::vector<float>(x.begin() + long(start), x.begin() + long(std::min(x.size(), start + length)));
}

inline float Peak(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
    float peak = 0.0f;
    for (size_t i = from; i < std::min(to, x.size()); ++i) peak = std::max(peak, std::abs(x[i]));
    return peak;
}

} // namespace testing_support
