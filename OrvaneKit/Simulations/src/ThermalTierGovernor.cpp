/*
 * Turns heat pressure into a tier offset that drops at once and recovers slowly. Critical pressure
 * holds it at -2 or lower and serious at -1 or lower, while fair keeps the offset but restarts the
 * wait.
 */
#include "OrvaneKit/Simulations/ThermalTierGovernor.h"

#include <algorithm>

namespace OrvaneKit {

std::int64_t ThermalTierGovernor::update(Pressure pressure, double now) {
    switch (pressure) {
        case Pressure::critical:
            offset_ = std::min<std::int64_t>(offset_, -2);
            nominalSince_.reset();
            break;
        case Pressure::serious:
            offset_ = std::min<std::int64_t>(offset_, -1);
            nominalSince_.reset();
            break;
        case Pressure::fair:
            nominalSince_.reset();
            break;
        case Pressure::nominal:
            if (offset_ >= 0) {
                nominalSince_.reset();
            } else if (!nominalSince_) {
                nominalSince_ = now;
            } else if (now - *nominalSince_ >= recoveryDelay_) {
                // A clock running backwards gives a negative difference and so never recovers early.
                offset_ += 1;
                // Restarting the wait gives back one step per delay: from -2, unbroken nominal
                // pressure needs two full delays to reach 0.
                nominalSince_ = now;
            }
            break;
    }
    return offset_;
}

} // namespace OrvaneKit
