/*
 * Sizes a tube in whole segments for the simulation rate and samples its area profile before
 * adding it to the network.
 */
#include "creatures/CreatureBuild.h"

#include "airway/network/AirConstants.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vocalith::creatures {

std::size_t tube_segments(double length, const TubeOptions& options, double sample_rate) {
    const double per_segment = air::kSoundSpeed / sample_rate / 0.93 * options.scale;
    // Rounding down keeps segments from getting shorter than per_segment, until the minimum takes
    // over: a quotient of 12.9 gives 12, while 2.4 gives 3 with the default minimum.
    const double n = std::floor(length / per_segment);
    if (std::isnan(n)) return 0;
    const double lo = static_cast<double>(options.minimum);
    const double hi = static_cast<double>(options.maximum);
    // Clamped as a double first so an infinite quotient cannot overflow the conversion.
    return static_cast<std::size_t>(std::max(lo, std::min(n, hi)));
}

Tube tube(AirwayNetwork& net, std::string name, const AreaProfile& area, const TubeOptions& options,
          double sample_rate, double length) {
    TubeSpec spec;
    spec.wall = options.wall;
    spec.name = std::move(name);
    spec.segments = tube_segments(length, options, sample_rate);
    spec.length = length;
    spec.perimeter = options.perimeter;
    spec.loss = options.loss;
    spec.wall_radiation = options.wall_radiation;
    // Four segments are sampled at 0.125, 0.375, 0.625 and 0.875. With zero segments the loop
    // never runs, so the division by n is never reached.
    if (area.along) {
        std::vector<double> list(spec.segments);
        const double n = static_cast<double>(spec.segments);
        for (std::size_t i = 0; i < list.size(); ++i)
            list[i] = area.along((static_cast<double>(i) + 0.5) / n);
        spec.area = std::move(list);
    } else {
        spec.area = area.uniform;
    }
    return net.add_tube(spec);
}

} // namespace vocalith::creatures
