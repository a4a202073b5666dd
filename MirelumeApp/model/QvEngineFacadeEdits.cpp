// Edits going out: the patch compared with what was last pushed, every changed field routed, and
// the gesture scope that keeps one host bracket per parameter open for as long as the user's
// pointer gesture lasts.
#include "model/QvEngineFacade.h"

#include "model/QvRouteLog.h"

#include <cmath>

namespace MirelumeApp {

namespace {

// Equal for the diff: no tolerance, and a number that is not a number always counts as changed.
bool sameFloat(float a, float b) { return !std::isnan(a) && !std::isnan(b) && !(a < b) && !(b < a); }

bool sameForDiff(const QvRoutedValue& a, const QvRoutedValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case QvRoutedValue::Kind::floatValue:
            return sameFloat(*a.asFloat(), *b.asFloat());
        case QvRoutedValue::Kind::intValue:
            return *a.asInt() == *b.asInt();
        case QvRoutedValue::Kind::boolValue:
            return *a.asBool() == *b.asBool();
        case QvRoutedValue::Kind::floats: {
            const auto& x = *a.asFloats();
            const auto& y = *b.asFloats();
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i)
                if (!sameFloat(x[i], y[i])) return false;
            return true;
        }
        case QvRoutedValue::Kind::bools:
            return *a.asBools() == *b.asBools();
    }
    return false;
}

} // namespace

void QvEngineFacade::diffAndPush() {
    // The patch's current parameters, not the published value that triggered this: when several
    // writes land in one turn, the first delivery routes them all and the later ones find nothing.
    const OrvaneKit::OrvanePresetParams current = patch_->params.get();
    for (const QvParamField field : allParamFields()) {
        QvRoutedValue now = extract(field, current);
        if (sameForDiff(now, extract(field, lastParams_))) continue;
        router_->route(field, now, current);
    }
    lastParams_ = current;
    refreshSnapshot();
}

// ---- gesture scopes ----

void QvEngineFacade::openScope() {
    if (router_->gestureScopeOpen()) return;
    router_->openGestureScope();
    QvRouteLog::line("ROUTE gesture-scope OPEN");
}

void QvEngineFacade::armWatchdog() {
    gestureWatchdog_ = oneShot(kGestureWatchdogSeconds, &QvEngineFacade::watchdogFired);
}

void QvEngineFacade::scheduleScopeClose() {
    foundation::MainQueue::main().post([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        if (self->dragDepth_ > 0 || self->scrollDebounce_.active()) return;
        self->router_->closeGestureScope();
        self->runPendingReseed();
        self->gestureWatchdog_.cancel();
    });
}

void QvEngineFacade::scrollDebounceFired() {
    scrollDebounce_.cancel();
    if (dragDepth_ == 0) scheduleScopeClose();
}

void QvEngineFacade::watchdogFired() {
    QvRouteLog::line(
        "ROUTE gesture-scope WATCHDOG \xE2\x80\x94 forcing close after 60.0s; an onEnded was lost");
    dragDepth_ = 0;
    scrollDebounce_.cancel();
    gestureWatchdog_.cancel();
    router_->closeGestureScope();
    runPendingReseed();
}

void QvEngineFacade::closePointerGestureScope() {
    dragDepth_ = 0;
    scrollDebounce_.cancel();
    gestureWatchdog_.cancel();
    router_->closeGestureScope();
    runPendingReseed();
}

void QvEngineFacade::simulateGestureOpen() {
    ++dragDepth_;
    openScope();
}

void QvEngineFacade::simulateGestureClose() {
    if (dragDepth_ >= 2) {
        --dragDepth_;
        return;
    }
    dragDepth_ = 0;
    router_->closeGestureScope();
    runPendingReseed();
}

void QvEngineFacade::runPendingReseed() {
    if (!reseedPending_) return;
    reseedPending_ = false;
    loadToken.set(loadToken.get() + 1);
}

} // namespace MirelumeApp
