#pragma once
// The chain badge's row of glyphs: slot A's dot, the crossfade bar with its knob, slot B's dot, the
// envelope glyph and the filter glyph, 4 points apart, in 7 × 3 points of padding. Dimmed glyphs
// stand for the parts of the chain that are not in use.
#include "model/ExciterChainSummary.h"

#include <array>

namespace MirelumeApp {

namespace ExciterChainBadgeModel {

inline constexpr double kSpacing = 4;
inline constexpr double kPaddingX = 7;
inline constexpr double kPaddingY = 3;
inline constexpr double kCornerRadius = 4;
inline constexpr double kDot = 6;
inline constexpr double kBarWidth = 20;
inline constexpr double kBarFrameHeight = 9;
inline constexpr double kBarHeight = 3;
inline constexpr double kKnobWidth = 2;
inline constexpr double kKnobHeight = 7;
inline constexpr double kEnvelopeWidth = 13;
inline constexpr double kFilterWidth = 11;
inline constexpr double kGlyphHeight = 9;
inline constexpr double kDimmed = 0.18;

enum class Item { slotADot, crossfadeBar, slotBDot, envelopeGlyph, filterGlyph };
inline constexpr std::array<Item, 5> kItems{Item::slotADot, Item::crossfadeBar, Item::slotBDot,
                                            Item::envelopeGlyph, Item::filterGlyph};

struct ItemFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The badge's whole size (86 × 15) and each item's frame in it, centred vertically.
double width();
double height();
ItemFrame frameOf(Item item);

// The knob's position along the bar: the mix clamped to 0…100, × 20 / 100.
double knobPosition(int mixPercent);
// The knob's leading offset in the bar: the position less 1, kept on the bar (0…18).
double knobOffset(int mixPercent);
bool showsKnob(const ExciterChainSummary& summary);
double barOpacity(const ExciterChainSummary& summary);
double opacityOf(Item item, const ExciterChainSummary& summary);

} // namespace ExciterChainBadgeModel

} // namespace MirelumeApp
