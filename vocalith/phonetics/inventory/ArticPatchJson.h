#pragma once
// Reading an ArticPatch from its JSON form: an object keyed by field names, number values.
#include <nlohmann/json.hpp>

#include "phonetics/inventory/ArticPatch.h"

namespace vocalith {

// Keys that are not field names are ignored. Throws std::runtime_error when `object` is not an
// object or a field's value is not a number.
ArticPatch artic_patch_from_json(const nlohmann::json& object);

} // namespace vocalith
