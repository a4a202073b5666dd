/*
 * Finds the width at which a panel is laid out so that, scaled down evenly, it fits its slot.
 * place calls fittedSize, which measures the content through the caller's function and keeps one
 * answer in cache_. The size returned is the unscaled layout size, so it may exceed the slot.
 */
#include "kit/model/PanelFit.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

double fitScale(double outer, double inner) {
    const bool usable = std::isfinite(outer) && outer > 0 && std::isfinite(inner) && inner > 0;
    if (!usable) return 1.0;
    return std::max(std::min(outer / inner, 1.0), 0.001);
}

FitSize QvPanelFitLayout::sizeThatFits(std::optional<double> width, std::optional<double> height) {
    return {width.value_or(kUnspecifiedDimension), height.value_or(kUnspecifiedDimension)};
}

FitSize QvPanelFitLayout::fittedSize(const HeightAtWidth& heightAt, double width, double height) {
    const double probe = heightAt(width);
    // The content is measured even on a hit, since its height at the slot width is part of the
    // key. A hit leaves the stored bounds alone, so small drifts add up until one exceeds the
    // tolerance.
    if (std::abs(cache_.bounds.width - width) <= kCacheTolerance &&
        std::abs(cache_.bounds.height - height) <= kCacheTolerance &&
        std::abs(cache_.probeHeight - probe) <= kCacheTolerance)
        return cache_.fitted;

    FitSize answer;
    if (width > 0 && height > 0) {
        double s = 1.0;
        double h = 0;
        // If no step fits, the answer of the last one, scale 0.5, stands.
        for (int i = 0; i < kSearchSteps; ++i) {
            s = 1.0 - 0.01 * i;
            h = heightAt(width / s);
            answer = {width / s, h};
            if (height >= h * s) break;
        }
        // The search moves in whole hundredths; the exact scale of the last height may be larger.
        double o = 1.0;
        if (h >= 1)
            o = std::min(height / h, 1.0);
        else if (height < 1)
            o = height;
        // A slot 403 high with content always 500 high stops at 0.80, then tries 403 / 500 =
        // 0.806.
        if (o > s) {
            const double h2 = heightAt(width / o);
            if (height >= o * h2) answer = {width / o, h2};
        }
    }
    cache_ = {{width, height}, probe, answer};
    return answer;
}

FitRect QvPanelFitLayout::place(const HeightAtWidth& heightAt, FitRect bounds) {
    const FitSize size = fittedSize(heightAt, bounds.width, bounds.height);
    return {bounds.x + (bounds.width - size.width) / 2, bounds.y, size.width, size.height};
}

} // namespace MirelumeApp
