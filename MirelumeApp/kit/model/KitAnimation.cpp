/*
 * Computes easing and spring curves as functions of elapsed seconds, and moves one value along
 * them from a repeating main-queue timer. `animate` stores the end points, curve and callback;
 * each tick then asks the curve whether it has finished and otherwise interpolates by its
 * progress. Position comes from the clock, not from a count of ticks, so a late tick jumps ahead
 * and the animation does not run longer.
 */
#include "kit/model/KitAnimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace MirelumeApp {
namespace {

// Spring displacement as a fraction of the starting distance, released at rest.
double springRemaining(double t, double response, double zeta) {
    const double w0 = 2.0 * std::numbers::pi / std::max(response, 1e-6);
    // At zeta = 1 the damped frequency wd would be 0 and the sine term would divide by it, so
    // critical damping has its own formula, which also serves larger zeta.
    if (zeta < 1.0) {
        const double wd = w0 * std::sqrt(1.0 - zeta * zeta);
        return std::exp(-zeta * w0 * t) * (std::cos(wd * t) + zeta * w0 / wd * std::sin(wd * t));
    }
    return (1.0 + w0 * t) * std::exp(-w0 * t);
}

} // namespace

double AnimationCurve::progress(double t) const {
    if (t <= 0) return 0.0;
    switch (kind) {
        case Kind::easeOut: {
            if (duration <= 0 || t >= duration) return 1.0;
            const double u = 1.0 - t / duration;
            return 1.0 - u * u * u;
        }
        case Kind::easeInOut: {
            if (duration <= 0 || t >= duration) return 1.0;
            const double u = t / duration;
            // Both halves meet at 0.5: u = 0.5 gives v = 1 and 1 - 1/2, while u = 0.75 gives v =
            // 0.5 and 0.9375.
            if (u < 0.5) return 4.0 * u * u * u;
            const double v = 2.0 - 2.0 * u;
            return 1.0 - v * v * v / 2.0;
        }
        case Kind::spring:
            return 1.0 - springRemaining(t, response, dampingFraction);
        case Kind::linearRepeat:
            return duration <= 0 ? 1.0 : std::fmod(t, duration) / duration;
    }
    return 1.0;
}

bool AnimationCurve::finished(double t) const {
    switch (kind) {
        case Kind::easeOut:
        case Kind::easeInOut:
            return t >= duration;
        case Kind::spring: {
            // At rest once the envelope of the motion is below a thousandth of the distance.
            const double w0 = 2.0 * std::numbers::pi / std::max(response, 1e-6);
            const double zeta = std::min(dampingFraction, 1.0);
            // The factor 1 + w0 * t bounds the oscillating part, because sin(wd * t) / wd never
            // exceeds t. A momentary crossing of the target therefore does not count as rest.
            const double envelope = std::exp(-zeta * w0 * t) * (1.0 + w0 * t);
            return t > 0 && envelope < 1e-3;
        }
        case Kind::linearRepeat:
            return false;
    }
    return true;
}

void KitAnimator::animate(double from, double to, AnimationCurve curve, std::function<void(double)> apply,
                          bool reduceMotion) {
    // Comes before the early returns, so an empty callback or reduced motion also ends the running
    // animation.
    stop();
    if (!apply) return;
    if (reduceMotion) {
        apply(to);
        return;
    }
    from_ = from;
    to_ = to;
    curve_ = curve;
    apply_ = std::move(apply);
    start_ = foundation::uptime();
    timer_ = foundation::MainQueue::main().startTimer(1.0 / 60.0, [this] { tick(); });
}

void KitAnimator::stop() { timer_.cancel(); }

void KitAnimator::tick() {
    const double t = static_cast<double>(foundation::uptime() - start_) * 1e-9;
    if (curve_.finished(t)) {
        timer_.cancel();
        // Passes the exact target, since a spring may still be just under a thousandth of the
        // distance away.
        apply_(to_);
        return;
    }
    apply_(from_ + (to_ - from_) * curve_.progress(t));
}

} // namespace MirelumeApp
