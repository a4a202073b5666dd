// A fresh engine's first blocks, sample for sample, against hashes taken from the tree as it was
// before creation's tape preparation changed: anything that leaves the tape (or any other state a
// new engine starts from) differently prepared changes these samples. The scenes read the tape in
// each of its formats, including one that is rebuilt for a new sample rate while it is mu-law.
#include "EngineTestSupport.h"
#include "dspkit/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

// FNV-1a over the bytes of every sample.
uint64_t HashSamples(uint64_t hash, const std::vector<float>& samples) {
    for (const float sample : samples) {
        uint32_t bits = 0;
        std::memcpy(&bits, &sample, sizeof bits);
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

struct Scene {
    const char* name;
    std::function<void(OrvaneEngine*)> setUp; // after creation, before the first block
    uint64_t expected;
};

// The particles stage with all three heads over the tape, loud enough to hear.
void TapeHeads(OrvaneEngine* e, int engineMode) {
    orve_set_cloud_engine(e, 0);
    orve_set_cloud_engine_mode(e, engineMode);
    for (int head = 0; head < 3; ++head) orve_set_cloud_head_enabled(e, head, true);
    orve_set_texture_mix(e, 0.5f);
}

uint64_t RenderScene(const Scene& scene) {
    EnginePtr e = MakeEngine(256, 48000.0);
    if (!e) return 0;
    scene.setUp(e.get());
    uint64_t hash = 14695981039346656037ull;
    StereoBlock out(256);
    const float chord[] = {48.0f, 55.0f, 59.0f, 64.0f};
    for (int block = 0; block < 160; ++block) {
        if (block % 40 == 0)
            for (const float note : chord) orve_note_on_host(e.get(), note, 100);
        orve_render(e.get(), nullptr, out.left.data(), out.right.data(), out.frames());
        hash = HashSamples(hash, out.left);
        hash = HashSamples(hash, out.right);
    }
    return hash;
}

} // namespace

TEST(EngineFirstRender, FreshEnginesRenderTheSamplesTheyAlwaysDid) {
#if defined(__clang__)
    GTEST_SKIP() << "the stored hashes are of the GCC build; another compiler may round library "
                    "calls differently";
#endif
    const Scene scenes[] = {
        {"default patch", [](OrvaneEngine*) {}, 0x0af324592c11c840ull},
        {"granular heads, 16-bit stereo", [](OrvaneEngine* e) { TapeHeads(e, 0); }, 0xdcb4c1d5cbb6f2a1ull},
        {"looping heads, 16-bit stereo", [](OrvaneEngine* e) { TapeHeads(e, 1); }, 0x7d5108b270222b6cull},
        {"granular heads, mu-law mono rebuilt at 44.1 kHz",
         [](OrvaneEngine* e) {
             TapeHeads(e, 0);
             orve_set_cloud_tape_mode(e, 3);
             orve_prepare(e, 44100.0, 256);
         },
         0xbba1334b7a7cfe71ull},
        {"granular heads, 16-bit mono rebuilt at 96 kHz",
         [](OrvaneEngine* e) {
             TapeHeads(e, 0);
             orve_set_cloud_tape_mode(e, 2);
             orve_prepare(e, 96000.0, 256);
         },
         0xa016837f87d1dd06ull},
        {"stretch heads, mu-law stereo after a switch",
         [](OrvaneEngine* e) {
             TapeHeads(e, 2);
             orve_set_cloud_tape_mode(e, 1);
         },
         0x08b376a9cb25cc77ull},
    };
    // The engines draw from the process-wide generator: start it where a fresh process does, so
    // the tests that ran before in this process do not matter.
    dspkit::Random::Seed(dspkit::Random::kInitialState);
    for (const Scene& scene : scenes) {
        const uint64_t hash = RenderScene(scene);
        char text[32];
        std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(hash));
        EXPECT_EQ(hash, scene.expected) << scene.name << ": " << text;
    }
}
