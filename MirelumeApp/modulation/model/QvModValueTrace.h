#pragma once
// A short history of one slot's output, written on a fixed grid of 1/rate seconds from whatever
// moments the screen happens to redraw: each advance pushes the value it was given once per grid
// step that passed (a sample-and-hold record), carrying the fraction of a step to the next advance.
// The first advance, a new key (another slot, or the polarity flipped), a clock that went back or a
// pause longer than `maxGap` refill the ring with the current value instead.
#include "model/QvRing.h"

#include <cstdint>
#include <optional>

namespace MirelumeApp {

struct QvModValueTrace {
    // 60 samples at 15 per second: four seconds of history.
    static constexpr std::size_t kCapacity = 60;

    QvRing ring{kCapacity};
    double rate = 15.0;
    double maxGap = 1.0;
    std::optional<double> lastTime;
    double due = 0.0;
    std::optional<std::int64_t> key;

    // In place; allocates nothing. A value that is not finite is recorded as 0.
    void advance(double time, float value, std::int64_t key);
};

// One mutable trace owned by a view for as long as the view lives. Advancing it announces nothing:
// the owner's own 15 Hz tick is what redraws.
class QvModValueTraceStore {
public:
    QvModValueTrace trace;
};

} // namespace MirelumeApp
