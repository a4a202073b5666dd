/*
 * Ties the skin numbers stored in takes to the skins the program shows. One table pairs a code
 * with a skin, and the rest is derived from it: the list of valid codes is copied out of it at
 * compile time, and the two lookups walk it in opposite directions. The frame encoder stores the
 * bare number of a code, and its decoder turns the byte back into a code or into none. A new skin
 * needs an unused number, a row in the table and a larger count in the array types.
 */
#pragma once
// The one-byte skin numbering inside telemetry takes. Take files store these numbers, so the table
// never changes; it is not the tag order of VisualizerSkinID. 45 and 50..255 name no skin.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "OrvaneKit/EnumSupport.h"
#include "OrvaneKit/VisualizerSkinID.h"

namespace OrvaneKit {

// With the numbers written out, reordering the names changes no stored value. The eight-bit base
// lets the encoder store a code with a plain cast to one byte.
enum class WireSkinCode : std::uint8_t {
    cloud = 0,
    inkCurrent = 1,
    cymaticBasin = 2,
    liquidMercury = 3,
    rippleTank = 4,
    harmonicFilaments = 5,
    inkMagma = 6,
    inkBio = 7,
    chladniDust = 8,
    coralBloom = 9,
    auroraLoom = 10,
    tidalGlass = 11,
    tidepool = 12,
    clothMesh = 13,
    stringSheet = 14,
    ink = 15,
    inkCherry = 16,
    inkSquid = 17,
    inkCreamsicle = 18,
    inkJetStream = 19,
    scope = 20,
    trace = 21,
    spectrograph = 22,
    veilChoir = 23,
    fireflies = 24,
    koiPond = 25,
    frost = 26,
    harmonograph = 27,
    seismograph = 28,
    oscilloscope = 29,
    juliaBloom = 30,
    juliaSpiral = 31,
    fractalTree = 32,
    radialMandala = 33,
    guillocheSpiral = 34,
    newtonBasins = 35,
    obsidianBloom = 36,
    signalFlow = 37,
    rosette = 38,
    turing = 39,
    fieldBands = 40,
    fieldHalftone = 41,
    fieldRorschach = 42,
    wordFlipper = 43,
    wordFlipperPaper = 44,
    // The numbering jumps from 44 to 46, so from here on a code is one above its place in the
    // table: fieldAscii is 46 and sits at index 45. Look a code up by search, not by using it as
    // an index.
    fieldAscii = 46,
    fieldRorschachWall = 47,
    signalBench = 48,
    vocalTract = 49,
};

namespace detail {
// Each code beside the skin of the same name, in code order.
inline constexpr std::array<std::pair<WireSkinCode, VisualizerSkinID>, 49> kWireSkinCodes{{
    {WireSkinCode::cloud, VisualizerSkinID::cloud},
    {WireSkinCode::inkCurrent, VisualizerSkinID::inkCurrent},
    {WireSkinCode::cymaticBasin, VisualizerSkinID::cymaticBasin},
    {WireSkinCode::liquidMercury, VisualizerSkinID::liquidMercury},
    {WireSkinCode::rippleTank, VisualizerSkinID::rippleTank},
    {WireSkinCode::harmonicFilaments, VisualizerSkinID::harmonicFilaments},
    {WireSkinCode::inkMagma, VisualizerSkinID::inkMagma},
    {WireSkinCode::inkBio, VisualizerSkinID::inkBio},
    {WireSkinCode::chladniDust, VisualizerSkinID::chladniDust},
    {WireSkinCode::coralBloom, VisualizerSkinID::coralBloom},
    {WireSkinCode::auroraLoom, VisualizerSkinID::auroraLoom},
    {WireSkinCode::tidalGlass, VisualizerSkinID::tidalGlass},
    {WireSkinCode::tidepool, VisualizerSkinID::tidepool},
    {WireSkinCode::clothMesh, VisualizerSkinID::clothMesh},
    {WireSkinCode::stringSheet, VisualizerSkinID::stringSheet},
    {WireSkinCode::ink, VisualizerSkinID::ink},
    {WireSkinCode::inkCherry, VisualizerSkinID::inkCherry},
    {WireSkinCode::inkSquid, VisualizerSkinID::inkSquid},
    {WireSkinCode::inkCreamsicle, VisualizerSkinID::inkCreamsicle},
    {WireSkinCode::inkJetStream, VisualizerSkinID::inkJetStream},
    {WireSkinCode::scope, VisualizerSkinID::scope},
    {WireSkinCode::trace, VisualizerSkinID::trace},
    {WireSkinCode::spectrograph, VisualizerSkinID::spectrograph},
    {WireSkinCode::veilChoir, VisualizerSkinID::veilChoir},
    {WireSkinCode::fireflies, VisualizerSkinID::fireflies},
    {WireSkinCode::koiPond, VisualizerSkinID::koiPond},
    {WireSkinCode::frost, VisualizerSkinID::frost},
    {WireSkinCode::harmonograph, VisualizerSkinID::harmonograph},
    {WireSkinCode::seismograph, VisualizerSkinID::seismograph},
    {WireSkinCode::oscilloscope, VisualizerSkinID::oscilloscope},
    {WireSkinCode::juliaBloom, VisualizerSkinID::juliaBloom},
    {WireSkinCode::juliaSpiral, VisualizerSkinID::juliaSpiral},
    {WireSkinCode::fractalTree, VisualizerSkinID::fractalTree},
    {WireSkinCode::radialMandala, VisualizerSkinID::radialMandala},
    {WireSkinCode::guillocheSpiral, VisualizerSkinID::guillocheSpiral},
    {WireSkinCode::newtonBasins, VisualizerSkinID::newtonBasins},
    {WireSkinCode::obsidianBloom, VisualizerSkinID::obsidianBloom},
    {WireSkinCode::signalFlow, VisualizerSkinID::signalFlow},
    {WireSkinCode::rosette, VisualizerSkinID::rosette},
    {WireSkinCode::turing, VisualizerSkinID::turing},
    {WireSkinCode::fieldBands, VisualizerSkinID::fieldBands},
    {WireSkinCode::fieldHalftone, VisualizerSkinID::fieldHalftone},
    {WireSkinCode::fieldRorschach, VisualizerSkinID::fieldRorschach},
    {WireSkinCode::wordFlipper, VisualizerSkinID::wordFlipper},
    {WireSkinCode::wordFlipperPaper, VisualizerSkinID::wordFlipperPaper},
    {WireSkinCode::fieldAscii, VisualizerSkinID::fieldAscii},
    {WireSkinCode::fieldRorschachWall, VisualizerSkinID::fieldRorschachWall},
    {WireSkinCode::signalBench, VisualizerSkinID::signalBench},
    {WireSkinCode::vocalTract, VisualizerSkinID::vocalTract},
}};

// The length here has to match the table. A larger one would read past the table's end, which the
// compiler rejects because the result initialises a constexpr; a smaller one would compile and
// silently drop the last codes.
constexpr std::array<WireSkinCode, 49> wireSkinCodesInOrder() {
    std::array<WireSkinCode, 49> codes{};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        codes[i] = kWireSkinCodes[i].first;
    }
    return codes;
}
} // namespace detail

// Taking the values from the table keeps the list of cases and the lookups in step. 45 is absent
// here because no row carries it.
template <> struct EnumCases<WireSkinCode> {
    static constexpr std::array<WireSkinCode, 49> values = detail::wireSkinCodesInOrder();
};

// The skin a code names.
constexpr VisualizerSkinID skinID(WireSkinCode code) {
    // Codes are unique in the table, so the first match is the sole one.
    for (const auto& [c, skin] : detail::kWireSkinCodes) {
        if (c == code) {
            return skin;
        }
    }
    // A byte cast straight to the enum, say 45, would also come out as cloud, so convert stored
    // bytes with a checked conversion first.
    return VisualizerSkinID::cloud; // unreachable: every enumerator is in the table
}

// The code of a skin (first match in code order), or none.
constexpr std::optional<WireSkinCode> wireSkinCode(VisualizerSkinID skin) {
    // The same table read from the other side, so a skin found here maps back to itself through
    // skinID.
    for (const auto& [code, s] : detail::kWireSkinCodes) {
        if (s == skin) {
            return code;
        }
    }
    // Reached for a skin without a row. The encoder takes a plain code, so its caller has to
    // settle this case beforehand.
    return std::nullopt;
}

} // namespace OrvaneKit
