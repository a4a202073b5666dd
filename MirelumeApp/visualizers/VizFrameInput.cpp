#include "visualizers/VizFrameInput.h"

#include <algorithm>
#include <string_view>

#include "OrvaneKit/ExciterMode.h"
#include "OrvaneKit/ExciterSlotKind.h"
#include "OrvaneKit/OrvaneEngine.h"

namespace MirelumeApp {

const VizPatchState VizPatchState::neutral{};
const VizTouchState VizTouchState::idle{};

std::optional<VizNoteOnset> VizNoteOnset::coalesced(const std::vector<VizNoteOnset>& onsets) {
    if (onsets.empty()) {
        return std::nullopt;
    }
    if (onsets.size() == 1) {
        return onsets.front();
    }
    VizNoteOnset kept = onsets.front();
    for (const VizNoteOnset& onset : onsets) {
        if (onset.velocity > kept.velocity) {
            kept = onset;
        }
    }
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
    return "";
}

void eraseAll(std::string& text, std::string_view what) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.erase(at, what.size());
    }
}

} // namespace

std::vector<std::string> VizExciterChain::allSlotLabels() {
    std::vector<std::string> raw;
    for (auto mode : OrvaneKit::EnumCases<OrvaneKit::ExciterMode>::values) {
        raw.emplace_back(OrvaneKit::displayName(mode));
    }
    for (auto kind : OrvaneKit::EnumCases<OrvaneKit::ExciterSlotKind>::values) {
        raw.emplace_back(shortSlotLabel(kind));
        raw.emplace_back(OrvaneKit::flatMenuName(kind));
    }
    raw.emplace_back("Ext \u00B7 open");

    std::vector<std::string> labels;
    for (std::string label : raw) {
        eraseAll(label, "\u00B7V");
        eraseAll(label, " (classic)");
        // ASCII upper case only: the middle dot's bytes must pass through untouched.
        std::transform(label.begin(), label.end(), label.begin(),
                       [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
        if (std::find(labels.begin(), labels.end(), label) == labels.end()) {
            labels.push_back(std::move(label));
        }
    }
    return labels;
}

std::vector<std::string> VizVocalLink::vowelNames() {
    const auto& names = OrvaneKit::OrvaneEngine::vocalVowelNames;
    return {names.begin(), names.end()};
}

std::vector<std::string> VizVocalLink::syllableNames() {
    const auto& names = OrvaneKit::OrvaneEngine::vocalSyllableNames;
    return {names.begin(), names.end()};
}

} // namespace MirelumeApp
