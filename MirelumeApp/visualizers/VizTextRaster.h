#pragma once
// Text for the renderers' atlases, drawn without Qt or the platform's text system: one face of the
// built-in fonts at a size in pixels, unhinted outlines, the pen moved by each glyph's unhinted
// advance plus a fixed tracking (no kerning pairs), anti-aliased 8-bit coverage at the fractional
// pen positions. The same text therefore measures and draws the same on every machine.
#include "visualizers/VizEmbeddedFonts.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace MirelumeApp {

// A run's glyph box in whole pixels, relative to the pen's start on the baseline (x right, y
// down): the union of the glyphs' outline boxes at their pen positions, rounded outward. Empty
// (all zero) for a run without visible glyphs.
struct VizTextBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const VizTextBox&) const = default;
};

class VizTextRaster {
public:
    // None when the face cannot be opened or the size is not a positive finite number.
    static std::unique_ptr<VizTextRaster> make(VizFontFace face, double pixelSize, double tracking);
    ~VizTextRaster();
    VizTextRaster(const VizTextRaster&) = delete;
    VizTextRaster& operator=(const VizTextRaster&) = delete;

    double pixelSize() const { return pixelSize_; }
    double tracking() const { return tracking_; }

    // UTF-8 text; a malformed sequence stands for U+FFFD.
    VizTextBox measure(std::string_view text) const;
    // Adds the run's coverage (saturating at 255) into a one-byte-per-pixel bitmap of `width` ×
    // `height` pixels, rows top first, so that its glyph box's top-left corner lands on pixel
    // (x, y). Whatever falls outside the bitmap is left out.
    void draw(std::string_view text, std::span<std::uint8_t> bitmap, int width, int height, int x,
              int y) const;

private:
    struct FreeType;
    VizTextRaster(std::unique_ptr<FreeType> ft, double pixelSize, double tracking);

    std::unique_ptr<FreeType> ft_;
    double pixelSize_ = 0;
    double tracking_ = 0;
};

} // namespace MirelumeApp
