/*
 * Turns a body's scale and a simulation rate into a finished tube network. The segment counts come
 * first, because the rate limits how short a segment may be. Tubes are then added with those
 * counts, and branches and ports refer to tubes by segment index, so a tube has to be added before
 * anything that joins it. The call to finalize follows the last tube, branch and port.
 */
#include "voice/human_voice/VoiceNetwork.h"

#include "airway/network/AirConstants.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vocalith {
namespace {

// Segment counts use a slightly longer minimum than the airway's length floor, so the tubes
// keep a margin against the stability limit while their lengths move.
constexpr double kCountMargin = 0.93;

// Segment counts of a rate far outside the voice's range (or not a number) still come out as a
// whole number between the tube's minimum and a bound that keeps the network's memory sane.
constexpr double kMaxSegments = 1024.0;

std::size_t bounded_count(double value, double minimum, double maximum) {
    const double f = std::floor(value);
    // Written as a negation so that NaN, which fails every comparison, takes the minimum here
    // instead of reaching the integer cast. With a minimum of 8, a value of 7.9 floors to 7 and
    // comes out as 8.
    if (!(f >= minimum)) return static_cast<std::size_t>(minimum);
    return static_cast<std::size_t>(std::min(f, maximum));
}

std::size_t count_at_least(double value, double minimum) {
    return bounded_count(value, minimum, kMaxSegments);
}

// Needs a tube with at least one segment, since the unsigned subtraction would otherwise point
// before the tube.
std::size_t last_segment(const Tube& t) { return t.first_segment + t.segments - 1; }

WallSpec wall(double mass, double resistance, double stiffness) {
    return WallSpec{mass, resistance, stiffness};
}

// Nasal cross-section along the tube: wide at the nasopharynx, narrowing towards the nostrils.
std::vector<double> nasal_profile(std::size_t n, double s) {
    std::vector<double> areas(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Position of the segment's centre, from 0 to 1. With 8 segments the centres run 0.0625,
        // 0.1875 and so on to 0.9375, so even the smallest nasal count samples each of the four
        // zones.
        const double u = (static_cast<double>(i) + 0.5) / static_cast<double>(n);
        double a;
        if (u < 0.18)
            a = 2.6;
        else if (u < 0.75)
            a = 2.0 - 0.6 * (u - 0.18);
        else if (u < 0.9)
            a = 1.4;
        else
            a = 1.0;
        // The profile is written for scale 1; areas grow with the square of the body scale,
        // lengths with the scale itself.
        areas[i] = a * s * s;
    }
    return areas;
}

TubeSpec tube(std::string name, std::optional<WallSpec> w, TubeArea area, std::size_t segments, double length,
              double perimeter, double loss, double wall_radiation) {
    TubeSpec t;
    t.wall = w;
    t.name = std::move(name);
    t.area = std::move(area);
    t.segments = segments;
    t.length = length;
    t.perimeter = perimeter;
    t.loss = loss;
    t.wall_radiation = wall_radiation;
    return t;
}

PortSpec orifice(double area, double depth, double bernoulli, double expansion, double slit_length,
                 double resistance, bool with_segments) {
    return PortSpec{area, depth, bernoulli, expansion, slit_length, resistance, with_segments};
}

} // namespace

double minimum_segment_length(double internal_rate) {
    // Dividing by a margin below 1 makes the result about 7.5% longer than the distance sound
    // travels in one step, which gives fewer, longer segments.
    return air::kSoundSpeed / (kCountMargin * internal_rate);
}

SegmentCounts segment_counts(double s, double k, double internal_rate) {
    const double dm = minimum_segment_length(internal_rate);
    SegmentCounts c;
    // The second term of the max stops high rates from adding segments without end: 12.0 / 0.9 is
    // 13.3, so the trachea gets at most 13 at any body scale. The nasal tube is held to 22 in the
    // same way.
    c.trachea = count_at_least(12.0 * s / std::max(dm, 0.9 * s), 6.0);
    // Counted from a shorter length than the tube is built with, so segments stay above the
    // minimum when the tube shortens. At k = 1 this is 7.1 * s against 8.8 * s; the oral tube uses
    // 7.3 * s against 8.3 * s.
    c.pharynx = count_at_least(((0.55 + 0.45 * k) * 8.7 * s - 1.6 * s) / dm, 8.0);
    c.oral = count_at_least((8.3 * s - 1.0 * s) / dm, 8.0);
    c.nasal = count_at_least(11.4 * s / std::max(dm, 0.5 * s), 8.0);
    c.piriform = bounded_count(2.0 * s / dm, 1.0, 3.0);
    return c;
}

std::size_t piriform_junction(std::size_t m) {
    // Adding 0.5 before the floor rounds to the nearest index: 8 segments give 2.86 and so 2, 20
    // give 6.41 and so 6.
    const double at = std::floor(0.2954545454545454 * static_cast<double>(m) + 0.5);
    return std::min(static_cast<std::size_t>(at), m - 1);
}

std::size_t sinus_neck_junction(std::size_t n) {
    // Needs no upper clamp, as the rounded result stays below n for a tube of one segment or more:
    // 8 gives 4, 22 gives 10.
    return static_cast<std::size_t>(std::floor(0.45 * static_cast<double>(n) + 0.5));
}

VoiceNetwork build_voice_network(const BodyPreset& body, double internal_rate) {
    const double s = body.scale;
    const double s2 = s * s;
    const SegmentCounts n = segment_counts(s, body.pharynxScale, internal_rate);
    const WallSpec soft = wall(1.5, 1600.0, 300000.0);

    VoiceNetwork v(internal_rate);
    AirwayNetwork& net = v.network;
    v.trachea = net.add_tube(
        tube("trachea", wall(0.6, 1000.0, 1000000.0), 2.5 * s2, n.trachea, 12.0 * s, 1.0, 1.0, 0.0));
    // The built length ignores pharynxScale, which enters this function through the segment count
    // alone.
    v.pharynx = net.add_tube(tube("pharynx", soft, 3.0 * s2, n.pharynx, 8.8 * s, 1.25, 1.0, 0.25));
    v.oral = net.add_tube(tube("oral", soft, 3.0 * s2, n.oral, 8.3 * s, 1.5, 1.0, 0.25));
    v.nasal = net.add_tube(tube("nasal", wall(1.0, 3000.0, 1000000.0), nasal_profile(n.nasal, s), n.nasal,
                                11.4 * s, 3.2, 2.5, 0.0));
    v.piriform = net.add_tube(tube("piriform", soft, 0.9 * s2, n.piriform, 2.0 * s, 1.3, 1.0, 0.0));
    v.lungs = net.add_tube(tube("lungs", std::nullopt, 100.0, 1, 1.0, 1.0, 1.0, 0.0));
    // The sinus is one segment shaped like a cube: at scale 1 the side is the cube root of 14,
    // about 2.41, and volume / side gives the matching area of about 5.81.
    const double volume = 14.0 * s2 * s;
    const double neck_length = std::cbrt(volume);
    v.sinus = net.add_tube(tube("sinus", std::nullopt, volume / neck_length, 1, neck_length, 1.2, 1.0, 0.0));
    net.push_fixed(v.lungs.first_segment);

    v.bronchi = net.push_branch(v.lungs.first_segment, v.trachea.first_segment, 1,
                                orifice(2.5 * s2, 1.0, 0.0, 0.0, 0.0, 19.95 / (2.5 * s2), true));
    // Glottis and velum are created with zero area, so their branch indices exist from the start
    // although neither has an opening yet.
    v.glottis = net.push_branch(last_segment(v.trachea), v.pharynx.first_segment, 1,
                                orifice(0.0, 0.3 * s, 0.37, 1.0, 1.4 * s, 0.0, true));
    v.oropharynx = net.push_branch(last_segment(v.pharynx), v.oral.first_segment, 0);
    // Leaves from the same pharynx segment as the oropharynx branch, which makes that segment the
    // fork between mouth and nose.
    v.velum = net.push_branch(last_segment(v.pharynx), v.nasal.first_segment, 1,
                              orifice(0.0, s, 0.3, 0.8, 0.0, 0.0, true));
    v.piriform_branch = net.push_branch(v.pharynx.first_segment + piriform_junction(v.pharynx.segments),
                                        v.piriform.first_segment, 0);
    v.sinus_neck =
        net.push_branch(v.nasal.first_segment + sinus_neck_junction(v.nasal.segments), v.sinus.first_segment,
                        1, orifice(0.12 * s2, 0.5 * s, 0.0, 0.0, 0.0, 0.0, false));

    // The order fixes the port numbers, so swapping these two calls would exchange lips and
    // nostrils.
    net.push_port(last_segment(v.oral));
    net.push_port(last_segment(v.nasal));
    net.finalize();
    return v;
}

} // namespace vocalith
