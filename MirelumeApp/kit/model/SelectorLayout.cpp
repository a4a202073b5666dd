/*
 * Lays segments and dividers from left to right with one running x, then finds the segment under a
 * point in the result. The flags from selectorDividers supply both the segment count and the
 * divider places, so segment indices match choice indices.
 */
#include "kit/model/SelectorLayout.h"

#include "kit/model/OrvaneOption.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

SelectorGeometry layoutSelector(const std::vector<bool>& dividerAfter, double offeredWidth, bool hugs,
                                const std::vector<double>& labelWidths, double hugPadding) {
    SelectorGeometry g;
    const std::size_t count = dividerAfter.size();
    if (count == 0) return g;
    const auto dividerCount = static_cast<double>(std::count(dividerAfter.begin(), dividerAfter.end(), true));
    double equalWidth = 0;
    if (!hugs) {
        const double offered = std::isfinite(offeredWidth) ? offeredWidth : 0.0;
        // Three segments with one divider in 100 points get (100 - 1) / 3 = 33 each. An offer too
        // small for the dividers gives zero width instead of a negative one.
        equalWidth =
            std::max(0.0, (offered - dividerCount * kSelectorDividerWidth) / static_cast<double>(count));
    }
    double x = 0;
    for (std::size_t i = 0; i < count; ++i) {
        double width = equalWidth;
        if (hugs) {
            // A missing or non-finite label width counts as 0, leaving a segment of padding alone.
            const double label =
                i < labelWidths.size() && std::isfinite(labelWidths[i]) ? labelWidths[i] : 0.0;
            width = std::max(0.0, label) + 2 * hugPadding;
        }
        g.segments.push_back({x, width});
        x += width;
        if (dividerAfter[i]) {
            g.dividers.push_back(x);
            x += kSelectorDividerWidth;
        }
    }
    g.width = x;
    return g;
}

std::vector<bool> selectorDividers(const ChoiceList& choices) {
    std::vector<bool> flags(choices.size());
    for (std::size_t i = 0; i < flags.size(); ++i) flags[i] = choices.differsFromLast(i);
    return flags;
}

int segmentAt(const SelectorGeometry& geometry, double x) {
    for (std::size_t i = 0; i < geometry.segments.size(); ++i) {
        const SegmentSpan& s = geometry.segments[i];
        // The right edge is excluded, so a point shared by two touching segments belongs to the
        // right one.
        if (x >= s.x && x < s.x + s.width) return static_cast<int>(i);
    }
    return -1;
}

} // namespace MirelumeApp
