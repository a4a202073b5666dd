/*
 * Measures and paints one line of UTF-8 text with FreeType, as 8-bit coverage. The factory opens
 * an embedded font at a fixed pixel size, and the object keeps that face for its life. Measuring
 * and drawing walk the same glyph outlines through one helper, so the box and the painted pixels
 * agree. Drawing measures first, derives the shift from FreeType's upward y axis to the bitmap's
 * downward rows, then lets the rasteriser hand its spans to a callback. Both load glyphs into the
 * face's single slot, so calls on one object must not overlap.
 */
#include "visualizers/VizTextRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <limits>

namespace MirelumeApp {

// The face goes before the library, because closing the library also destroys its faces. Null
// members are skipped, so a half-finished setup can be torn down too.
struct VizTextRaster::FreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeType() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The next code point of UTF-8 text from `at`, which moves past it.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
    // Needs `at` inside the text. It always consumes this byte, so a caller's loop ends even on
    // malformed input.
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    int more = 0;
    char32_t cp = 0;
    // The lead byte's high bits give the number of continuation bytes, each adding six bits: C3 A9
    // gives 3, then (3 << 6) | 0x29 = 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        cp = lead & 0x07;
    } else {
        return kReplacement;
    }
    for (int i = 0; i < more; ++i) {
        if (at >= text.size()) return kReplacement;
        const auto next = static_cast<unsigned char>(text[at]);
        // The offending byte is not consumed and starts the next code point: C3 41 yields the
        // replacement, then the letter A.
        if ((next & 0xC0) != 0x80) return kReplacement;
        cp = (cp << 6) | (next & 0x3F);
        ++at;
    }
    return cp;
}

// Calls `visit` with each visible glyph's outline, moved to its pen position (26.6 units).
template <typename Visit>
void forEachOutline(FT_Face face, double tracking, std::string_view text, Visit visit) {
    // Kept in pixels and unrounded; only the shift of each glyph is rounded to 1/64 pixel, so
    // rounding errors do not add up along the line.
    double pen = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t cp = nextCodePoint(text, at);
        const FT_UInt index = FT_Get_Char_Index(face, cp);
        // A glyph that fails to load is skipped and does not move the pen.
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
        FT_GlyphSlot slot = face->glyph;
        // A space has no points, so it is not visited but still advances the pen below.
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
            FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(std::lround(pen * 64.0)), 0);
            visit(slot->outline);
        }
        // The linear advance is in 16.16 fixed point, hence the division by 65536; tracking is
        // added in pixels after each loaded glyph, the last included.
        pen += static_cast<double>(slot->linearHoriAdvance) / 65536.0 + tracking;
    }
}

// Starts inside out, so the first box replaces all four limits and an extent that met no box still
// reads as empty.
struct Extent {
    FT_Pos xMin = std::numeric_limits<FT_Pos>::max();
    FT_Pos yMin = std::numeric_limits<FT_Pos>::max();
    FT_Pos xMax = std::numeric_limits<FT_Pos>::min();
    FT_Pos yMax = std::numeric_limits<FT_Pos>::min();
    bool empty() const { return xMin > xMax; }
};

// Rounds outward with ceilPixel, also below zero: -10 units floor to pixel -1, where integer
// division would give 0.
long floorPixel(FT_Pos v) { return static_cast<long>(std::floor(static_cast<double>(v) / 64.0)); }
long ceilPixel(FT_Pos v) { return static_cast<long>(std::ceil(static_cast<double>(v) / 64.0)); }

struct SpanTarget {
    std::span<std::uint8_t> bitmap;
    int width = 0;
    int height = 0;
    long columnShift = 0; // bitmap column = span x + columnShift
    long rowBase = 0;     // bitmap row = rowBase - span y
};

// Called by the rasteriser for one scan line at a time. Rows and columns outside the bitmap are
// cut off here.
void addSpans(int y, int count, const FT_Span* spans, void* user) {
    const auto& t = *static_cast<const SpanTarget*>(user);
    const long row = t.rowBase - y;
    if (row < 0 || row >= t.height) return;
    for (int i = 0; i < count; ++i) {
        const long from = std::max<long>(spans[i].x + t.columnShift, 0);
        const long to = std::min<long>(spans[i].x + t.columnShift + spans[i].len, t.width);
        for (long c = from; c < to; ++c) {
            std::uint8_t& px = t.bitmap[static_cast<std::size_t>(row * t.width + c)];
            // Adds to what is there and stops at 255, so overlapping glyphs do not wrap: 200 + 100
            // gives 255.
            px = static_cast<std::uint8_t>(std::min(255, px + spans[i].coverage));
        }
    }
}

} // namespace

std::unique_ptr<VizTextRaster> VizTextRaster::make(VizFontFace face, double pixelSize, double tracking) {
    if (!std::isfinite(pixelSize) || pixelSize <= 0 || pixelSize > 4096 || !std::isfinite(tracking))
        return nullptr;
    auto ft = std::make_unique<FreeType>();
    if (FT_Init_FreeType(&ft->library) != 0) {
        ft->library = nullptr;
        return nullptr;
    }
    const auto bytes = vizEmbeddedFont(face);
    // FreeType reads from these bytes without copying them, so they must outlive the face.
    if (FT_New_Memory_Face(ft->library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &ft->face) !=
        0) {
        ft->face = nullptr;
        return nullptr;
    }
    // 72 dots per inch: one point is one pixel.
    if (FT_Set_Char_Size(ft->face, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64.0)), 72, 72) != 0)
        return nullptr;
    return std::unique_ptr<VizTextRaster>(new VizTextRaster(std::move(ft), pixelSize, tracking));
}

VizTextRaster::VizTextRaster(std::unique_ptr<FreeType> ft, double pixelSize, double tracking)
    : ft_(std::move(ft)), pixelSize_(pixelSize), tracking_(tracking) {}

// Defined here, where FreeType is a complete type, as unique_ptr needs to delete it.
VizTextRaster::~VizTextRaster() = default;

VizTextBox VizTextRaster::measure(std::string_view text) const {
    Extent e;
    forEachOutline(ft_->face, tracking_, text, [&](FT_Outline& outline) {
        FT_BBox box;
        if (FT_Outline_Get_BBox(&outline, &box) != 0) return;
        e.xMin = std::min(e.xMin, box.xMin);
        e.yMin = std::min(e.yMin, box.yMin);
        e.xMax = std::max(e.xMax, box.xMax);
        e.yMax = std::max(e.yMax, box.yMax);
    });
    if (e.empty()) return {};
    const long left = floorPixel(e.xMin), right = ceilPixel(e.xMax);
    const long bottom = floorPixel(e.yMin), top = ceilPixel(e.yMax);
    // The top is negated because y points down in the box: ink from -2 to 11 gives top -11 and
    // height 13.
    return {static_cast<int>(left), static_cast<int>(-top), static_cast<int>(right - left),
            static_cast<int>(top - bottom)};
}

void VizTextRaster::draw(std::string_view text, std::span<std::uint8_t> bitmap, int width, int height, int x,
                         int y) const {
    if (width <= 0 || height <= 0 ||
        bitmap.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return;
    const VizTextBox box = measure(text);
    if (box.width == 0) return;
    SpanTarget target;
    target.bitmap = bitmap;
    target.width = width;
    target.height = height;
    // The box's left column lands on x; its top row (FreeType's scan line -top - 1) on y.
    target.columnShift = static_cast<long>(x) - box.left;
    target.rowBase = static_cast<long>(y) - box.top - 1;
    forEachOutline(ft_->face, tracking_, text, [&](FT_Outline& outline) {
        FT_Raster_Params params{};
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
        params.gray_spans = &addSpans;
        params.user = &target;
        // The bitmap in FreeType's coordinates, so the rasteriser skips what lies outside.
        params.clip_box.xMin = -target.columnShift;
        params.clip_box.xMax = -target.columnShift + width;
        // The upper limits are exclusive: with rowBase 10 and height 13, scan lines -2 to 10 are
        // kept.
        params.clip_box.yMin = target.rowBase - height + 1;
        params.clip_box.yMax = target.rowBase + 1;
        FT_Outline_Render(ft_->library, &outline, &params);
    });
}

} // namespace MirelumeApp
