#pragma once
// The character look's density ramp " .:-=+*#%@" as one 320 x 128 coverage image: five columns by
// two rows of 64 x 64 cells, rows top first, each glyph white on black and centred in its cell by
// its outline box.
#include <cstdint>
#include <string_view>
#include <vector>

namespace MirelumeApp {

struct InkGlyphAtlas {
    static constexpr int width = 320;
    static constexpr int height = 128;
    static constexpr int cell = 64;
    static constexpr std::string_view ramp = " .:-=+*#%@";

    // Empty when the font cannot be rasterised.
    static std::vector<std::uint8_t> make();
};

} // namespace MirelumeApp
