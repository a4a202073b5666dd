#pragma once
// Pages of the compact, paged layout.
#include "OrvaneKit/EnumSupport.h"

#include <array>
#include <span>
#include <string_view>

namespace OrvaneKit {

enum class PhonePage : int { resonator = 0, particles = 1, heads = 2, fx = 3, seq = 4 };

template <> struct EnumCases<PhonePage> {
    static constexpr std::array<PhonePage, 5> values{PhonePage::resonator, PhonePage::particles,
                                                     PhonePage::heads, PhonePage::fx, PhonePage::seq};
};

// The page's tab title (fixed, not localised).
std::string_view label(PhonePage page);

// The pages the compact studio arrangement shows, in order (the sequencer page is not among them).
std::span<const PhonePage> iOSStudioPages();

} // namespace OrvaneKit
