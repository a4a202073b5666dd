// Where popovers and sheets go: a table of anchors near every edge of a screen, on a second screen
// whose origin is not 0,0, and contents taller or wider than the screen. Whatever the case, the
// frame lies wholly inside the room, the arrow points at the anchor where it can, and only a cut
// content scrolls.
#include "kit/model/PopoverPlacement.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using MirelumeApp::PlacementRect;
using MirelumeApp::placePopover;
using MirelumeApp::placeSheet;
using MirelumeApp::PopoverAlign;
using MirelumeApp::PopoverPlacement;
using MirelumeApp::PopoverRequest;
using MirelumeApp::PopoverSide;

// Rects are x, y, width, height, so the right and bottom edges are sums: the offset screen below
// ends at x 0 and y 770.
constexpr PlacementRect kLaptop{0, 0, 1280, 800};
// A second screen left of and above the primary one, with a panel taking its top 30 rows.
constexpr PlacementRect kOffsetScreen{-1920, -400, 1920, 1170};
// The arrow is part of the frame's height: content 100 high gives a frame of 108.
constexpr int kArrow = 8;
// Added to the frame's width only when the content scrolls, as in 460 + 12 = 472.
constexpr int kScrollBar = 12;

struct Case {
    // Also steers the checks: a name containing "covers" skips the test that the frame touches its
    // anchor.
    std::string name;
    PlacementRect anchor;
    PlacementRect room;
    int contentWidth;
    int contentHeight;
    PopoverSide preferred;
    PopoverAlign align;
    // Expected:
    PopoverSide side;
    // The outer frame in screen coordinates, with the arrow and, when scrolling, the scroll bar
    // counted in.
    PlacementRect frame;
    // True when the height was cut. A cut in width alone leaves it false, as the 3000-wide content
    // shows.
    bool scrolls;
};

// Fixes the arrow settings for the whole table: a leading popover starts 24 left of the anchor's
// centre, and the arrow keeps 18 from the frame's ends.
PopoverRequest request(const Case& c) {
    PopoverRequest r;
    r.anchor = c.anchor;
    r.room = c.room;
    r.contentWidth = c.contentWidth;
    r.contentHeight = c.contentHeight;
    r.arrow = kArrow;
    r.preferred = c.preferred;
    r.align = c.align;
    r.leadingArrowX = 24;
    r.arrowMargin = 18;
    r.scrollBarWidth = kScrollBar;
    return r;
}

constexpr auto below = PopoverSide::below;
constexpr auto above = PopoverSide::above;
constexpr auto centred = PopoverAlign::centred;
constexpr auto leading = PopoverAlign::leading;

// The preferred side is taken if the whole frame fits there, else the other side if it fits, else
// the side with more room, with the height cut to it. The frame is then pushed sideways into the
// room.
TEST(PopoverPlacement, StaysOnItsAnchorsScreenWhereverTheAnchorIs) {
    // For the auto-play row, the frame needs 761 + 8 = 769, but there are 700 above the anchor and
    // 800 - 730 = 70 below. It goes above, cut to 700, and widens to 472 for the scroll bar. The
    // anchor's centre is 130, so the leading edge is at 130 - 24 = 106. In the last row neither
    // side has any room, so the frame stays whole on the preferred side and is moved up to 800 -
    // 108 = 692.
    const Case cases[] = {
        {"room below: hangs below, centred",
         {600, 100, 40, 20},
         kLaptop,
         200,
         100,
         below,
         centred,
         below,
         {520, 120, 200, 108},
         false},
        {"bottom edge: flips above",
         {600, 760, 40, 20},
         kLaptop,
         200,
         100,
         below,
         centred,
         above,
         {520, 652, 200, 108},
         false},
        {"prefers above and fits there",
         {600, 400, 40, 20},
         kLaptop,
         200,
         100,
         above,
         centred,
         above,
         {520, 292, 200, 108},
         false},
        {"prefers above at the top edge: flips below",
         {600, 10, 40, 20},
         kLaptop,
         200,
         100,
         above,
         centred,
         below,
         {520, 30, 200, 108},
         false},
        {"left edge: pushed right",
         {2, 300, 40, 20},
         kLaptop,
         200,
         100,
         below,
         centred,
         below,
         {0, 320, 200, 108},
         false},
        {"right edge: pushed left",
         {1250, 300, 30, 20},
         kLaptop,
         200,
         100,
         below,
         leading,
         below,
         {1080, 320, 200, 108},
         false},
        // The auto-play panel from the strip near the bottom: neither side holds it, the upper one
        // has more room, and the panel is cut to it.
        {"taller than either side: the larger side, cut",
         {100, 700, 60, 30},
         kLaptop,
         460,
         761,
         below,
         leading,
         above,
         {106, 0, 472, 700},
         true},
        {"taller than the screen, anchor in the middle",
         {600, 380, 40, 20},
         kLaptop,
         300,
         2000,
         below,
         centred,
         below,
         {464, 400, 312, 400},
         true},
        {"wider than the screen",
         {600, 100, 40, 20},
         kLaptop,
         3000,
         100,
         below,
         centred,
         below,
         {0, 120, 1280, 108},
         false},
        {"second screen at a negative origin, room below",
         {-1000, -300, 40, 20},
         kOffsetScreen,
         200,
         100,
         below,
         centred,
         below,
         {-1080, -280, 200, 108},
         false},
        {"second screen, bottom edge",
         {-1900, 740, 40, 20},
         kOffsetScreen,
         200,
         100,
         below,
         leading,
         above,
         {-1904, 632, 200, 108},
         false},
        {"second screen, anchor above its room",
         {-1000, -420, 40, 20},
         kOffsetScreen,
         200,
         100,
         above,
         centred,
         below,
         {-1080, -400, 200, 108},
         false},
        {"anchor as tall as the screen: covers it",
         {600, 0, 40, 800},
         kLaptop,
         200,
         100,
         below,
         centred,
         below,
         {520, 692, 200, 108},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PopoverPlacement p = placePopover(request(c));
        EXPECT_EQ(p.side, c.side);
        EXPECT_EQ(p.frame, c.frame);
        EXPECT_EQ(p.scrolls, c.scrolls);
        EXPECT_TRUE(c.room.contains(p.frame));
        // This is the visible height, not the requested one: the auto-play row gives 700 - 8 =
        // 692.
        EXPECT_EQ(p.contentHeight, p.frame.height - kArrow);
        // The frame touches the anchor on the side it took, unless it had to cover it.
        if (c.name.find("covers") == std::string::npos) {
            // The max and min bring the expected edge back to the room's border when the anchor
            // lies beyond it.
            if (p.side == below)
                EXPECT_EQ(p.frame.y, std::max(c.anchor.bottom(), c.room.y));
            else
                EXPECT_EQ(p.frame.bottom(), std::min(c.anchor.y, c.room.bottom()));
        }
        // The arrow stays 18 from both ends even if the anchor's centre is nearer the edge. In the
        // right edge row the centre is 1265 - 1080 = 185 into the frame, past the limit of 200 -
        // 18 = 182. The max keeps the bounds in order for frames narrower than 36.
        EXPECT_GE(p.arrowX, 18);
        EXPECT_LE(p.arrowX, std::max(18, p.frame.width - 18));
    }
}

TEST(PopoverPlacement, TheArrowPointsAtTheAnchorsCentre) {
    PopoverRequest r;
    r.anchor = {600, 100, 40, 20};
    r.room = kLaptop;
    r.contentWidth = 300;
    r.contentHeight = 50;
    r.arrow = kArrow;
    r.arrowMargin = 18;
    r.leadingArrowX = 24;
    // Centred puts the frame at 470 with the arrow at 150; leading puts it at 596 with the arrow
    // at 24. Both add up to 620.
    for (PopoverAlign align : {centred, leading}) {
        r.align = align;
        const PopoverPlacement p = placePopover(r);
        EXPECT_EQ(p.frame.x + p.arrowX, 620);
    }
    // Pushed by the screen's edge, the arrow still points at the anchor.
    r.anchor = {1240, 100, 40, 20};
    // The align is still leading from the loop. The frame would start at 1260 - 24 = 1236 and is
    // pushed back to 980, so the arrow moves to 280, just inside the limit of 282.
    const PopoverPlacement pushed = placePopover(r);
    EXPECT_EQ(pushed.frame.right(), 1280);
    EXPECT_EQ(pushed.frame.x + pushed.arrowX, 1260);
}

// The room keeps its default value here, and the frame is neither moved nor cut although the
// anchor is at y 5000.
TEST(PopoverPlacement, AnUnknownRoomLeavesThePopoverWhereItHangs) {
    PopoverRequest r;
    r.anchor = {100, 5000, 40, 20};
    r.contentWidth = 200;
    r.contentHeight = 100;
    r.arrow = kArrow;
    const PopoverPlacement p = placePopover(r);
    EXPECT_EQ(p.side, below);
    EXPECT_EQ(p.frame, (PlacementRect{20, 5020, 200, 108}));
    EXPECT_FALSE(p.scrolls);
}

// Centring is horizontal only: the sheet's top starts at the window's top, and then the sheet is
// moved or cut to lie in the room. In the first row x is 100 + (1000 - 440) / 2 = 380 and y stays
// 50. In the second, 600 + 492 passes the bottom edge, so y becomes 800 - 492 = 308.
TEST(PlaceSheet, CentredOnItsWindowAndWhollyOnTheScreen) {
    struct SheetCase {
        std::string name;
        PlacementRect window;
        PlacementRect room;
        int width;
        int height;
        PlacementRect expected;
    };
    const SheetCase cases[] = {
        {"fits over its window", {100, 50, 1000, 700}, kLaptop, 440, 492, {380, 50, 440, 492}},
        {"window low on the screen: moved up",
         {100, 600, 1000, 700},
         kLaptop,
         440,
         492,
         {380, 308, 440, 492}},
        {"taller than the screen: cut", {0, 0, 1280, 800}, kLaptop, 440, 1500, {420, 0, 440, 800}},
        {"window mostly off the left edge", {-900, 40, 1000, 700}, kLaptop, 440, 492, {0, 40, 440, 492}},
        {"second screen", {-1800, -300, 1200, 900}, kOffsetScreen, 440, 492, {-1420, -300, 440, 492}},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlacementRect s = placeSheet(c.window, c.room, c.width, c.height);
        EXPECT_EQ(s, c.expected);
        EXPECT_TRUE(c.room.contains(s));
    }
}

} // namespace
