#include "model/ModTelemetryPoll.h"

namespace MirelumeApp {

ModTelemetryPoll::ModTelemetryPoll(OrvaneKit::OrvaneEngine& engine, std::shared_ptr<MovementValuesBox> box,
                                   double hz)
    : engine_(engine), box_(std::move(box)), hz_(hz) {}

void ModTelemetryPoll::activate() {
    if (timer_.active()) return;
    // The timer belongs to the poll and is cancelled when the poll goes, so its job never sees a
    // released poll.
    timer_ = foundation::MainQueue::main().startTimer(
        kInterval, [this] { refreshNow(); }, /*fireNow=*/true);
}

void ModTelemetryPoll::deactivate() {
    timer_.cancel();
    if (box_) box_->values.clear();
}

void ModTelemetryPoll::refreshNow() {
    if (!box_) return;
    const auto values = engine_.modTargetValues();
    const auto active = engine_.modTargetActive();
    decltype(box_->values) next;
    for (const auto target : active) {
        const auto found = values.find(target);
        if (found != values.end()) next.emplace(target, found->second);
    }
    box_->values = std::move(next);
}

} // namespace MirelumeApp
