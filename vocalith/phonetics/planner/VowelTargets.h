#pragma once
// Articulatory targets of the 22 sung vowels per voice body, read from the built-in document
// vowelTargets.generated.json, and the lookups that turn a vowel symbol into a patch.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "phonetics/inventory/ArticPatch.h"

namespace vocalith::planner {

struct VowelTarget {
    ArticPatch artic;
    std::vector<double> formants; // Hz; empty when the entry has none
};

// Body name ("male", "female", "child") -> vowel symbol -> target, both in byte order; transparent
// comparison so lookups by string_view allocate nothing.
using VowelMap = std::map<std::string, VowelTarget, std::less<>>;
using VowelTable = std::map<std::string, VowelMap, std::less<>>;

// The shared vowel table, parsed once at first use (safe for concurrent first use). A document
// that fails to parse stops the program with "vowelTargets.generated.json" and the parse error.
const VowelTable& vowel_table();

// Parses a vowel-target document. Throws std::runtime_error (or a JSON parse error) on bad JSON,
// an entry without "artic", an entry repeating "artic" or "formants", or a value of the wrong type.
VowelTable parse_vowel_targets(std::string_view json_text);

// Whether `symbol` is a key of body `body`'s map (0 male, 1 female, 2 child; false otherwise).
bool has_vowel_target(std::string_view symbol, int body) noexcept;

// The patch of one body's target (0 male, 1 female, 2 child), falling back to the male entry when
// the body lacks the symbol. Tongue-tip position (ttX, ttY) only for curled (rhotic) targets.
// Absent when no body has the symbol.
std::optional<ArticPatch> preset_vowel_artic(std::string_view symbol, int body);

// The patch blended for the body weights (as BodyMix: non-finite or negative -> 0, above 1 -> 1).
std::optional<ArticPatch> vowel_artic(std::string_view symbol, double female, double child);

} // namespace vocalith::planner
