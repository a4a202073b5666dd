#pragma once
// One consonant of the inventory: symbol, class, inherent duration and articulatory target.
#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>

#include "phonetics/inventory/ArticPatch.h"

namespace vocalith::inventory {

enum class Manner : std::uint8_t {
    vowel = 0, // only the planner uses it, for vowels
    stop,
    nasal,
    fricative,
    affricate,
    approximant,
    lateral,
    tap,
    trill,
    glottal,
};

// "vowel", "stop", ... "glottal"; "" for a value outside the enum.
std::string_view manner_name(Manner manner) noexcept;

// Laryngeal action of the glottal consonants.
enum class GlottalAction : std::uint8_t {
    aspirate = 0, // h
    stop,         // ʔ
    breathy,      // ɦ
};

// Critical articulators as a set of ArticPatch field indices (slot numbers).
using CriticalSet = std::bitset<kArticulatorCount>;

struct Phoneme {
    ArticPatch patch;
    std::string_view symbol;
    std::string_view description;
    std::string_view place;
    CriticalSet critical;
    double duration = 0.0;                   // seconds
    std::optional<std::string_view> release; // affricates: symbol of the release fricative
    bool voiceless = false;
    bool nasal = false;
    std::optional<GlottalAction> glottal;
    Manner manner = Manner::stop;

    bool is_critical(std::size_t field) const noexcept {
        return field < critical.size() && critical.test(field);
    }
};

} // namespace vocalith::inventory
