#pragma once
// Where a segmented selector's segments and dividers go across its strip. Without hugging the
// segments share the offered width equally (each divider takes its 1 point); with hugging each is its
// label plus the padding on both sides and the strip is as wide as its content.
#include <cstddef>
#include <vector>

namespace MirelumeApp {

class ChoiceList;

inline constexpr double kSelectorDividerWidth = 1;

struct SegmentSpan {
    double x = 0;
    double width = 0;
};

struct SelectorGeometry {
    std::vector<SegmentSpan> segments;
    std::vector<double> dividers; // left edge of each 1-point divider
    double width = 0;             // the strip's width (0 without segments)
};

// `dividerAfter[i]`: a divider follows segment i. `labelWidths` are only read when hugging.
SelectorGeometry layoutSelector(const std::vector<bool>& dividerAfter, double offeredWidth, bool hugs,
                                const std::vector<double>& labelWidths, double hugPadding);

// The divider flags of a choice list: after each option whose value differs from the last one's.
std::vector<bool> selectorDividers(const ChoiceList& choices);

// The segment under x, or -1 (dividers belong to no segment).
int segmentAt(const SelectorGeometry& geometry, double x);

} // namespace MirelumeApp
