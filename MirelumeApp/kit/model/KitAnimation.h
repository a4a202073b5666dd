#pragma once
// The kit's animations (ease-out, ease-in-out, spring, linear repeat) as plain value curves, stepped on the
// foundation's main-queue clock, so tests move them with the fake clock. With reduce-motion on,
// every change is immediate.
#include "foundation/MainQueue.h"

#include <functional>
#include <memory>

namespace MirelumeApp {

struct AnimationCurve {
    enum class Kind { easeOut, spring, linearRepeat, easeInOut };
    Kind kind = Kind::easeOut;
    double duration = 0.35;         // ease-out and ease-in-out: seconds; linear repeat: one period
    double response = 0.25;         // spring: seconds per oscillation of the undamped spring
    double dampingFraction = 0.825; // spring: 1 is critical damping

    static AnimationCurve easeOut(double seconds) { return {Kind::easeOut, seconds, 0.25, 0.825}; }
    static AnimationCurve easeInOut(double seconds) { return {Kind::easeInOut, seconds, 0.25, 0.825}; }
    static AnimationCurve spring(double response = 0.25, double dampingFraction = 0.825) {
        return {Kind::spring, 0.0, response, dampingFraction};
    }
    static AnimationCurve linearRepeat(double period) { return {Kind::linearRepeat, period, 0.25, 0.825}; }

    // Progress from 0 (start) towards 1 (target) after `t` seconds; a spring may overshoot 1.
    double progress(double t) const;
    // Whether the animation has come to rest at the target (never for a linear repeat).
    bool finished(double t) const;
};

// Runs one animated value at a time: a new `animate` replaces the running one.
class KitAnimator {
public:
    KitAnimator() = default;
    ~KitAnimator() { stop(); }
    KitAnimator(const KitAnimator&) = delete;
    KitAnimator& operator=(const KitAnimator&) = delete;

    // Moves from `from` to `to`, calling `apply` at every 1/60 s tick of the main queue and once
    // with exactly `to` at the end; with `reduceMotion`, calls `apply(to)` at once.
    void animate(double from, double to, AnimationCurve curve, std::function<void(double)> apply,
                 bool reduceMotion = false);
    void stop();
    bool running() const { return timer_.active(); }

private:
    void tick();

    double from_ = 0, to_ = 0;
    AnimationCurve curve_;
    std::function<void(double)> apply_;
    std::int64_t start_ = 0;
    foundation::Timer timer_;
};

} // namespace MirelumeApp
