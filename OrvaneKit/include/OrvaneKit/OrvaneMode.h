#pragma once
// The two surfaces the instrument can present, and which one to open with.
#include "OrvaneKit/EnumSupport.h"
#include "OrvaneKit/KitError.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string_view>

namespace OrvaneKit {

enum class OrvaneMode { play, studio };

template <> struct EnumCases<OrvaneMode> {
    static constexpr std::array<OrvaneMode, 2> values{OrvaneMode::play, OrvaneMode::studio};
};

constexpr std::string_view rawValue(OrvaneMode mode) { return mode == OrvaneMode::play ? "play" : "studio"; }

// Documents hold the raw text; a text naming no mode fails.
inline nlohmann::json toJson(OrvaneMode mode) { return std::string(rawValue(mode)); }
Expected<OrvaneMode> orvaneModeFromJson(const nlohmann::json& value);

// A remembered choice wins; without one, a first-time user starts on the playing surface.
OrvaneMode resolveStartupMode(std::optional<std::string_view> storedMode, bool hasPriorAppData);

} // namespace OrvaneKit
