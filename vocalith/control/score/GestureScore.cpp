#include "control/score/GestureScore.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vocalith {

GestureScore::GestureScore() { gestures_.reserve(kCapacity); }

void GestureScore::add_all(std::span<const Gesture> gestures) noexcept {
    const std::size_t room = kCapacity - gestures_.size();
    const std::size_t n = std::min(room, gestures.size());
    // Within the reserved capacity, so this never allocates.
    gestures_.insert(gestures_.end(), gestures.begin(), gestures.begin() + static_cast<std::ptrdiff_t>(n));
}

SlotOutputs GestureScore::evaluate(double now) const noexcept {
    std::array<double, kSlotCount> W{};
    std::array<double, kSlotCount> S{};
    std::array<double, kSlotCount> R;
    R.fill(1.0);

    for (const Gesture& g : gestures_) {
        const double e = envelope(g, now);
        const double w = e * g.weight;
        const bool contributes = e > 0.0;
        bool reportsRate = false;
        if (g.is_rate_gesture()) {
            if (now < g.start()) continue;
            // While sounding, and for its linger time after fading, the rate still applies.
            // An infinite factor is ignored rather than let it blow up the follower.
            reportsRate = now <= g.keep_until() && std::isfinite(*g.rate);
            if (!contributes && !reportsRate) continue;
        } else if (!contributes) {
            continue;
        }
        for (std::size_t k = 0; k < kSlotCount; ++k) {
            const double t = g.targets[k];
            if (std::isnan(t)) continue;
            if (contributes) {
                W[k] += w;
                S[k] += w * t;
            }
            if (reportsRate) R[k] = std::max(R[k], *g.rate);
        }
    }

    SlotOutputs out;
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        SlotOutput& o = out[k];
        const double value = W[k] > 0.0 ? S[k] / W[k] : 0.0;
        // A slot whose blend is not finite (infinite targets or weights) counts as untouched,
        // so nothing downstream ever receives NaN or infinity from the score.
        if (std::isfinite(W[k]) && std::isfinite(value)) {
            o.value = value;
            o.weight = W[k];
        } else {
            o.value = 0.0;
            o.weight = 0.0;
        }
        o.rate = std::isfinite(R[k]) ? R[k] : 1.0;
    }
    return out;
}

void GestureScore::prune(double now, double dt) noexcept {
    // Compared as truncated doubles: no float-to-int conversion of a possibly huge or NaN time.
    if (std::trunc(now * 10.0) == std::trunc((now - dt) * 10.0)) return;
    const double limit = now - kPruneGrace;
    std::erase_if(gestures_, [limit](const Gesture& g) { return g.keep_until() <= limit; });
}

void GestureScore::release(double group, double now) noexcept {
    const auto inGroup = [group](const Gesture& g) { return g.group.has_value() && *g.group == group; };

    std::erase_if(gestures_, [&](const Gesture& g) { return inGroup(g) && g.start() >= now; });

    for (Gesture& g : gestures_) {
        if (!inGroup(g) || !(g.releaseAt > now)) continue;
        if (g.onset <= now) {
            g.releaseAt = now;
            continue;
        }
        // Still rising: place the falling ramp so that it passes through the current level now,
        // so the cut is free of a jump.
        const double a = std::max(g.attack, kMinimumRamp);
        const double e = 0.5 - 0.5 * std::cos(std::numbers::pi * (now - g.start()) / a);
        double theta = std::acos(std::clamp(2.0 * e - 1.0, -1.0, 1.0)) / std::numbers::pi;
        if (std::isnan(theta)) theta = 0.0; // unreadable level (non-finite ramp): cut as if holding
        const double r = std::max(g.release, kMinimumRamp);
        g.releaseAt = now - theta * r;
        g.onset = g.releaseAt;
    }
}

} // namespace vocalith
