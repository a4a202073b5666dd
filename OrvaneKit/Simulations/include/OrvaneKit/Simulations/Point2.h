#pragma once
// A point or vector in the plane of a simulation, single precision (x real, y imaginary where the
// plane is the complex plane).

namespace OrvaneKit {

struct Point2 {
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const Point2&) const = default;
};

} // namespace OrvaneKit
