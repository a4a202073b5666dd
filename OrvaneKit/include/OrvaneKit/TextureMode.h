#pragma once
#include "OrvaneKit/EnumSupport.h"

#include <array>
#include <string_view>

namespace OrvaneKit {

enum class TextureMode : int { cloud = 0, stretch = 1, loop = 2, freeze = 3 };

template <> struct EnumCases<TextureMode> {
    static constexpr std::array<TextureMode, 4> values{TextureMode::cloud, TextureMode::stretch,
                                                       TextureMode::loop, TextureMode::freeze};
};

std::string_view displayName(TextureMode mode);
// Name of the symbol image the panels show for the mode.
std::string_view icon(TextureMode mode);

} // namespace OrvaneKit
