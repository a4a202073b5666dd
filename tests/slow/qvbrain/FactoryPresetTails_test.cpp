// Every instrument preset dies away: after a 16-note phrase its output stays below -60 dBFS from
// 15 s after the last note-off. A preset that never ends would leave the application sounding
// after the player has stopped, and would hide under the next sound in a host.
#include "ApplyParam.h"
#include "FactoryPreset.h"
#include "orvane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qvbrain;

constexpr double kRate = 48000.0;
constexpr int kBlock = 64; // the application's block

// Presets whose sound is meant to sustain itself. "Sympathetic String" keeps its values as they
// are, bloom at the default 0.46: it must end like any other, which it does since the bloom
// averages over a window of at least one period of its 40 Hz corner (a shorter "mean" followed
// the string's waveform and sustained it at about -3 dBFS for good).
struct Exception {
    const char* name;
    const char* why;
};
const Exception kEndless[] = {
    // Bloom 1 at damping 0.95: the runaway feedback is the sound.
    {"Runaway Chorus", "self-sustaining bloom feedback"},
};

bool IsEndless(const char* name) {
    return std::any_of(std::begin(kEndless), std::end(kEndless),
                       [&](const Exception& e) { return std::strcmp(e.name, name) == 0; });
}

double Dbfs(double peak) { return 20.0 * std::log10(std::max(peak, 1e-12)); }

class PresetPlayer {
public:
    explicit PresetPlayer(const FactoryPreset& preset) : engine_(orve_create(kBlock, kRate)) {
        applyAllParams(engine_, readParamFromFloats, const_cast<float*>(preset.params));
    }
    ~PresetPlayer() { orve_destroy(engine_); }
    PresetPlayer(const PresetPlayer&) = delete;
    PresetPlayer& operator=(const PresetPlayer&) = delete;

    // Renders the given time and returns the peak of both channels.
    double Render(double seconds) {
        double peak = 0.0;
        for (long frames = std::lround(seconds * kRate); frames > 0; frames -= kBlock) {
            const int n = static_cast<int>(std::min<long>(frames, kBlock));
            orve_render(engine_, nullptr, left_.data(), right_.data(), n);
            for (int i = 0; i < n; ++i)
                peak = std::max({peak, static_cast<double>(std::fabs(left_[i])),
                                 static_cast<double>(std::fabs(right_[i]))});
        }
        return peak;
    }

    // Sixteen notes up and down two octaves from the preset's root, each held 0.2 s, one every
    // 0.25 s, as the host's MIDI would play them. Returns the phrase's peak.
    double PlayPhrase(int root) {
        static constexpr int kSteps[16] = {0, 3, 7, 10, 12, 15, 19, 22, 24, 22, 19, 15, 12, 10, 7, 3};
        double peak = Render(0.1);
        for (int step : kSteps) {
            const float note = static_cast<float>(root + step);
            orve_note_on_host(engine_, note, 100);
            peak = std::max(peak, Render(0.2));
            orve_note_off_host(engine_, note);
            peak = std::max(peak, Render(0.05));
        }
        return peak;
    }

private:
    OrvaneEngine* engine_;
    std::vector<float> left_ = std::vector<float>(kBlock);
    std::vector<float> right_ = std::vector<float>(kBlock);
};

TEST(FactoryPresetTails, EveryInstrumentPresetFallsSilentWithinFifteenSecondsOfTheLastNote) {
    setActiveFactoryBank(false);
    for (int i = 0; i < factoryPresetCount(); ++i) {
        const FactoryPreset& preset = factoryPreset(i);
        if (IsEndless(preset.name)) continue;
        SCOPED_TRACE(preset.name);
        PresetPlayer player(preset);
        const double phrase = player.PlayPhrase(preset.baseNote);
        EXPECT_GT(Dbfs(phrase), -30.0) << "the phrase must sound for its tail to mean anything";
        player.Render(15.0);
        // Two more seconds: a tail that swells back (feedback, a replaying head) counts too.
        EXPECT_LT(Dbfs(player.Render(2.0)), -60.0);
    }
}

TEST(FactoryPresetTails, TheSelfSustainingPresetsStillSustain) {
    // The bloom's longer average must not take away the sound they are made for.
    setActiveFactoryBank(false);
    for (int i = 0; i < factoryPresetCount(); ++i) {
        const FactoryPreset& preset = factoryPreset(i);
        if (!IsEndless(preset.name)) continue;
        SCOPED_TRACE(preset.name);
        PresetPlayer player(preset);
        player.PlayPhrase(preset.baseNote);
        player.Render(15.0);
        EXPECT_GT(Dbfs(player.Render(2.0)), -40.0);
    }
}

TEST(FactoryPresetTails, OnlyNamedPresetsAreExempt) {
    // Each exception names a preset of the bank, so a renamed preset cannot slip out of the check.
    setActiveFactoryBank(false);
    for (const Exception& e : kEndless) {
        bool found = false;
        for (int i = 0; i < factoryPresetCount(); ++i)
            found = found || std::strcmp(factoryPreset(i).name, e.name) == 0;
        EXPECT_TRUE(found) << e.name << ": " << e.why;
    }
}

} // namespace
