#include "voice/human_voice/ContactCorrection.h"

#include <cstddef>

namespace vocalith {
namespace {

// Positions in front of this pass through the tract's forward map, which compresses x by 0.86;
// the correction is expanded by the same factor so the tract point moves by the intended amount.
constexpr double kForwardMapStart = 0.5;
constexpr double kForwardMapSlope = 0.86;

bool push_out(double distance, Point normal, double threshold, double s, std::size_t sx, std::size_t sy,
              ArticulatorBank& bank) noexcept {
    if (!(threshold > distance)) return false;
    const double e = threshold - distance;
    const double f = bank.position[sx] > kForwardMapStart ? 1.0 / kForwardMapSlope : 1.0;
    bank.position[sx] += e * normal.x * f / s;
    bank.position[sy] += e * normal.y / s;
    // Only the motion into the palate is cancelled; sliding along it is left alone.
    const double k = normal.x * bank.velocity[sx] * s / f + normal.y * bank.velocity[sy] * s;
    if (k < 0.0) {
        bank.velocity[sx] -= normal.x * k * f / s;
        bank.velocity[sy] -= normal.y * k / s;
    }
    return true;
}

} // namespace

bool correct_contact(const ContactResults& c, double s, double margin, ArticulatorBank& bank) noexcept {
    const double threshold = -margin * s;
    const bool blade = push_out(c.blade_distance, c.blade_normal, threshold, s, Slot::ttX, Slot::ttY, bank);
    const bool dorsum =
        push_out(c.dorsum_distance, c.dorsum_normal, threshold, s, Slot::tbX, Slot::tbY, bank);
    return blade || dorsum;
}

} // namespace vocalith
