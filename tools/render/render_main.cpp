// Renders a short phrase through the engine's flat interface into a WAV file, for
// listening and measuring during development.
//
//   mirelume_render [--out FILE] [--seconds S] [--rate HZ] [--block N] [--model M] [--effect]
//                   [--sing WORDS]
//
// The phrase is a short arpeggio played as host notes on resonator model M (default 1);
// with --effect the engine also processes a plucked-chord test signal through its effect
// input, as a host would; with --sing the sung voice sings the notes to WORDS (English or
// Korean; an empty text sings the built-in syllables).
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
    int model = 1;
    bool effect = false;
    bool sing = false;
    std::string words;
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
        } else if (arg == "--model") {
            const char* v = value("--model");
            if (!v) return false;
            char* end = nullptr;
            const long m = std::strtol(v, &end, 10);
            if (end == v || *end != '\0' || m < 0 || m > 11) {
                std::fprintf(stderr, "--model: not a model 0..11: %s\n", v);
                return false;
            }
            o.model = static_cast<int>(m);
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
        } else if (arg == "--sing") {
            const char* v = value("--sing");
            if (!v) return false;
            o.sing = true;
            o.words = v;
        } else if (arg == "--effect") {
            o.effect = true;
        } else {
            std::fprintf(
                stderr,
                "usage: mirelume_render [--out FILE] [--seconds S] [--rate HZ] [--block N] [--model M] "
                "[--effect] [--sing WORDS]\n");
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

    orve_set_resonator_model(engine, o.model);
    orve_set_resonator_polyphony(engine, 4);
    if (o.sing) {
        orve_set_voice_sim(engine, true);
        orve_set_voice_sim_words(engine, o.words.c_str());
    }

    // An arpeggio: one note every 0.375 s, each held for 0.3 s.
    static const float kPhrase[] = {48, 55, 60, 64, 67, 72, 67, 64, 60, 55, 52, 55, 59, 62, 67, 71};
    const int64_t stepFrames = static_cast<int64_t>(o.rate * 0.375);
    const int64_t holdFrames = static_cast<int64_t>(o.rate * 0.3);

    const int64_t total = static_cast<int64_t>(o.seconds * o.rate);
    std::vector<float> inL(o.block), inR(o.block), outL(o.block), outR(o.block);
    std::vector<float> interleaved(2 * static_cast<size_t>(o.block));
    for (int64_t done = 0; done < total;) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(o.block, total - done));
        // Notes start and end at block boundaries, as a host's note events would.
        const int64_t step = done / stepFrames;
        const int64_t intoStep = done % stepFrames;
        const float note = kPhrase[step % (sizeof kPhrase / sizeof kPhrase[0])];
        if (intoStep < n) orve_note_on_host(engine, note, 96);
        if (intoStep >= holdFrames && intoStep - holdFrames < n) orve_note_off_host(engine, note);
        for (int32_t i = 0; i < n; ++i) inL[i] = inR[i] = pluckedChord(done + i, o.rate);
        if (o.effect)
            orve_render_fx(engine, nullptr, inL.data(), inR.data(), outL.data(), outR.data(), n);
        else
            orve_render(engine, nullptr, outL.data(), outR.data(), n);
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
