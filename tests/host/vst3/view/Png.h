#pragma once
// Pictures the test host takes, as PNG files (libpng). Apart from the X11 part so that code which
// must not see Xlib's macros (gtest's) can read them.
#include <cstdint>
#include <string>
#include <vector>

namespace testhost {

// Writes 0xRRGGBB pixels as an 8-bit RGB PNG; false on failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels);
// Reads a PNG as 0xRRGGBB pixels; false on failure.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<std::uint32_t>& pixels);

} // namespace testhost
