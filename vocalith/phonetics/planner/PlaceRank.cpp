/*
 * Finds a place name in a front-to-back table by exact, case-sensitive comparison and returns its
 * index as the rank, or nothing when the name is not listed.
 */
#include "phonetics/planner/PlaceRank.h"

#include <array>

namespace vocalith::planner {

namespace {

// The order is the data: "alveolar" ranks 3 only because three names precede it, so inserting or
// moving an entry changes the ranks of others.
constexpr std::array<std::string_view, 9> kPlacesFrontToBack = {"bilabial", "labiodental",  "dental",
                                                                "alveolar", "postalveolar", "retroflex",
                                                                "palatal",  "velar",        "uvular"};

} // namespace

std::optional<std::uint8_t> place_rank(std::string_view place) noexcept {
    for (std::size_t i = 0; i < kPlacesFrontToBack.size(); ++i) {
        if (kPlacesFrontToBack[i] == place) return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

} // namespace vocalith::planner
