// The spectrum of a plucked note on the dispersive string (part model 2) and the string with reverb
// (model 5), across pick positions and structures.
//
// Where the partials lie is predicted here from the loop itself, independently of the string's code:
// the loop is a delay, the all-pass stretch section, the FIR and low-pass loss filters and the curved
// bridge's blocker, and partial k sits where the loop's phase reaches -2 pi k. The stretch section's
// phase delay at low frequencies is shorter than its length, so the string goes sharp as the structure
// rises above 0.26: these tests pin those figures, so a change to the loop cannot move them unnoticed.
// The second pickup reads the string a position's share of a period later; the sum of the two outputs
// is therefore a comb, which at position 0.5 removes the odd partials (model 5 plays that sum).
#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dspkit/Random.h"
#include "reson/Part.h"

namespace {

using reson::Part;
using Complex = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kLength = 48000; // one second
constexpr std::size_t kFrom = 2400;    // the pluck's burst is over after 50 ms
constexpr std::size_t kWindow = 24000; // analysed: half a second

double NominalFrequency(float note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0) / 48000.0; }
double Cents(double f, double reference) { return 1200.0 * std::log2(f / reference); }

// Loop settings the string derives from its controls, as the dispersive string computes them.
struct Loop {
    double mainDelay;
    int stretchDelay; // 0: no stretch section
    double stretchGain;
    double lowPassG;
    double bridge; // share of the curved bridge's blocker in the loop
};

Loop LoopFor(double f, double damping, double brightness, double structure) {
    double dispersion = 0.0;
    if (structure < 0.24) dispersion = (structure - 0.24) * 4.166;
    if (structure > 0.26) dispersion = (structure - 0.26) * 1.35135;
    const double delay = std::clamp(1.0 / f, 4.0, 2044.0);
    const double cutoffSemitones =
        std::min(24.0 + 48.0 * damping * damping + 24.0 * brightness * brightness, 84.0);
    const double compensation = 1.0 - std::atan(std::pow(2.0, -cutoffSemitones / 12.0)) / kPi;
    const double cutoff = std::min(f * std::pow(2.0, cutoffSemitones / 12.0), 0.499);
    const double d = delay * compensation - 1.0;

    Loop loop{d, 0, 0.0, std::tan(kPi * cutoff), dispersion < 0.0 ? -dispersion : 0.0};
    const double stretch = dispersion > 0.0 ? dispersion * (2.0 - dispersion) * 0.475 : 0.0;
    const double stretchDelay = d * stretch;
    if (stretchDelay >= 4.0 && d - stretchDelay >= 4.0) {
        loop.mainDelay = d - stretchDelay;
        loop.stretchDelay = static_cast<int>(stretchDelay); // read without interpolation
        loop.stretchGain = -0.618 * dispersion / (0.15 + std::fabs(dispersion));
    }
    return loop;
}

// Unwrapped phase of one trip round the loop at w radians per sample (decreasing from 0).
double LoopPhase(const Loop& loop, double w) {
    const Complex z1 = std::polar(1.0, -w);
    double phase = -w * loop.mainDelay - w; // delay line and the FIR's one-sample centre tap
    // Critically damped low-pass (bilinear): its denominator is ((1 + g) - (1 - g) z^-1)^2.
    const double g = loop.lowPassG;
    phase += -w - 2.0 * std::arg((1.0 + g) - (1.0 - g) * z1);
    if (loop.stretchDelay > 0) {
        // (z^-M - a) / (1 - a z^-M) = z^-M (1 - a z^M) / (1 - a z^-M)
        const double theta = w * loop.stretchDelay;
        phase += -theta + 2.0 * std::arg(1.0 - loop.stretchGain * std::polar(1.0, theta));
    }
    if (loop.bridge > 0.0) {
        const Complex blocker = (1.0 - z1) / (1.0 - 0.9995833 * z1);
        phase += std::arg((1.0 - loop.bridge) + loop.bridge * blocker);
    }
    return phase;
}

// Frequency (cycles per sample) of partial k: where the loop's phase reaches -2 pi k.
double PredictedPartial(const Loop& loop, int k) {
    double lo = 1e-5, hi = kPi * 0.99;
    for (int i = 0; i < 80; ++i) {
        const double mid = 0.5 * (lo + hi);
        (LoopPhase(loop, mid) > -2.0 * kPi * k ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi) / (2.0 * kPi);
}

const std::vector<double>& HannWindow() {
    static const std::vector<double> window = [] {
        std::vector<double> w(kWindow);
        for (std::size_t i = 0; i < kWindow; ++i)
            w[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / kWindow);
        return w;
    }();
    return window;
}

// Hann-windowed level of frequency f (cycles per sample) over the analysed window.
double Level(const std::vector<float>& x, double f) {
    const std::vector<double>& hann = HannWindow();
    const Complex step = std::polar(1.0, -2.0 * kPi * f);
    Complex rotor = std::polar(1.0, -2.0 * kPi * f * static_cast<double>(kFrom));
    Complex sum = 0.0;
    for (std::size_t i = 0; i < kWindow; ++i) {
        sum += hann[i] * static_cast<double>(x[kFrom + i]) * rotor;
        rotor *= step;
    }
    return 4.0 * std::abs(sum) / kWindow;
}

// The peak of x within +-cents of f: a coarse scan, then golden-section refinement.
double PeakNear(const std::vector<float>& x, double f, double cents) {
    const double ratio = std::pow(2.0, cents / 1200.0);
    const int steps = 24;
    double best = f, bestLevel = -1.0;
    for (int s = 0; s <= steps; ++s) {
        const double candidate = f / ratio * std::pow(ratio * ratio, static_cast<double>(s) / steps);
        const double level = Level(x, candidate);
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
        if (Level(x, c) > Level(x, d)) {
            b = d;
        } else {
            a = c;
        }
    }
    return 0.5 * (a + b);
}

struct Pluck {
    std::vector<float> out;
    std::vector<float> aux;
};

// One internal pluck on a fresh part with one voice, rendered in the part's 24-sample steps.
Pluck PluckNote(int32_t model, float note, float structure, float position) {
    dspkit::Random::Seed(33);
    auto part = std::make_unique<Part>();
    std::vector<uint16_t> memory(reson::Reverb::kMemorySize);
    part->Init(memory.data());
    part->SetModel(model);
    reson::Patch patch;
    patch.structure = structure;
    patch.brightness = 0.5f;
    patch.damping = 0.5f;
    patch.position = position;
    reson::StrikeState state;
    state.strum = true;
    state.internal_exciter = true;
    state.note = note;
    Pluck y{std::vector<float>(kLength), std::vector<float>(kLength)};
    for (std::size_t i = 0; i < kLength; i += Part::kMaxBlockSize) {
        part->Process(state, patch, nullptr, y.out.data() + i, y.aux.data() + i, Part::kMaxBlockSize);
        state.strum = false;
    }
    return y;
}

constexpr float kPositions[] = {0.1f, 0.3f, 0.5f};

TEST(PluckedStringSpectrum, PartialsLieWhereTheLoopPutsThemAtEveryPositionAndStructure) {
    // Cents of the lowest partial against the played note, as the loop gives them: in tune without
    // dispersion, sharp with the stretch section. Negative dispersion (0.1) adds the curved bridge.
    struct Case {
        float note;
        float structure;
        double cents;
    };
    const Case cases[] = {
        {60.0f, 0.1f, 2.6},   {60.0f, 0.25f, 0.0},  {60.0f, 0.3f, 30.0},
        {60.0f, 0.5f, 227.0}, {72.0f, 0.5f, 234.0},
    };
    for (const Case& c : cases) {
        const double nominal = NominalFrequency(c.note);
        const Loop loop = LoopFor(nominal, 0.5, 0.5, c.structure);
        for (float position : kPositions) {
            SCOPED_TRACE(::testing::Message()
                         << "note " << c.note << " structure " << c.structure << " position " << position);
            const Pluck y = PluckNote(Part::kString, c.note, c.structure, position);
            for (int k = 1; k <= 3; ++k) {
                const double predicted = PredictedPartial(loop, k);
                const double measured = PeakNear(y.out, predicted, 60.0);
                EXPECT_NEAR(Cents(measured, predicted), 0.0, 1.5) << "partial " << k;
                if (k == 1) {
                    EXPECT_NEAR(Cents(measured, nominal), c.cents, 1.5);
                }
            }
        }
    }
}

TEST(PluckedStringSpectrum, StretchedPartialsAreInharmonicAndTheFundamentalStaysStrongest) {
    // At the engine's default structure (0.5) note 72 sounds a 599 Hz fundamental with a 1066 Hz
    // second partial, neither a harmonic of 523 Hz; the fundamental is still the strongest partial.
    const Pluck y = PluckNote(Part::kString, 72.0f, 0.5f, 0.5f);
    const double first = PeakNear(y.out, 599.0 / 48000.0, 30.0);
    const double second = PeakNear(y.out, 1066.0 / 48000.0, 30.0);
    EXPECT_NEAR(first * 48000.0, 599.0, 1.0);
    EXPECT_NEAR(second * 48000.0, 1066.0, 2.0);
    EXPECT_GT(Level(y.out, first), Level(y.out, second));
    EXPECT_LT(Level(y.out, NominalFrequency(72.0f)), 0.01 * Level(y.out, first));
}

TEST(PluckedStringSpectrum, SecondPickupCombsTheSumOfTheOutputs) {
    // The second pickup is the written sample (combDelay - 1) samples back, read linearly, with
    // combDelay = period x (0.5 - 0.98 |position - 0.5|). So at each partial the sum of the two
    // outputs is the first one times |1 + that delay's response|: at position 0.5 the odd partials
    // of a near-harmonic string all but vanish from the sum and the even ones double.
    for (float structure : {0.1f, 0.25f, 0.3f, 0.5f}) {
        const double nominal = NominalFrequency(60.0f);
        const Loop loop = LoopFor(nominal, 0.5, 0.5, structure);
        for (float position : kPositions) {
            SCOPED_TRACE(::testing::Message() << "structure " << structure << " position " << position);
            const Pluck y = PluckNote(Part::kString, 60.0f, structure, position);
            std::vector<float> sum(kLength);
            for (std::size_t i = 0; i < kLength; ++i) sum[i] = y.out[i] + y.aux[i];

            const double combDelay = static_cast<double>(1.0f / static_cast<float>(nominal)) *
                                     (0.5 - 0.98 * std::fabs(position - 0.5));
            const int whole = static_cast<int>(combDelay);
            const double fraction = combDelay - whole;
            for (int k = 1; k <= 4; ++k) {
                const double f = PeakNear(y.out, PredictedPartial(loop, k), 20.0);
                const double w = 2.0 * kPi * f;
                const Complex pickup = (1.0 - fraction) * std::polar(1.0, -w * (whole - 1)) +
                                       fraction * std::polar(1.0, -w * whole);
                const double expected = std::abs(1.0 + pickup);
                EXPECT_NEAR(Level(sum, f) / Level(y.out, f), expected, 0.03 + 0.03 * expected)
                    << "partial " << k;
                // With near-harmonic partials (no stretch section) the comb's nulls fall on them.
                if (position == 0.5f && k % 2 == 1 && structure < 0.4f) {
                    EXPECT_LT(expected, 0.1);
                }
            }
        }
    }
}

TEST(PluckedStringSpectrum, StringWithReverbLosesItsFundamentalAtTheMiddlePosition) {
    // Model 5 plays position x first pickup + (1 - position) x second pickup on each side, so at 0.5
    // both sides carry the comb of the sum: the fundamental lies more than 20 dB under the second
    // harmonic. Elsewhere the fundamental leads.
    const double f = NominalFrequency(60.0f);
    for (float position : kPositions) {
        SCOPED_TRACE(::testing::Message() << "position " << position);
        const Pluck y = PluckNote(Part::kStringAndReverb, 60.0f, 0.25f, position);
        for (const std::vector<float>* side : {&y.out, &y.aux}) {
            const double fundamental = Level(*side, PeakNear(*side, f, 10.0));
            const double second = Level(*side, PeakNear(*side, 2.0 * f, 10.0));
            if (position == 0.5f) {
                EXPECT_LT(fundamental, 0.1 * second);
            } else {
                EXPECT_GT(fundamental, second);
            }
        }
    }
}

} // namespace
