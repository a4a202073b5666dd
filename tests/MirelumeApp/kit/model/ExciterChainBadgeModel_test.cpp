// The badge's geometry: the row's frame, the crossfade knob's
// offset and the dimmed glyphs.
#include "kit/model/ExciterChainBadgeModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace MirelumeApp;
namespace Badge = MirelumeApp::ExciterChainBadgeModel;

// Both slots filled, a mix of 40, the envelope in use and the filter not: the two flags light
// their glyphs in that order, as the dimming test shows.
ExciterChainSummary malletBow() { return {"Mallet", "Bow", 40, true, false, std::nullopt}; }

// The row adds up to the full width: 7 at each end and gaps of 4 between the items, so 7 + 6 + 4 +
// 20 + 4 + 6 + 4 + 13 + 4 + 11 + 7 = 86. Each item is centred in the height of 15, which puts a
// dot of 6 at 4.5 and the items of 9 at 3. Changing one width moves all the items to its right.
TEST(ExciterChainBadge, RowFrames) {
    EXPECT_DOUBLE_EQ(Badge::width(), 86);
    EXPECT_DOUBLE_EQ(Badge::height(), 15);
    struct Case {
        Badge::Item item;
        double x, y, w, h;
    };
    for (const Case& c : std::vector<Case>{{Badge::Item::slotADot, 7, 4.5, 6, 6},
                                           {Badge::Item::crossfadeBar, 17, 3, 20, 9},
                                           {Badge::Item::slotBDot, 41, 4.5, 6, 6},
                                           {Badge::Item::envelopeGlyph, 51, 3, 13, 9},
                                           {Badge::Item::filterGlyph, 68, 3, 11, 9}}) {
        SCOPED_TRACE(static_cast<int>(c.item));
        const Badge::ItemFrame f = Badge::frameOf(c.item);
        EXPECT_DOUBLE_EQ(f.x, c.x);
        EXPECT_DOUBLE_EQ(f.y, c.y);
        EXPECT_DOUBLE_EQ(f.width, c.w);
        EXPECT_DOUBLE_EQ(f.height, c.h);
    }
}

// The mix is clamped to 0...100 and scaled to the bar's 20, then the offset is 1 less, held
// between 0 and 18 so that the knob stays inside the bar. A mix of 40 gives 8 and 7; 100 gives 20,
// and 19 is held to 18; 5 gives 1 and 0.
TEST(ExciterChainBadge, KnobOffset) {
    struct Case {
        int mix;
        double position, offset;
    };
    for (const Case& c : std::vector<Case>{{40, 8, 7},
                                           {50, 10, 9},
                                           {33, 6.6, 5.6},
                                           {100, 20, 18},
                                           {150, 20, 18},
                                           {0, 0, 0},
                                           {-5, 0, 0},
                                           {5, 1, 0}}) {
        SCOPED_TRACE(c.mix);
        EXPECT_DOUBLE_EQ(Badge::knobPosition(c.mix), c.position);
        EXPECT_NEAR(Badge::knobOffset(c.mix), c.offset, 1e-12);
    }
}

// An unused part is drawn at 0.18 and not removed, so the row keeps its frames. In use, the bar
// stands at 0.8 and the dots and glyphs at 1. The two summaries have opposite flags, so each glyph
// is seen both lit and dimmed.
TEST(ExciterChainBadge, DimmedParts) {
    using Item = Badge::Item;
    const ExciterChainSummary both = malletBow();
    EXPECT_TRUE(Badge::showsKnob(both));
    EXPECT_DOUBLE_EQ(Badge::opacityOf(Item::crossfadeBar, both), 0.8);
    EXPECT_DOUBLE_EQ(Badge::opacityOf(Item::slotBDot, both), 1);
    EXPECT_DOUBLE_EQ(Badge::opacityOf(Item::envelopeGlyph, both), 1);
    EXPECT_DOUBLE_EQ(Badge::opacityOf(Item::filterGlyph, both), 0.18);

    // Without slot B: bar and dot dimmed and no knob, whatever the mix.
    ExciterChainSummary alone{"Mallet", std::nullopt, 70, false, true, std::nullopt};
    EXPECT_FALSE(Badge::showsKnob(alone));
    EXPECT_DOUBLE_EQ(Badge::opacityOf(Item::crossfadeBar, alone), 0.18);
    EXPECT_DOUBLE_EQ(Badge::opacityOf(Item::slotBDot, alone), 0.18);
    EXPECT_DOUBLE_EQ(Badge::opacityOf(Item::envelopeGlyph, alone), 0.18);
    EXPECT_DOUBLE_EQ(Badge::opacityOf(Item::filterGlyph, alone), 1);
    EXPECT_DOUBLE_EQ(Badge::opacityOf(Item::slotADot, alone), 1);
}

} // namespace
