/*
 * Draws the letters one by one into a single black bitmap, or gives nothing when the font raster
 * cannot be made.
 */
#include "visualizers/SplitFlapAtlas.h"

#include "visualizers/VizTextRaster.h"

namespace MirelumeApp::SplitFlapAtlas {

std::optional<std::vector<std::uint8_t>> build() {
    const auto raster = VizTextRaster::make(VizFontFace::monoBold, fontPixels, 0.0);
    if (!raster) return std::nullopt;
    std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(width) * height, 0);
    for (int i = 1; i <= 26; ++i) {
        const char letter[2] = {static_cast<char>('A' + i - 1), '\0'};
        const VizTextBox box = raster->measure(letter);
        // "N" is i = 14, so column 0 and row 2; a box 40 wide starts (96 − 40) / 2 = 28 pixels
        // into its cell.
        const int x = (i % columns) * cell + (cell - box.width) / 2;
        const int y = (i / columns) * cell + (cell - box.height) / 2;
        raster->draw(letter, bitmap, width, height, x, y);
    }
    return bitmap;
}

} // namespace MirelumeApp::SplitFlapAtlas
