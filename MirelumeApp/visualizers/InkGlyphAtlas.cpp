#include "visualizers/InkGlyphAtlas.h"

#include <span>

#include "visualizers/VizTextRaster.h"

namespace MirelumeApp {

std::vector<std::uint8_t> InkGlyphAtlas::make() {
    // The monospaced bold face at the size that fills a 64-pixel cell like the ramp was drawn for.
    const auto raster = VizTextRaster::make(VizFontFace::monoBold, 55.04, 0.0);
    if (!raster) return {};
    std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * height, 0);
    for (std::size_t i = 1; i < ramp.size(); ++i) {
        const std::string_view glyph = ramp.substr(i, 1);
        const VizTextBox box = raster->measure(glyph);
        const int cellX = static_cast<int>(i % 5) * cell;
        const int cellY = static_cast<int>(i / 5) * cell;
        raster->draw(glyph, std::span<std::uint8_t>(image), width, height, cellX + (cell - box.width) / 2,
                     cellY + (cell - box.height) / 2);
    }
    return image;
}

} // namespace MirelumeApp
