#pragma once

#include "anatomy/geom/Polyline.h"

#include <cstdint>
#include <vector>

namespace vocalith {

// One measuring line across the airway.
struct GridSample {
    Point inner{};         // where the line meets the inner wall (tongue or floor side)
    Point outer{};         // where the line meets the outer wall
    Point mid{};           // midpoint of inner and outer
    double distance = 0.0; // air gap along the line (cm), after corrections
    double area = 0.0;     // cross-sectional area (cm²)
    double position = 0.0; // distance along the tract from the glottis (cm)
    std::uint8_t kind = 0; // 1 pharyngeal, 2 oral, 3 labial
};

// The area function of one tract shape, larynx to lips.
struct HumanFrame {
    std::vector<GridSample> samples;
    double branch_position = 0.0;  // end of the pharynx run, start of the oral run
    double incisor_position = 0.0; // first labial sample
    double length = 0.0;           // glottis to lips
    double port_area = 0.0;        // velopharyngeal port
};

} // namespace vocalith
