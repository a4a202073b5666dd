#pragma once
// The picker's skin pictures, built into the program from resources/thumbnails (generated source),
// so neither the application nor the plug-in looks for files at run time.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace MirelumeApp {

// The PNG bytes of the picture of that name, or none.
std::span<const std::uint8_t> skinThumbnailBytes(std::string_view name);

} // namespace MirelumeApp
