/*
 * Fills a patch from a JSON object by mapping each key to its slot, leaving fields without a key
 * absent.
 */
#include "phonetics/inventory/ArticPatchJson.h"

#include <stdexcept>
#include <string>

namespace vocalith {

ArticPatch artic_patch_from_json(const nlohmann::json& object) {
    if (!object.is_object()) throw std::runtime_error("articulation is not an object");
    ArticPatch patch;
    for (const auto& [key, value] : object.items()) {
        const int slot = slot_index(key);
        // The range check must come before the indexing below, since the patch's operator[] does
        // not check its argument.
        if (slot < 0 || static_cast<std::size_t>(slot) >= ArticPatch::kFieldCount) continue;
        if (!value.is_number()) throw std::runtime_error("value of \"" + key + "\" is not a number");
        patch[static_cast<std::size_t>(slot)] = value.get<double>();
    }
    return patch;
}

} // namespace vocalith
