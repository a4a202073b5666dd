#pragma once
// Which generator the auto-player runs: an arpeggio in one of its patterns, the Turing shift
// register, or a drifting walk.
#include "OrvaneKit/ArpPattern.h"

namespace OrvaneKit {

struct AutoMode {
    enum class Kind { arp, turing, drift };

    Kind kind = Kind::turing;
    ArpPattern pattern = ArpPattern::up; // only for arp

    static constexpr AutoMode arp(ArpPattern p) { return {Kind::arp, p}; }
    static constexpr AutoMode turing() { return {Kind::turing, ArpPattern::up}; }
    static constexpr AutoMode drift() { return {Kind::drift, ArpPattern::up}; }

    constexpr bool operator==(const AutoMode& other) const {
        return kind == other.kind && (kind != Kind::arp || pattern == other.pattern);
    }
};

} // namespace OrvaneKit
