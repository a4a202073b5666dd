#pragma once
// Where a popover, a sheet or any window hung from the editor goes on the screen: always wholly
// inside the available area of the screen its anchor is on. A popover takes its preferred side of
// the anchor when it fits there, else the other side when that fits, else the side with more room,
// where it is cut to the room and its content scrolls. Plain integers in global pixels, so the rule
// is the same for the application, a plug-in inside a host's window and the tests.
namespace MirelumeApp {

struct PlacementRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }   // one past the last column
    int bottom() const { return y + height; } // one past the last row
    bool contains(const PlacementRect& r) const {
        return r.x >= x && r.y >= y && r.right() <= right() && r.bottom() <= bottom();
    }
    bool operator==(const PlacementRect&) const = default;
};

enum class PopoverSide { below, above };
// Centred: the panel centred on the anchor's centre. Leading: the panel opening to the right,
// its arrow `leadingArrowX` from its left end.
enum class PopoverAlign { centred, leading };

struct PopoverRequest {
    PlacementRect anchor; // the anchor's bounds (or, hung from an edge, that edge with no height)
    PlacementRect room;   // the available area of the anchor's screen
    int contentWidth = 0;
    int contentHeight = 0;
    int arrow = 0; // height of the strip the arrow takes, on the side facing the anchor
    PopoverSide preferred = PopoverSide::below;
    PopoverAlign align = PopoverAlign::centred;
    int leadingArrowX = 0;
    int arrowMargin = 0;    // the arrow's least distance from either end (the rounded corners)
    int scrollBarWidth = 0; // added to the width when the content has to scroll
};

struct PopoverPlacement {
    PlacementRect frame; // the whole popover, arrow strip included
    PopoverSide side = PopoverSide::below;
    int arrowX = 0;        // the arrow's tip, from the frame's left end
    int contentHeight = 0; // how much of the content shows; less than asked when it scrolls
    bool scrolls = false;
};

PopoverPlacement placePopover(const PopoverRequest& request);

// A sheet over its window: centred across it, its top at the window's top, then moved and cut to
// lie wholly in the room (the window's screen's available area).
PlacementRect placeSheet(const PlacementRect& window, const PlacementRect& room, int width, int height);

} // namespace MirelumeApp
