#pragma once
// The two readings of engine state the frame feed makes besides telemetry: note onsets from the
// voices' generation counters, and the sung-voice link from the voice's telemetry block. Plain
// functions over copied records, so they are tested without an engine.
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "orvane.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// Remembers each voice slot's generation. The first snapshot only primes it: notes already
// sounding when the view opens are not news.
class VizVoiceOnsetTracker {
public:
    VizVoiceOnsetTracker() { lastGeneration_.reserve(8); }

    // Appends the snapshot's voices and the onsets of slots whose generation changed.
    void observe(std::span<const OrvaneVoiceSnapshotC> snapshot, std::vector<OrvaneKit::VizVoice>& voices,
                 std::vector<VizNoteOnset>& onsets);
    // A frame whose snapshot was empty still counts as seen.
    void markPrimed() { primed_ = true; }
    bool primed() const { return primed_; }

private:
    std::vector<std::pair<std::int64_t, std::uint32_t>> lastGeneration_;
    bool primed_ = false;
};

// Writes the link's per-frame fields from the voice's telemetry block (at least 13 values are
// read; a shorter block changes only `active` and `phraseMode`). Values that cannot be
// converted (not finite, out of range) count as no note serial and no text.
void refreshVocalLink(VizVocalLink& link, std::span<const float> values, bool ok, bool wordsLoaded,
                      const std::function<std::int64_t(std::int64_t)>& wordOfSyllable);

} // namespace MirelumeApp
