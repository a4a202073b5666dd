#pragma once

#include "anatomy/geom/OutlineIndex.h"
#include "anatomy/geom/Polyline.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vocalith {

// Fixed scratch for measuring lines, owned by the tract so that sampling never allocates.
struct AreaScratch {
    static constexpr std::size_t kCapacity = 64;
    std::array<double, kCapacity> hits1{};
    std::array<double, kCapacity> hits2{};
    std::array<std::uint8_t, kCapacity> exits{};
};

// Result of measuring one line between the two walls.
struct LineRecord {
    bool found = false;
    Point inner{};
    Point outer{};
    double gap = 0.0;
};

enum class LineMode { Straight, Fan };

// Measures the air gap along o + t·d (d of unit length) between the nearest outer-wall crossing
// within tmax and the inner wall. Straight lines take the last inner crossing before the outer
// wall; fan lines subtract the tongue material lying in front of the origin. The indices, when
// given, must have been built from the walls as they are now; they only save work.
LineRecord measure_line(const Polyline& outer, const Polyline& inner, Point o, Point d, double tmax,
                        LineMode mode, double s, AreaScratch& scratch,
                        const OutlineIndex* outer_index = nullptr, const OutlineIndex* inner_index = nullptr);

} // namespace vocalith
