// A skin inside a document: the bare raw value, read back by exact match.
#include "OrvaneKit/VisualizerSkinID.h"

#include <nlohmann/json.hpp>

#include <string>

namespace OrvaneKit {

void to_json(nlohmann::json& j, VisualizerSkinID skin) { j = std::string(rawValue(skin)); }

std::optional<VisualizerSkinID> decodeSkinID(const nlohmann::json& j) {
    if (const auto* text = j.get_ptr<const nlohmann::json::string_t*>()) {
        return fromRaw<VisualizerSkinID>(std::string_view(*text));
    }
    return std::nullopt;
}

void from_json(const nlohmann::json& j, VisualizerSkinID& skin) {
    const auto decoded = decodeSkinID(j);
    if (!decoded) {
        throw nlohmann::json::type_error::create(302, "not a visualizer skin name", &j);
    }
    skin = *decoded;
}

} // namespace OrvaneKit
