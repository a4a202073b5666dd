#include "reson/StringTuning.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <complex>

namespace reson {
namespace {

using Complex = std::complex<double>;

using std::numbers::pi;
// The loop's own limits: below kShortestDelay samples a share leaves the stretch section out; the
// longest read leaves room for the interpolator's extra taps; the stretch line holds 1024 samples.
constexpr double kShortestDelay = 4.0;
constexpr double kLongestRead = 2044.0;
constexpr int kLongestStretch = 1023;
// The interpolator's earliest tap must be a sample already written.
constexpr double kShortestRead = 1.0;
// Least distance of the stretch section's share from a whole sample, so that rounding in the loop
// cannot tip its length into the neighbouring one (the loop's delay would jump by up to a few samples).
constexpr double kMargin = 0.02;
// Swing of the stretch section's share under the delay's jitter (samples either way) above which
// its length is treated as spread over the neighbouring whole numbers rather than held at one.
constexpr double kLongestSwing = 0.4;

// Phase delays at the fundamental of the stages that do not depend on the line's length.
class Fundamental {
public:
    Fundamental(double period, double lowPassG, double bridgeCurving) noexcept : w_(2.0 * pi / period) {
        for (int k = 0; k < 4; ++k) taps_[k] = std::polar(1.0, -w_ * static_cast<double>(k - 1));
        const Complex z = taps_[2];
        // The three-tap loss filter is symmetric round its middle tap: one sample at any brightness.
        fixedDelay_ = 1.0;
        // Critically damped bilinear low-pass: g^2 (1 + z)^2 / ((1 + g) - (1 - g) z)^2.
        const double g = lowPassG;
        fixedDelay_ += 1.0 + 2.0 * std::arg((1.0 + g) - (1.0 - g) * z) / w_;
        // Every loop blends in its AC blocker (the curved bridge more of it), which leads the fundamental.
        {
            const double blend = static_cast<double>(LoopBlockerBlend(static_cast<float>(bridgeCurving)));
            const Complex blocker = (1.0 - z) / (1.0 - static_cast<double>(kStringAcBlockerPole) * z);
            fixedDelay_ -= std::arg((1.0 - blend) + blend * blocker) / w_;
        }
    }

    double fixedDelay() const noexcept { return fixedDelay_; }

    // Delay of the four-tap Hermite read at t (taps t - 1 .. t + 2), which differs a little from t
    // between whole samples.
    double ReadDelay(double t) const noexcept {
        t = std::max(t, kShortestRead);
        const double whole = std::floor(t);
        const double f = t - whole;
        const double f2 = f * f;
        const double f3 = f2 * f;
        const Complex response =
            (-0.5 * f3 + f2 - 0.5 * f) * taps_[0] + (1.5 * f3 - 2.5 * f2 + 1.0) * taps_[1] +
            (-1.5 * f3 + 2.0 * f2 + 0.5 * f) * taps_[2] + (0.5 * f3 - 0.5 * f2) * taps_[3];
        return whole - std::arg(response) / w_;
    }

    // The read position whose delay is `delay`.
    double ReadFor(double delay) const noexcept {
        double t = delay;
        for (int i = 0; i < 2; ++i) t += delay - ReadDelay(t);
        return t;
    }

    // Delay of the all-pass (z^-m - a) / (1 - a z^-m).
    double StretchDelay(int m, double a) const noexcept {
        const double theta = w_ * static_cast<double>(m);
        return static_cast<double>(m) -
               2.0 * std::atan2(-a * std::sin(theta), 1.0 - a * std::cos(theta)) / w_;
    }

private:
    double w_;
    Complex taps_[4];
    double fixedDelay_;
};

// The stretch section as the loop computes it from the dispersion x (0 < x <= 1).
struct Stretch {
    double point; // its share of the line delay
    double gain;
    explicit Stretch(float x) noexcept
        : point(static_cast<double>(x * (2.0f - x) * 0.475f)),
          gain(static_cast<double>(-0.618f * x / (0.15f + std::fabs(x)))) {}
};

// The dispersion whose stretch share is `point` (the inverse of Stretch's).
float DispersionFor(double point) noexcept {
    const double p = std::clamp(point / 0.475, 1e-9, 1.0);
    return static_cast<float>(1.0 - std::sqrt(1.0 - p));
}

// Line delay at which the loop's delay equals the period with the stretch section m samples long.
double LineDelayWith(const Fundamental& loop, double period, const Stretch& s, int m) noexcept {
    const double read = loop.ReadFor(period - loop.fixedDelay() - loop.StretchDelay(m, s.gain));
    return read / (1.0 - s.point);
}

// The loop's delay with the line delay d whose stretch share is exactly m samples: the least it has
// with the section m samples long. It rises with m (each sample more of the section adds delay).
double LoopDelayFrom(const Fundamental& loop, const Stretch& s, int m) noexcept {
    const double d = static_cast<double>(m) / s.point;
    return loop.ReadDelay(d - static_cast<double>(m)) + loop.fixedDelay() + loop.StretchDelay(m, s.gain);
}

// The stretch section's length for the period: the longest whose least loop delay does not pass
// it (0 when even the shortest section does). The line delay with that length either meets the
// period with a share inside it, or falls short of it: the period then lies in the jump the loop's
// delay makes to the next length.
int FitStretch(const Fundamental& loop, double period, const Stretch& s, int hint) noexcept {
    int lo = static_cast<int>(kShortestDelay), hi = kLongestStretch;
    // A pitch moved a little (a vibrato, a glide) usually keeps the length it had.
    if (hint >= lo && hint < hi && LoopDelayFrom(loop, s, hint) <= period &&
        LoopDelayFrom(loop, s, hint + 1) > period)
        return hint;
    if (LoopDelayFrom(loop, s, lo) > period) return 0;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (LoopDelayFrom(loop, s, mid) <= period) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

// The dispersion near x whose stretch share, with the section `length` samples long, is `want`:
// secant steps from the asked dispersion.
float DispersionForShare(const Fundamental& loop, double period, float x, int length, double want) noexcept {
    const auto shareAt = [&](float y) {
        const Stretch s(y);
        return LineDelayWith(loop, period, s, length) * s.point;
    };
    double x0 = static_cast<double>(x), s0 = shareAt(x);
    double x1 = static_cast<double>(DispersionFor(Stretch(x).point * want / s0));
    for (int round = 0; round < 8; ++round) {
        const double s1 = shareAt(static_cast<float>(x1));
        if (std::fabs(s1 - want) < 0.25 * kMargin || s1 == s0) break;
        const double next = std::clamp(x1 + (want - s1) * (x1 - x0) / (s1 - s0), 1e-6, 1.0);
        x0 = x1;
        s0 = s1;
        x1 = next;
    }
    return static_cast<float>(x1);
}

// E[floor(y)] for y normal with mean `mean` and deviation `deviation`: the Fourier series of the
// staircase, whose ripples the spread damps.
double MeanWhole(double mean, double deviation) noexcept {
    double sum = mean - 0.5;
    for (int k = 1; k <= 6; ++k) {
        const double kk = static_cast<double>(k);
        const double damped = std::exp(-2.0 * pi * pi * kk * kk * deviation * deviation);
        if (damped < 1e-7) break;
        sum += std::sin(2.0 * pi * kk * mean) * damped / (pi * kk);
    }
    return sum;
}

// Above 0.75 the line delay jitters, and the stretch section's whole length with it: the loop's
// mean delay then rises smoothly with the line delay, and the period is met by bisection on it.
double LineDelayJittered(const Fundamental& loop, double period, const Stretch& s, double jitter,
                         double lowest, double highest) noexcept {
    // The section's delays at the two lengths round the share, kept while the share stays between.
    int held = -1;
    double below = 0.0, step = 0.0;
    const auto meanDelay = [&](double d) {
        const double share = d * s.point;
        const int m = std::clamp(static_cast<int>(share), 1, kLongestStretch - 1);
        if (m != held) {
            held = m;
            below = loop.StretchDelay(m, s.gain);
            step = loop.StretchDelay(m + 1, s.gain) - below;
        }
        const double spread = MeanWhole(share, share * jitter) - static_cast<double>(m);
        return loop.ReadDelay(d * (1.0 - s.point)) + loop.fixedDelay() + below + step * spread;
    };
    double lo = lowest, hi = highest;
    for (int i = 0; i < 32; ++i) {
        const double mid = 0.5 * (lo + hi);
        (meanDelay(mid) < period ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

LoopTuning Tune(const LoopTuningInput& input) noexcept {
    const double period = static_cast<double>(input.period);
    const float x = input.dispersion;
    const Fundamental loop(period, static_cast<double>(input.lowPassG),
                           x < 0.0f ? static_cast<double>(-x) : 0.0);

    // Without the stretch section: the line alone makes up what the filters leave.
    const double plain = loop.ReadFor(period - loop.fixedDelay());
    const auto plainTuning = [&](float played) {
        const double held = std::clamp(plain, kShortestRead, kLongestRead);
        return LoopTuning{static_cast<float>(held), played, 0};
    };
    if (!(x > 0.0f)) return plainTuning(x);

    // The loop leaves the section out where its share would be shorter than kShortestDelay (the
    // rest of the line is then always longer).
    const Stretch asked(x);
    const double longestShare = static_cast<double>(kLongestStretch) + 1.0 - kMargin;

    // Above 0.75 the line delay jitters, by the low-passed uniform noise times the amount the
    // dispersion gives it, and the section's share with it. Where the share's swing stays well
    // inside one whole sample, the share is held clear of the whole samples by the swing, so the
    // section's length never changes. Otherwise its length spreads over the neighbouring whole
    // numbers and the loop's mean delay is met instead.
    double margin = kMargin;
    if (x > 0.75f) {
        const double k = static_cast<double>(input.noiseFilter);
        const double excess = 4.0 * (static_cast<double>(x) - 0.75);
        const double amount = excess * excess * 0.025;
        const double swing = plain * asked.point * amount / (0.2 + k); // the noise's bound
        margin += swing;
        if (swing > kLongestSwing) {
            const double jitter = amount / (0.2 + k) * std::sqrt(k / (3.0 * (2.0 - k)));
            // From where the section comes in (below it the loop's delay falls back by the
            // section's length) to the longest line delay the loop can need.
            const double lowest = kShortestDelay / asked.point;
            const double highest = std::min(longestShare / asked.point, 2.0 * plain + 8.0);
            const double d = LineDelayJittered(loop, period, asked, jitter, lowest, highest);
            // Past `highest` the stretch line is too short for the pitch, which is left sharp.
            if (d > lowest) return LoopTuning{static_cast<float>(d), x, 0};
        }
    }

    // Otherwise the section's length is a whole number fixed by the line delay. Of the lengths
    // near the period's, and the plain line, take the one that needs the dispersion moved least
    // to hold the share a margin inside its whole sample.
    const int fitted = FitStretch(loop, period, asked, input.lengthHint);
    struct Choice {
        int length; // 0: the plain line
        float played;
        double moved;
    };
    Choice best{0, x, 2.0};
    const auto consider = [&](int length, float played) {
        const double moved = std::fabs(static_cast<double>(played) - static_cast<double>(x));
        if (moved < best.moved || (moved == best.moved && length > best.length))
            best = {length, played, moved};
    };
    // The plain line, with the section held just out of reach.
    const double plainShare = plain * asked.point;
    consider(0, plainShare <= kShortestDelay - margin ? x : DispersionFor((kShortestDelay - margin) / plain));
    for (int length = fitted; length <= fitted + 1; ++length) {
        if (length < static_cast<int>(kShortestDelay) || length > kLongestStretch) continue;
        const double share = LineDelayWith(loop, period, asked, length) * asked.point;
        const double low = static_cast<double>(length) + margin;
        const double high = static_cast<double>(length + 1) - margin;
        const float played = share < low    ? DispersionForShare(loop, period, x, length, low)
                             : share > high ? DispersionForShare(loop, period, x, length, high)
                                            : x;
        const Stretch s(played);
        const double reached = played == x ? share : LineDelayWith(loop, period, s, length) * s.point;
        if (reached >= low - 0.5 * kMargin && reached <= high + 0.5 * kMargin) consider(length, played);
    }
    // Only near the top of the range, where the section would be a few samples long.
    if (best.length == 0) return plainTuning(best.played);
    return LoopTuning{static_cast<float>(LineDelayWith(loop, period, Stretch(best.played), best.length)),
                      best.played, best.length};
}

} // namespace

LoopTuning TuneLoop(const LoopTuningInput& input) noexcept {
    const LoopTuning tuning = Tune(input);
    // Settings outside the loop's range (a negative pitch) must not poison the line's length.
    if (!std::isfinite(tuning.lineDelay) || !std::isfinite(tuning.dispersion))
        return {std::clamp(input.period - 1.0f, 1.0f, 2044.0f), input.dispersion, 0};
    return tuning;
}

} // namespace reson
