/*
 * Numbers the kinds an exciter slot can hold, lists them for the EnumSupport helpers and declares
 * the per-kind texts and traits.
 */
#pragma once
#include "OrvaneKit/EnumSupport.h"

#include <array>
#include <optional>
#include <string_view>

namespace OrvaneKit {

// Kinds of the two exciter slots; raw values are the engine's slot codes, which skip 1 and 2.
enum class ExciterSlotKind : int {
    off = 0,
    morph = 3,
    sampleHold = 4,
    mallet = 5,
    plectrum = 6,
    particles = 7,
    flow = 8,
    noise = 9,
    externalVoice = 10,
};

template <> struct EnumCases<ExciterSlotKind> {
    using K = ExciterSlotKind;
    // Position and raw value differ because of the gap: morph is at index 1 but has raw value 3,
    // and fromRaw(1) finds nothing. A new case must be added here too, or allCases() and fromRaw()
    // will miss it.
    static constexpr std::array<K, 9> values{K::off,    K::morph,    K::sampleHold,
                                             K::mallet, K::plectrum, K::particles,
                                             K::flow,   K::noise,    K::externalVoice};
};

std::string_view displayName(ExciterSlotKind kind);
std::string_view flatMenuName(ExciterSlotKind kind);
std::string_view perVoiceMenuLabel(ExciterSlotKind kind);
std::optional<std::string_view> perVoiceWord(ExciterSlotKind kind);
std::string_view frictionKnobLabel(ExciterSlotKind kind);
std::string_view hardnessKnobLabel(ExciterSlotKind kind);
bool ignoresShaping(ExciterSlotKind kind);
bool isOneShot(ExciterSlotKind kind);

} // namespace OrvaneKit
