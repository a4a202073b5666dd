#pragma once
// Rule durations of the sounds of one utterance: inherent and minimum durations scaled by
// position, stress, syllable structure and neighbours.
#include <optional>
#include <span>
#include <vector>

#include "phonetics/inventory/Phoneme.h"
#include "phonetics/syllables/Segment.h"

namespace vocalith::durations {

// What the rules need to know about one input segment.
struct SoundFacts {
    bool vowel = false;
    // Inventory facts of a consonant; a sound that is neither a vowel nor in the inventory has
    // no duration, counts as voiceless and has no manner.
    std::optional<double> inventory_duration; // seconds
    bool voiceless = true;
    std::optional<inventory::Manner> manner;
};

// Facts of each segment for a voice of the given body weights.
std::vector<SoundFacts> sound_facts(std::span<const Segment> segments, double female, double child);

// Duration in seconds of each segment: its own `duration` when given, else the rule duration.
// `facts` has one entry per segment.
std::vector<double> segment_durations(std::span<const Segment> segments, std::span<const SoundFacts> facts);

} // namespace vocalith::durations
