// The signal-flow captions' atlas over the built-in Inter SemiBold: its size and where each caption
// lies (the figures the schematic's pictures depend on), grown boxes that never meet, exact-text
// lookups, a caption wider than the strip, and coverage drawn only where the entries say.
#include "visualizers/SignalFlowLabelAtlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;

struct PixelBox {
    int x, y, w, h;
};

PixelBox pixels(const SignalFlowAtlasImage& image, const SignalFlowAtlasEntry& e) {
    return {static_cast<int>(std::lround(e.u * SignalFlowAtlasImage::width)),
            static_cast<int>(std::lround(e.v * image.height)), static_cast<int>(e.widthPx),
            static_cast<int>(e.heightPx)};
}

std::unique_ptr<VizTextRaster> captionRaster() {
    return VizTextRaster::make(VizFontFace::interSemiBold, SignalFlowLabelAtlas::pointSize,
                               0.09 * SignalFlowLabelAtlas::pointSize);
}

TEST(SignalFlowLabelAtlas, TheDefaultAtlasHasItsSizeAndPlaces) {
    const auto& labels = SignalFlowLabelAtlas::labels();
    ASSERT_EQ(labels.size(), 46u);
    EXPECT_EQ(labels[9], "MIDI \u00B7 RIBBON");
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "OFF"), 2); // the chain's own and a slot's
    const auto atlas = SignalFlowLabelAtlas::buildDefault();
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->entries.size(), 45u);
    EXPECT_EQ(atlas->height, 220);
    ASSERT_EQ(atlas->coverage.size(), 1024u * 220u);

    const SignalFlowAtlasEntry* exciter = atlas->find("EXCITER");
    ASSERT_NE(exciter, nullptr);
    EXPECT_EQ(exciter->widthPx, 112);
    EXPECT_EQ(exciter->heightPx, 26);
    EXPECT_DOUBLE_EQ(exciter->u, 0.0); // placed at (4, 4): the grown box starts at the corner
    EXPECT_DOUBLE_EQ(exciter->v, 0.0);
    EXPECT_DOUBLE_EQ(exciter->uWidth, 112.0 / 1024);
    EXPECT_DOUBLE_EQ(exciter->vHeight, 26.0 / 220);
    const SignalFlowAtlasEntry* longest = atlas->find("PARALLEL \u00B7 TOUCH-STRUCK \u00B7 BLOOM DRONE");
    ASSERT_NE(longest, nullptr);
    EXPECT_EQ(longest->widthPx, 568);
    EXPECT_EQ(longest->heightPx, 26);

    // Matched exactly: case and the spaces around the middle dot count.
    EXPECT_NE(atlas->find("MIDI \u00B7 RIBBON"), nullptr);
    EXPECT_EQ(atlas->find("Midi \u00B7 Ribbon"), nullptr);
    EXPECT_EQ(atlas->find("MIDI  \u00B7  RIBBON"), nullptr);
}

TEST(SignalFlowLabelAtlas, GrownBoxesNeverMeetAndTextStaysInside) {
    // Each caption once (a repeated one is drawn at every place, its entry naming the last).
    std::vector<std::string> once;
    for (const std::string& label : SignalFlowLabelAtlas::labels())
        if (std::find(once.begin(), once.end(), label) == once.end()) once.push_back(label);
    const auto raster = captionRaster();
    ASSERT_TRUE(raster);
    const auto atlas = std::optional(SignalFlowLabelAtlas::build(once, *raster));
    std::vector<PixelBox> boxes;
    for (const auto& [caption, entry] : atlas->entries) boxes.push_back(pixels(*atlas, entry));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const PixelBox& a = boxes[i];
        EXPECT_GE(a.x, 0);
        EXPECT_LE(a.x + a.w, 1024);
        EXPECT_LE(a.y + a.h, atlas->height);
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const PixelBox& b = boxes[j];
            const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    }
    // Every lit pixel lies inside a caption's glyph box (the grown box less its margin), and every
    // caption lights some.
    std::vector<int> lit(boxes.size(), 0);
    for (int y = 0; y < atlas->height; ++y)
        for (int x = 0; x < 1024; ++x) {
            if (atlas->coverage[static_cast<std::size_t>(y * 1024 + x)] == 0) continue;
            bool inside = false;
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const PixelBox& b = boxes[i];
                if (x >= b.x + 4 && x < b.x + b.w - 4 && y >= b.y + 4 && y < b.y + b.h - 4) {
                    inside = true;
                    ++lit[i];
                }
            }
            EXPECT_TRUE(inside) << x << ", " << y;
        }
    for (std::size_t i = 0; i < lit.size(); ++i) EXPECT_GT(lit[i], 0) << i;
}

TEST(SignalFlowLabelAtlas, ShelvesTheLastDuplicateAndAnOverlongCaption) {
    const auto raster = captionRaster();
    ASSERT_TRUE(raster);
    const SignalFlowAtlasImage empty = SignalFlowLabelAtlas::build({}, *raster);
    EXPECT_EQ(empty.height, 12);
    EXPECT_EQ(empty.coverage, std::vector<std::uint8_t>(1024u * 12u, 0));
    EXPECT_TRUE(empty.entries.empty());

    // One caption alone: the same bytes as drawing it at (4, 4) into a blank image.
    const SignalFlowAtlasImage one = SignalFlowLabelAtlas::build({"REVERB"}, *raster);
    const VizTextBox box = raster->measure("REVERB");
    ASSERT_EQ(one.height, 4 + box.height + 8 + 8); // top margin, grown box, bottom margin
    std::vector<std::uint8_t> expected(1024u * static_cast<std::size_t>(one.height), 0);
    raster->draw("REVERB", expected, 1024, one.height, 4, 4);
    EXPECT_EQ(one.coverage, expected);

    // More shelves, more height; a repeated caption keeps its last place.
    std::vector<std::string> many;
    for (int i = 0; i < 30; ++i) many.push_back("GRANULATOR " + std::to_string(i));
    many.push_back("GRANULATOR 0");
    const SignalFlowAtlasImage shelves = SignalFlowLabelAtlas::build(many, *raster);
    EXPECT_GT(shelves.height, one.height * 3);
    EXPECT_EQ(shelves.entries.size(), 30u);
    EXPECT_GT(shelves.find("GRANULATOR 0")->v, 0.0);

    // Wider than the strip: a shelf of its own from x 4, the entry naming the whole box, the image
    // clipped at its edge (nothing is written past the 1024 × H bytes).
    const std::string wide(60, 'W');
    const SignalFlowAtlasImage overlong = SignalFlowLabelAtlas::build({"A", wide, "B"}, *raster);
    const SignalFlowAtlasEntry* w = overlong.find(wide);
    ASSERT_NE(w, nullptr);
    EXPECT_GT(w->widthPx, 1024);
    EXPECT_DOUBLE_EQ(w->u, 0.0);
    EXPECT_GT(w->v, 0.0);
    EXPECT_GT(overlong.find("B")->v, w->v);
    EXPECT_EQ(overlong.coverage.size(), 1024u * static_cast<std::size_t>(overlong.height));
}

} // namespace
