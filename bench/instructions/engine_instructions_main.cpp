// The engine's scenarios of mirelume_engine_bench rendered for a fixed number of blocks, for counting
// instructions, which the machine's load does not move:
//   valgrind --tool=callgrind --toggle-collect='*RenderMeasuredBlocks*'
//       mirelume_engine_instructions voices <model> <polyphony> <voices>
//   ... mirelume_engine_instructions idle | busy | singing | cloud <mode> | toned <mode> <tone> |
//       texture <mode>
// The instructions divided by the blocks printed are the instructions per block. Every scenario first
// renders one re-strike period (94 blocks) outside the count.
//   mirelume_engine_instructions hash
// renders every scenario (each model at each polyphony with each number of voices struck, the busy
// patch, the idle engine, each particles mode (and each tape mode with its tone filter and feedback)
// and the sung voices) and prints a hash of every sample
// of each, so a change meant to keep the output can be checked against the tree before it.
#include "orvane.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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
    } else if (std::strcmp(name, "cloud") == 0 && argc > 2) {
        // The tape engine in one of its modes, with all three heads playing.
        orve_set_resonator_polyphony(engine, 4);
        orve_set_cloud_engine(engine, 0);
        orve_set_cloud_engine_mode(engine, std::atoi(argv[2]));
        for (int head = 0; head < 3; ++head) orve_set_cloud_head_enabled(engine, head, true);
        orve_set_texture_mix(engine, 0.5f);
    } else if (std::strcmp(name, "toned") == 0 && argc > 3) {
        // The tape engine in one of its modes with its tone filter (dark below 0, thin above) and
        // feedback, which takes the output stage's own filters back onto the tape.
        orve_set_resonator_polyphony(engine, 4);
        orve_set_cloud_engine(engine, 0);
        orve_set_cloud_engine_mode(engine, std::atoi(argv[2]));
        for (int head = 0; head < 3; ++head) orve_set_cloud_head_enabled(engine, head, true);
        orve_set_texture_mix(engine, 0.5f);
        orve_set_cloud_tone(engine, static_cast<float>(std::atof(argv[3])));
        orve_set_cloud_feedback(engine, 0.4f);
    } else if (std::strcmp(name, "texture") == 0 && argc > 2) {
        // The granular voice in one of its presets.
        orve_set_resonator_polyphony(engine, 4);
        orve_set_cloud_engine(engine, 1);
        orve_set_texture_mode(engine, std::atoi(argv[2]));
        orve_set_texture_mix(engine, 0.5f);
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

// FNV-1a over the bytes of every sample.
struct SampleHash {
    uint64_t value = 14695981039346656037ull;
    void Add(const std::vector<float>& samples) {
        for (const float sample : samples) {
            uint32_t bits = 0;
            std::memcpy(&bits, &sample, sizeof bits);
            for (int byte = 0; byte < 4; ++byte) {
                value ^= (bits >> (8 * byte)) & 0xffu;
                value *= 1099511628211ull;
            }
        }
    }
};

struct Player {
    OrvaneEngine* engine;
    Scenario scenario;
    std::vector<float> left, right;
    int blocks = 0;
    SampleHash* hash = nullptr;

    void Block() {
        const float chord[] = {48.0f, 52.0f, 55.0f, 59.0f};
        if (scenario.voices > 0 && blocks % 94 == 0)
            for (int v = 0; v < scenario.voices && v < 4; ++v) orve_note_on_host(engine, chord[v], 100);
        ++blocks;
        orve_render(engine, nullptr, left.data(), right.data(), scenario.block);
        if (hash != nullptr) {
            hash->Add(left);
            hash->Add(right);
        }
    }
};

// Kept out of line so that callgrind can count inside it alone.
[[gnu::noinline]] void RenderMeasuredBlocks(Player& player, int count) {
    for (int i = 0; i < count; ++i) player.Block();
}

} // namespace

// Every scenario's samples, hashed, one line each.
int HashEveryScenario(const char* program) {
    std::vector<std::vector<std::string>> scenarios = {{"idle"}, {"busy"}, {"singing"}};
    for (int mode = 0; mode < 4; ++mode) {
        scenarios.push_back({"cloud", std::to_string(mode)});
        scenarios.push_back({"texture", std::to_string(mode)});
    }
    for (int mode = 0; mode < 4; ++mode)
        for (const char* tone : {"-0.4", "0.6"}) scenarios.push_back({"toned", std::to_string(mode), tone});
    for (int model = 0; model < 12; ++model)
        for (int polyphony = 1; polyphony <= 4; ++polyphony)
            for (int voices = 1; voices <= polyphony; ++voices)
                scenarios.push_back(
                    {"voices", std::to_string(model), std::to_string(polyphony), std::to_string(voices)});
    for (const auto& words : scenarios) {
        std::vector<char*> args{const_cast<char*>(program)};
        for (const auto& word : words) args.push_back(const_cast<char*>(word.c_str()));
        Scenario scenario;
        OrvaneEngine* engine = Make(static_cast<int>(args.size()), args.data(), scenario);
        if (engine == nullptr) return 2;
        SampleHash hash;
        Player player{engine,
                      scenario,
                      std::vector<float>(static_cast<size_t>(scenario.block)),
                      std::vector<float>(static_cast<size_t>(scenario.block)),
                      0,
                      &hash};
        const int blocks = scenario.block == 64 ? 94 + 1000 : 2 * 94;
        for (int i = 0; i < blocks; ++i) player.Block();
        std::string name;
        for (const auto& word : words) name += word + " ";
        std::printf("%-20s %016llx\n", name.c_str(), static_cast<unsigned long long>(hash.value));
        orve_destroy(engine);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "hash") == 0) return HashEveryScenario(argv[0]);
    Scenario scenario;
    OrvaneEngine* engine = Make(argc, argv, scenario);
    if (engine == nullptr) {
        std::fprintf(
            stderr,
            "usage: %s hash | idle | busy | singing | cloud <mode> | toned <mode> <tone> | texture <mode> | "
            "voices <model> <polyphony> <voices>\n",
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
