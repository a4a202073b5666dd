#include "OrvaneKit/OrvaneModSlot.h"

#include <algorithm>
#include <limits>

namespace OrvaneKit {

namespace {
// Values set in code or read from a document may exceed 32 bits; clamping keeps their sign and
// order where wrapping would turn a huge count into a negative one.
std::int32_t clampTo32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
} // namespace

OrvaneModSlotC OrvaneModSlot::cStruct() const {
    OrvaneModSlotC c{};
    c.type = rawValue(type);
    c.shape = clampTo32(shape);
    c.sync = sync ? 1 : 0;
    c.rateHz = rateHz;
    c.divisionBeats = divisionBeats;
    c.bipolar = bipolar ? 1 : 0;
    c.euHits = clampTo32(euHits);
    c.euSteps = clampTo32(euSteps);
    c.euRotation = clampTo32(euRotation);
    c.euMorph = euMorph;
    const std::size_t count = std::min<std::size_t>(routes.size(), maxRoutes);
    c.routeCount = static_cast<std::int32_t>(count);
    for (std::size_t i = 0; i < maxRoutes; ++i) {
        c.targets[i] = i < count ? rawValue(routes[i].target) : -1;
        c.depths[i] = i < count ? routes[i].depth : 0.0f;
    }
    return c;
}

} // namespace OrvaneKit
