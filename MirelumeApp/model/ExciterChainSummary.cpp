/*
 * Translates the stored exciter settings into what pickers and badges show. One path folds the
 * mode and slot A's kind into a single picker entry, which is then turned into a name; another
 * resolves the kind that plays, the sort of value the slot-B rule compares against. Raw numbers
 * that match no known case fall back to classic or off. The hashes at the end cover the same
 * fields as the types' equality.
 */
#include "model/ExciterChainSummary.h"

#include <functional>

#include "OrvaneKit/ExciterMode.h"

namespace MirelumeApp {

namespace {

using OrvaneKit::ExciterMode;
using OrvaneKit::ExciterSlotKind;
using OrvaneKit::ResonatorModel;

// The selection code uses kMorphMode as a threshold as well as a case, so the front-end modes must
// stay numbered from 7 up, above the external mode 6 and the classic modes 1 to 5.
constexpr std::int64_t kMorphMode = 7;
constexpr std::int64_t kSampleHoldMode = 8;
constexpr std::int64_t kExternalVoiceMode = 9;
constexpr std::int64_t kExternalMode = 6;

// Folds one value into a running hash. The shifted seed makes the result depend on the order of
// the calls, and unsigned overflow simply wraps.
std::size_t mix(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace

std::string ExciterChainSummary::hoverText() const {
    std::string text = slotAName;
    if (slotBName) {
        text += " \u21C4 ";
        text += *slotBName;
        text += ' ';
        text += std::to_string(mixPercent);
        text += '%';
    }
    if (showsEnvelope) text += " \u00B7 Env";
    // The flag alone decides whether the filter part appears; a label without it is ignored.
    if (showsFilter) {
        text += " \u00B7 ";
        text += filterLabel ? *filterLabel : std::string("Filter");
    }
    return text;
}

std::vector<FlatSlotAEntry> flatSlotAEntries() {
    std::vector<FlatSlotAEntry> entries;
    entries.reserve(flatSlotKindOrder.size() + 2);
    for (ExciterSlotKind kind : flatSlotKindOrder)
        entries.push_back(FlatSlotAEntry::kind(OrvaneKit::rawValue(kind)));
    // Legacy modes get no row here, so a ghostLegacy selection equals none of the entries
    // returned.
    entries.push_back(FlatSlotAEntry::classic());
    entries.push_back(FlatSlotAEntry::ext());
    return entries;
}

std::string flatSlotADisplayName(const FlatSlotAEntry& entry) {
    switch (entry.which) {
        case FlatSlotAEntry::Case::kind:
            return std::string(OrvaneKit::flatMenuName(
                OrvaneKit::fromRaw<ExciterSlotKind>(entry.payload).value_or(ExciterSlotKind::off)));
        case FlatSlotAEntry::Case::ghostLegacy:
            // The range check comes before the dereference, which relies on 1 to 5 all being valid
            // exciter modes.
            if (entry.payload >= 1 && entry.payload <= 5) {
                return std::string(OrvaneKit::displayName(*OrvaneKit::fromRaw<ExciterMode>(entry.payload))) +
                       " (classic)";
            }
            return "Classic";
        case FlatSlotAEntry::Case::classic:
            return "Classic";
        case FlatSlotAEntry::Case::ext:
            return "Ext \u00B7 open";
        case FlatSlotAEntry::Case::vocalSynth:
            return "Vocal Synth";
    }
    return "Classic";
}

FlatSlotAEntry flatSlotASelection(std::int64_t exciterMode, std::int64_t overrideKind, bool frontEndAvailable,
                                  bool perVoiceExternalAvailable) {
    std::int64_t m = exciterMode;
    const std::int64_t k = overrideKind;
    // Unavailable modes are demoted to 0 before any case is matched, so a stored slot-A kind can
    // still win below. Mode 9 without per-voice input, but with the front end, becomes 0 and then
    // yields an armed kind such as noise. Mode 8 without the front end also becomes 0, but ends as
    // classic because kinds need the front end too.
    if (m == kExternalVoiceMode && !perVoiceExternalAvailable) m = 0;
    if (m >= kMorphMode && !frontEndAvailable) m = 0;
    if (m == kMorphMode) return FlatSlotAEntry::kind(OrvaneKit::rawValue(ExciterSlotKind::morph));
    if (m == kSampleHoldMode) return FlatSlotAEntry::kind(OrvaneKit::rawValue(ExciterSlotKind::sampleHold));
    if (m == kExternalVoiceMode)
        return FlatSlotAEntry::kind(OrvaneKit::rawValue(ExciterSlotKind::externalVoice));
    // An armed slot-A kind wins over the classic mode, the open external input included.
    const bool externalKind = k == OrvaneKit::rawValue(ExciterSlotKind::externalVoice);
    // Zero means that no kind is armed. The external voice kind also needs per-voice input;
    // without it the mode decides.
    if (frontEndAvailable && k != 0 && m < kMorphMode && (!externalKind || perVoiceExternalAvailable)) {
        return FlatSlotAEntry::kind(k);
    }
    if (m == 0) return FlatSlotAEntry::classic();
    if (m == kExternalMode) return FlatSlotAEntry::ext();
    if (m >= 1 && m <= 5) return FlatSlotAEntry::ghostLegacy(m);
    // Reached by negative modes with no usable kind, and by modes above 9 when the front end is
    // available.
    return FlatSlotAEntry::classic();
}

ExciterSlotKind resolvedExciterSlotAKind(std::int64_t exciterModeRaw, std::int64_t exciterSlotARaw,
                                         ResonatorModel resonatorModel, bool perVoiceExternalAvailable) {
    const ExciterMode stored = OrvaneKit::fromRaw<ExciterMode>(exciterModeRaw).value_or(ExciterMode::classic);
    // The switch looks at the mode in effect for this resonator model, which may differ from the
    // stored one.
    switch (OrvaneKit::effective(stored, resonatorModel)) {
        case ExciterMode::morph:
            return ExciterSlotKind::morph;
        case ExciterMode::sampleHold:
            return ExciterSlotKind::sampleHold;
        case ExciterMode::externalVoice:
            return ExciterSlotKind::externalVoice;
        default:
            break;
    }
    // Must stay after the switch, so that a front-end mode is reported even for these models.
    if (OrvaneKit::rawValue(resonatorModel) >= 6) return ExciterSlotKind::off;
    const ExciterSlotKind kind =
        OrvaneKit::fromRaw<ExciterSlotKind>(exciterSlotARaw).value_or(ExciterSlotKind::off);
    if (kind == ExciterSlotKind::externalVoice && !perVoiceExternalAvailable) return ExciterSlotKind::off;
    return kind;
}

bool flatSlotBRowBlocked(ExciterSlotKind kind, ExciterSlotKind effectiveSlotAKind, bool trueFrontEndMode,
                         bool perVoiceExternalAvailable) {
    if (kind != ExciterSlotKind::externalVoice) return kind == effectiveSlotAKind;
    // With slot A off and per-voice input available, the row is open in a front-end mode and
    // blocked otherwise. With a mallet in slot A it is open in both.
    const bool free = effectiveSlotAKind != ExciterSlotKind::externalVoice && perVoiceExternalAvailable;
    if (trueFrontEndMode) return !free;
    return !free || effectiveSlotAKind == ExciterSlotKind::off;
}

} // namespace MirelumeApp

std::size_t std::hash<MirelumeApp::ExciterChainSummary>::operator()(
    const MirelumeApp::ExciterChainSummary& s) const noexcept {
    using MirelumeApp::mix;
    const std::hash<std::string> text;
    std::size_t seed = text(s.slotAName);
    seed = mix(seed, s.slotBName ? text(*s.slotBName) : 0x51ed27);
    seed = mix(seed, std::hash<int>{}(s.mixPercent));
    seed = mix(seed, s.showsEnvelope ? 1 : 2);
    seed = mix(seed, s.showsFilter ? 3 : 4);
    seed = mix(seed, s.filterLabel ? text(*s.filterLabel) : 0x3c6ef3);
    return seed;
}

std::size_t
std::hash<MirelumeApp::FlatSlotAEntry>::operator()(const MirelumeApp::FlatSlotAEntry& e) const noexcept {
    return MirelumeApp::mix(static_cast<std::size_t>(e.which), std::hash<std::int64_t>{}(e.payload));
}

std::size_t std::hash<MirelumeApp::SlotAPickerSelection>::operator()(
    const MirelumeApp::SlotAPickerSelection& s) const noexcept {
    // The case number keeps equal raw values apart: mode 3 starts from seed 17, override 3 from
    // 18.
    return MirelumeApp::mix(static_cast<std::size_t>(s.which) + 17, std::hash<std::int64_t>{}(s.raw));
}
