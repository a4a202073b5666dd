// Lookups over the host parameter table.
#include "ParamRegistry.h"

#include <algorithm>
#include <cmath>

namespace qvbrain {

int paramCount() { return kParamCount; }

const ParamInfo* paramInfo(int i) { return &kParams[i]; }

int auAddressForParam(int i) {
    return static_cast<unsigned>(i) < static_cast<unsigned>(kParamCount) ? kAuAddress[i] : -1;
}

int paramForAuAddress(int address) {
    for (int i = 0; i < kParamCount; ++i)
        if (kAuAddress[i] == address) return i;
    return -1;
}

bool isAutoTransportParam(int i) { return i >= param::autoSync && i <= param::autoRateFree; }

bool isAutoPatternParam(int i) { return i >= param::autoTuringLength && i <= param::autoTuringDensity; }

int autoTuringLengthSteps(double value) {
    if (!std::isfinite(value)) return 8;
    // Clamp before converting so a huge value cannot overflow the conversion.
    const double n = std::clamp(std::round(value), 0.0, 7.0);
    return kAutoTuringLengthSteps[static_cast<int>(n)];
}

} // namespace qvbrain
