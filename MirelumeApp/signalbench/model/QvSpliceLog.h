#pragma once
// The tape splices the bench has seen lately: the 64 newest, oldest first, kept for 2.5 s.
#include <array>

namespace MirelumeApp {

struct QvSpliceEvent {
    // The tick time the bench saw it.
    double t = 0.0;
    // Tape position and magnitude, 0 to 1.
    float pos = 0.0f;
    float mag = 0.0f;
    int head = 0;
};

class QvSpliceLog {
public:
    static constexpr int kCapacity = 64;
    static constexpr double kKeepSeconds = 2.5;

    std::array<QvSpliceEvent, kCapacity> buffer{};
    int count = 0;

    // A full log drops its oldest event first.
    void append(const QvSpliceEvent& event);
    // Drops the events older than 2.5 s before `now`.
    void prune(double now);
    void clear() { count = 0; }
};

} // namespace MirelumeApp
