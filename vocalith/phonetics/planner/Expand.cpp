/*
 * Looks a symbol up in a small fixed table of vowels that are planned as one or two plain vowels.
 */
#include "phonetics/planner/Expand.h"

#include <array>

namespace vocalith::planner {

namespace {

// count limits the returned span, so the empty filler in the ɚ row is never seen by callers.
struct Expansion {
    std::string_view symbol;
    std::array<std::string_view, 2> parts;
    std::size_t count;
};

constexpr std::array<Expansion, 6> kExpansions = {{
    {"aɪ", {"a", "ɪ"}, 2},
    {"aʊ", {"a", "ʊ"}, 2},
    {"eɪ", {"e", "i"}, 2},
    {"oʊ", {"o", "u"}, 2},
    {"ɔɪ", {"ɔ", "ɪ"}, 2},
    {"ɚ", {"ɝ", ""}, 1},
}};

} // namespace

std::optional<std::span<const std::string_view>> expand(std::string_view symbol) noexcept {
    for (const Expansion& e : kExpansions) {
        if (e.symbol == symbol) return std::span<const std::string_view>(e.parts.data(), e.count);
    }
    return std::nullopt;
}

} // namespace vocalith::planner
