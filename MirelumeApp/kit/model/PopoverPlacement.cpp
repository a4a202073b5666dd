#include "kit/model/PopoverPlacement.h"

#include <algorithm>

namespace MirelumeApp {
namespace {

// `value` moved into [low, high]; `low` when the range is empty (the room is smaller than the thing).
int clampInto(int value, int low, int high) { return std::max(low, std::min(value, high)); }

bool knownRoom(const PlacementRect& room) { return room.width > 0 && room.height > 0; }

} // namespace

PopoverPlacement placePopover(const PopoverRequest& r) {
    PopoverPlacement out;
    const int contentWidth = std::max(0, r.contentWidth);
    const int contentHeight = std::max(0, r.contentHeight);
    const int arrow = std::max(0, r.arrow);
    const int wanted = contentHeight + arrow;
    const bool bounded = knownRoom(r.room);

    // The side: the preferred one if the whole popover fits there, else the other if it fits,
    // else whichever has more room.
    const int below = bounded ? std::max(0, r.room.bottom() - r.anchor.bottom()) : wanted;
    const int above = bounded ? std::max(0, r.anchor.y - r.room.y) : wanted;
    const int preferredRoom = r.preferred == PopoverSide::below ? below : above;
    const int otherRoom = r.preferred == PopoverSide::below ? above : below;
    const PopoverSide other = r.preferred == PopoverSide::below ? PopoverSide::above : PopoverSide::below;
    if (wanted <= preferredRoom)
        out.side = r.preferred;
    else if (wanted <= otherRoom)
        out.side = other;
    else
        out.side = otherRoom > preferredRoom ? other : r.preferred;

    int height = wanted;
    if (bounded) {
        const int sideRoom = out.side == PopoverSide::below ? below : above;
        height = std::min(wanted, sideRoom);
        // An anchor taking the whole height of the screen leaves no side: the popover then covers
        // it rather than leaving the screen.
        if (height <= arrow) height = std::min(wanted, r.room.height);
    }
    out.contentHeight = std::max(0, height - arrow);
    out.scrolls = out.contentHeight < contentHeight;

    int width = contentWidth + (out.scrolls ? std::max(0, r.scrollBarWidth) : 0);
    if (bounded) width = std::min(width, r.room.width);

    const int centreX = r.anchor.x + r.anchor.width / 2;
    int x = r.align == PopoverAlign::centred ? centreX - width / 2 : centreX - r.leadingArrowX;
    int y = out.side == PopoverSide::below ? r.anchor.bottom() : r.anchor.y - height;
    if (bounded) {
        x = clampInto(x, r.room.x, r.room.right() - width);
        y = clampInto(y, r.room.y, r.room.bottom() - height);
    }
    out.frame = {x, y, width, height};
    // The arrow points at the anchor's centre wherever the screen's edge pushed the panel, but stays
    // off the rounded corners.
    const int margin = std::max(0, r.arrowMargin);
    out.arrowX = clampInto(centreX - x, margin, std::max(margin, width - margin));
    return out;
}

PlacementRect placeSheet(const PlacementRect& window, const PlacementRect& room, int width, int height) {
    PlacementRect sheet{0, 0, std::max(0, width), std::max(0, height)};
    sheet.x = window.x + (window.width - sheet.width) / 2;
    sheet.y = window.y;
    if (!knownRoom(room)) return sheet;
    sheet.width = std::min(sheet.width, room.width);
    sheet.height = std::min(sheet.height, room.height);
    sheet.x = clampInto(window.x + (window.width - sheet.width) / 2, room.x, room.right() - sheet.width);
    sheet.y = clampInto(sheet.y, room.y, room.bottom() - sheet.height);
    return sheet;
}

} // namespace MirelumeApp
