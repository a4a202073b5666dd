/*
 * Supplies the pair of durations that the rules scale between. A symbol is looked up by exact
 * bytes in a constant table, and one without a row gets a pair derived from its inventory duration
 * or from a fixed default.
 */
#include "phonetics/durations/DurationTable.h"

namespace vocalith::durations {

namespace {

// A row with equal values, such as "ɾ" at 20/20, leaves a scaling factor nothing to act on.
struct Row {
    std::string_view symbol;
    InherentDuration ms;
};

// Lives in read-only data: nothing to build at run time.
constexpr Row kRows[] = {
    // Vowels and diphthongs.
    {"a", {230, 80}},
    {"e", {190, 70}},
    {"i", {155, 55}},
    {"o", {220, 80}},
    {"u", {210, 70}},
    {"ɪ", {135, 40}},
    {"ɛ", {150, 70}},
    {"æ", {230, 80}},
    {"ɑ", {240, 100}},
    {"ɒ", {240, 100}},
    {"ɔ", {240, 100}},
    {"ʊ", {160, 60}},
    {"ʌ", {140, 60}},
    {"ə", {120, 60}},
    {"ɚ", {180, 80}},
    {"ɝ", {180, 80}},
    {"ɨ", {110, 40}},
    {"eɪ", {190, 70}},
    {"oʊ", {220, 80}},
    {"aɪ", {250, 150}},
    {"aʊ", {240, 100}},
    {"ɔɪ", {280, 150}},
    // Consonants.
    {"b", {85, 60}},
    {"d", {75, 50}},
    {"f", {100, 80}},
    {"g", {80, 60}},
    {"h", {80, 20}},
    {"j", {80, 40}},
    {"k", {80, 60}},
    {"l", {80, 40}},
    {"m", {70, 60}},
    {"n", {60, 50}},
    {"p", {85, 50}},
    {"s", {105, 60}},
    {"t", {75, 50}},
    {"v", {60, 40}},
    {"w", {80, 60}},
    {"z", {75, 40}},
    {"ʔ", {40, 30}},
    {"θ", {90, 60}},
    {"ð", {50, 30}},
    {"ʃ", {105, 80}},
    {"ʒ", {70, 40}},
    {"ŋ", {95, 45}},
    {"ɫ", {80, 40}},
    {"ɹ", {80, 30}},
    {"ɾ", {20, 20}},
    {"tʃ", {70, 50}},
    {"dʒ", {50, 30}},
};

// Gives 80 ms inherent and 48 ms minimum.
constexpr double kDefaultBaseSeconds = 0.08;

} // namespace

// A linear scan, so row order does not matter for distinct symbols; "aɪ" needs its own row because
// "a" does not match it.
std::optional<InherentDuration> tabled_duration(std::string_view symbol) noexcept {
    for (const Row& r : kRows) {
        if (r.symbol == symbol) return r.ms;
    }
    return std::nullopt;
}

InherentDuration inherent_duration(std::string_view symbol,
                                   std::optional<double> inventory_seconds) noexcept {
    if (const auto tabled = tabled_duration(symbol)) return *tabled;
    const double base = inventory_seconds.value_or(kDefaultBaseSeconds);
    // The minimum is 60 % of the inherent value: 0.12 s becomes 120 and 72 ms.
    return {1000.0 * base, 600.0 * base};
}

} // namespace vocalith::durations
