#pragma once
// The arithmetic of the full layout's middle and lower panels that needs no painter: the
// modulation targets' display names, which samples of a trace ring are drawn, which tape heads the
// selected modulation slot reaches, and how a grain record sorts into a colour bucket and an
// opacity level.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace MirelumeApp {

class QvBenchPoll;

namespace QvBenchFull {

// "head1Speed" -> "Head 1 Speed": a blank before every upper-case letter or digit, the first
// character upper-cased; "Unknown" for no key.
std::string targetDisplayName(const char* key);
// The engine's 52 target keys as display names, built once.
const std::array<std::string, 52>& targetDisplayNames();

// Calls `visit(age)` (0 = newest) for the samples a trace of a ring of `size` samples after
// `pushCount` pushes draws, oldest first: the oldest, then every `step`-th age counted from the
// push stream (so the chosen samples scroll with the data instead of shimmering), then the newest.
// Rings of fewer than two samples draw nothing.
template <class Visit> void forEachTraceAge(std::size_t size, std::uint64_t pushCount, Visit&& visit) {
    if (size < 2) return;
    const std::uint64_t n = size;
    const std::uint64_t step = std::max<std::uint64_t>(1, (n + 79) / 80);
    visit(static_cast<std::size_t>(n - 1));
    // No pushes yet wraps to the largest count, as the stream's phase is taken modulo the step.
    const std::uint64_t r = (pushCount - 1) % step;
    if (r < n) {
        std::uint64_t k = r + step * ((n - 1 - r) / step);
        if (k == n - 1) k = k >= step ? k - step : 0;
        while (k > 0) {
            visit(static_cast<std::size_t>(k));
            if (k < step) break;
            k -= step;
        }
    }
    visit(0);
}
inline std::size_t traceStep(std::size_t size) { return std::max<std::size_t>(1, (size + 79) / 80); }

// Whether the selected slot routes to any target of tape head `head` + 1 (a raw key starting with
// "head1", "head2" or "head3"), whatever its depths.
bool selectedHead(int head, const QvBenchPoll& poll, std::optional<int> selectedMod);

// Grain buckets: one per head colour and one for grains of no head.
inline constexpr int kHeadColours = 3;
inline constexpr int kGrainLevels = 5;
inline constexpr int kGrainBuckets = (kHeadColours + 1) * kGrainLevels;
// The colour bucket of a grain's float head: rounded half away from zero after clamping, so no
// float is converted out of range; negative or not finite is the unassigned bucket.
int grainColourBucket(float head);
// The opacity level 0 ... 4 of an envelope value.
int grainLevel(float envelope);

} // namespace QvBenchFull

} // namespace MirelumeApp
