#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace vocalith {

// Brings an oversampled signal back to the output rate: a linear-phase low-pass (Kaiser-windowed
// sinc, cutoff at 0.46 of the output rate) evaluated only on every N-th input sample.
class Decimator {
public:
    // `factor` N >= 1 (smaller values count as 1). N = 1 passes samples through unchanged.
    explicit Decimator(int factor);

    // Stores one internal-rate sample; every N-th call returns the filtered output sample.
    // A non-finite sample is stored as 0 so that it cannot spoil the next L outputs.
    std::optional<double> push(double x);

    int factor() const { return factor_; }
    std::span<const double> taps() const { return taps_; }

private:
    std::vector<double> taps_;
    // Every sample is stored twice, L apart, so the newest L samples are always contiguous (newest
    // first) and the dot product needs no wrap-around test.
    std::vector<double> ring_;
    int factor_;
    std::size_t write_ = 0;
    int phase_ = 0;
};

// Modified Bessel function of the first kind, order 0, by its power series (enough terms for
// the Kaiser window's arguments).
double bessel_i0(double x);

} // namespace vocalith
