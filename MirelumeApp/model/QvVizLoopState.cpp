/*
 * Each setter stores one input and lets refresh compare the wanted loop state with the current
 * one, so the caller hears only of transitions. A repeated value gives none.
 */
#include "model/QvVizLoopState.h"

namespace MirelumeApp {

QvVizLoopState::Change QvVizLoopState::setInWindow(bool inWindow) {
    inWindow_ = inWindow;
    return refresh();
}

QvVizLoopState::Change QvVizLoopState::setExposed(bool exposed) {
    exposed_ = exposed;
    return refresh();
}

QvVizLoopState::Change QvVizLoopState::setMinimised(bool minimised) {
    minimised_ = minimised;
    return refresh();
}

QvVizLoopState::Change QvVizLoopState::setCovered(bool covered) {
    covered_ = covered;
    return refresh();
}

QvVizLoopState::Change QvVizLoopState::refresh() {
    if (!inWindow_ || fatal_) {
        if (!hasLink_) return Change::none;
        hasLink_ = false;
        paused_ = false;
        return Change::stopped;
    }
    const bool pause = !exposed_ || minimised_ || covered_;
    if (!hasLink_) {
        hasLink_ = true;
        paused_ = pause;
        // A link made while hidden answers paused, so the first frames may be announced by resumed
        // without a started before it.
        return pause ? Change::paused : Change::started;
    }
    if (pause == paused_) return Change::none;
    paused_ = pause;
    return pause ? Change::paused : Change::resumed;
}

} // namespace MirelumeApp
