#include "modulation/model/QvModValueTrace.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

void QvModValueTrace::advance(double time, float value, std::int64_t newKey) {
    const float v = std::isfinite(value) ? value : 0.0f;
    const bool continues =
        lastTime && key && newKey == *key && time >= *lastTime && time - *lastTime <= maxGap;
    if (!continues) {
        ring.fill(v);
        lastTime = time;
        due = 0.0;
        key = newKey;
        return;
    }
    const double owed = (time - *lastTime) * rate + due;
    lastTime = time;
    // The capacity bounds the writes for any rate a caller picks; a NaN owed (a NaN rate) writes
    // nothing rather than reaching the conversion.
    const double whole = std::trunc(owed);
    const double capacity = static_cast<double>(ring.capacity());
    const double written = std::min(whole, capacity);
    due = owed - written < 1.0 ? owed - written : 0.0;
    const std::size_t count = written >= 1.0 ? static_cast<std::size_t>(written) : 0;
    for (std::size_t i = 0; i < count; ++i) ring.push(v);
}

} // namespace MirelumeApp
