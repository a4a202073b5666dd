/*
 * Places a signal-flow diagram, made of round nodes and the wires between them, inside a view of a
 * given size. Three fixed designs are written in their own canvas units, and the constructor picks
 * one, scales it evenly, centres it and stores the placed nodes and wires with their lengths. The
 * static helpers length and point measure a polyline and find a position along it. The wire sets
 * are read from the same design tables, so they follow any change there.
 */
#include "OrvaneKit/Simulations/SignalFlowLayout.h"

#include "SimMath.h"

#include <algorithm>
#include <cmath>

namespace OrvaneKit {

namespace {

// Centre and radius are in canvas units; the constructor scales both by the same factor, so
// circles stay round.
struct DesignNode {
    NodeID id;
    Point2 center;
    float radius;
};

// Only views the points, so the array behind it must outlive the wire; the tables below have
// static storage.
struct DesignWire {
    WireID id;
    std::span<const Point2> points;
};

// Ties the node and wire tables to the canvas their coordinates were written for; changing the
// canvas alone would shift and rescale the whole drawing.
struct Design {
    Point2 canvas;
    std::span<const DesignNode> nodes;
    std::span<const DesignWire> wires;
};

// ---- classic landscape, 1160 x 650

constexpr DesignNode kLandscapeNodes[] = {
    {NodeID::bell, {180, 238}, 44}, {NodeID::touch, {180, 415}, 24},     {NodeID::resA, {452, 168}, 68},
    {NodeID::resB, {452, 352}, 52}, {NodeID::cloud, {698, 251}, 80},     {NodeID::delay, {844, 250}, 40},
    {NodeID::mist, {968, 250}, 70}, {NodeID::saturator, {452, 560}, 50}, {NodeID::out, {1108, 250}, 20},
};
// Wire ends are written out and not computed from the nodes, so moving or resizing a node needs
// its wires edited too. For example, the cloud's right edge is 698 + 80 = 778, where
// kLCloudToDelay starts, and it ends at the delay's left edge, 844 - 40 = 804.
constexpr Point2 kLBellToA[] = {{214, 238}, {340, 238}, {340, 168}, {380, 168}};
constexpr Point2 kLTouchToB[] = {{198, 415}, {340, 415}, {340, 352}, {396, 352}};
constexpr Point2 kLAToCloud[] = {{524, 168}, {566, 168}, {566, 232}, {592, 232}};
constexpr Point2 kLBToCloud[] = {{508, 352}, {566, 352}, {566, 270}, {592, 270}};
constexpr Point2 kLCloudToDelay[] = {{778, 250}, {804, 250}};
constexpr Point2 kLDelayToVerb[] = {{884, 250}, {898, 250}};
constexpr Point2 kLVerbToOut[] = {{1038, 250}, {1088, 250}};
// The feedback path branches off the cloud-to-delay wire at x = 800, between its ends 778 and 804,
// and runs to the saturator's right edge, 452 + 50 = 502.
constexpr Point2 kLFbDown[] = {{800, 250}, {800, 560}, {502, 560}};
// Leaves from the saturator's left edge, 452 - 50 = 402, and passes below the other nodes before
// rising to the bell.
constexpr Point2 kLFbUp[] = {{402, 560}, {146, 560}, {146, 266}};
constexpr Point2 kLFbToB[] = {{452, 506}, {452, 408}};
const DesignWire kLandscapeWires[] = {
    {WireID::bellToA, kLBellToA},
    {WireID::touchToB, kLTouchToB},
    {WireID::aToCloud, kLAToCloud},
    {WireID::bToCloud, kLBToCloud},
    {WireID::cloudToDelay, kLCloudToDelay},
    {WireID::delayToVerb, kLDelayToVerb},
    {WireID::verbToOut, kLVerbToOut},
    {WireID::fbDown, kLFbDown},
    {WireID::fbUp, kLFbUp},
    {WireID::fbToB, kLFbToB},
};

// ---- classic portrait, 650 x 1160

constexpr DesignNode kPortraitNodes[] = {
    {NodeID::bell, {200, 120}, 44}, {NodeID::touch, {440, 120}, 24},     {NodeID::resA, {200, 340}, 54},
    {NodeID::resB, {440, 340}, 40}, {NodeID::cloud, {325, 560}, 62},     {NodeID::delay, {325, 690}, 40},
    {NodeID::mist, {325, 840}, 62}, {NodeID::saturator, {520, 950}, 50}, {NodeID::out, {325, 1010}, 22},
};
constexpr Point2 kPBellToA[] = {{200, 168}, {200, 282}};
constexpr Point2 kPTouchToB[] = {{440, 148}, {440, 296}};
constexpr Point2 kPAToCloud[] = {{200, 398}, {200, 470}, {280, 528}};
constexpr Point2 kPBToCloud[] = {{440, 384}, {440, 470}, {370, 528}};
constexpr Point2 kPCloudToDelay[] = {{325, 622}, {325, 650}};
constexpr Point2 kPDelayToVerb[] = {{325, 730}, {325, 778}};
constexpr Point2 kPVerbToOut[] = {{325, 902}, {325, 988}};
// Starts beside the cloud rather than on the cloud-to-delay wire, which is only 28 units long
// here.
constexpr Point2 kPFbDown[] = {{390, 600}, {560, 600}, {560, 896}};
// Runs left and then up along x = 80, clear of the nodes in the left column, before turning in to
// the bell.
constexpr Point2 kPFbUp[] = {{466, 950}, {80, 950}, {80, 150}, {152, 132}};
constexpr Point2 kPFbToB[] = {{520, 896}, {520, 436}, {468, 392}};
const DesignWire kPortraitWires[] = {
    {WireID::bellToA, kPBellToA},
    {WireID::touchToB, kPTouchToB},
    {WireID::aToCloud, kPAToCloud},
    {WireID::bToCloud, kPBToCloud},
    {WireID::cloudToDelay, kPCloudToDelay},
    {WireID::delayToVerb, kPDelayToVerb},
    {WireID::verbToOut, kPVerbToOut},
    {WireID::fbDown, kPFbDown},
    {WireID::fbUp, kPFbUp},
    {WireID::fbToB, kPFbToB},
};

// ---- exciter chain, 1160 x 650 (no bell)

constexpr DesignNode kChainNodes[] = {
    {NodeID::notes, {60, 250}, 26},      {NodeID::slotA, {170, 170}, 28}, {NodeID::slotB, {170, 330}, 28},
    {NodeID::mix, {268, 250}, 40},       {NodeID::env, {362, 250}, 40},   {NodeID::filter, {462, 250}, 34},
    {NodeID::resA, {580, 250}, 54},      {NodeID::touch, {450, 445}, 18}, {NodeID::resB, {580, 445}, 42},
    {NodeID::cloud, {748, 348}, 60},     {NodeID::delay, {880, 348}, 34}, {NodeID::mist, {998, 348}, 54},
    {NodeID::saturator, {580, 565}, 46}, {NodeID::out, {1115, 348}, 20},
};
constexpr Point2 kCNotesToA[] = {{86, 250}, {112, 250}, {112, 170}, {142, 170}};
// Starts at the corner (112, 250) that kCNotesToA passes through, so the stretch from the notes
// node to the fork belongs to the first wire alone.
constexpr Point2 kCNotesToB[] = {{112, 250}, {112, 330}, {142, 330}};
// The two slot wires meet the mix node 18 units above and below its centre line, at y = 232 and
// 268, so their ends stay apart.
constexpr Point2 kCAToMix[] = {{198, 170}, {228, 170}, {228, 232}, {250, 232}};
constexpr Point2 kCBToMix[] = {{198, 330}, {228, 330}, {228, 268}, {250, 268}};
constexpr Point2 kCMixToEnv[] = {{286, 250}, {322, 250}};
constexpr Point2 kCEnvToFilter[] = {{402, 250}, {428, 250}};
// Bypasses mix and env by running above them at y = 112. It reaches the filter at y = 240, while
// the envelope wire arrives at 250 and the feedback wire at 260, so the three inputs do not
// overlap.
constexpr Point2 kCBusToFilter[] = {{198, 158}, {212, 158}, {212, 112}, {414, 112}, {414, 240}, {428, 240}};
constexpr Point2 kCFilterToA[] = {{496, 250}, {526, 250}};
constexpr Point2 kCTouchToB[] = {{468, 445}, {538, 445}};
constexpr Point2 kCAToCloud[] = {{634, 250}, {652, 250}, {652, 330}, {670, 330}};
constexpr Point2 kCBToCloud[] = {{622, 445}, {652, 445}, {652, 366}, {670, 366}};
constexpr Point2 kCCloudToDelay[] = {{826, 348}, {860, 348}};
constexpr Point2 kCDelayToVerb[] = {{900, 348}, {944, 348}};
constexpr Point2 kCVerbToOut[] = {{1052, 348}, {1098, 348}};
// Branches off at x = 843, halfway along the cloud-to-delay wire from 826 to 860.
constexpr Point2 kCFbDown[] = {{843, 348}, {843, 565}, {626, 565}};
constexpr Point2 kCFbUp[] = {{534, 565}, {414, 565}, {414, 260}, {428, 260}};
constexpr Point2 kCFbToB[] = {{580, 519}, {580, 487}};
const DesignWire kChainWires[] = {
    {WireID::notesToA, kCNotesToA},
    {WireID::notesToB, kCNotesToB},
    {WireID::aToMix, kCAToMix},
    {WireID::bToMix, kCBToMix},
    {WireID::mixToEnv, kCMixToEnv},
    {WireID::envToFilter, kCEnvToFilter},
    {WireID::busToFilter, kCBusToFilter},
    {WireID::filterToA, kCFilterToA},
    {WireID::touchToB, kCTouchToB},
    {WireID::aToCloud, kCAToCloud},
    {WireID::bToCloud, kCBToCloud},
    {WireID::cloudToDelay, kCCloudToDelay},
    {WireID::delayToVerb, kCDelayToVerb},
    {WireID::verbToOut, kCVerbToOut},
    {WireID::fbDown, kCFbDown},
    {WireID::fbUp, kCFbUp},
    {WireID::fbToB, kCFbToB},
};

// The designs hold views of the tables above, so the tables must be declared first.
const Design kLandscape{{1160, 650}, kLandscapeNodes, kLandscapeWires};
const Design kPortrait{{650, 1160}, kPortraitNodes, kPortraitWires};
const Design kChain{{1160, 650}, kChainNodes, kChainWires};

using SimMath::distance;

// Collects the ids into a set, so the order of the table has no effect on the result.
std::set<WireID> wireSet(const Design& design) {
    std::set<WireID> ids;
    for (const auto& wire : design.wires) {
        ids.insert(wire.id);
    }
    return ids;
}

} // namespace

// The chain has a single design, used whatever the shape of the view. Otherwise a view at least as
// wide as it is high takes the landscape design.
SignalFlowLayout::SignalFlowLayout(Point2 size, bool chain) : exciterChain(chain) {
    // A comparison with NaN is false, so a NaN size takes the portrait design.
    const bool wide = size.x >= size.y;
    // Describes the chosen design, not the view: a chain in a tall view still counts as landscape.
    landscape = wide || chain;
    const Design& design = chain ? kChain : (wide ? kLandscape : kPortrait);
    // The smaller ratio lets the whole canvas fit. A 1160 x 1000 view with the landscape design
    // gives min(1, 1.54) = 1.
    unit = std::min(size.x / design.canvas.x, size.y / design.canvas.y);
    // Splits the leftover room evenly: in that 1160 x 1000 view the offset is (0, 175), and the
    // bell lands at (180, 413).
    const Point2 offset{(size.x - design.canvas.x * unit) * 0.5f, (size.y - design.canvas.y * unit) * 0.5f};
    auto place = [&](Point2 p) { return Point2{p.x * unit + offset.x, p.y * unit + offset.y}; };
    for (const auto& node : design.nodes) {
        nodes[node.id] = Node{place(node.center), node.radius * unit};
    }
    for (const auto& wire : design.wires) {
        Wire placed;
        placed.points.reserve(wire.points.size());
        for (const auto& p : wire.points) {
            placed.points.push_back(place(p));
        }
        // Measured on the placed points, so the length is already scaled by unit, and taken before
        // the wire is moved into the map.
        placed.length = length(placed.points);
        wires[wire.id] = std::move(placed);
    }
}

float SignalFlowLayout::length(std::span<const Point2> points) {
    float total = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i) {
        total += distance(points[i - 1], points[i]);
    }
    return total;
}

// Walks the segments, using up the distance as it goes. On kLBellToA at unit 1, a distance of 150
// passes the first segment of 126, leaving 24 of the next 70, which gives (340, 214). Distances
// beyond the end give the last point.
Point2 SignalFlowLayout::point(std::span<const Point2> points, float distanceAlong) {
    if (points.empty()) {
        return {};
    }
    // Written so that NaN, like a negative distance, becomes 0 and gives the start of the line.
    float d = distanceAlong > 0.0f ? distanceAlong : 0.0f;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Point2 from = points[i];
        const Point2 to = points[i + 1];
        const float s = distance(from, to);
        if (s >= d) {
            // Repeated points make a segment of length 0, and the test avoids dividing 0 by 0.
            const float t = s > 0.0f ? d / s : 0.0f;
            return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
        }
        d -= s;
    }
    return points.back();
}

// The landscape and portrait designs have the same ten wire ids, so reading one table serves both.
// The set is built on the first call and the reference stays valid afterwards.
const std::set<WireID>& SignalFlowLayout::classicWires() {
    static const std::set<WireID> ids = wireSet(kLandscape);
    return ids;
}

const std::set<WireID>& SignalFlowLayout::chainWires() {
    static const std::set<WireID> ids = wireSet(kChain);
    return ids;
}

} // namespace OrvaneKit
