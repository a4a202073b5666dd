/*
 * Reduces engine data to what the visualizers show. The note onsets of a frame become one, and
 * preset parameters become an exciter chain with display names, envelope values and filter
 * positions. schematicLabel() serves both fromParams() and allSlotLabels(), so a name has the same
 * spelling in either. The functions keep no state between calls and work on their arguments or the
 * engine's tables.
 */
#include "visualizers/VizFrameInput.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "OrvaneKit/ExciterMode.h"
#include "OrvaneKit/ExciterSlotKind.h"
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/ResonatorModel.h"
#include "model/ExciterChainSummary.h"

namespace MirelumeApp {

const VizPatchState VizPatchState::neutral{};
const VizTouchState VizTouchState::idle{};

std::optional<VizNoteOnset> VizNoteOnset::coalesced(const std::vector<VizNoteOnset>& onsets) {
    if (onsets.empty()) {
        return std::nullopt;
    }
    if (onsets.size() == 1) {
        // A lone onset keeps the count it came with.
        return onsets.front();
    }
    VizNoteOnset kept = onsets.front();
    for (const VizNoteOnset& onset : onsets) {
        // Strictly greater, so of equally loud onsets the first is kept, and a later NaN velocity
        // never replaces it.
        if (onset.velocity > kept.velocity) {
            kept = onset;
        }
    }
    // Replaces the kept onset's own count: three onsets give 3, whatever each carried.
    kept.count = static_cast<std::int64_t>(onsets.size());
    return kept;
}

namespace {

std::string_view shortSlotLabel(OrvaneKit::ExciterSlotKind kind) {
    using K = OrvaneKit::ExciterSlotKind;
    switch (kind) {
        case K::off:
            return "Off";
        case K::morph:
            return "Morph";
        case K::sampleHold:
            return "S&H";
        case K::mallet:
            return "Mallet\u00B7V";
        case K::plectrum:
            return "Plectrum\u00B7V";
        case K::particles:
            return "Particles\u00B7V";
        case K::flow:
            return "Flow\u00B7V";
        case K::noise:
            return "Noise\u00B7V";
        case K::externalVoice:
            return "Ext/Voice";
    }
    // Reached for a value outside the enumerators above.
    return "";
}

void eraseAll(std::string& text, std::string_view what) {
    // The search resumes at the place just erased, so adjacent repeats go too. An empty what would
    // match there forever, so callers must pass some text.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.erase(at, what.size());
    }
}

// The schematic's spelling of a picker name: no per-voice mark, no legacy suffix, upper case.
// ASCII letters only, so the middle dot's bytes pass through untouched.
std::string schematicLabel(std::string label) {
    // Both removals come before the upper-casing because they match the suffixes as written in
    // mixed and lower case; the short mallet label ends up as MALLET.
    eraseAll(label, "\u00B7V");
    eraseAll(label, " (classic)");
    std::transform(label.begin(), label.end(), label.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
    return label;
}

} // namespace

VizExciterChain VizExciterChain::fromParams(const OrvaneKit::OrvanePresetParams& params) {
    using OrvaneKit::ExciterSlotKind;
    using OrvaneKit::ResonatorModel;
    // An unknown model number counts as modal when the slots are resolved.
    const ResonatorModel model =
        OrvaneKit::fromRaw<ResonatorModel>(params.resonatorModel).value_or(ResonatorModel::modal);
    const bool frontEndAvailable = OrvaneKit::rawValue(model) < 6;

    VizExciterChain chain;
    const ExciterSlotKind kindA = resolvedExciterSlotAKind(params.exciterMode, params.exciterSlotAKind, model,
                                                           /*perVoiceExternal*/ true);
    chain.slotAPerVoice = kindA != ExciterSlotKind::off;
    chain.envelopeLive = chain.slotAPerVoice;
    chain.slotAName = schematicLabel(flatSlotADisplayName(flatSlotASelection(
        params.exciterMode, params.exciterSlotAKind, frontEndAvailable, /*perVoiceExternal*/ true)));

    // A slot B that only repeats slot A's kind is not a second slot.
    const std::int64_t slotB = params.exciterSlotBKind;
    // With slot A off, slot B is left unnamed whatever its number.
    if (kindA != ExciterSlotKind::off && slotB != 0 && slotB != OrvaneKit::rawValue(kindA)) {
        const ExciterSlotKind kindB =
            OrvaneKit::fromRaw<ExciterSlotKind>(slotB).value_or(ExciterSlotKind::off);
        chain.slotBName = schematicLabel(std::string(OrvaneKit::flatMenuName(kindB)));
    }

    chain.mix = params.exciterMix;
    chain.delay = params.exciterDelay;
    chain.attack = params.exciterAttack;
    chain.decay = params.exciterDecay;
    chain.sustain = params.exciterSustain;
    chain.release = params.exciterRelease;

    // Negative cutoff or resonance means "not set". Plain comparisons: a NaN fails every one of
    // them, so it neither engages the filter nor sets a cutoff.
    const float cutoff = params.excitationCutoffHz;
    const float resonance = params.excitationResonance;
    const float mode = params.excitationMode;
    // Zero counts as set for the first two: cutoff -1, resonance 0 and mode 0 engage the filter,
    // while -1, -1 and 0 do not.
    chain.filterEngaged = cutoff >= 0.0f || resonance >= 0.0f || mode > 0.0f;
    // The raw number, not the corrected model: an unknown model has no excitation filter either.
    chain.filterInert = params.resonatorModel == 3 || params.resonatorModel >= 6;
    chain.filterMode = mode <= 0.0f ? 0.0f : mode;
    if (cutoff >= 0.0f) {
        // Three decades from 20 Hz map onto 0 to 1: 200 Hz gives 1/3, 2000 Hz 2/3 and 20000 Hz 1.
        // The floor of 20 keeps a cutoff of 0 away from the logarithm. An unset cutoff skips this
        // and leaves filterCutoff at its default.
        const float position = std::log10(std::max(20.0f, cutoff) / 20.0f) / 3.0f;
        chain.filterCutoff = std::clamp(position, 0.0f, 1.0f);
    }
    // An unset or NaN resonance falls to 0.25; set values stop at 1.
    chain.filterResonance = resonance >= 0.0f ? std::min(resonance, 1.0f) : 0.25f;
    return chain;
}

std::vector<std::string> VizExciterChain::allSlotLabels() {
    std::vector<std::string> raw;
    for (auto mode : OrvaneKit::EnumCases<OrvaneKit::ExciterMode>::values) {
        raw.emplace_back(OrvaneKit::displayName(mode));
    }
    for (auto kind : OrvaneKit::EnumCases<OrvaneKit::ExciterSlotKind>::values) {
        // The short label and the menu name are both collected, as they need not agree for a kind.
        raw.emplace_back(shortSlotLabel(kind));
        raw.emplace_back(OrvaneKit::flatMenuName(kind));
    }
    raw.emplace_back("Ext \u00B7 open");

    std::vector<std::string> labels;
    for (const std::string& rawLabel : raw) {
        std::string label = schematicLabel(rawLabel);
        // Different raw spellings can become equal once normalised, such as a name with and
        // without the classic suffix; the first one keeps its place in the order.
        if (std::find(labels.begin(), labels.end(), label) == labels.end()) {
            labels.push_back(std::move(label));
        }
    }
    return labels;
}

// Copies in the table's order, so an index into the engine's names fits the result too.
std::vector<std::string> VizVocalLink::vowelNames() {
    const auto& names = OrvaneKit::OrvaneEngine::vocalVowelNames;
    return {names.begin(), names.end()};
}

std::vector<std::string> VizVocalLink::syllableNames() {
    const auto& names = OrvaneKit::OrvaneEngine::vocalSyllableNames;
    return {names.begin(), names.end()};
}

} // namespace MirelumeApp
