#pragma once
// Outlines for the anatomy tests, written as their vertices.

#include "anatomy/geom/Polyline.h"

#include <initializer_list>
#include <utility>

namespace vocalith_test {

// An outline from its vertices in order.
inline vocalith::Polyline make(std::initializer_list<std::pair<double, double>> pts) {
    vocalith::Polyline p;
    for (auto [x, y] : pts) p.push(x, y);
    return p;
}

} // namespace vocalith_test
