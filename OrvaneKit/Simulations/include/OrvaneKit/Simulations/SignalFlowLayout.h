#pragma once
// The geometry of the signal-flow skin: round nodes for the stages of the sound path and polyline
// wires between them, along which light streaks travel. Three fixed designs (classic landscape,
// classic portrait, the exciter-chain design) drawn on a design canvas and scaled uniformly,
// centred, into the drawing area.
#include "OrvaneKit/Simulations/Point2.h"

#include <array>
#include <map>
#include <set>
#include <span>
#include <vector>

namespace OrvaneKit {

enum class NodeID {
    bell,
    touch,
    resA,
    resB,
    cloud,
    delay,
    mist,
    saturator,
    out,
    notes,
    slotA,
    slotB,
    mix,
    env,
    filter,
};

enum class WireID {
    bellToA,
    touchToB,
    aToCloud,
    bToCloud,
    cloudToDelay,
    delayToVerb,
    verbToOut,
    fbDown,
    fbUp,
    fbToB,
    notesToA,
    notesToB,
    aToMix,
    bToMix,
    mixToEnv,
    envToFilter,
    busToFilter,
    filterToA,
};

inline constexpr std::array<NodeID, 15> allNodeIDs{
    NodeID::bell,  NodeID::touch, NodeID::resA,      NodeID::resB, NodeID::cloud,
    NodeID::delay, NodeID::mist,  NodeID::saturator, NodeID::out,  NodeID::notes,
    NodeID::slotA, NodeID::slotB, NodeID::mix,       NodeID::env,  NodeID::filter,
};

inline constexpr std::array<WireID, 18> allWireIDs{
    WireID::bellToA,     WireID::touchToB,    WireID::aToCloud,  WireID::bToCloud, WireID::cloudToDelay,
    WireID::delayToVerb, WireID::verbToOut,   WireID::fbDown,    WireID::fbUp,     WireID::fbToB,
    WireID::notesToA,    WireID::notesToB,    WireID::aToMix,    WireID::bToMix,   WireID::mixToEnv,
    WireID::envToFilter, WireID::busToFilter, WireID::filterToA,
};

struct SignalFlowLayout {
    struct Node {
        Point2 center;
        float radius = 0.0f;

        bool operator==(const Node&) const = default;
    };

    struct Wire {
        std::vector<Point2> points; // at least one
        float length = 0.0f;        // polyline length in drawing units

        bool operator==(const Wire&) const = default;
    };

    std::map<NodeID, Node> nodes;
    std::map<WireID, Wire> wires;
    float unit = 0.0f;      // design units to drawing units
    bool landscape = false; // width >= height, and always for the exciter-chain design
    bool exciterChain = false;

    // The design for the area and patch, scaled into `size` (width, height) and centred.
    SignalFlowLayout(Point2 size, bool exciterChain);

    // Sum of the segment lengths in order; 0 for one point or none.
    static float length(std::span<const Point2> points);
    // The point `distance` along the polyline: the first point for a negative (or NaN) distance,
    // the last past the end, (0, 0) for no points.
    static Point2 point(std::span<const Point2> points, float distance);

    // The wire sets of the classic designs and of the exciter-chain design.
    static const std::set<WireID>& classicWires();
    static const std::set<WireID>& chainWires();

    bool operator==(const SignalFlowLayout&) const = default;
};

} // namespace OrvaneKit
