#pragma once
// The compact layout's pages, in tab order, with their tab labels.
#include <array>
#include <string_view>

namespace MirelumeApp {

enum class PhonePage { resonator, particles, heads, fx, seq };

constexpr std::string_view label(PhonePage page) {
    constexpr std::array<std::string_view, 5> labels{"ORVANE", "PARTICLES", "HEADS", "FX", "SEQ"};
    return labels[static_cast<std::size_t>(page)];
}

// The pages the studio layout's compact arrangement offers (no SEQ).
inline constexpr std::array<PhonePage, 4> iOSStudioPages{PhonePage::resonator, PhonePage::particles,
                                                         PhonePage::heads, PhonePage::fx};

} // namespace MirelumeApp
