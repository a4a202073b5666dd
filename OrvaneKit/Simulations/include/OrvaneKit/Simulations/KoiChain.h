#pragma once
// The spine of one swimming koi: a chain of joints at a fixed spacing. The head swims along its
// heading and the body follows with limited bending, so a turn travels down the fish the way it
// does in water.
#include "OrvaneKit/Simulations/Point2.h"

#include <cstdint>
#include <vector>

namespace OrvaneKit {

struct KoiChainConfig {
    std::int64_t spineCount = 0; // joints, head included
    float spacing = 0.0f;        // distance between neighbouring joints
    float bendLimit = 0.0f;      // largest turn between neighbouring segments, rad
    float straighten = 0.0f;     // share of each segment's bend removed per advance (0 keeps, 1 removes)
    float maxHeadingRate = 0.0f; // rad/s

    bool operator==(const KoiChainConfig&) const = default;
};

class KoiChain {
public:
    // A straight chain trailing back from the head. A count of 0 or less makes a chain without
    // joints: steering still turns its heading and advancing moves nothing.
    KoiChain(const KoiChainConfig& config, Point2 head, float heading);

    const std::vector<Point2>& joints() const { return joints_; } // head first
    float heading() const { return heading_; }
    const KoiChainConfig& config() const { return config_; }

    // Turns towards the wanted heading the short way round, by at most maxHeadingRate * dt, and
    // keeps the heading in -pi..pi.
    void steer(float toward, float dt);
    // Moves the head by speed * dt along the heading and drags the body after it, every segment
    // ending exactly `spacing` long and at most `bendLimit` off the one before. Changes the joints
    // in place.
    void advance(float speed, float dt);

    bool operator==(const KoiChain&) const = default;

private:
    KoiChainConfig config_;
    std::vector<Point2> joints_;
    float heading_ = 0.0f;
};

} // namespace OrvaneKit
