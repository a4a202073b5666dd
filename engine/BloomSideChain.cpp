/*
 * Turns stereo audio into one slowly changing level per channel. Each sample runs through a
 * low-pass, then a high-pass, a saturating drive and a clamp, and the results are summed and
 * averaged. Analyze does this for one block; for a span in pieces, Accumulate adds to sums the
 * caller owns and EndSpan averages them once a window of spans is complete. Filter states carry
 * over between calls, so audio must arrive in order. Prepare comes before the rest, and
 * PrepareWindow after it, since it reads the rate and the high-pass corner.
 */
#include "BloomSideChain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvane {

namespace {

constexpr double kClamp = 0.85;
// tanh(1.3) = 0.862 is past the clamp, so arguments beyond +-1.3 give the clamp's value anyway.
constexpr double kSaturateLimit = 1.3;

using Double2 = double __attribute__((vector_size(16)));

inline Double2 Splat(double v) noexcept { return Double2{v, v}; }

// tanh's continued fraction x / (1 + x^2 / (3 + x^2 / (5 + ...))) cut after six levels: within
// 6e-11 of tanh for |x| <= 1.3. The same operations serve a lane pair or one value.
template <typename T> inline T RationalTanh(T x, T y) noexcept {
    // y must be x squared. For x = 1 this gives 152839 / 200683 = 0.761594, which is tanh(1) to
    // six places. The denominator stays positive for real x, so the division cannot hit zero.
    const T num = ((y + 378.0) * y + 17325.0) * y + 135135.0;
    const T den = ((28.0 * y + 3150.0) * y + 62370.0) * y + 135135.0;
    return x * num / den;
}

struct StepResult {
    double band, low;
};
// One sample of a state variable filter: ic1 and ic2 are its two integrator memories, so each call
// advances time by one sample. A high-pass is formed by the caller as input - k * band - low.
inline StepResult step(const BloomSideChain::Filter& f, BloomSideChain::State& s, double v) noexcept {
    const double d = v - s.ic2;
    const double band = f.a1 * s.ic1 + f.a2 * d;
    const double low = s.ic2 + f.a2 * s.ic1 + f.a3 * d;
    s.ic1 = 2.0 * band - s.ic1;
    s.ic2 = 2.0 * low - s.ic2;
    return {band, low};
}

} // namespace

// The tangent prewarps the cutoff so that it lands at the right frequency; it needs a cutoff below
// half the rate, where the tangent blows up. At a quarter of the rate g = 1 and all three
// coefficients are 1/3. The states are not touched.
void BloomSideChain::Filter::Design(double cutoffHz, double sampleRate) noexcept {
    const double g = std::tan(cutoffHz * std::numbers::pi / sampleRate);
    a1 = 1.0 / (1.0 + g * (g + 1.0)); // damping k = 1
    a2 = g * a1;
    a3 = g * a2;
}

void BloomSideChain::Prepare(double sampleRate) noexcept {
    rate = std::max(sampleRate, 1.0);
    // Keeps both corners under Nyquist: at a rate of 8000 the low-pass sits at 3960 Hz instead of
    // 8000.
    const double f = std::max(0.495 * rate, 1.0);
    ResetState();
    enabled = true;
    drive = 0.4;
    lowCornerHz = 8000.0;
    highCornerHz = 40.0;
    lowPass.Design(std::min(f, lowCornerHz), rate);
    highPass.Design(std::min(f, highCornerHz), rate);
    lowPassGain = 1.0;
    // Must equal the damping built into Design's a1, or input - k * band - low is no longer the
    // filter's high-pass.
    highPassK = 1.0;
}

void BloomSideChain::ResetState() noexcept {
    for (int c = 0; c < 2; ++c) {
        lowState[c] = State{};
        highState[c] = State{};
    }
}

double BloomSideChain::Saturate(double x) noexcept {
    // Outside its range the fraction grows like x / 28 instead of levelling off, and infinity
    // would give NaN, so the argument is limited first.
    const double a = std::clamp(x, -kSaturateLimit, kSaturateLimit);
    return RationalTanh(a, a * a);
}

// One channel of one frame, in the order the two channels take turns: used for the frame in which
// a non-finite value resets the filters of both channels.
double BloomSideChain::shape(double x, int channel) noexcept {
    double y = x;
    if (enabled) {
        const double lp = step(lowPass, lowState[channel], x).low * lowPassGain;
        const StepResult hp = step(highPass, highState[channel], lp);
        y = lp - highPassK * hp.band - hp.low;
    }
    // At drive 0.4 the gain is 7, so inputs beyond about 0.186 reach the saturation limit.
    if (drive > 0.001) y = std::isnan(y) ? y : Saturate(y * (1.0 + 15.0 * drive));
    if (!std::isfinite(y)) {
        // Clears both channels: a bad left sample makes the right one start from silent filters
        // within the same frame. The bad sample adds 0 to the sum.
        ResetState();
        return 0.0;
    }
    return std::clamp(y, -kClamp, kClamp);
}

// Both channels at once, each lane running exactly the operations of `shape`.
void BloomSideChain::analyzeFrames(const float* left, const float* right, int32_t n, double& sumL,
                                   double& sumR) noexcept {
    const Double2 a1l = Splat(lowPass.a1), a2l = Splat(lowPass.a2), a3l = Splat(lowPass.a3);
    const Double2 a1h = Splat(highPass.a1), a2h = Splat(highPass.a2), a3h = Splat(highPass.a3);
    const Double2 gain = Splat(lowPassGain), k = Splat(highPassK);
    const bool saturate = drive > 0.001;
    const Double2 driveGain = Splat(1.0 + 15.0 * drive);
    const Double2 limit = Splat(kSaturateLimit), clampHi = Splat(kClamp);
    Double2 lic1{lowState[0].ic1, lowState[1].ic1}, lic2{lowState[0].ic2, lowState[1].ic2};
    Double2 hic1{highState[0].ic1, highState[1].ic1}, hic2{highState[0].ic2, highState[1].ic2};
    // Starts from the caller's sums, so successive pieces add up.
    Double2 sum{sumL, sumR};

    for (int32_t i = 0; i < n; ++i) {
        const Double2 x{static_cast<double>(left[i]), static_cast<double>(right[i])};
        Double2 y = x;
        // The new states are kept aside until the result proves finite, so that a bad frame can be
        // redone from the states before it.
        Double2 nextLic1 = lic1, nextLic2 = lic2, nextHic1 = hic1, nextHic2 = hic2;
        if (enabled) {
            Double2 d = x - lic2;
            Double2 band = a1l * lic1 + a2l * d;
            Double2 low = lic2 + a2l * lic1 + a3l * d;
            nextLic1 = 2.0 * band - lic1;
            nextLic2 = 2.0 * low - lic2;
            const Double2 lp = low * gain;
            d = lp - hic2;
            band = a1h * hic1 + a2h * d;
            low = hic2 + a2h * hic1 + a3h * d;
            nextHic1 = 2.0 * band - hic1;
            nextHic2 = 2.0 * low - hic2;
            y = lp - k * band - low;
        }
        if (saturate) {
            Double2 a = y * driveGain;
            // Lane by lane selection; a NaN fails both comparisons and passes through to the
            // finite test below.
            a = a < -limit ? -limit : a;
            a = a > limit ? limit : a;
            y = RationalTanh(a, a * a);
        }
        // NaN fails both comparisons; so does infinity without the saturation.
        const bool finite = std::isfinite(y[0]) && std::isfinite(y[1]);
        if (!finite) {
            // Rare: redo the frame one channel after the other, as the reset of the first channel
            // changes what the second one computes.
            lowState[0] = {lic1[0], lic2[0]};
            lowState[1] = {lic1[1], lic2[1]};
            highState[0] = {hic1[0], hic2[0]};
            highState[1] = {hic1[1], hic2[1]};
            sum[0] += shape(x[0], 0);
            sum[1] += shape(x[1], 1);
            // shape has advanced or cleared the member states, so the lanes reload them before the
            // next frame.
            lic1 = Double2{lowState[0].ic1, lowState[1].ic1};
            lic2 = Double2{lowState[0].ic2, lowState[1].ic2};
            hic1 = Double2{highState[0].ic1, highState[1].ic1};
            hic2 = Double2{highState[0].ic2, highState[1].ic2};
            continue;
        }
        lic1 = nextLic1;
        lic2 = nextLic2;
        hic1 = nextHic1;
        hic2 = nextHic2;
        y = y < -clampHi ? -clampHi : y;
        y = y > clampHi ? clampHi : y;
        sum += y;
    }

    lowState[0] = {lic1[0], lic2[0]};
    lowState[1] = {lic1[1], lic2[1]};
    highState[0] = {hic1[0], hic2[0]};
    highState[1] = {hic1[1], hic2[1]};
    sumL = sum[0];
    sumR = sum[1];
}

void BloomSideChain::Analyze(const float* left, const float* right, int32_t n, float amount, float& meanLeft,
                             float& meanRight) noexcept {
    // Written as a negation so that a NaN amount also counts as off.
    if (!(amount > 0.0f)) {
        // Nothing reads the means while the amount is 0; rest, and start from silence later.
        ResetState();
        meanLeft = meanRight = 0.0f;
        return;
    }
    double sumL = 0.0, sumR = 0.0;
    analyzeFrames(left, right, n, sumL, sumR);
    Mean(sumL, sumR, n, amount, meanLeft, meanRight);
}

void BloomSideChain::PrepareWindow(int32_t spanFrames) noexcept {
    spanFrames_ = std::max(spanFrames, 1);
    // The high-pass corner as Prepare placed it (below Nyquist).
    const double corner = std::max(std::min(highCornerHz, 0.495 * rate), 1.0);
    // Rounds up so the window covers a full period of the corner: at 48000 Hz and 40 Hz that is
    // 1200 frames, or 18.75 spans of 64, hence 19 spans (1216 frames).
    const double spans = std::ceil(rate / corner / spanFrames_);
    windowSpans_ = static_cast<int32_t>(std::clamp(spans, 1.0, 1.0e6));
    spansInWindow_ = 0;
}

bool BloomSideChain::EndSpan(float amount, double& sumLeft, double& sumRight, float& meanLeft,
                             float& meanRight) noexcept {
    // Until the window is full, the sums keep growing and the means keep their previous values.
    if (++spansInWindow_ < windowSpans_) return false;
    // The divisor assumes that each counted span delivered exactly spanFrames_ frames.
    Mean(sumLeft, sumRight, windowSpans_ * spanFrames_, amount, meanLeft, meanRight);
    sumLeft = sumRight = 0.0;
    spansInWindow_ = 0;
    return true;
}

void BloomSideChain::Accumulate(const float* left, const float* right, int32_t n, double& sumLeft,
                                double& sumRight) noexcept {
    if (n > 0) analyzeFrames(left, right, n, sumLeft, sumRight);
}

void BloomSideChain::Mean(double sumLeft, double sumRight, int32_t frames, float amount, float& meanLeft,
                          float& meanRight) noexcept {
    // The frame test also keeps the division below from dividing by zero.
    if (!(amount > 0.0f) || frames < 1) {
        meanLeft = meanRight = 0.0f;
        return;
    }
    meanLeft = static_cast<float>(std::clamp(sumLeft / frames, -kClamp, kClamp));
    meanRight = static_cast<float>(std::clamp(sumRight / frames, -kClamp, kClamp));
}

} // namespace Orvane
