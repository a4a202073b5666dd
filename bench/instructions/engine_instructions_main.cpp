// The engine's scenarios of mirelume_engine_bench rendered for a fixed number of blocks, for counting
// instructions, which the machine's load does not move:
//   valgrind --tool=callgrind --toggle-collect='*RenderMeasuredBlocks*'
//       mirelume_engine_instructions voices <model> <polyphony> <voices>
//   ... mirelume_engine_instructions idle | busy | singing
// The instructions divided by the blocks printed are the instructions per block. Every scenario first
// renders one re-strike period (94 blocks) outside the count.
#include "orvane.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Scenario {
    int32_t block = 512;
    int voices = 0; // notes of the chord struck every 94 blocks
};

OrvaneEngine* Make(int argc, char** argv, Scenario& scenario) {
    const char* name = argc > 1 ? argv[1] : "";
    if (std::strcmp(name, "idle") == 0) {
        scenario.block = 64;
        return orve_create(scenario.block, 48000.0);
    }
    OrvaneEngine* engine = orve_create(scenario.block, 48000.0);
    scenario.voices = 4;
    if (std::strcmp(name, "busy") == 0) {
        orve_set_resonator_model(engine, 2);
        orve_set_resonator_polyphony(engine, 4);
        orve_set_delay_mix(engine, 0.3f);
        orve_set_reverb_mix(engine, 0.3f);
        orve_set_resonance_tamer(engine, 2);
    } else if (std::strcmp(name, "singing") == 0) {
        orve_set_resonator_polyphony(engine, 4);
        orve_set_voice_sim(engine, true);
        orve_set_voice_sim_words(engine, "sing a song of the sea");
        std::vector<float> left(512), right(512);
        for (int i = 0; i < 8; ++i) orve_render(engine, nullptr, left.data(), right.data(), 512); // hand-over
    } else if (std::strcmp(name, "voices") == 0 && argc > 4) {
        orve_set_resonator_model(engine, std::atoi(argv[2]));
        orve_set_resonator_polyphony(engine, std::atoi(argv[3]));
        scenario.voices = std::atoi(argv[4]);
    } else {
        orve_destroy(engine);
        return nullptr;
    }
    return engine;
}

struct Player {
    OrvaneEngine* engine;
    Scenario scenario;
    std::vector<float> left, right;
    int blocks = 0;

    void Block() {
        const float chord[] = {48.0f, 52.0f, 55.0f, 59.0f};
        if (scenario.voices > 0 && blocks % 94 == 0)
            for (int v = 0; v < scenario.voices && v < 4; ++v) orve_note_on_host(engine, chord[v], 100);
        ++blocks;
        orve_render(engine, nullptr, left.data(), right.data(), scenario.block);
    }
};

// Kept out of line so that callgrind can count inside it alone.
[[gnu::noinline]] void RenderMeasuredBlocks(Player& player, int count) {
    for (int i = 0; i < count; ++i) player.Block();
}

} // namespace

int main(int argc, char** argv) {
    Scenario scenario;
    OrvaneEngine* engine = Make(argc, argv, scenario);
    if (engine == nullptr) {
        std::fprintf(stderr, "usage: %s idle | busy | singing | voices <model> <polyphony> <voices>\n",
                     argv[0]);
        return 2;
    }
    Player player{engine, scenario, std::vector<float>(static_cast<size_t>(scenario.block)),
                  std::vector<float>(static_cast<size_t>(scenario.block))};
    for (int i = 0; i < 94; ++i) player.Block();
    const int measured = scenario.block == 64 ? 1000 : 94;
    RenderMeasuredBlocks(player, measured);
    std::printf("%d blocks of %d frames\n", measured, scenario.block);
    orve_destroy(engine);
    return 0;
}
