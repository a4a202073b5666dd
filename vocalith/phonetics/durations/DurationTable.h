#pragma once
// Inherent and minimum durations of sounds, in milliseconds, by exact symbol.
#include <optional>
#include <string_view>

namespace vocalith::durations {

struct InherentDuration {
    double inherent_ms;
    double minimum_ms;
};

// The tabled pair for `symbol`, or absent when the symbol has no row.
std::optional<InherentDuration> tabled_duration(std::string_view symbol) noexcept;

// The tabled pair, or 1000·base and 600·base for any other symbol, where base is the sound's
// inventory duration in seconds (0.08 when it has none).
InherentDuration inherent_duration(std::string_view symbol, std::optional<double> inventory_seconds) noexcept;

} // namespace vocalith::durations
