#pragma once
// The word board's glyph atlas as a CPU bitmap: 7 × 4 cells of 96 pixels, one byte per pixel,
// "A" to "Z" in cells 1 to 26 in white on black, each letter centred on its ink (its outline box,
// not its advance); cell 0 (the blank) and cell 27 stay black.
#include <cstdint>
#include <optional>
#include <vector>

namespace MirelumeApp::SplitFlapAtlas {

inline constexpr int columns = 7;
inline constexpr int rows = 4;
inline constexpr int cell = 96;
inline constexpr int width = columns * cell; // 672
inline constexpr int height = rows * cell;   // 384
inline constexpr double fontPixels = 65.28;  // 0.68 of a cell

// The bitmap, rows top first, `width` bytes to a row; none when the font cannot be opened.
std::optional<std::vector<std::uint8_t>> build();

} // namespace MirelumeApp::SplitFlapAtlas
