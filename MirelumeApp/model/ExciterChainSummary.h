#pragma once
// The rules of the two-slot exciter chain that several views share: the one-line summary the
// chain badge shows, the flat slot-A picker's entries and names, which slot-A kind really plays
// and which slot-B rows may not be chosen. Pure functions of their arguments; the resonator panel,
// the chain badge and the visualizer's patch snapshot all read them, so they live in the model.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneKit/ExciterSlotKind.h"
#include "OrvaneKit/ResonatorModel.h"

namespace MirelumeApp {

struct ExciterChainSummary {
    std::string slotAName;
    // Present only when slot B is armed.
    std::optional<std::string> slotBName;
    // The A-to-B mix in whole percent.
    int mixPercent = 0;
    // The exciter envelope is in use and differs from the default patch's.
    bool showsEnvelope = false;
    // The excitation filter is engaged; its mode's label, when it has one.
    bool showsFilter = false;
    std::optional<std::string> filterLabel;

    bool operator==(const ExciterChainSummary&) const = default;

    // "Mallet ⇄ Noise 35% · Env · LP": the slots (with the mix when B is armed), then "Env" and
    // the filter's label ("Filter" without one) when shown, joined with " · ".
    std::string hoverText() const;
};

// One row of the flat slot-A picker: the exciter mode and slot A's kind presented as one list.
struct FlatSlotAEntry {
    enum class Case { classic, ext, kind, ghostLegacy, vocalSynth };
    Case which = Case::classic;
    // The slot kind's raw value for `kind`, the exciter mode's raw value for `ghostLegacy`; 0 for
    // the cases without one, so equality by case and payload is plain member equality.
    std::int64_t payload = 0;

    static FlatSlotAEntry classic() { return {Case::classic, 0}; }
    static FlatSlotAEntry ext() { return {Case::ext, 0}; }
    static FlatSlotAEntry kind(std::int64_t raw) { return {Case::kind, raw}; }
    static FlatSlotAEntry ghostLegacy(std::int64_t mode) { return {Case::ghostLegacy, mode}; }
    static FlatSlotAEntry vocalSynth() { return {Case::vocalSynth, 0}; }

    bool operator==(const FlatSlotAEntry&) const = default;
};

// The row tag of the sectioned slot-A picker: a row choosing an exciter mode or a slot-A kind.
struct SlotAPickerSelection {
    enum class Case { mode, override };
    Case which = Case::mode;
    std::int64_t raw = 0;

    static SlotAPickerSelection mode(std::int64_t raw) { return {Case::mode, raw}; }
    static SlotAPickerSelection overrideKind(std::int64_t raw) { return {Case::override, raw}; }

    bool operator==(const SlotAPickerSelection&) const = default;
};

// The kind rows of both flat pickers, in menu order.
inline constexpr std::array<OrvaneKit::ExciterSlotKind, 8> flatSlotKindOrder{
    OrvaneKit::ExciterSlotKind::mallet,     OrvaneKit::ExciterSlotKind::plectrum,
    OrvaneKit::ExciterSlotKind::particles,  OrvaneKit::ExciterSlotKind::flow,
    OrvaneKit::ExciterSlotKind::noise,      OrvaneKit::ExciterSlotKind::morph,
    OrvaneKit::ExciterSlotKind::sampleHold, OrvaneKit::ExciterSlotKind::externalVoice};

// The ten rows every flat slot-A menu lists: the kinds in menu order, then Classic and Ext.
std::vector<FlatSlotAEntry> flatSlotAEntries();

std::string flatSlotADisplayName(const FlatSlotAEntry& entry);

// The entry that stands for the stored setting. Never `vocalSynth`: the panel shows `ext` that
// way itself when its vocal-synth switch is on.
FlatSlotAEntry flatSlotASelection(std::int64_t exciterMode, std::int64_t overrideKind, bool frontEndAvailable,
                                  bool perVoiceExternalAvailable);

// The slot-A kind that actually plays: a front-end mode wins, the string-synth models have none,
// otherwise the stored kind.
OrvaneKit::ExciterSlotKind resolvedExciterSlotAKind(std::int64_t exciterModeRaw, std::int64_t exciterSlotARaw,
                                                    OrvaneKit::ResonatorModel resonatorModel,
                                                    bool perVoiceExternalAvailable);

// Slot B may not repeat slot A; the external voice needs a playing slot A or a front-end mode.
bool flatSlotBRowBlocked(OrvaneKit::ExciterSlotKind kind, OrvaneKit::ExciterSlotKind effectiveSlotAKind,
                         bool trueFrontEndMode, bool perVoiceExternalAvailable);

} // namespace MirelumeApp

template <> struct std::hash<MirelumeApp::ExciterChainSummary> {
    std::size_t operator()(const MirelumeApp::ExciterChainSummary& s) const noexcept;
};
template <> struct std::hash<MirelumeApp::FlatSlotAEntry> {
    std::size_t operator()(const MirelumeApp::FlatSlotAEntry& e) const noexcept;
};
template <> struct std::hash<MirelumeApp::SlotAPickerSelection> {
    std::size_t operator()(const MirelumeApp::SlotAPickerSelection& s) const noexcept;
};
