/*
 * Ties each visualizer skin to a position and to the text stored for it. The enum's implicit
 * values run from 0 without gaps, and rawValue uses that number as an index into the name table,
 * so writing a skin out is one array read. Going back, resolveSkin turns stored text into a skin
 * or the fallback for callers that need something to show, while decodeSkinID leaves the absence
 * visible. The enum, the EnumCases list and the name table are matched by position alone and have
 * to change together.
 */
#pragma once
// The visualizer skins in tag order (the picker's order is the catalogue's, not this one). A skin's raw value
// is its case name, which is how the favourites store keeps it; a text naming no skin (a retired one, say)
// reads as none.
#include "OrvaneKit/EnumSupport.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace OrvaneKit {

// No case has an explicit value, so each is the one before plus one: cloud is 0, ink 3, scope 20,
// vocalTract 48. Inserting or moving a case renumbers those after it, which changes tag and the
// row rawValue reads; stored text keeps its meaning as long as the name table is reordered the
// same way. Giving a case its own number would break the indexing.
enum class VisualizerSkinID {
    // Being first makes cloud the value 0, so a value-initialized skin equals
    // kVisualizerSkinFallback. Another case put first would separate the two.
    cloud,
    cymaticBasin,
    liquidMercury,
    ink,
    inkCherry,
    inkSquid,
    inkCreamsicle,
    inkCurrent,
    inkBio,
    inkJetStream,
    inkMagma,
    coralBloom,
    turing,
    fieldBands,
    fieldHalftone,
    fieldRorschach,
    fieldAscii,
    fieldRorschachWall,
    wordFlipper,
    wordFlipperPaper,
    scope,
    trace,
    spectrograph,
    rippleTank,
    harmonicFilaments,
    chladniDust,
    tidalGlass,
    tidepool,
    auroraLoom,
    stringSheet,
    clothMesh,
    veilChoir,
    fireflies,
    koiPond,
    frost,
    harmonograph,
    seismograph,
    oscilloscope,
    juliaBloom,
    juliaSpiral,
    fractalTree,
    radialMandala,
    guillocheSpiral,
    newtonBasins,
    obsidianBloom,
    signalFlow,
    rosette,
    signalBench,
    // Value 48, hence 49 entries in both arrays. A case appended after it without a new name row
    // would make rawValue index past the table.
    vocalTract,
};

template <> struct EnumCases<VisualizerSkinID> {
    using E = VisualizerSkinID;
    // The size is written by hand. A 50th entry does not compile until it is raised, but raising
    // it without adding an entry does compile and fills the last place with the zero value, so
    // cloud would be listed twice.
    static constexpr std::array<E, 49> values{E::cloud,
                                              E::cymaticBasin,
                                              E::liquidMercury,
                                              E::ink,
                                              E::inkCherry,
                                              E::inkSquid,
                                              E::inkCreamsicle,
                                              E::inkCurrent,
                                              E::inkBio,
                                              E::inkJetStream,
                                              E::inkMagma,
                                              E::coralBloom,
                                              E::turing,
                                              E::fieldBands,
                                              E::fieldHalftone,
                                              E::fieldRorschach,
                                              E::fieldAscii,
                                              E::fieldRorschachWall,
                                              E::wordFlipper,
                                              E::wordFlipperPaper,
                                              E::scope,
                                              E::trace,
                                              E::spectrograph,
                                              E::rippleTank,
                                              E::harmonicFilaments,
                                              E::chladniDust,
                                              E::tidalGlass,
                                              E::tidepool,
                                              E::auroraLoom,
                                              E::stringSheet,
                                              E::clothMesh,
                                              E::veilChoir,
                                              E::fireflies,
                                              E::koiPond,
                                              E::frost,
                                              E::harmonograph,
                                              E::seismograph,
                                              E::oscilloscope,
                                              E::juliaBloom,
                                              E::juliaSpiral,
                                              E::fractalTree,
                                              E::radialMandala,
                                              E::guillocheSpiral,
                                              E::newtonBasins,
                                              E::obsidianBloom,
                                              E::signalFlow,
                                              E::rosette,
                                              E::signalBench,
                                              E::vocalTract};
};

namespace detail {
// Row n holds the text of the skin whose value is n, so row 10 is "inkMagma". The compiler rejects
// surplus rows but not a wrong order: two swapped rows would make each skin save under the other's
// name. The strings are also the stored format, so respelling one makes text saved with the old
// spelling name no skin.
inline constexpr std::array<std::string_view, 49> kVisualizerSkinNames{"cloud",
                                                                       "cymaticBasin",
                                                                       "liquidMercury",
                                                                       "ink",
                                                                       "inkCherry",
                                                                       "inkSquid",
                                                                       "inkCreamsicle",
                                                                       "inkCurrent",
                                                                       "inkBio",
                                                                       "inkJetStream",
                                                                       "inkMagma",
                                                                       "coralBloom",
                                                                       "turing",
                                                                       "fieldBands",
                                                                       "fieldHalftone",
                                                                       "fieldRorschach",
                                                                       "fieldAscii",
                                                                       "fieldRorschachWall",
                                                                       "wordFlipper",
                                                                       "wordFlipperPaper",
                                                                       "scope",
                                                                       "trace",
                                                                       "spectrograph",
                                                                       "rippleTank",
                                                                       "harmonicFilaments",
                                                                       "chladniDust",
                                                                       "tidalGlass",
                                                                       "tidepool",
                                                                       "auroraLoom",
                                                                       "stringSheet",
                                                                       "clothMesh",
                                                                       "veilChoir",
                                                                       "fireflies",
                                                                       "koiPond",
                                                                       "frost",
                                                                       "harmonograph",
                                                                       "seismograph",
                                                                       "oscilloscope",
                                                                       "juliaBloom",
                                                                       "juliaSpiral",
                                                                       "fractalTree",
                                                                       "radialMandala",
                                                                       "guillocheSpiral",
                                                                       "newtonBasins",
                                                                       "obsidianBloom",
                                                                       "signalFlow",
                                                                       "rosette",
                                                                       "signalBench",
                                                                       "vocalTract"};
} // namespace detail

constexpr std::string_view rawValue(VisualizerSkinID skin) {
    // The cast gives the row directly, with no search and no bounds check at run time, so the skin
    // must be a declared case; an integer above 48 cast to the enum would read outside the table.
    // The returned view points at a string literal and stays valid for the whole program.
    return detail::kVisualizerSkinNames[static_cast<std::size_t>(skin)];
}

// The declaration order. Nothing stores it: documents keep the raw value, takes their own byte.
constexpr int tag(VisualizerSkinID skin) { return static_cast<int>(skin); }

// The skin shown when a stored value names none.
inline constexpr VisualizerSkinID kVisualizerSkinFallback = VisualizerSkinID::cloud;

// The skin a stored raw value names (exact match only), else the fallback. Whether the skin can be
// drawn here is the caller's question.
constexpr VisualizerSkinID resolveSkin(std::optional<std::string_view> persisted) {
    // Absent text and text naming no skin fall through to the same return: "juliaBloom" gives
    // juliaBloom, while "JuliaBloom" and no value at all both give cloud. A stored "cloud" gives
    // that result too, so the caller cannot tell a chosen cloud from a missing choice here.
    if (persisted) {
        if (const auto skin = fromRaw<VisualizerSkinID>(*persisted)) {
            return *skin;
        }
    }
    return kVisualizerSkinFallback;
}

// In documents a skin is its bare raw value. Reading accepts exactly one of the 49 names; anything
// else (another case, blanks, a number) is no skin.
void to_json(nlohmann::json& j, VisualizerSkinID skin);
// Keeps "no skin" distinct from cloud, unlike resolveSkin, so the caller decides what to do with
// it. nlohmann finds the to_json and from_json overloads through the enum's namespace; they take
// the place of its default of storing enums as integers, which would tie documents to the
// declaration order.
std::optional<VisualizerSkinID> decodeSkinID(const nlohmann::json& j);
// For j.get<VisualizerSkinID>(): throws nlohmann's type_error where decodeSkinID gives none.
void from_json(const nlohmann::json& j, VisualizerSkinID& skin);

} // namespace OrvaneKit
