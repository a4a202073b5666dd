#pragma once
// Sizes shared by the selector's segments and the chips, in their regular and compact forms, and the
// rule that fits a one-line label into its room: shrink down to 70 % of its size, then cut at the end.
#include <cmath>

namespace MirelumeApp {

struct ChoiceMetrics {
    double fontPixelSize = 11;
    bool monospaced = false; // false: the system design (Inter); true: JetBrains Mono
    int weight = 600;        // semibold
    double tracking = 0;
    double cornerRadius = 12; // of the chip and of the selector strip
    double chipPaddingH = 10;
    double chipPaddingV = 7;
    double segmentPaddingV = 9;
    double hugPaddingH = 15; // a hugging segment's padding on each side
};

inline ChoiceMetrics choiceMetrics(bool compact) {
    if (!compact) return ChoiceMetrics{};
    return ChoiceMetrics{9, true, 600, 0.5, 7, 9, 4, 5, 11};
}

// The caption above a selector or a grid: monospaced 10 px regular, 6 points above what it names.
inline constexpr double kCaptionPixelSize = 10;
inline constexpr double kCaptionSpacing = 6;

inline constexpr double kMinimumLabelScale = 0.7;

struct LabelFit {
    double scale = 1;       // applied to the label's font size
    bool truncated = false; // even at the smallest scale the label needs cutting at the end
};

// A label of `naturalWidth` points at full size in `available` points.
inline LabelFit fitLabel(double naturalWidth, double available) {
    if (!(naturalWidth > available)) return {};
    if (!(available > 0)) return {kMinimumLabelScale, naturalWidth > 0};
    const double scale = available / naturalWidth;
    if (scale >= kMinimumLabelScale) return {scale, false};
    return {kMinimumLabelScale, true};
}

// A strip's or a chip's height: the label's line height rounded up to whole points, plus padding.
inline double paddedLineHeight(double lineHeight, double verticalPadding) {
    return std::ceil(lineHeight) + 2 * verticalPadding;
}

} // namespace MirelumeApp
