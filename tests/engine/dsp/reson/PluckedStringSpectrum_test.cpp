// The spectrum of a plucked note on the dispersive string (part model 2) and the string with reverb
// (model 5), across pick positions and structures.
//
// Where the partials lie is predicted here from the loop itself, independently of the string's code:
// the loop is a delay, the all-pass stretch section, the FIR and low-pass loss filters and the curved
// bridge's blocker, and partial k sits where the loop's phase reaches -2 pi k. Each of them delays the
// fundamental by its own amount (the stretch section by less than its length), and the line is
// shortened by all of it: the lowest partial is the played note at every structure, while the
// stretch section still spreads the partials above it. These tests pin both, so a change to the
// loop cannot move them unnoticed.
// The second pickup reads the string a position's share of a period later; the sum of the two outputs
// is therefore a comb, which at position 0.5 removes the odd partials (model 5 plays that sum).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <complex>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dspkit/Random.h"
#include "reson/Part.h"

namespace {

using reson::Part;
using Complex = std::complex<double>;

using std::numbers::pi;
constexpr std::size_t kLength = 48000; // one second
constexpr std::size_t kFrom = 2400;    // the pluck's burst is over after 50 ms
constexpr std::size_t kWindow = 24000; // analysed: half a second

double NominalFrequency(float note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0) / 48000.0; }
double Cents(double f, double reference) { return 1200.0 * std::log2(f / reference); }

// The loop as the dispersive string runs it, for a given length of its line: the delay line, the
// all-pass stretch section (a whole number of samples long), the FIR and low-pass loss filters and
// the curved bridge's blocker.
struct Loop {
    double lineDelay;
    double stretchPoint; // the stretch section's share of the line delay
    double stretchGain;
    double lowPassG;
    double bridge; // share of the curved bridge's blocker in the loop
};

Loop LoopFor(double f, double damping, double brightness, double structure, double lineDelay) {
    double dispersion = 0.0;
    if (structure < 0.24) dispersion = (structure - 0.24) * 4.166;
    if (structure > 0.26) dispersion = (structure - 0.26) * 1.35135;
    const double cutoffSemitones =
        std::min(24.0 + 48.0 * damping * damping + 24.0 * brightness * brightness, 84.0);
    const double cutoff = std::min(f * std::pow(2.0, cutoffSemitones / 12.0), 0.499);
    return Loop{lineDelay, dispersion > 0.0 ? dispersion * (2.0 - dispersion) * 0.475 : 0.0,
                -0.618 * dispersion / (0.15 + std::fabs(dispersion)), std::tan(pi * cutoff),
                dispersion < 0.0 ? -dispersion : 0.0};
}

// Unwrapped phase of one trip round the loop at w radians per sample (decreasing from 0).
double LoopPhase(const Loop& loop, double w) {
    const Complex z1 = std::polar(1.0, -w);
    const double share = loop.lineDelay * loop.stretchPoint;
    const bool stretched = share >= 4.0 && loop.lineDelay - share >= 4.0;
    // The delay line and the FIR's one-sample centre tap.
    double phase = -w * (stretched ? loop.lineDelay - share : loop.lineDelay) - w;
    // Critically damped low-pass (bilinear): its denominator is ((1 + g) - (1 - g) z^-1)^2.
    const double g = loop.lowPassG;
    phase += -w - 2.0 * std::arg((1.0 + g) - (1.0 - g) * z1);
    if (stretched) {
        // (z^-M - a) / (1 - a z^-M) = z^-M (1 - a z^M) / (1 - a z^-M), M read without interpolation
        const double theta = w * std::floor(share);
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
    double lo = 1e-5, hi = pi * 0.99;
    for (int i = 0; i < 80; ++i) {
        const double mid = 0.5 * (lo + hi);
        (LoopPhase(loop, mid) > -2.0 * pi * k ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi) / (2.0 * pi);
}

// The loop whose lowest partial is the played note f: its line as long as that takes, found by
// bisection on the line's length. Where a step of the stretch section's whole length falls across
// f, no length gives f exactly and the bisection closes on the step: the loops just below and just
// above it bracket the string, which moves its stretch a hair to put the note on one side.
struct TunedLoops {
    Loop below;
    Loop above;
};

TunedLoops TunedLoop(double f, double damping, double brightness, double structure) {
    double lo = 1.0, hi = 4.0 / f;
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (PredictedPartial(LoopFor(f, damping, brightness, structure, mid), 1) > f ? lo : hi) = mid;
    }
    return {LoopFor(f, damping, brightness, structure, lo), LoopFor(f, damping, brightness, structure, hi)};
}

const std::vector<double>& HannWindow() {
    static const std::vector<double> window = [] {
        std::vector<double> w(kWindow);
        for (std::size_t i = 0; i < kWindow; ++i)
            w[i] = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / kWindow);
        return w;
    }();
    return window;
}

// Hann-windowed level of frequency f (cycles per sample) over the analysed window.
double Level(const std::vector<float>& x, double f) {
    const std::vector<double>& hann = HannWindow();
    const Complex step = std::polar(1.0, -2.0 * pi * f);
    Complex rotor = std::polar(1.0, -2.0 * pi * f * static_cast<double>(kFrom));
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

// One internal pluck on a fresh part with one voice, rendered in the part's 24-sample steps. Without
// reverb memory model 5 plays its strings dry.
Pluck PluckNote(int32_t model, float note, float structure, float position, bool reverb = true) {
    dspkit::Random::Seed(33);
    auto part = std::make_unique<Part>();
    std::vector<uint16_t> memory(reson::Reverb::kMemorySize);
    part->Init(reverb ? memory.data() : nullptr);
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

TEST(PluckedStringSpectrum, TheLowestPartialIsThePlayedNoteAtEveryStructureAndPosition) {
    // The loss filters, the curved bridge (structure below 0.24) and the stretch section (above
    // 0.26) all delay the fundamental; the line gives that time back, so whatever the structure the
    // note sounds as played. Model 5 is read dry (its reverb's slowly swept delays bend the tail by
    // a few cents) and away from the middle, where its sum loses the fundamental.
    constexpr float kStructures[] = {0.0f, 0.1f, 0.2f, 0.25f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
    struct Case {
        int32_t model;
        float note;
        float positions[3];
    };
    const Case cases[] = {
        {Part::kString, 48.0f, {0.1f, 0.3f, 0.5f}},
        {Part::kString, 60.0f, {0.1f, 0.3f, 0.5f}},
        {Part::kString, 72.0f, {0.1f, 0.3f, 0.5f}},
        {Part::kStringAndReverb, 60.0f, {0.1f, 0.3f, 0.8f}},
    };
    for (const Case& c : cases) {
        const double nominal = NominalFrequency(c.note);
        for (float structure : kStructures) {
            for (float position : c.positions) {
                SCOPED_TRACE(::testing::Message() << "model " << c.model << " note " << c.note
                                                  << " structure " << structure << " position " << position);
                const Pluck y = PluckNote(c.model, c.note, structure, position, false);
                EXPECT_NEAR(Cents(PeakNear(y.out, nominal, 60.0), nominal), 0.0, 2.0);
            }
        }
    }
}

TEST(PluckedStringSpectrum, TheUpperPartialsKeepTheirStretchAboveTheFundamental) {
    // Partials 2 and 3 lie where the loop puts them once its lowest partial is the note: off the
    // octave and the twelfth by these many cents (none without the stretch section).
    struct Case {
        float note;
        float structure;
        double second; // cents from twice the fundamental
        double third;  // cents from three times the fundamental
    };
    const Case cases[] = {
        {60.0f, 0.25f, 0.0, 0.0},      {60.0f, 0.3f, -0.4, -1.1},     {60.0f, 0.4f, -40.2, -117.3},
        {60.0f, 0.5f, -219.0, -299.5}, {60.0f, 0.7f, -331.4, -115.8}, {72.0f, 0.5f, -219.1, -299.7},
    };
    for (const Case& c : cases) {
        const double nominal = NominalFrequency(c.note);
        const TunedLoops loops = TunedLoop(nominal, 0.5, 0.5, c.structure);
        for (float position : {0.1f, 0.3f}) {
            SCOPED_TRACE(::testing::Message()
                         << "note " << c.note << " structure " << c.structure << " position " << position);
            const Pluck y = PluckNote(Part::kString, c.note, c.structure, position);
            const double first = PeakNear(y.out, nominal, 30.0);
            const double pinned[] = {c.second, c.third};
            for (int k = 2; k <= 3; ++k) {
                const double measured = PeakNear(y.out, PredictedPartial(loops.below, k), 60.0);
                // The measured ratio to the fundamental as the loop on either side of a step gives it
                // (at a step the string moves its stretch a hair, which moves them by a cent or two).
                double nearest = 1e9;
                for (const Loop* loop : {&loops.below, &loops.above}) {
                    const double predicted = PredictedPartial(*loop, k) / PredictedPartial(*loop, 1);
                    const double off = Cents(measured / first, predicted);
                    if (std::fabs(off) < std::fabs(nearest)) nearest = off;
                }
                EXPECT_NEAR(nearest, 0.0, 3.0) << "partial " << k;
                EXPECT_NEAR(Cents(measured, k * first), pinned[k - 2], 1.5) << "partial " << k;
            }
        }
    }
}

TEST(PluckedStringSpectrum, StretchedPartialsAreInharmonicAndTheFundamentalStaysStrongest) {
    // At the engine's default structure (0.5) note 72 sounds its 523.25 Hz with a 922 Hz second
    // partial, not the octave; the fundamental is still the strongest partial.
    const Pluck y = PluckNote(Part::kString, 72.0f, 0.5f, 0.5f);
    const double first = PeakNear(y.out, 523.25 / 48000.0, 30.0);
    const double second = PeakNear(y.out, 922.1 / 48000.0, 30.0);
    EXPECT_NEAR(first * 48000.0, 523.25, 0.6);
    EXPECT_NEAR(second * 48000.0, 922.1, 2.0);
    EXPECT_GT(Level(y.out, first), Level(y.out, second));
    EXPECT_LT(Level(y.out, 2.0 * first), 0.01 * Level(y.out, first));
}

TEST(PluckedStringSpectrum, SecondPickupCombsTheSumOfTheOutputs) {
    // The second pickup is the written sample (combDelay - 1) samples back, read linearly, with
    // combDelay = period x (0.5 - 0.98 |position - 0.5|). So at each partial the sum of the two
    // outputs is the first one times |1 + that delay's response|: at position 0.5 the odd partials
    // of a near-harmonic string all but vanish from the sum and the even ones double.
    for (float structure : {0.1f, 0.25f, 0.3f, 0.5f}) {
        const double nominal = NominalFrequency(60.0f);
        const Loop loop = TunedLoop(nominal, 0.5, 0.5, structure).below;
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
                const double w = 2.0 * pi * f;
                const Complex pickup = (1.0 - fraction) * std::polar(1.0, -w * (whole - 1)) +
                                       fraction * std::polar(1.0, -w * whole);
                const double expected = std::abs(1.0 + pickup);
                EXPECT_NEAR(Level(sum, f) / Level(y.out, f), expected, 0.03 + 0.03 * expected)
                    << "partial " << k;
                // With near-harmonic partials (no stretch section) the comb's nulls fall on them
                // (all but: the read one sample short of half the period leaves 2 sin(k w / 2)).
                if (position == 0.5f && k % 2 == 1 && structure < 0.4f) {
                    EXPECT_LT(expected, 0.15);
                }
            }
        }
    }
}

TEST(PluckedStringSpectrum, StringWithReverbLosesItsFundamentalAtTheMiddlePosition) {
    // Model 5 plays position x first pickup + (1 - position) x second pickup on each side, so at 0.5
    // both sides carry the comb of the sum: the fundamental lies more than 20 dB under the second
    // harmonic. Elsewhere the fundamental leads. Read dry: the reverb's own resonances would weigh
    // in on single partials.
    const double f = NominalFrequency(60.0f);
    for (float position : kPositions) {
        SCOPED_TRACE(::testing::Message() << "position " << position);
        const Pluck y = PluckNote(Part::kStringAndReverb, 60.0f, 0.25f, position, false);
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
