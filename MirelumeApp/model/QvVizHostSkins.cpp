/*
 * Holds the fixed skin order and filters it by what can be drawn. Both functions read the same
 * table, so a filtered list keeps the table's order.
 */
#include "model/QvVizHostSkins.h"

namespace MirelumeApp {

using OrvaneKit::VisualizerSkinID;

namespace {

using S = VisualizerSkinID;
// The size is repeated in the type that order returns, so both change together when a skin is
// added. Too many entries fail to compile, but too few would be filled silently with the enum's
// zero value.
constexpr std::array<S, 48> kOrder{
    S::cloud,
    S::cymaticBasin,
    S::liquidMercury,
    S::inkCurrent,
    S::signalFlow,
    S::ink,
    S::inkCherry,
    S::inkSquid,
    S::inkCreamsicle,
    S::inkBio,
    S::inkJetStream,
    S::inkMagma,
    S::trace,
    S::oscilloscope,
    S::scope,
    S::harmonograph,
    S::rosette,
    S::coralBloom,
    S::spectrograph,
    S::rippleTank,
    S::harmonicFilaments,
    S::chladniDust,
    S::tidalGlass,
    S::tidepool,
    S::auroraLoom,
    S::stringSheet,
    S::clothMesh,
    S::fireflies,
    S::koiPond,
    S::frost,
    S::seismograph,
    S::juliaBloom,
    S::juliaSpiral,
    S::fractalTree,
    S::radialMandala,
    S::guillocheSpiral,
    S::newtonBasins,
    S::obsidianBloom,
    S::turing,
    S::fieldBands,
    S::fieldHalftone,
    S::fieldRorschach,
    S::fieldAscii,
    S::fieldRorschachWall,
    S::wordFlipper,
    S::wordFlipperPaper,
    S::signalBench,
    S::vocalTract,
};

} // namespace

std::span<const VisualizerSkinID, 48> QvVizHostSkins::order() { return kOrder; }

std::vector<VisualizerSkinID> QvVizHostSkins::selectableSkins(const DrawableCheck& drawable) {
    std::vector<VisualizerSkinID> skins;
    skins.reserve(kOrder.size());
    for (const VisualizerSkinID skin : kOrder) {
        const bool ownView = skin == S::signalBench || skin == S::vocalTract;
        // The order of the tests matters: the two own views never reach the check, and an empty
        // check is never called, which would throw.
        if (ownView || !drawable || drawable(skin)) skins.push_back(skin);
    }
    return skins;
}

} // namespace MirelumeApp
