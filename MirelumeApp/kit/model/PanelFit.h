#pragma once
// Fitting a panel into a slot of fixed height without reflowing it into a cramped shape: the panel
// is laid out wider than the slot and scaled down uniformly, anchored at its top centre, until it
// fits the slot's width and height. The search is a pure function over a "height at width" measure,
// so it runs the same on any toolkit and in tests with a synthetic content.
#include <functional>
#include <optional>

namespace MirelumeApp {

struct FitSize {
    double width = 0;
    double height = 0;
    bool operator==(const FitSize&) const = default;
};

struct FitRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const FitRect&) const = default;
};

// The uniform scale that shows content laid out `inner` wide in `outer` points: outer / inner, never
// above 1 nor below 0.001; 1 when either width is zero, negative or not finite, so nothing is ever
// scaled by infinity.
double fitScale(double outer, double inner);

class QvPanelFitLayout {
public:
    // The content's natural height when laid out at a width.
    using HeightAtWidth = std::function<double(double width)>;

    // The answer last computed and what it was computed for.
    struct Cache {
        FitSize bounds;
        double probeHeight = -1;
        FitSize fitted;
    };

    static constexpr int kSearchSteps = 51; // scales 1.00, 0.99 … 0.50
    static constexpr double kMinimumSearchScale = 0.5;
    static constexpr double kCacheTolerance = 0.5;
    static constexpr double kUnspecifiedDimension = 10;
    // Probe, every search step and the refinement.
    static constexpr int kMaximumMeasurements = kSearchSteps + 2;

    // The layout takes what it is offered; a dimension left open counts as 10 points.
    static FitSize sizeThatFits(std::optional<double> width, std::optional<double> height);

    // The size at which the content is laid out in a slot of `width` × `height`. Reuses the cached
    // answer while the slot (within half a point each way) and the content's natural height at the
    // slot width are unchanged; otherwise searches downwards in steps of 0.01 from scale 1 to 0.5,
    // then tries the exact scale slot height / content height, and stores the answer.
    FitSize fittedSize(const HeightAtWidth& heightAt, double width, double height);

    // Where the content goes in `bounds`: its fitted size, horizontally centred, at the top edge.
    FitRect place(const HeightAtWidth& heightAt, FitRect bounds);

    const Cache& cache() const { return cache_; }
    // Forgets the cached answer: the content changed, so its heights at other widths may have too
    // even where its height at the slot's width did not.
    void invalidate() { cache_ = Cache{}; }

private:
    Cache cache_;
};

} // namespace MirelumeApp
