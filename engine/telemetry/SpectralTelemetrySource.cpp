/*
 * Turns a block of stereo points into a loudness value, spectral features and a short list of
 * peaks that are drawn as grains. The points are mixed to mono, windowed and stored in
 * bit-reversed order, then transformed in place; the magnitudes feed the features, bands and
 * peaks. The peaks and the balance outlive the analysis, because grain synthesis reads them
 * afterwards and so must follow it. The normalizer also carries over from one analysis to the
 * next, so band and peak levels depend on recent loudness as well as on the current block.
 */
#include "SpectralTelemetrySource.h"
#include "FeatureClamp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qvviz {

namespace {

// Must stay the base-2 logarithm of kSize (2^11 = 2048), or the bit reversal no longer matches the
// transform.
constexpr int kLog2Size = 11;

// Symmetric Hann window value i of a window n points long.
float hann(int i, int n) noexcept {
    // A single point would divide by zero below, so it passes unweighted.
    if (n <= 1) return 1.0f;
    return static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (n - 1)));
}

// A bin edge of the bands, kept inside the spectrum before it becomes an integer.
int binEdge(double bin) noexcept {
    // The negated test also catches NaN, whose conversion to int is undefined; the cap below does
    // the same for huge values.
    if (!(bin >= 0.0)) return 0;
    return bin > 4096.0 ? 4096 : static_cast<int>(bin);
}

} // namespace

SpectralTelemetrySource::SpectralTelemetrySource() noexcept {
    for (int i = 0; i < kSize; ++i) {
        window_[static_cast<std::size_t>(i)] = hann(i, kSize);
        int r = 0;
        // Mirrors the 11 index bits: 1 goes to 1024, 3 to 1536.
        for (int b = 0; b < kLog2Size; ++b) r |= ((i >> b) & 1) << (kLog2Size - 1 - b);
        bitReverse_[static_cast<std::size_t>(i)] = r;
    }
    for (int k = 0; k < kBins; ++k) {
        // The negative angle makes the transform a forward one. Half a circle is enough, since the
        // last stage reads indices 0 to 1023.
        const double angle = -2.0 * std::numbers::pi * k / kSize;
        twiddleCos_[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(angle));
        twiddleSin_[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(angle));
    }
    for (auto& g : grains_) g = rzviz::VizGrainT{};
}

void SpectralTelemetrySource::fill(rzviz::VizTelemetryFrame& frame,
                                   const rzviz::TelemetryContext& context) noexcept {
    resetFrameState(frame);
    if (!engine) return;
    const int n = orve_copy_cloud_scope_frame(engine, scopeBuffer_.data(), kSize);
    analyzeScope(scopeBuffer_.data(), n, frame, context);
}

// Leaves normalizer_ alone, so the level reference survives a reset.
void SpectralTelemetrySource::resetFrameState(rzviz::VizTelemetryFrame& frame) noexcept {
    peakCount_ = 0;
    balance_ = 0.0f;
    frame.available = 0;
    frame.grains = grains_.data();
    frame.grainCount = 0;
    frame.heads = nullptr;
    frame.headCount = 0;
    frame.energy = 0.0f;
    for (float& b : frame.spectrumBands) b = 0.0f;
    frame.spectralCentroid = 0.0f;
    frame.spectralFlatness = 0.0f;
    frame.spectralRolloff = 0.0f;
}

void SpectralTelemetrySource::fft() noexcept {
    // Butterfly spans double from 2 to 2048 while the step through the twiddle table halves. At m
    // = 8 the stride is 256, so j = 1 reads the angle -pi/4.
    for (int m = 2; m <= kSize; m <<= 1) {
        const int half = m / 2;
        const int stride = kSize / m;
        for (int s = 0; s < kSize; s += m) {
            for (int j = 0; j < half; ++j) {
                const std::size_t a = static_cast<std::size_t>(s + j);
                const std::size_t b = a + static_cast<std::size_t>(half);
                const float wr = twiddleCos_[static_cast<std::size_t>(j * stride)];
                const float wi = twiddleSin_[static_cast<std::size_t>(j * stride)];
                const float tr = wr * re_[b] - wi * im_[b];
                const float ti = wr * im_[b] + wi * re_[b];
                // Slot b is written first because it still needs the old value of slot a.
                re_[b] = re_[a] - tr;
                im_[b] = im_[a] - ti;
                re_[a] += tr;
                im_[a] += ti;
            }
        }
    }
}

void SpectralTelemetrySource::insertPeak(std::int32_t bin, float magnitude, float phase) noexcept {
    int at = 0;
    while (at < peakCount_ && !(peaks_[static_cast<std::size_t>(at)].magnitude < magnitude)) ++at;
    // The list is full and holds nothing weaker, so the newcomer is dropped.
    if (at >= kMaxPeaks) return;
    // In a full list this is the final slot, so the shift overwrites the weakest peak; otherwise
    // the list grows by one.
    const int last = std::min(peakCount_, kMaxPeaks - 1);
    for (int i = last; i > at; --i)
        peaks_[static_cast<std::size_t>(i)] = peaks_[static_cast<std::size_t>(i - 1)];
    peaks_[static_cast<std::size_t>(at)] = {bin, magnitude, phase};
    peakCount_ = last + 1;
}

void SpectralTelemetrySource::analyzeScope(const OrvaneScopePointC* points, int n,
                                           rzviz::VizTelemetryFrame& frame,
                                           const rzviz::TelemetryContext& context) noexcept {
    resetFrameState(frame);
    if (!points || n <= 0) return;
    const int count = std::min(n, kSize);
    // The newest points are at the end: with n = 3000 the first 952 are skipped.
    const OrvaneScopePointC* used = points + (n - count);

    double sumMid = 0.0, sumL = 0.0, sumR = 0.0;
    // Runs over the whole transform size even for a short block, so that zeros replace what the
    // previous transform left behind.
    for (int i = 0; i < kSize; ++i) {
        float windowed = 0.0f;
        if (i < count) {
            const float l = used[i].left;
            const float r = used[i].right;
            const float m = (l + r) * 0.5f;
            sumMid += static_cast<double>(m) * m;
            sumL += static_cast<double>(l) * l;
            sumR += static_cast<double>(r) * r;
            windowed = m * (n >= kSize ? window_[static_cast<std::size_t>(i)] : hann(i, count));
        }
        const std::size_t slot = static_cast<std::size_t>(bitReverse_[static_cast<std::size_t>(i)]);
        re_[slot] = windowed;
        im_[slot] = 0.0f;
    }

    fft();

    const float rmsL = std::sqrt(static_cast<float>(sumL / count));
    const float rmsR = std::sqrt(static_cast<float>(sumR / count));
    // Runs from -1 (left only) to 1 (right only): RMS 0.1 left and 0.3 right give 0.5. Near
    // silence counts as centred.
    balance_ = (rmsR + rmsL > 1e-8f) ? (rmsR - rmsL) / (rmsR + rmsL) : 0.0f;
    if (!(balance_ >= -1.0f && balance_ <= 1.0f)) balance_ = 0.0f; // an infinite sample: inf/inf
    // Reaches 1 at a mid RMS of 0.25. Opposite-phase channels cancel in the mid signal and read as
    // quiet.
    frame.energy = clampf(4.0f * std::sqrt(static_cast<float>(sumMid / count)), 0.0f, 1.0f);
    frame.available = rzviz::kSpectralFeatures;

    magnitudes_[0] = 0.0f;
    double sum = 0.0, weighted = 0.0, logSum = 0.0;
    float maximum = 0.0f;
    for (int k = 1; k < kBins; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        // With a full block, a sine of amplitude 1 centred on a bin comes out near 1; shorter
        // blocks read lower because the divisor is fixed.
        const float mag = std::sqrt(re_[i] * re_[i] + im_[i] * im_[i]) / 512.0f;
        magnitudes_[i] = mag;
        sum += mag;
        weighted += static_cast<double>(k) * mag;
        logSum += std::log(std::max(mag, 1e-12f));
        maximum = std::max(maximum, mag);
    }

    const float dt = rzviz::effectiveDt(context);
    // Follows a louder spectrum at once and decays with a time constant of 1.5 s: 1.0 falls to
    // about 0.37 in that time.
    normalizer_ = std::max(std::exp(-dt / 1.5f) * normalizer_, maximum);
    if (!std::isfinite(normalizer_)) normalizer_ = 0.02f; // an infinite sample must not blind it for good

    if (sum > 1e-12) {
        frame.spectralCentroid = clampf(static_cast<float>((weighted / sum) / kBins), 0.0f, 1.0f);
        // Bin 0 is left out of the sums, hence 1023 bins. Flatness is the geometric mean over this
        // arithmetic mean.
        const double mean = sum / (kBins - 1);
        if (mean > 0.0)
            frame.spectralFlatness =
                clampf(static_cast<float>(std::exp(logSum / (kBins - 1)) / mean), 0.0f, 1.0f);
        double running = 0.0;
        for (int k = 1; k < kBins; ++k) {
            running += magnitudes_[static_cast<std::size_t>(k)];
            if (running >= 0.85 * sum) {
                frame.spectralRolloff = static_cast<float>(k) / kBins;
                break;
            }
        }
    }

    // The floor keeps very quiet input from being scaled up to full level: a magnitude of 0.01
    // shows as 0.5 at most.
    const float norm = std::max(normalizer_, 0.02f);
    // Eight bands of equal log-frequency width from 20 Hz to the Nyquist frequency.
    double nyquist = 0.5 * static_cast<double>(context.sampleRate);
    // Also catches a NaN or zero sample rate. At a Nyquist of 1 every band starts above its last
    // bin, so all bands stay 0.
    if (!(nyquist >= 1.0)) nyquist = 1.0;
    if (!std::isfinite(nyquist)) nyquist = 1e30;
    const double span = std::log(nyquist / 20.0);
    for (int j = 0; j < rzviz::kSpectrumBandCount; ++j) {
        // Rounding outwards gives every band at least one bin at usual rates, though neighbours
        // overlap: at 48 kHz the first covers bins 1 to 3, the second 2 to 6.
        int lo = binEdge(std::floor(20.0 * std::exp(j * span / 8.0) / nyquist * kBins));
        if (lo < 2) lo = 1;
        int hi = binEdge(std::ceil(20.0 * std::exp((j + 1) * span / 8.0) / nyquist * kBins));
        if (hi > kBins - 1) hi = kBins - 1;
        float level = 0.0f;
        for (int k = lo; k <= hi; ++k) level = std::max(level, magnitudes_[static_cast<std::size_t>(k)]);
        frame.spectrumBands[j] = clampf(level / norm, 0.0f, 1.0f);
    }

    constexpr float kTwoPi = 6.2831855f;
    for (int k = 2; k < kBins - 1; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        const float mag = magnitudes_[i];
        const float r = mag / norm;
        // Equal neighbours pass, so a flat top yields a peak for each of its bins.
        if (!(r >= 0.12f) || magnitudes_[i - 1] > mag || magnitudes_[i + 1] > mag) continue;
        float phase = std::atan2(im_[i], re_[i]) / kTwoPi;
        // Phase is kept in turns from 0 up: a quarter turn back, -0.25, becomes 0.75.
        if (phase < 0.0f) phase += 1.0f;
        insertPeak(k, std::min(r, 1.0f), phase);
    }
}

void SpectralTelemetrySource::synthesizeGrains(rzviz::VizTelemetryFrame& frame,
                                               const rzviz::TelemetryContext&) noexcept {
    for (int i = 0; i < peakCount_; ++i) {
        const Peak& peak = peaks_[static_cast<std::size_t>(i)];
        const float p = static_cast<float>(peak.bin) / kBins;
        rzviz::VizGrainT& g = grains_[static_cast<std::size_t>(i)];
        g.position = p;
        g.phase = peak.phase;
        g.amplitude = peak.magnitude;
        g.pan = balance_;
        // Low and strong peaks are drawn larger: p = 0.5 with magnitude 0.5 gives 0.37.
        g.size = clampf((1.0f - p) * 0.12f + (peak.magnitude * 0.38f + 0.12f), 0.0f, 1.0f);
        g.head = peak.bin % 3;
        // Spans four octaves across the spectrum: 0.25 at the bottom, 1 in the middle, nearly 4 at
        // the top.
        g.pitch_ratio = std::exp2(4.0f * p - 2.0f);
    }
    frame.grains = grains_.data();
    frame.grainCount = static_cast<std::uint64_t>(peakCount_);
    frame.heads = nullptr;
    frame.headCount = 0;
}

} // namespace qvviz
