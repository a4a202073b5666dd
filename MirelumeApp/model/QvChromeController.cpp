/*
 * Shows and hides the chrome around a maximized hero view. Activity is recorded in the shared
 * state, synchronise publishes that state, and an idle clock hides the chrome once no activity has
 * come for the timeout. Outside the maximized view the clock leaves the chrome visible and stops.
 */
#include "model/QvChromeController.h"

#include <utility>

namespace MirelumeApp {

QvChromeController::QvChromeController(bool heroMaximized, Setup setup)
    : setup_(std::move(setup)), heroMaximized_(heroMaximized) {}

double QvChromeController::now() { return static_cast<double>(foundation::uptime()) * 1e-9; }

QvLayoutMode QvChromeController::layout(double width, double height) {
    const QvLayoutMode mode = layoutModeFor(width, height, heroMaximized_);
    const std::pair size{width, height};
    // Only a new size is traced; a mode change at the same size is not.
    if (lastSize_ != size) {
        lastSize_ = size;
        setup_.trace.line(layoutLine(width, height, mode));
    }
    return mode;
}

void QvChromeController::markActivity() { box_->state = QvChromeAutoHide{true, now()}; }

void QvChromeController::hover(bool activePhase) {
    if (!heroMaximized_ || !activePhase) return;
    markActivity();
    // The limiter is asked only while tracing is on.
    if (setup_.trace.enabled() && box_->hoverLog.shouldFire(now()))
        setup_.trace.line("VIZMAX hover active (rate-limited 1/s)");
    synchronise();
}

void QvChromeController::setHeroMaximized(bool maximized) {
    if (maximized == heroMaximized_) return;
    heroMaximized_ = maximized;
    const bool scripted = setup_.scripted && setup_.scripted();
    // Scripted runs do not overwrite the user's stored choice.
    if (setup_.defaults && !scripted) setup_.defaults->set(kMaximizedKey, maximized);
    markActivity();
    synchronise();
    // Needed although synchronise can restart the clock: it returns early when the chrome was
    // already visible.
    restartIdleClock();
}

void QvChromeController::synchronise() {
    const bool visible = box_->state.isVisible;
    // Also ends the mutual calls between synchronise and the idle clock.
    if (chromeVisible.get() == visible) return;
    chromeVisible.set(visible);
    setup_.trace.line(visible ? "VIZMAX chrome SHOW" : "VIZMAX chrome HIDE");
    restartIdleClock();
}

void QvChromeController::restartIdleClock() {
    idleClock_.cancel();
    if (!chromeVisible.get()) return;
    markActivity();
    runIdleClock();
}

void QvChromeController::runIdleClock() {
    const double t = now();
    const auto& last = box_->state.lastActivity;
    // Hovering over visible chrome only moves lastActivity. The pending timer then finds time left
    // and waits for the remainder.
    const double wait = last ? *last + QvChromeAutoHide::kIdleTimeout - t : QvChromeAutoHide::kIdleTimeout;
    if (wait > 0.0) {
        // A one-shot: the firing cancels the repeat first. The timer dies with the controller.
        idleClock_ = foundation::MainQueue::main().startTimer(wait, [this] {
            idleClock_.cancel();
            runIdleClock();
        });
        return;
    }
    bool visible = true;
    if (heroMaximized_) {
        if (!last) {
            box_->state.lastActivity = t;
        } else {
            visible = t - *last < QvChromeAutoHide::kIdleTimeout;
        }
    }
    box_->state.isVisible = visible;
    synchronise();
}

} // namespace MirelumeApp
