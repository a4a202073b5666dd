/*
 * Builds the four factory sounds once and hands them out by number or by name. Each sound is a
 * copy of a common base with its own values laid over it. The position in the list is the preset
 * number, and the named accessors rely on the same positions.
 */
#include "OrvaneKit/OrvaneFactoryPresets.h"

namespace OrvaneKit {

namespace {

std::vector<OrvanePreset> buildFactoryPresets() {
    // Every sound starts from the sympathetic resonator with an unseeded cloud.
    const auto base = [] {
        // Fields set neither here nor in a sound below keep the defaults of OrvanePresetParams, so
        // changing a default there also changes these sounds.
        OrvanePresetParams p;
        p.resonatorModel = 1;
        p.cloudSeedDeterministic = false;
        p.cloudSize = 0.5f;
        return p;
    };

    OrvanePresetParams bloomZero = base();
    bloomZero.bloom = 0.0f;
    bloomZero.textureMix = 0.0f;
    bloomZero.cloudDensity = 0.6f;
    bloomZero.reverbMix = 0.18f;

    OrvanePresetParams gentle = base();
    gentle.resonatorStructure = 0.4f;
    gentle.resonatorBrightness = 0.6f;
    gentle.resonatorDamping = 0.6f;
    gentle.bloom = 0.25f;
    gentle.textureMix = 0.6f;
    gentle.cloudDensity = 0.55f;
    gentle.cloudTexture = 0.65f;
    gentle.cloudSpread = 0.8f;
    gentle.reverbMix = 0.35f;
    gentle.reverbSize = 0.6f;

    OrvanePresetParams full = base();
    full.resonatorStructure = 0.6f;
    full.resonatorBrightness = 0.7f;
    full.resonatorDamping = 0.4f;
    full.resonatorPolyphony = 3;
    full.bloom = 0.7f;
    full.textureMix = 0.8f;
    full.cloudDensity = 0.85f;
    full.cloudSpread = 0.9f;
    full.cloudFeedback = 0.4f;
    full.headEnabled = {true, true, true};
    full.headPitch = {0.0f, 12.0f, -12.0f};
    full.reverbMix = 0.5f;
    full.reverbSize = 0.8f;
    full.reverbShimmer = 7.0f; // stored as it stands, not as a fraction of one

    OrvanePresetParams frozen = base();
    frozen.resonatorBrightness = 0.65f;
    frozen.resonatorDamping = 0.7f;
    frozen.bloom = 0.4f;
    frozen.textureMix = 0.75f;
    frozen.cloudSize = 0.7f;
    frozen.cloudDensity = 0.6f;
    frozen.cloudTexture = 0.8f;
    frozen.cloudSpread = 0.85f;
    frozen.bufferSync = true;
    frozen.bufferSyncBeats = 8.0f;
    // The strings ring up after the notes and the reel's heads bring the chord back: with more of
    // the reverb on top the tail touched -0.45 dBFS.
    frozen.reverbMix = 0.5f;
    frozen.reverbSize = 0.85f;
    frozen.reverbShimmer = 12.0f;

    // The order is part of the interface: params takes the index as the preset number, and the
    // accessors at the end fetch 1, 2 and 3. A sound inserted before the last would shift those
    // that follow it.
    return {{"Bloom Zero (Dry Resonator)", true, bloomZero},
            {"Gentle Cloud", true, gentle},
            {"Full Bloom", true, full},
            {"Frozen Glass", true, frozen}};
}

} // namespace

const std::vector<OrvanePreset>& OrvaneFactoryPresets::all() {
    // Built on the first call, which the language makes safe across threads, and kept until the
    // program ends, so the returned reference stays valid.
    static const std::vector<OrvanePreset> presets = buildFactoryPresets();
    return presets;
}

std::optional<OrvanePresetParams> OrvaneFactoryPresets::params(std::int64_t forPresetNumber) {
    const auto& presets = all();
    // The signed check comes before the cast, since -1 as a size_t would be a huge index. Numbers
    // 0 to 3 are accepted.
    if (forPresetNumber < 0 || forPresetNumber >= static_cast<std::int64_t>(presets.size())) {
        return std::nullopt;
    }
    return presets[static_cast<std::size_t>(forPresetNumber)].params;
}

OrvanePreset OrvaneFactoryPresets::gentleCloud() { return all()[1]; }
OrvanePreset OrvaneFactoryPresets::fullBloom() { return all()[2]; }
OrvanePreset OrvaneFactoryPresets::frozenGlass() { return all()[3]; }

} // namespace OrvaneKit
