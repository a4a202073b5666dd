/*
 * Turns copied engine records into what a frame needs: the voices, newly started notes and the
 * sung-voice link. The tracker keeps a generation per slot between calls and reports onsets only
 * after markPrimed; observe never sets that flag itself. The link function keeps no state beyond
 * the link it is given.
 */
#include "visualizers/VizVoiceReading.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "OrvaneKit/OrvaneEngine.h"

namespace MirelumeApp {

void VizVoiceOnsetTracker::observe(std::span<const OrvaneVoiceSnapshotC> snapshot,
                                   std::vector<OrvaneKit::VizVoice>& voices,
                                   std::vector<VizNoteOnset>& onsets) {
    for (const OrvaneVoiceSnapshotC& record : snapshot) {
        const std::int64_t slot = record.slot;
        voices.push_back({slot, record.generation, record.midi_note, record.energy, record.gated != 0});
        auto known = std::find_if(lastGeneration_.begin(), lastGeneration_.end(),
                                  [slot](const auto& entry) { return entry.first == slot; });
        // After priming, a slot never seen before counts as an onset, just like a changed
        // generation. With slot 2 remembered at generation 7, another 7 adds nothing and 8 is a
        // new note.
        if (primed_ && (known == lastGeneration_.end() || known->second != record.generation)) {
            // Capped first, then raised: a NaN energy ends at the floor rather than passing through.
            float velocity = std::min(record.energy, 1.0f);
            velocity = velocity >= 0.2f ? velocity : 0.2f;
            onsets.push_back({slot, record.midi_note, velocity, 1});
        }
        if (known == lastGeneration_.end()) {
            lastGeneration_.emplace_back(slot, record.generation);
        } else {
            known->second = record.generation;
        }
    }
}

namespace {

// Truncates toward zero when the value fits the integer type, else none.
template <typename Int> std::optional<Int> truncated(float value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double t = std::trunc(static_cast<double>(value));
    // The check must come before the cast, since converting an out-of-range float to an integer is
    // undefined. As -0.5 truncates to 0, it passes even for an unsigned type.
    if (t < static_cast<double>(std::numeric_limits<Int>::min()) ||
        t > static_cast<double>(std::numeric_limits<Int>::max())) {
        return std::nullopt;
    }
    return static_cast<Int>(t);
}

} // namespace

void refreshVocalLink(VizVocalLink& link, std::span<const float> values, bool ok, bool wordsLoaded,
                      const std::function<std::int64_t(std::int64_t)>& wordOfSyllable) {
    if (ok && !values.empty()) {
        link.active = values[0] > 0.5f;
        link.phraseMode = link.active && wordsLoaded;
    } else {
        link.active = false;
        link.phraseMode = false;
    }
    // Index 12 is the highest read below. A full block is still read when ok is false.
    if (values.size() <= 12) {
        return;
    }
    link.noteSerial = truncated<std::uint32_t>(std::max(values[12], 0.0f)).value_or(0);

    const auto code = truncated<std::int32_t>(values[10]);
    if (!code) {
        link.sungWord = -1;
        link.sungText.clear();
        return;
    }
    // From 1000 on, the excess is handed to wordOfSyllable, so 1003 asks for 3. Below 1000 the
    // code indexes the syllable table; a negative code or one past the table falls back to the
    // vowel in values[11], clamped to the vowel table.
    if (*code < 1000) {
        link.sungWord = -1;
        const auto& syllables = OrvaneKit::OrvaneEngine::vocalSyllableNames;
        const auto& vowels = OrvaneKit::OrvaneEngine::vocalVowelNames;
        if (*code >= 0 && static_cast<std::size_t>(*code) < syllables.size()) {
            link.sungText = syllables[static_cast<std::size_t>(*code)];
        } else if (vowels.empty()) {
            link.sungText.clear();
        } else {
            const std::int64_t last = static_cast<std::int64_t>(vowels.size()) - 1;
            const std::int64_t vowel =
                std::clamp<std::int64_t>(truncated<std::int32_t>(values[11]).value_or(0), 0, last);
            link.sungText = vowels[static_cast<std::size_t>(vowel)];
        }
        return;
    }
    link.sungWord = (values[9] > 0.5f && wordOfSyllable) ? wordOfSyllable(*code - 1000) : -1;
    link.sungText.clear();
}

} // namespace MirelumeApp
