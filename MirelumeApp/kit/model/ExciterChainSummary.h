#pragma once
// What the exciter panel says about its two-slot exciter chain, for the chain badge's glyphs, its
// hover tip and its accessible name. The panel builds it from the patch; the badge only draws it.
// (Stands here, with exactly the panel's members, until the exciter panel itself lands.)
#include <optional>
#include <string>

namespace MirelumeApp {

struct ExciterChainSummary {
    std::string slotAName;
    // Present only when slot B is armed.
    std::optional<std::string> slotBName;
    // The A-to-B mix knob in whole percent.
    int mixPercent = 0;
    // The exciter envelope is in use and differs from the default patch's.
    bool showsEnvelope = false;
    // The excitation filter is engaged; its mode's label, when it has one.
    bool showsFilter = false;
    std::optional<std::string> filterLabel;

    // "Mallet ⇄ Bow 40% · Env · LP": the slots (with the mix when B is armed), then "Env" and the
    // filter's label ("Filter" without one) when shown, joined with " · ".
    std::string hoverText() const;
};

} // namespace MirelumeApp
