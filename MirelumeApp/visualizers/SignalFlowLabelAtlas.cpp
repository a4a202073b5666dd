/*
 * Packs a list of captions into rows of a fixed-width image and records for each one the rectangle
 * to cut out later. build() works in two passes: it first measures and places the captions, which
 * settles the image height, and only then allocates the pixels and draws. buildDefault() feeds it
 * the list from labels(), and find() looks a rectangle up by its text.
 */
#include "visualizers/SignalFlowLabelAtlas.h"

#include "visualizers/VizFrameInput.h"

#include <algorithm>

namespace MirelumeApp {

const SignalFlowAtlasEntry* SignalFlowAtlasImage::find(std::string_view caption) const {
    // The map is keyed by std::string, so the view is copied into a temporary key for the lookup.
    const auto it = entries.find(std::string(caption));
    return it == entries.end() ? nullptr : &it->second;
}

namespace SignalFlowLabelAtlas {

const std::vector<std::string>& labels() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> all{
            "EXCITER", "TOUCH", "RESONATOR A", "RESONATOR B", "GRANULATOR", "DELAY", "REVERB", "SATURATOR",
            "OUT", "MIDI \u00B7 RIBBON", "STRUM ON SCREEN", "PARALLEL \u00B7 TOUCH-STRUCK \u00B7 BLOOM DRONE",
            "BLOOM BUS \u00B7 NEXT BLOCK", "FROZEN",
            // The exciter chain's blocks.
            "NOTES", "MIDI \u00B7 AUTO", "CLICK", "LAYER B",
            "PARALLEL \u00B7 CLICK-STRUCK \u00B7 BLOOM DRONE", "A", "B", "MIX", "ENVELOPE", "FILTER",
            "SHARED BUS", "PER VOICE", "OFF", "BYPASSED", "FOLLOW", "LP", "BP", "HP", "LAYER RESONATOR"};
        for (std::string& slot : VizExciterChain::allSlotLabels()) all.push_back(std::move(slot));
        return all;
    }();
    return list;
}

SignalFlowAtlasImage build(const std::vector<std::string>& captions, const VizTextRaster& raster) {
    struct Placed {
        const std::string* caption;
        VizTextBox box;
        int x, y;
    };
    constexpr int W = SignalFlowAtlasImage::width;
    std::vector<Placed> placed;
    placed.reserve(captions.size());
    int x = margin, y = margin, shelf = 0;
    for (const std::string& caption : captions) {
        const VizTextBox box = raster.measure(caption);
        const int w = box.width + 2 * margin;
        if (x + w > W) {
            y += shelf + margin;
            x = margin;
            shelf = 0;
        }
        placed.push_back({&caption, box, x, y});
        shelf = std::max(shelf, box.height + 2 * margin);
        // w holds the margin on both sides and the step adds one more: a 100-pixel caption at x =
        // 4 has w = 108 and sends the next one to x = 116, leaving 4 empty pixels between their
        // boxes.
        x += w + margin;
    }
    SignalFlowAtlasImage image;
    // With no captions this is 4 + 0 + 8 = 12 rows, the image's default height.
    image.height = y + shelf + 2 * margin;
    image.coverage.assign(static_cast<std::size_t>(W) * static_cast<std::size_t>(image.height), 0);
    const double H = image.height;
    for (const Placed& p : placed) {
        raster.draw(*p.caption, image.coverage, W, image.height, p.x, p.y);
        const double bw = p.box.width + 2 * margin, bh = p.box.height + 2 * margin;
        image.entries[*p.caption] = {(p.x - margin) / double(W), (p.y - margin) / H, bw / W, bh / H, bw, bh};
    }
    return image;
}

std::optional<SignalFlowAtlasImage> buildDefault() {
    const auto raster = VizTextRaster::make(VizFontFace::interSemiBold, pointSize, 0.09 * pointSize);
    if (!raster) return std::nullopt;
    return build(labels(), *raster);
}

} // namespace SignalFlowLabelAtlas

} // namespace MirelumeApp
