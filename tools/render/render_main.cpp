// Renders a short phrase through the engine's flat interface into a WAV file, for
// listening and measuring during development.
//
//   mirelume_render [--out FILE] [--seconds S] [--rate HZ] [--block N] [--effect]
//
// The phrase strikes the resonators with short noise bursts; with --effect it also feeds
// a plucked-chord test signal through the effect input, as a host would.
#include "orvane.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string out = "mirelume-demo.wav";
    double seconds = 6.0;
    double rate = 48000.0;
    int32_t block = 512;
    bool effect = false;
};

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--out") {
            const char* v = value("--out");
            if (!v) return false;
            o.out = v;
        } else if (arg == "--seconds" || arg == "--rate" || arg == "--block") {
            const char* v = value(arg.c_str());
            if (!v) return false;
            char* end = nullptr;
            const double x = std::strtod(v, &end);
            if (end == v || *end != '\0' || !std::isfinite(x) || x <= 0.0) {
                std::fprintf(stderr, "%s: not a positive number: %s\n", arg.c_str(), v);
                return false;
            }
            if (arg == "--seconds") o.seconds = std::fmin(x, 600.0);
            if (arg == "--rate") o.rate = std::fmin(x, 384000.0);
            if (arg == "--block") o.block = static_cast<int32_t>(std::fmin(x, 8192.0));
        } else if (arg == "--effect") {
            o.effect = true;
        } else {
            std::fprintf(
                stderr,
                "usage: mirelume_render [--out FILE] [--seconds S] [--rate HZ] [--block N] [--effect]\n");
            return false;
        }
    }
    return true;
}

// A few decaying partials per strike: a stand-in source for the effect input.
float pluckedChord(int64_t frame, double rate) {
    static const double kNotes[] = {220.0, 277.18, 329.63, 440.0};
    const double beat = rate * 0.75;
    const double t = std::fmod(static_cast<double>(frame), beat) / rate;
    const int index = static_cast<int>(static_cast<double>(frame) / beat) % 4;
    return static_cast<float>(0.3 * std::exp(-4.0 * t) * std::sin(2.0 * M_PI * kNotes[index] * t));
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, o)) return 2;

    OrvaneEngine* engine = orve_create(o.block, o.rate);
    if (!engine) {
        std::fprintf(stderr, "could not create the engine (out of memory)\n");
        return 1;
    }

    SF_INFO info{};
    info.samplerate = static_cast<int>(o.rate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(o.out.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "cannot write %s: %s\n", o.out.c_str(), sf_strerror(nullptr));
        orve_destroy(engine);
        return 1;
    }

    const int64_t total = static_cast<int64_t>(o.seconds * o.rate);
    std::vector<float> exciter(o.block), inL(o.block), inR(o.block), outL(o.block), outR(o.block);
    std::vector<float> interleaved(2 * static_cast<size_t>(o.block));
    uint32_t noise = 1;
    const int64_t strikeEvery = static_cast<int64_t>(o.rate * 0.5);
    for (int64_t done = 0; done < total;) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(o.block, total - done));
        for (int32_t i = 0; i < n; ++i) {
            const int64_t frame = done + i;
            const bool striking = frame % strikeEvery < 96;
            noise = noise * 1664525u + 1013904223u;
            exciter[i] = striking ? (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f) * 0.5f : 0.0f;
            inL[i] = inR[i] = pluckedChord(frame, o.rate);
        }
        if (o.effect)
            orve_render_fx(engine, exciter.data(), inL.data(), inR.data(), outL.data(), outR.data(), n);
        else
            orve_render(engine, exciter.data(), outL.data(), outR.data(), n);
        for (int32_t i = 0; i < n; ++i) {
            interleaved[2 * i] = outL[i];
            interleaved[2 * i + 1] = outR[i];
        }
        if (sf_writef_float(file, interleaved.data(), n) != n) {
            std::fprintf(stderr, "write failed: %s\n", sf_strerror(file));
            sf_close(file);
            orve_destroy(engine);
            return 1;
        }
        done += n;
    }
    sf_close(file);
    orve_destroy(engine);
    std::printf("wrote %s (%.1f s, %.0f Hz, stereo float)\n", o.out.c_str(), o.seconds, o.rate);
    return 0;
}
