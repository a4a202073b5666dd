/*
 * Keeps splice events in a flat array with the oldest at index 0, moving the rest down when the
 * front goes. prune() stops at the first event young enough to keep, so append() must be called in
 * time order.
 */
#include "signalbench/model/QvSpliceLog.h"

#include <algorithm>

namespace MirelumeApp {

void QvSpliceLog::append(const QvSpliceEvent& event) {
    if (count == kCapacity) {
        std::copy(buffer.begin() + 1, buffer.end(), buffer.begin());
        --count;
    }
    buffer[static_cast<std::size_t>(count)] = event;
    ++count;
}

void QvSpliceLog::prune(double now) {
    int first = 0;
    while (first < count && buffer[static_cast<std::size_t>(first)].t < now - kKeepSeconds) ++first;
    if (first == 0) return;
    std::copy(buffer.begin() + first, buffer.begin() + count, buffer.begin());
    count -= first;
}

} // namespace MirelumeApp
