#pragma once
// How many strummable ridges each degree band of the gliss strip carries.
#include "OrvaneKit/EnumSupport.h"

#include <array>
#include <string_view>

namespace OrvaneKit {

enum class RidgeDensity : int { coarse = 0, medium = 1, fine = 2 };

template <> struct EnumCases<RidgeDensity> {
    static constexpr std::array<RidgeDensity, 3> values{RidgeDensity::coarse, RidgeDensity::medium,
                                                        RidgeDensity::fine};
};

constexpr int ridgesPerNote(RidgeDensity d) {
    return d == RidgeDensity::coarse ? 4 : d == RidgeDensity::medium ? 8 : 16;
}
constexpr std::string_view label(RidgeDensity d) {
    return d == RidgeDensity::coarse ? "COARSE" : d == RidgeDensity::medium ? "MED" : "FINE";
}

} // namespace OrvaneKit
