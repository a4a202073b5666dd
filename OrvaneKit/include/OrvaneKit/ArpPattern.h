/*
 * Defines the arpeggio patterns together with their list for enumeration helpers and their raw
 * texts.
 */
#pragma once
// The order in which an arpeggio walks its degrees.
#include "OrvaneKit/EnumSupport.h"

#include <array>
#include <string_view>

namespace OrvaneKit {

enum class ArpPattern { up, down, upDown, random, converge, diverge, pedal, shuffle };

template <> struct EnumCases<ArpPattern> {
    using P = ArpPattern;
    static constexpr std::array<P, 8> values{P::up,       P::down,    P::upDown, P::random,
                                             P::converge, P::diverge, P::pedal,  P::shuffle};
};

// The enumerator's number indexes the names, so a new pattern needs its text at the same place
// here, and both array sizes must grow.
constexpr std::string_view rawValue(ArpPattern p) {
    constexpr std::array<std::string_view, 8> names{"up",       "down",    "upDown", "random",
                                                    "converge", "diverge", "pedal",  "shuffle"};
    return names[static_cast<std::size_t>(p)];
}

} // namespace OrvaneKit
