/*
 * Shortens a scope copy for drawing: one shared helper picks the start and the group size, and the
 * stereo and mono functions then average whole groups from there.
 */
#include "visualizers/VizScopeWindow.h"

namespace MirelumeApp {

namespace {

struct Cut {
    std::size_t start = 0;
    std::size_t step = 1;
};

// The search stays in the first half, so at least half the samples remain. With 1024 samples,
// target 256 and a crossing at 100, 924 remain, the step is 924 / 256 = 3 and 308 entries come
// out; rounding down means the result can exceed the target.
template <typename Level> Cut cutWindow(std::size_t n, std::size_t target, Level level) {
    Cut cut;
    const std::size_t half = n / 2;
    for (std::size_t i = 0; i + 1 < half; ++i) {
        if (level(i) <= 0.0f && level(i + 1) > 0.0f) {
            cut.start = i + 1;
            break;
        }
    }
    const std::size_t m = n - cut.start;
    cut.step = m < target ? 1 : m / target;
    return cut;
}

} // namespace

std::vector<VizFloatPair> stereoScopeWindow(std::span<const VizFloatPair> points, std::size_t target) {
    std::vector<VizFloatPair> out;
    const std::size_t n = points.size();
    // A zero target must leave here, as the helper divides by it.
    if (n < 9 || target == 0) {
        return out;
    }
    // The left channel alone sets the cut, which keeps both channels paired.
    const Cut cut = cutWindow(n, target, [&](std::size_t i) { return points[i].first; });
    out.reserve((n - cut.start) / cut.step);
    // A tail shorter than one group is dropped.
    for (std::size_t at = cut.start; at + cut.step <= n; at += cut.step) {
        float left = 0.0f;
        float right = 0.0f;
        for (std::size_t j = 0; j < cut.step; ++j) {
            left += points[at + j].first;
            right += points[at + j].second;
        }
        const auto count = static_cast<float>(cut.step);
        out.push_back({left / count, right / count});
    }
    return out;
}

std::vector<float> monoScopeWindow(std::span<const float> values, std::size_t target) {
    std::vector<float> out;
    const std::size_t n = values.size();
    if (n < 9 || target == 0) {
        return out;
    }
    const Cut cut = cutWindow(n, target, [&](std::size_t i) { return values[i]; });
    out.reserve((n - cut.start) / cut.step);
    for (std::size_t at = cut.start; at + cut.step <= n; at += cut.step) {
        float sum = 0.0f;
        for (std::size_t j = 0; j < cut.step; ++j) {
            sum += values[at + j];
        }
        out.push_back(sum / static_cast<float>(cut.step));
    }
    return out;
}

} // namespace MirelumeApp
