#pragma once
// Every caption the signal-flow schematic can show, drawn once into one coverage image (white
// text only; the renderer tints each quad), with where each caption lies. Built when the renderer
// is made; the GPU side uploads the image as a one-channel texture.
#include "visualizers/VizTextRaster.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace MirelumeApp {

struct SignalFlowAtlasEntry {
    // The caption's glyph box grown by the margin, in atlas units (0 … 1, v = 0 at the top row).
    double u = 0;
    double v = 0;
    double uWidth = 0;
    double vHeight = 0;
    // The same box in atlas pixels.
    double widthPx = 0;
    double heightPx = 0;
    bool operator==(const SignalFlowAtlasEntry&) const = default;
};

struct SignalFlowAtlasImage {
    static constexpr int width = 1024;
    int height = 12;
    std::vector<std::uint8_t> coverage; // width × height bytes, top row first
    std::unordered_map<std::string, SignalFlowAtlasEntry> entries;

    // The entry of exactly this caption (case and spacing included), or none.
    const SignalFlowAtlasEntry* find(std::string_view caption) const;
};

namespace SignalFlowLabelAtlas {

constexpr double pointSize = 22;
constexpr int margin = 4;

// The captions in atlas order: the classic schematic's, the exciter chain's, then every slot
// caption the chain can report.
const std::vector<std::string>& labels();

// Shelf-packs `captions` in order into the 1024-pixel strip and draws them with `raster`. A caption
// listed twice keeps the place of its last occurrence; one wider than the strip is clipped at its
// right edge (its entry still names the whole box).
SignalFlowAtlasImage build(const std::vector<std::string>& captions, const VizTextRaster& raster);

// `labels()` in Inter SemiBold at `pointSize` with a tracking of 0.09 × `pointSize`; none when the
// face cannot be opened (the renderer then draws no captions).
std::optional<SignalFlowAtlasImage> buildDefault();

} // namespace SignalFlowLabelAtlas

} // namespace MirelumeApp
