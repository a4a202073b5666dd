#pragma once
// Helpers shared by the resonator voice's tests: a prepared voice on the heap (it carries the
// reverb memory and every resonator, too large for a test's stack), block rendering and simple
// measurements of the output.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "dspkit/Random.h"
#include "voice/OrvaneVoice.h"

namespace voice_test {

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

// A voice as the engine leaves it after preparing: transposition control centred.
inline std::unique_ptr<Orvane::OrvaneVoice> MakeVoice(float sampleRate = 48000.0f) {
    // The voice draws its own random sequence from the shared generator when it is prepared; a
    // fixed start keeps runs comparable.
    dspkit::Random::Seed(dspkit::Random::kInitialState);
    auto voice = std::make_unique<Orvane::OrvaneVoice>();
    voice->Init(sampleRate);
    voice->SetFM(0.5f);
    return voice;
}

// Renders `frames` frames in host blocks of `block`. input (optional) gives the input sample for
// each absolute frame index.
inline Stereo Render(Orvane::OrvaneVoice& voice, std::size_t frames, std::size_t block = 256,
                     const std::function<float(std::size_t)>& input = nullptr) {
    Stereo result{std::vector<float>(frames), std::vector<float>(frames)};
    std::vector<float> in(block);
    for (std::size_t offset = 0; offset < frames; offset += block) {
        const std::size_t n = std::min(block, frames - offset);
        if (input)
            for (std::size_t i = 0; i < n; ++i) in[i] = input(offset + i);
        voice.Render(input ? in.data() : nullptr, result.left.data() + offset, result.right.data() + offset,
                     n);
    }
    return result;
}

inline double Rms(const std::vector<float>& x, std::size_t from = 0) {
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) sum += static_cast<double>(x[i]) * x[i];
    return x.size() > from ? std::sqrt(sum / static_cast<double>(x.size() - from)) : 0.0;
}

inline bool AllFinite(const std::vector<float>& x) {
    for (float v : x)
        if (!std::isfinite(v)) return false;
    return true;
}

inline std::vector<float> Mix(const Stereo& s) {
    std::vector<float> mono(s.left.size());
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = s.left[i] + s.right[i];
    return mono;
}

// Magnitude of the component at hz in x[from, to), by correlation with a complex exponential
// advanced by rotation (exact enough over a second of audio in double precision).
inline double ToneLevel(const std::vector<float>& x, double hz, double sampleRate, std::size_t from,
                        std::size_t to) {
    const double w = 2.0 * 3.14159265358979323846 * hz / sampleRate;
    const double c = std::cos(w), s = std::sin(w);
    double pr = 1.0, pi = 0.0, re = 0.0, im = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        re += x[i] * pr;
        im += x[i] * pi;
        const double nr = pr * c - pi * s;
        pi = pr * s + pi * c;
        pr = nr;
    }
    return std::sqrt(re * re + im * im);
}

// Frequency of the strongest component of x[from, to) between lo and hi Hz: a coarse scan, then a
// finer scan around the best point.
inline double StrongestFrequency(const std::vector<float>& x, double sampleRate, double lo, double hi,
                                 std::size_t from, std::size_t to) {
    double best = lo;
    double bestLevel = -1.0;
    auto scan = [&](double a, double b, double step) {
        for (double f = a; f <= b; f += step) {
            const double level = ToneLevel(x, f, sampleRate, from, to);
            if (level > bestLevel) {
                bestLevel = level;
                best = f;
            }
        }
    };
    scan(lo, hi, 1.0);
    const double centre = best;
    scan(centre - 1.0, centre + 1.0, 0.05);
    return best;
}

} // namespace voice_test
