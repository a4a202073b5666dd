#pragma once
// The curated library of ready-made sounds, grouped for browsing: 20 sounds written out as field
// values and 19 held as patch documents inside the kit. Built once on first use (safe from any
// thread), read-only afterwards. Identifiers are fresh each run; anything kept across runs
// (favourites, the current sound's label) uses the name.
#include "OrvaneKit/GlissScale.h"
#include "OrvaneKit/OrvanePresetParams.h"
#include "OrvaneKit/VisualizerSkinID.h"

#include <foundation/Uuid.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OrvaneKit {

struct EasyPreset;

struct EasyPresetGroup {
    foundation::Uuid id;
    std::string name;
    std::vector<EasyPreset> presets;

    EasyPresetGroup(std::string name, std::vector<EasyPreset> presets);
};

struct EasyPreset {
    foundation::Uuid id;
    std::string name; // unique within curated()
    OrvanePresetParams params;
    GlissScale scale = GlissScale::dorian;
    std::int64_t baseNote = 48;
    VisualizerSkinID skin = VisualizerSkinID::cymaticBasin;
    std::string blurb;

    EasyPreset(std::string name, OrvanePresetParams params, GlissScale scale, std::int64_t baseNote,
               VisualizerSkinID skin, std::string blurb);

    // The nine browser groups, "Getting Started" first.
    static const std::vector<EasyPresetGroup>& groups();
    // The distinct sounds of the groups in order, each at the place of its first group.
    static std::vector<EasyPreset> curated();
    static std::vector<EasyPreset> allPresets() { return curated(); }
    static const std::vector<EasyPreset>& gettingStarted();
    static const std::vector<EasyPreset>& bellsAndMallets();
    static const std::vector<EasyPreset>& voicesAndOrgans();
    static const std::vector<EasyPreset>& calmToChaos();
    static const std::vector<EasyPresetGroup>& libraryGroups();
    static const EasyPreset& modalBells();
    static const EasyPreset& firstRun();

    // The sound `by` places from the named one in curated(), wrapping at both ends.
    static std::optional<EasyPreset> step(std::string_view from, std::int64_t by);
    // 0..1 from the cloud feedback, bloom and drone: how close the sound runs to self-oscillation.
    static double heat(const OrvanePresetParams& params);
    // A library sound from its document; a document that does not read gives the default patch.
    static EasyPreset saved(std::string name, std::string blurb, std::string_view documentText);
};

} // namespace OrvaneKit
