/*
 * Turns pointer positions and the double-click into edits of a bound value: both end in write(),
 * which drops an unchanged value and otherwise sets it before reporting it, while the static
 * helpers only compute geometry and text.
 */
#include "panels/resonator/model/ExciterMixFaderModel.h"

#include <algorithm>
#include <cstdio>

namespace MirelumeApp {

float ExciterMixFaderModel::valueAt(double position, double length) {
    // The negated test also catches a length that is not a number, which would otherwise reach the
    // division.
    if (!(length > 0)) return 0.0f;
    return static_cast<float>(std::clamp(position / length, 0.0, 1.0));
}

bool ExciterMixFaderModel::write(float next) {
    // Exact comparison: the same value is no change, however it was reached.
    if (next == value()) return false;
    if (inputs_.setValue) inputs_.setValue(next);
    if (inputs_.onChange) inputs_.onChange(next);
    return true;
}

bool ExciterMixFaderModel::pointerAt(double position, double length) {
    return write(valueAt(position, length));
}

bool ExciterMixFaderModel::restoreDefault() { return write(inputs_.defaultValue); }

double ExciterMixFaderModel::fillLength(float value, double length) {
    const double shown = std::clamp(static_cast<double>(value), 0.0, 1.0);
    return shown * std::max(length, 0.0);
}

std::string ExciterMixFaderModel::accessibleValue(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(value) * 100.0);
    return text;
}

} // namespace MirelumeApp
