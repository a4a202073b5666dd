#include "RzTuningTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rz::tuning {

namespace {

// Periods of thousands of cents over 127 notes (or a reference near the top of the double
// range) would leave the range; the pitch then stops at the largest or smallest usable value.
double usableFrequency(double hz) {
    if (std::isnan(hz)) return std::numeric_limits<double>::min();
    return std::clamp(hz, std::numeric_limits<double>::min(), std::numeric_limits<double>::max());
}

} // namespace

RzTuningTable makeTuningTable(const RzScalaFile& scale, int referenceNote, double referenceHz) {
    RzTuningTable table;
    table.scale = scale;
    table.referenceNote = referenceNote;
    table.referenceHz = referenceHz;
    const int64_t degrees = scale.noteCount;
    for (int64_t i = 0; i < kMidiNoteCount; ++i) {
        double hz = referenceHz;
        if (degrees >= 1) {
            // 64-bit so a reference note anywhere in the int range cannot overflow the difference.
            const int64_t diff = i - referenceNote;
            const int64_t periods = diff >= 0 ? diff / degrees : -((-diff + degrees - 1) / degrees);
            const int64_t degree = diff - periods * degrees;
            const double cents = static_cast<double>(periods) * scale.periodCents +
                                 scale.degreeCents[static_cast<size_t>(degree)];
            hz = referenceHz * std::exp2(cents / 1200.0);
        }
        table.frequencyHz[static_cast<size_t>(i)] = usableFrequency(hz);
    }
    return table;
}

} // namespace rz::tuning
