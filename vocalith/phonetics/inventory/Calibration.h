#pragma once
// Per-body calibration of the fricatives' constriction articulator, read from the built-in
// document consonantTargets.generated.json.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "phonetics/inventory/ArticPatch.h"
#include "phonetics/inventory/Phoneme.h"

namespace vocalith::inventory {

// Body name ("male", "female", "child") -> IPA symbol -> patch. Ordered, with transparent
// comparison so lookups by string_view allocate nothing.
using SymbolPatches = std::map<std::string, ArticPatch, std::less<>>;
using CalibrationTable = std::map<std::string, SymbolPatches, std::less<>>;

// Name of body index 0, 1, 2 ("male", "female", "child"); "" for any other index.
std::string_view body_name(int body) noexcept;

// The shared calibration table, parsed once at first use (safe for concurrent first use).
// A document that fails to parse stops the program with the message
// "consonantTargets.generated.json".
const CalibrationTable& CAL();

// Parses a calibration document. Throws std::runtime_error (or a JSON parse error) on bad JSON,
// a non-object where an object belongs, or a field value that is not a number.
CalibrationTable parse_calibration(std::string_view json_text);

// The record's own patch with every field that CAL holds for this body and symbol replaced by
// the calibration value; unchanged when the body or symbol has no entry. Allocates nothing once
// CAL exists.
ArticPatch calibrated_patch(int body, const Phoneme& record);

} // namespace vocalith::inventory
