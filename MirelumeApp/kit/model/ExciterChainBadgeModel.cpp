/*
 * Lays out and shades a fixed row of glyphs. Item widths are summed in the order of kItems to give
 * the badge's width and each glyph's position, while the tallest item sets the row height that the
 * others are centred in. Separate functions turn the mix into a knob offset and the summary's
 * fields into opacities; nothing is stored between calls.
 */
#include "kit/model/ExciterChainBadgeModel.h"

#include <algorithm>

namespace MirelumeApp::ExciterChainBadgeModel {
namespace {

double itemWidth(Item item) {
    switch (item) {
        case Item::slotADot:
        case Item::slotBDot:
            return kDot;
        case Item::crossfadeBar:
            return kBarWidth;
        case Item::envelopeGlyph:
            return kEnvelopeWidth;
        case Item::filterGlyph:
            return kFilterWidth;
    }
    return 0;
}

double itemHeight(Item item) {
    switch (item) {
        case Item::slotADot:
        case Item::slotBDot:
            return kDot;
        case Item::crossfadeBar:
            return kBarFrameHeight;
        case Item::envelopeGlyph:
        case Item::filterGlyph:
            return kGlyphHeight;
    }
    return 0;
}

double rowHeight() {
    double h = 0;
    for (Item item : kItems) h = std::max(h, itemHeight(item));
    return h;
}

} // namespace

double width() {
    // Five items have four gaps: 14 of padding + 16 of spacing + 6 + 20 + 6 + 13 + 11 = 86.
    double w = 2 * kPaddingX + kSpacing * (kItems.size() - 1);
    for (Item item : kItems) w += itemWidth(item);
    return w;
}

double height() { return 2 * kPaddingY + rowHeight(); }

ItemFrame frameOf(Item item) {
    double x = kPaddingX;
    // Adds up widths in the same order as width(), so slot B's dot starts at 7 + 6 + 4 + 20 + 4 =
    // 41.
    for (Item i : kItems) {
        if (i == item) break;
        x += itemWidth(i) + kSpacing;
    }
    const double h = itemHeight(item);
    return {x, kPaddingY + (rowHeight() - h) / 2, itemWidth(item), h};
}

double knobPosition(int mixPercent) { return std::clamp(mixPercent, 0, 100) * kBarWidth / 100.0; }

double knobOffset(int mixPercent) {
    // Mix 50 gives 10 - 1 = 9; mixes 0 and 100 would give -1 and 19, so they are held at 0 and 18.
    return std::min(kBarWidth - kKnobWidth, std::max(0.0, knobPosition(mixPercent) - 1));
}

bool showsKnob(const ExciterChainSummary& summary) { return summary.slotBName.has_value(); }

double barOpacity(const ExciterChainSummary& summary) { return summary.slotBName ? 0.8 : kDimmed; }

double opacityOf(Item item, const ExciterChainSummary& summary) {
    switch (item) {
        case Item::slotADot:
            return 1;
        case Item::crossfadeBar:
            return barOpacity(summary);
        case Item::slotBDot:
            return summary.slotBName ? 1 : kDimmed;
        case Item::envelopeGlyph:
            return summary.showsEnvelope ? 1 : kDimmed;
        case Item::filterGlyph:
            return summary.showsFilter ? 1 : kDimmed;
    }
    return 1;
}

} // namespace MirelumeApp::ExciterChainBadgeModel
