// Four strings stepped together in vector lanes must sound exactly as four strings stepped one by
// one: the same samples to the bit, for the strings alone and for the part's four voices; likewise
// the modal voices' excitation filters in lanes.
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dspkit/Random.h"
#include "reson/Part.h"
#include "reson/String.h"

namespace {

constexpr std::size_t kStep = 24;

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

struct StringSettings {
    float frequencyHz;
    float damping;
    float brightness;
    float position;
    bool dispersive;
};

// Renders `steps` calls of four strings, either through ProcessFour or one Process call each, with
// settings that move every call and a noisy input; returns out and aux of each string, appended.
std::vector<float> RenderFour(const StringSettings (&settings)[4], bool together, std::size_t steps) {
    std::vector<std::unique_ptr<reson::String>> strings;
    for (const StringSettings& s : settings) {
        strings.push_back(std::make_unique<reson::String>());
        strings.back()->Init(s.dispersive);
    }
    std::vector<float> in(4 * kStep), out(4 * kStep), aux(4 * kStep), all;
    uint32_t noise = 7;
    dspkit::Random::Seed(33);
    for (std::size_t step = 0; step < steps; ++step) {
        for (std::size_t l = 0; l < 4; ++l) {
            const StringSettings& s = settings[l];
            const float drift = static_cast<float>(step % 50) / 50.0f;
            strings[l]->SetFrequency(s.frequencyHz * (1.0f + 0.01f * drift) / 48000.0f, 0.3f);
            strings[l]->SetDamping(s.damping);
            strings[l]->SetBrightness(s.brightness * (0.9f + 0.1f * drift));
            strings[l]->SetPosition(s.position + 0.1f * drift);
            strings[l]->SetDispersion(s.dispersive ? 0.3f : 0.0f);
        }
        for (float& x : in) {
            noise = noise * 1664525u + 1013904223u;
            x = step < 4 ? static_cast<float>(noise >> 8) / 16777216.0f - 0.5f : 0.0f;
        }
        std::fill(out.begin(), out.end(), 0.0f);
        std::fill(aux.begin(), aux.end(), 0.0f);
        if (together) {
            reson::String* s4[4];
            const float* in4[4];
            float *out4[4], *aux4[4];
            for (std::size_t l = 0; l < 4; ++l) {
                s4[l] = strings[l].get();
                in4[l] = in.data() + l * kStep;
                out4[l] = out.data() + l * kStep;
                aux4[l] = aux.data() + l * kStep;
            }
            reson::String::ProcessFour(s4, in4, out4, aux4, kStep);
        } else {
            for (std::size_t l = 0; l < 4; ++l)
                strings[l]->Process(in.data() + l * kStep, out.data() + l * kStep, aux.data() + l * kStep,
                                    kStep);
        }
        all.insert(all.end(), out.begin(), out.end());
        all.insert(all.end(), aux.begin(), aux.end());
    }
    return all;
}

TEST(StringsTogether, FourStringsInLanesMatchFourStringsInTurnBitForBit) {
    struct Case {
        const char* what;
        StringSettings settings[4];
    };
    const Case cases[] = {
        {"plain strings across the range",
         {{55.0f, 0.5f, 0.5f, 0.3f, false},
          {220.0f, 0.8f, 0.2f, 0.5f, false},
          {1760.0f, 0.3f, 0.9f, 0.1f, false},
          {7000.0f, 0.97f, 0.7f, 0.9f, false}}},
        // Not for the lanes: each is processed in turn, still as by Process.
        {"one dispersive string",
         {{110.0f, 0.5f, 0.5f, 0.3f, false},
          {220.0f, 0.5f, 0.5f, 0.3f, true},
          {330.0f, 0.5f, 0.5f, 0.3f, false},
          {440.0f, 0.5f, 0.5f, 0.3f, false}}},
        {"one string below the longest loop",
         {{8.0f, 0.5f, 0.5f, 0.3f, false},
          {220.0f, 0.5f, 0.5f, 0.3f, false},
          {330.0f, 0.5f, 0.5f, 0.3f, false},
          {440.0f, 0.5f, 0.5f, 0.3f, false}}},
    };
    for (const Case& c : cases) {
        const std::vector<float> oneByOne = RenderFour(c.settings, false, 400);
        const std::vector<float> together = RenderFour(c.settings, true, 400);
        EXPECT_TRUE(SameBits(oneByOne, together)) << c.what;
    }
}

// Renders a phrase on a part: strikes on changing notes, an external excitation for the active voice
// and an own excitation for one other voice. After a third and two thirds of the phrase the
// polyphony may change to `laterPolyphonies` (voices added carry on from the state they were left in).
std::vector<float> RenderPart(int32_t model, bool internalExciter, float excitationMode, bool together,
                              int32_t polyphony = 4, float structureStart = 0.3f, float damping = 0.8f,
                              float position = 0.3f, std::array<int32_t, 2> laterPolyphonies = {},
                              bool externalInput = true) {
    dspkit::Random::Seed(33);
    std::vector<uint16_t> memory(reson::Reverb::kMemorySize);
    auto part = std::make_unique<reson::Part>();
    part->Init(memory.data());
    part->SetModel(model);
    part->SetPolyphony(polyphony);
    part->SetVoicesTogether(together);
    reson::Patch patch;
    patch.structure = 0.45f;
    patch.damping = damping;
    patch.position = position;
    patch.excitationMode = excitationMode;
    std::vector<float> in(kStep), own(kStep), out(kStep), aux(kStep), all;
    const float* excitation[4] = {nullptr, nullptr, own.data(), nullptr};
    const float notes[] = {48.0f, 55.0f, 62.0f, 67.0f, 50.0f, 57.3f};
    for (std::size_t step = 0; step < 1200; ++step) {
        if (step == 400 && laterPolyphonies[0] > 0) part->SetPolyphony(laterPolyphonies[0]);
        if (step == 800 && laterPolyphonies[1] > 0) part->SetPolyphony(laterPolyphonies[1]);
        reson::StrikeState state;
        state.internal_exciter = internalExciter;
        state.strum = step % 150 == 0;
        state.note = notes[(step / 150) % 6];
        state.chord = static_cast<int32_t>(step / 300);
        patch.structure = structureStart + 0.0002f * static_cast<float>(step);
        for (std::size_t i = 0; i < kStep; ++i) {
            in[i] = externalInput && step % 150 < 2
                        ? 0.3f * static_cast<float>((i * 7919u) % 13u) / 13.0f - 0.15f
                        : 0.0f;
            own[i] = step % 300 == 10 && i == 0 ? 0.5f : 0.0f;
        }
        part->Process(state, patch, in.data(), out.data(), aux.data(), kStep, excitation);
        all.insert(all.end(), out.begin(), out.end());
        all.insert(all.end(), aux.begin(), aux.end());
    }
    return all;
}

// Polyphonies for the lanes: each alone, and changes that add voices to lanes the part had left
// alone, or take voices away and bring them back (a lane the polyphony does not use keeps its
// voice's state as the one-by-one loop leaves it).
struct PolyphonyCase {
    int32_t polyphony;
    std::array<int32_t, 2> later;
};
constexpr PolyphonyCase kPolyphonies[] = {{1, {}},     {2, {}},     {3, {}},    {4, {}},
                                          {1, {4, 0}}, {4, {2, 4}}, {3, {1, 3}}};

// Sympathetic strings step four at a time at every polyphony (a single voice's eight strings too):
// every voice's first string, then the strings it feeds.
TEST(StringsTogether, SympatheticVoicesSoundTheSameTogetherAsOneByOne) {
    for (int32_t model : {reson::Part::kSympatheticStrings, reson::Part::kSympatheticStringsQuantized}) {
        for (const PolyphonyCase& p : kPolyphonies) {
            for (bool internalExciter : {true, false}) {
                // Low-pass excitation, and a shape between band- and high-pass.
                const float mode = internalExciter ? -1.0f : 0.7f;
                const std::vector<float> oneByOne =
                    RenderPart(model, internalExciter, mode, false, p.polyphony, 0.3f, 0.8f, 0.3f, p.later);
                const std::vector<float> together =
                    RenderPart(model, internalExciter, mode, true, p.polyphony, 0.3f, 0.8f, 0.3f, p.later);
                double energy = 0.0;
                for (float x : together) energy += static_cast<double>(x) * x;
                EXPECT_GT(energy, 0.1) << "model " << model; // the phrase sounds
                EXPECT_TRUE(SameBits(oneByOne, together))
                    << "model " << model << " polyphony " << p.polyphony << " then " << p.later[0] << ","
                    << p.later[1] << " internal " << internalExciter;
            }
        }
    }
}

// Four dispersive string voices step their plucks, DC blockers and strings in lanes, with the random
// values each string takes drawn beforehand in the one-by-one order: the same samples at every
// dispersion (curved bridge, all-pass stretch, stretch with noise as the structure sweeps), with and
// without the reverb, at every polyphony (spare lanes idle).
TEST(StringsTogether, DispersiveStringVoicesSoundTheSameTogetherAsOneByOne) {
    for (int32_t model : {reson::Part::kString, reson::Part::kStringAndReverb}) {
        for (float structure : {0.05f, 0.3f, 0.7f}) {
            for (const PolyphonyCase& p : kPolyphonies) {
                for (bool internalExciter : {true, false}) {
                    const float mode = internalExciter ? -1.0f : 0.7f;
                    const std::vector<float> oneByOne = RenderPart(
                        model, internalExciter, mode, false, p.polyphony, structure, 0.8f, 0.3f, p.later);
                    const std::vector<float> together = RenderPart(
                        model, internalExciter, mode, true, p.polyphony, structure, 0.8f, 0.3f, p.later);
                    double energy = 0.0;
                    for (float x : together) energy += static_cast<double>(x) * x;
                    EXPECT_GT(energy, 0.1) << "model " << model << " structure " << structure;
                    EXPECT_TRUE(SameBits(oneByOne, together))
                        << "model " << model << " structure " << structure << " polyphony " << p.polyphony
                        << " then " << p.later[0] << "," << p.later[1] << " internal " << internalExciter;
                }
            }
        }
    }
}

// Voices struck by their own pluck alone, the others never struck: a voice whose string has heard
// only silence keeps time outside the lanes (its loop below the output rate, with the notes a part
// starts with), until its pluck is triggered.
TEST(StringsTogether, PluckedStringVoicesBesideRestingOnesSoundTheSameTogetherAsOneByOne) {
    for (int32_t model :
         {reson::Part::kString, reson::Part::kStringAndReverb, reson::Part::kSympatheticStrings}) {
        for (const PolyphonyCase& p : kPolyphonies) {
            const std::vector<float> oneByOne =
                RenderPart(model, true, -1.0f, false, p.polyphony, 0.7f, 0.8f, 0.3f, p.later, false);
            const std::vector<float> together =
                RenderPart(model, true, -1.0f, true, p.polyphony, 0.7f, 0.8f, 0.3f, p.later, false);
            double energy = 0.0;
            for (float x : together) energy += static_cast<double>(x) * x;
            EXPECT_GT(energy, 0.1) << "model " << model;
            EXPECT_TRUE(SameBits(oneByOne, together)) << "model " << model << " polyphony " << p.polyphony
                                                      << " then " << p.later[0] << "," << p.later[1];
        }
    }
}

// FM voices step in lanes at every polyphony: the same samples as each voice in turn, with the
// internal envelope and following an excitation, with the feedback bending the modulator's phase and
// raising its index, and in the drone above damping 0.9.
TEST(StringsTogether, FMVoicesSoundTheSameTogetherAsOneByOne) {
    struct Case {
        float structure, damping, position;
    };
    for (const PolyphonyCase& p : kPolyphonies) {
        for (bool internalExciter : {true, false}) {
            for (const Case& c : {Case{0.1f, 0.8f, 0.3f}, Case{0.6f, 0.5f, 0.9f}, Case{0.4f, 0.95f, 0.7f}}) {
                const std::vector<float> oneByOne =
                    RenderPart(reson::Part::kFmVoice, internalExciter, 0.0f, false, p.polyphony, c.structure,
                               c.damping, c.position, p.later);
                const std::vector<float> together =
                    RenderPart(reson::Part::kFmVoice, internalExciter, 0.0f, true, p.polyphony, c.structure,
                               c.damping, c.position, p.later);
                double energy = 0.0;
                for (float x : together) energy += static_cast<double>(x) * x;
                EXPECT_GT(energy, 0.1) << "structure " << c.structure;
                EXPECT_TRUE(SameBits(oneByOne, together))
                    << "structure " << c.structure << " damping " << c.damping << " polyphony " << p.polyphony
                    << " then " << p.later[0] << "," << p.later[1] << " internal " << internalExciter;
            }
        }
    }
}

// Modal voices filter their excitations in lanes and then ring one by one: the same samples as
// filtering and ringing each voice in turn, at every polyphony that takes the lanes.
TEST(StringsTogether, ModalVoicesSoundTheSameTogetherAsOneByOne) {
    for (const PolyphonyCase& p : kPolyphonies) {
        const int32_t polyphony = p.polyphony;
        for (bool internalExciter : {true, false}) {
            const float mode = internalExciter ? -1.0f : 0.7f;
            const std::vector<float> oneByOne = RenderPart(reson::Part::kModal, internalExciter, mode, false,
                                                           polyphony, 0.3f, 0.8f, 0.3f, p.later);
            const std::vector<float> together = RenderPart(reson::Part::kModal, internalExciter, mode, true,
                                                           polyphony, 0.3f, 0.8f, 0.3f, p.later);
            double energy = 0.0;
            for (float x : together) energy += static_cast<double>(x) * x;
            EXPECT_GT(energy, 0.1) << "polyphony " << polyphony;
            EXPECT_TRUE(SameBits(oneByOne, together)) << "polyphony " << polyphony << " then " << p.later[0]
                                                      << "," << p.later[1] << " internal " << internalExciter;
        }
    }
}

} // namespace
