/*
 * Maps a skin to the shader library it draws on and the function names that library must hold,
 * then compares those names with the ones a library offers. A caller first asks for the
 * requirement of a skin; an empty optional ends the check there. Otherwise it passes the
 * requirement, with the set of available names, to the message builder, whose empty result means
 * nothing is missing. Both steps are pure functions over their arguments and share no state.
 */
#include "visualizers/VizShaderPreflight.h"

namespace MirelumeApp {

namespace {

using Skin = OrvaneKit::VisualizerSkinID;
using Source = VizShaderPreflight::LibrarySource;
using Names = std::vector<std::string_view>;

// Shared by the harmonograph and rosette cases. It returns a fresh vector each time, so one case
// can append to its copy without changing what the other receives.
Names harmonographNames() {
    return {"harmonograph_fs_v",        "harmonograph_decay_f",     "harmonograph_beam_v",
            "harmonograph_beam_f_core", "harmonograph_beam_f_halo", "harmonograph_present_f",
            "harmonograph_live_v"};
}

} // namespace

// The views in the result point at string literals, which live as long as the program, so a
// Requirement can be kept or copied freely. The names must match the shader functions exactly,
// since they are later compared as plain text. The switch has no default label, which lets a
// compiler warn when a new skin is added without a case.
std::optional<VizShaderPreflight::Requirement> VizShaderPreflight::requirement(Skin skin) {
    auto bundle = [](Names names) { return Requirement{Source::bundleMetallib, std::move(names)}; };
    switch (skin) {
        case Skin::cloud:
            return Requirement{Source::cloudInline, {"orvane_grain_vertex", "orvane_grain_fragment"}};
        // This basin and the mercury one below share their first four functions and differ in the
        // last, the fragment function that presents the picture. Renaming a shared function means
        // changing both lists.
        case Skin::cymaticBasin:
            return bundle(
                {"basin_seed", "basin_stamp", "basin_step", "basin_present_v", "basin_present_lines_f"});
        case Skin::liquidMercury:
            return bundle(
                {"basin_seed", "basin_stamp", "basin_step", "basin_present_v", "basin_present_mercury_f"});
        // The ink and field skins all take the same full list, so one name missing from that
        // source gives a failure message for every one of them, whichever functions a given skin
        // draws with.
        case Skin::ink:
        case Skin::inkCherry:
        case Skin::inkSquid:
        case Skin::inkCreamsicle:
        case Skin::inkCurrent:
        case Skin::inkBio:
        case Skin::inkJetStream:
        case Skin::inkMagma:
        case Skin::fieldBands:
        case Skin::fieldHalftone:
        case Skin::fieldRorschach:
        case Skin::fieldAscii:
        case Skin::fieldRorschachWall:
            return Requirement{Source::inkInline,
                               {"ink_advect_vel", "ink_advect_dye", "ink_splat", "ink_curl", "ink_vorticity",
                                "ink_divergence", "ink_jacobi", "ink_gradsub", "ink_seed", "ink_seed_vel",
                                "ink_viscosity", "cur_advance", "cur_decay", "ink_band_relax",
                                "ink_present_vtx", "ink_present_frag", "cur_deposit_vtx",
                                "cur_deposit_frag"}};
        case Skin::coralBloom:
            return bundle({"coral_seed", "coral_inject", "coral_step", "coral_resample", "coral_present_v",
                           "coral_present_f"});
        case Skin::turing:
            return bundle({"turing_seed", "turing_resample", "turing_inject", "turing_advect", "turing_step",
                           "turing_present_v", "turing_present_f"});
        case Skin::wordFlipper:
        case Skin::wordFlipperPaper:
            return Requirement{Source::flapInline, {"flap_vtx", "flap_frag"}};
        case Skin::scope:
            return bundle({"scope_v", "scope_f_core", "scope_f_halo"});
        // These two skins share the trace functions, while the scope skin above has a set of its
        // own.
        case Skin::trace:
        case Skin::oscilloscope:
            return bundle({"trace_v", "trace_f_core", "trace_f_halo"});
        case Skin::spectrograph:
            return bundle({"spectro_v", "spectro_f"});
        case Skin::rippleTank:
            return bundle({"ripple_v", "ripple_f"});
        case Skin::harmonicFilaments:
            return bundle({"filament_v", "filament_f"});
        case Skin::chladniDust:
            return bundle({"chladni_seed", "chladni_update", "chladni_point_v", "chladni_point_f"});
        case Skin::tidalGlass:
            return bundle({"tidal_v", "tidal_f"});
        case Skin::tidepool:
            return bundle({"sph_seed", "sph_clear_grid", "sph_build_grid", "sph_density", "sph_forces",
                           "sph_integrate", "sph_ball_v", "sph_ball_f"});
        case Skin::auroraLoom:
            return bundle({"loom_wake", "loom_fibres", "loom_v", "loom_f"});
        case Skin::stringSheet:
            return bundle({"strings_v", "strings_f"});
        case Skin::clothMesh:
            return bundle({"cloth_v", "cloth_f"});
        case Skin::fireflies:
            return bundle({"fireflies_seed", "fireflies_update", "fireflies_point_v", "fireflies_point_f",
                           "fireflies_note_v", "fireflies_note_f"});
        case Skin::koiPond:
            return bundle({"koi_fish_v", "koi_fish_f", "koi_present_v", "koi_present_f"});
        case Skin::frost:
            return bundle({"frost_clear", "frost_melt", "frost_deposit_v", "frost_deposit_f",
                           "frost_present_v", "frost_present_f"});
        case Skin::harmonograph:
            return bundle(harmonographNames());
        case Skin::seismograph:
            return bundle({"seismograph_v", "seismograph_f_core", "seismograph_f_halo"});
        case Skin::juliaBloom:
            return bundle({"julia_fs_v", "julia_field_f", "julia_present_f"});
        case Skin::juliaSpiral:
            return bundle({"spiral_fs_v", "spiral_field_f", "spiral_present_f"});
        case Skin::fractalTree:
            return bundle({"fractal_tree_v", "fractal_tree_f"});
        case Skin::radialMandala:
            return bundle({"mandala_fs_v", "mandala_field_f", "mandala_present_f"});
        case Skin::guillocheSpiral:
            return bundle({"string_weave_v", "string_weave_f_core", "string_weave_f_halo"});
        case Skin::newtonBasins:
            return bundle({"newton_fs_v", "newton_field_f", "newton_flow_f", "newton_present_f"});
        case Skin::obsidianBloom:
            return bundle({"mbulb_fs_v", "mbulb_field_f", "mbulb_reproject_f", "mbulb_present_f"});
        case Skin::signalFlow:
            return bundle({"sf_line_v", "sf_line_f", "sf_point_v", "sf_point_f", "sf_tex_v", "sf_tex_f"});
        case Skin::rosette: {
            Names names = harmonographNames();
            // Appended last, so a missing harmonograph function is reported ahead of this one.
            names.push_back("rosette_bg_f");
            return bundle(std::move(names));
        }
        // No requirement at all, which differs from one with an empty list: the caller has nothing
        // to look up for these skins.
        case Skin::veilChoir:
        case Skin::signalBench:
        case Skin::vocalTract:
            return std::nullopt;
    }
    // Reached only when the value matches none of the cases above; it is treated like a skin
    // without a library check.
    return std::nullopt;
}

// Walks the required names in their listed order, so the name reported is the first in that list
// and not the first in the sorted set.
std::optional<std::string>
VizShaderPreflight::missingMessage(const Requirement& requirement,
                                   const std::set<std::string, std::less<>>& available) {
    std::vector<std::string_view> missing;
    for (std::string_view name : requirement.functions) {
        // The set's transparent comparator lets a string_view be looked up without building a
        // std::string for each name.
        if (!available.contains(name)) {
            missing.push_back(name);
        }
    }
    if (missing.empty()) {
        return std::nullopt;
    }
    // If loom_wake and loom_v are available but loom_fibres and loom_f are not, the text reads:
    // shader 'loom_fibres' missing (+1 more). The count leaves out the name already shown.
    std::string message = "shader '" + std::string(missing.front()) + "' missing";
    if (missing.size() > 1) {
        message += " (+" + std::to_string(missing.size() - 1) + " more)";
    }
    return message;
}

} // namespace MirelumeApp
