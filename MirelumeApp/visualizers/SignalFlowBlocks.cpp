// The classic blocks of the signal-flow schematic and the order the frame draws all blocks and
// captions in.
#include "visualizers/SignalFlowMath.h"
#include "visualizers/SignalFlowPlanner.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

using OrvaneKit::NodeID;
using OrvaneKit::Point2;
using Node = OrvaneKit::SignalFlowLayout::Node;
using namespace SignalFlowMath;
using namespace SFPalette;

// Draws the blocks of the schematic and then their captions, from the layout, the frame and the
// levels in env_. Each block method turns one node's centre and radius into ribbon outlines and
// glow spots, mostly sized in layout_.unit so the picture scales as one. A node absent from the
// layout drops its block and its captions. With an exciter chain, drawChain takes the place of the
// bell. The methods read layout_, env_, lastTime_ and bellAngle_ without setting them, so these
// must be current before the call.
void SignalFlowPlanner::drawBlocks(const VizFrameInput& frame, const VizExciterChain* chain) {
    const auto node = [&](NodeID id) -> const Node* {
        const auto it = layout_.nodes.find(id);
        return it == layout_.nodes.end() ? nullptr : &it->second;
    };
    const float u = layout_.unit;
    if (chain) {
        drawChain(*chain, frame);
    } else if (const Node* bell = node(NodeID::bell)) {
        drawBell(*bell);
    }
    if (const Node* n = node(NodeID::touch)) drawTouch(*n, frame, chain ? "CLICK" : "STRUM ON SCREEN");
    if (const Node* n = node(NodeID::resA)) drawRing(*n, frame.scopeResA, env_.resA);
    if (const Node* n = node(NodeID::resB)) {
        // The drive can light the rings while layer B's own level is still low: a drive of 1 gives
        // at least 0.9.
        drawRing(*n, frame.scopeResB, std::max(env_.resB, 0.9f * env_.bDrive));
        if (env_.bDrive > 0.02f) glow(n->center, 1.9f * n->radius, withAlpha(amber, 0.22f * env_.bDrive));
    }
    if (const Node* n = node(NodeID::cloud)) drawCloud(*n, frame);
    if (const Node* n = node(NodeID::delay)) drawDelay(*n, frame);
    if (const Node* n = node(NodeID::mist)) drawMist(*n, frame);
    if (const Node* n = node(NodeID::saturator)) drawSaturator(*n);
    if (const Node* n = node(NodeID::out)) drawOut(*n);

    // The captions under the blocks.
    const float scale = 0.55f * u;
    // The offset is in layout units below the block's lower edge, so the two lines under resonator
    // B, at 22 and 40, stay 18 units apart at any size.
    const auto caption = [&](NodeID id, std::string_view text, SFColor colour, float offset) {
        if (const Node* n = node(id))
            label(text, {n->center.x, n->center.y + n->radius + offset * u}, scale, colour);
    };
    // Must stay the same mix as in drawDelay, or the caption and the echo dots part in colour.
    const SFColor delayColour = mixRgb(ice, amber, flowClamp01(frame.patch.delayTone));
    // With a chain the blocks before the resonators are labelled by drawChain, and the touch pad
    // keeps just the caption drawTouch writes.
    if (!chain) {
        caption(NodeID::bell, "EXCITER", green, 22);
        caption(NodeID::touch, "TOUCH", ice, 20);
    }
    caption(NodeID::resB, chain ? "LAYER B" : "LAYER RESONATOR", teal, 22);
    caption(NodeID::resB,
            chain ? "PARALLEL \u00B7 CLICK-STRUCK \u00B7 BLOOM DRONE"
                  : "PARALLEL \u00B7 TOUCH-STRUCK \u00B7 BLOOM DRONE",
            withAlpha(ink, 0.45f), 40);
    caption(NodeID::resA, "RESONATOR A", teal, 22);
    caption(NodeID::cloud, "GRANULATOR", violet, 22);
    caption(NodeID::delay, "DELAY", delayColour, 22);
    caption(NodeID::mist, "REVERB", verb, 22);
    caption(NodeID::saturator, "SATURATOR", amber, 22);
    caption(NodeID::out, "OUT", ink, 18);
}

void SignalFlowPlanner::drawBell(const Node& node) {
    // The bell is laid out in its own units, 44 to the radius, so a radius of 88 doubles every
    // offset through k.
    const float u = layout_.unit, r = node.radius, k = r / 44.0f, theta = bellAngle_;
    const Point2 pivot{node.center.x, node.center.y - 26 * k};
    const float cs = std::cos(theta), sn = std::sin(theta);
    // Takes a point relative to the pivot, scales it and then turns it by the bell's angle.
    // Everything that should swing has to go through here; the halo and the label use the node's
    // centre and stay still.
    const auto map = [&](Point2 d) {
        const Point2 v = scaled(d, k);
        return Point2{pivot.x + v.x * cs - v.y * sn, pivot.y + v.x * sn + v.y * cs};
    };
    const SFColor body = withAlpha(green, 0.55f + 0.45f * env_.exc);
    ribbon(circle(map({0, -8}), 5 * k), 1.6f * u, body);

    const auto bezier = [](Point2 p0, Point2 p1, Point2 p2, Point2 p3, float t) {
        const float a = 1 - t;
        return Point2{a * a * a * p0.x + 3 * a * a * t * p1.x + 3 * a * t * t * p2.x + t * t * t * p3.x,
                      a * a * a * p0.y + 3 * a * a * t * p1.y + 3 * a * t * t * p2.y + t * t * t * p3.y};
    };
    std::vector<Point2> outline;
    // The left flank runs from rim to crown and the right one from crown to rim. The second loop
    // starts at 1 because the crown point is already in the outline.
    for (int j = 0; j <= 12; ++j)
        outline.push_back(map(bezier({-26, 46}, {-24, 18}, {-14, 4}, {0, -3}, j / 12.0f)));
    for (int j = 1; j <= 12; ++j)
        outline.push_back(map(bezier({0, -3}, {14, 4}, {24, 18}, {26, 46}, j / 12.0f)));
    // The lip ends on the very point the left flank began with, which closes the outline.
    for (Point2 lip : {Point2{28, 52}, Point2{26, 54}, Point2{-26, 54}, Point2{-28, 52}, Point2{-26, 46}})
        outline.push_back(map(lip));
    ribbon(outline, 2 * u, body);

    // The clapper is shifted by -30 theta before the turn, so it swings about half as far again as
    // the turn alone would carry it. Its light is full once the excitation reaches a third.
    glow(map({-30 * theta, 60}), 9 * k, withAlpha(green, 0.35f + 0.65f * std::min(3 * env_.exc, 1.0f)));
    glow(node.center, 3.2f * r, withAlpha(green, 0.2f * env_.exc));
    label("MIDI \u00B7 RIBBON", {node.center.x, node.center.y + r + 34 * u}, 0.4f * u, withAlpha(ink, 0.5f));
}

// The pad and its glows follow env_.touch, while the wide ring follows the frame's own touch
// strength. At strength 0.5 the ring has a radius of 31 units and an alpha of 0.35; at 1 it meets
// the 8-unit pad.
void SignalFlowPlanner::drawTouch(const Node& node, const VizFrameInput& frame, std::string_view caption) {
    const float u = layout_.unit, r = node.radius, s = flowFinite(frame.touch.strength);
    ribbon(circle(node.center, 8 * u), 1.6f * u, withAlpha(ice, 0.55f + 0.45f * env_.touch));
    glow(node.center, 6 * u, withAlpha(ice, 0.35f + 0.65f * env_.touch));
    // A light touch rings wide and faint, closing in on the pad as the pressure grows.
    if (s > 0.02f) ribbon(circle(node.center, (8 + 46 * (1 - s)) * u), 1.2f * u, withAlpha(ice, 0.7f * s));
    glow(node.center, 4 * r, withAlpha(ice, 0.18f * env_.touch));
    label(caption, {node.center.x, node.center.y + r + 32 * u}, 0.4f * u, withAlpha(ink, 0.5f));
}

// Bends the sample window round a circle, starting at the top, with each sample pushing the line
// out or in from the radius. The level g affects just the two outer rings and the halo, not the
// wave.
void SignalFlowPlanner::drawRing(const Node& node, std::span<const float> window, float g) {
    const float u = layout_.unit, r = node.radius;
    const Point2 c = node.center;
    ribbon(circle(c, r), u, withAlpha(line, 0.5f));
    const std::size_t count = window.size();
    // At least eight steps are drawn, so an empty window still gives a plain closed outline. With
    // nine or more samples there is one step for each, and the extra step at j == n wraps to
    // sample 0 and closes the ring.
    const std::size_t n = count < 9 ? 8 : count;
    std::vector<Point2> wave;
    wave.reserve(n + 1);
    for (std::size_t j = 0; j <= n; ++j) {
        const float s = count == 0 ? 0.0f : flowFinite(window[j % count]) * 0.95f;
        // The clamp keeps the line between 0.46 and 1.54 radii, so a loud sample can't pull it
        // through the centre. A sample of 0.5 lands at 1.285.
        const float f = 1 + 0.6f * std::clamp(s, -0.9f, 0.9f);
        const float a = static_cast<float>(j) / static_cast<float>(n) * 2 * pi - pi / 2;
        wave.push_back({c.x + f * r * std::cos(a), c.y + f * r * std::sin(a)});
    }
    ribbon(wave, 1.6f * u, withAlpha(teal, 0.9f));
    // The outer ring needs more level than the inner one: they appear above about 0.06 and 0.14.
    if (0.32f * g > 0.02f) ribbon(circle(c, 1.22f * r), u, withAlpha(teal, 0.32f * g));
    if (0.14f * g > 0.02f) ribbon(circle(c, 1.44f * r), u, withAlpha(teal, 0.14f * g));
    glow(c, 3 * r, withAlpha(teal, 0.15f * g));
}

void SignalFlowPlanner::drawCloud(const Node& node, const VizFrameInput& frame) {
    const float u = layout_.unit, r = node.radius, cx = node.center.x, cy = node.center.y;
    const bool frozen = frame.patch.freeze;
    // Freezing pins the time to 0, so the grains stop drifting and twinkling, though env_.cloud
    // still changes their brightness.
    const float h = frozen ? 0.0f : static_cast<float>(lastTime_);
    const SFColor outlineColour = withAlpha(violet, 0.55f + 0.45f * env_.cloud);

    struct Arc {
        float ox, oy, q, a0, a1;
    };
    // Centre offsets are in fractions of the cloud's half width and half height, q in node radii,
    // and the angles in multiples of pi. The order matters, since each arc's end is joined to the
    // next one's start by a straight line.
    static constexpr Arc arcs[] = {{-0.60f, 0.35f, 0.48f, 0.45f, 1.42f},
                                   {-0.24f, -0.42f, 0.48f, 1.05f, 1.90f},
                                   {0.16f, -0.55f, 0.42f, 1.20f, 1.98f},
                                   {0.55f, -0.15f, 0.45f, 1.45f, 2.50f},
                                   {0.30f, 0.50f, 0.38f, 0.05f, 0.70f}};
    std::vector<Point2> outline;
    for (const Arc& arc : arcs) {
        const Point2 centre{cx + arc.ox * 1.3f * r, cy + arc.oy * 0.82f * r};
        for (int m = 0; m <= 10; ++m) {
            const float a = (arc.a0 + static_cast<float>(m) * (arc.a1 - arc.a0) / 10) * pi;
            outline.push_back({centre.x + arc.q * r * std::cos(a), centre.y + arc.q * r * std::sin(a)});
        }
    }
    outline.push_back(outline.front());
    ribbon(outline, 1.6f * u, outlineColour);

    // The density is clamped first, so no grain count comes from a huge or undefined value.
    const int grains = static_cast<int>(flowClamp01(frame.patch.cloudDensity) * 22 + 6);
    // The count runs from 6 to 28; a density of 0.5 gives 17.
    for (int i = 0; i < grains; ++i) {
        const auto fi = static_cast<float>(i);
        // Seeding by the index alone keeps a grain's height and starting phase the same from frame
        // to frame.
        const float ha = hash(fi * 78.233f), hb = hash(fi * 12.9898f);
        const auto m = static_cast<float>(i % 3 + 1);
        // Three drift speeds: a grain crosses the cloud in about 59, 29 or 20 seconds, and the
        // fraction taken below brings it back in at the left.
        const float phase = m * 0.017f * h + hb;
        const float p = phase - std::trunc(phase);
        const Point2 at{cx - 1.3f * r + 2.6f * r * p,
                        cy - 0.82f * r + 1.64f * r * ha + 4 * u * std::sin(1.3f * h + fi)};
        glow(at, 3.2f * u,
             withAlpha(violet,
                       0.25f + 0.5f * env_.cloud * (0.4f + 0.6f * std::fabs(std::sin(1.7f * fi + 2 * h)))));
    }
    const std::size_t n = frame.scopeCloud.size();
    // Two samples are the least that can be spread out, as the spacing divides by n - 1.
    if (n >= 2) {
        std::vector<Point2> wave;
        wave.reserve(n);
        for (std::size_t j = 0; j < n; ++j)
            wave.push_back(
                {cx - 1.105f * r + static_cast<float>(j) * 2.21f * r / static_cast<float>(n - 1),
                 cy + 8 * u - 40 * u * std::clamp(0.75f * flowFinite(frame.scopeCloud[j]), -1.4f, 1.4f)});
        ribbon(wave, 1.6f * u, withAlpha(violet, 0.9f));
    }
    // Heads use the same left edge and width as the wave, so position 0 to 1 spans it exactly.
    for (const auto& head : frame.heads)
        if (head.active)
            glow({cx - 1.105f * r + flowFinite(head.position) * 2.21f * r, cy - 46 * u}, 5 * u,
                 withAlpha(violet, 0.5f + 0.5f * env_.cloud));
    if (frozen) label("FROZEN", {cx, cy + r + 40 * u}, 0.4f * u, ice);
    glow(node.center, 3.4f * r, withAlpha(violet, 0.18f * env_.cloud));
}

void SignalFlowPlanner::drawDelay(const Node& node, const VizFrameInput& frame) {
    const float u = layout_.unit, r = node.radius;
    const SFColor d = mixRgb(ice, amber, flowClamp01(frame.patch.delayTone));
    // Echoes trail to the right in landscape and downwards in portrait; ping-pong shifts them
    // across that direction.
    const Point2 dir = layout_.landscape ? Point2{1, 0} : Point2{0, 1};
    const Point2 side = layout_.landscape ? Point2{0, 1} : Point2{1, 0};
    ribbon(circle(node.center, 0.6f * r), u, withAlpha(line, 0.35f));
    const float spacing = (flowFinite(frame.patch.delayTime) * 46 + 14) * u;
    const float f = flowClamp01(frame.patch.delayFeedback);
    for (int k = 0; k <= 4; ++k) {
        // Each echo is the previous one times the feedback: at 0.5 and full level they go 1, 0.5,
        // 0.25, 0.125, 0.0625. With no feedback the first still shows, because pow(0, 0) is 1.
        const float level = std::pow(f, static_cast<float>(k)) * env_.delay;
        if (level <= 0.02f) continue;
        Point2 at = addPoints(node.center, scaled(dir, static_cast<float>(k + 1) * spacing));
        if (frame.patch.delayPingPong) at = addPoints(at, scaled(side, (k % 2 == 0 ? 11.0f : -11.0f) * u));
        glow(at, std::max(2 * u, (7 - 0.8f * static_cast<float>(k)) * u), withAlpha(d, level));
    }
    glow(node.center, 3 * r, withAlpha(d, 0.26f * env_.delay));
}

void SignalFlowPlanner::drawMist(const Node& node, const VizFrameInput& frame) {
    const float u = layout_.unit, r = node.radius, v = env_.verb;
    const Point2 c = node.center;
    ribbon(ellipse(c, r, 0.76f * r), u, withAlpha(line, 0.35f));
    // Without reverb samples the dot count is scaled by the mix instead, from 0.25 at a dry mix to
    // 1.2 at a full one.
    const float o = frame.scopeReverb.empty() ? 0.95f * flowFinite(frame.patch.reverbMix) + 0.25f : 1.0f;
    const float share = flowFinite(std::min(2 * v * o, 1.0f));
    // Clamped before the cast, since converting an out-of-range float to int is undefined. A share
    // of 0.5 draws 65 dots, and a growing share adds dots without moving those already there.
    const int n = static_cast<int>(std::clamp(share, 0.0f, 1.0f) * 130);
    const auto time = static_cast<float>(lastTime_);
    for (int k = 0; k < n; ++k) {
        const auto fk = static_cast<float>(k);
        const float a = 2 * pi * hash(fk * 12.9898f);
        // The square root spreads the dots evenly over the area; a plain hash would crowd them at
        // the centre.
        const float rho = std::sqrt(hash(fk * 78.233f));
        const float e = hash(fk * 39.425f);
        const float w = 1 + 0.06f * std::sin(0.9f * fk + 0.6f * time);
        glow({c.x + rho * w * r * std::cos(a), c.y + rho * w * 0.76f * r * std::sin(a)},
             (3 * e + 4 + 5 * v) * u,
             withAlpha(verb,
                       (0.35f + 0.65f * std::fabs(std::sin((e + 0.8f) * time + fk))) * (0.3f + 0.6f * v)));
    }
}

void SignalFlowPlanner::drawSaturator(const Node& node) {
    const float u = layout_.unit, r = node.radius, e = env_.fb, cx = node.center.x, cy = node.center.y;
    std::vector<Point2> curve;
    curve.reserve(41);
    for (int i = 0; i <= 40; ++i) {
        const auto fi = static_cast<float>(i);
        // The level steepens the curve: tanh runs over -2 to 2 at rest and -8 to 8 at full level,
        // close to a hard step. The minus sign makes it rise to the right, as y grows downwards.
        curve.push_back({cx - 46 * u + 2.3f * u * fi,
                         cy + 8 * u - 15 * u * std::tanh((fi / 40 - 0.5f) * 4 * (3 * e + 1))});
    }
    ribbon(curve, 1.8f * u, withAlpha(amber, 0.3f + 0.65f * e));
    glow(node.center, 3 * r, withAlpha(amber, 0.16f * e));
    label("BLOOM BUS \u00B7 NEXT BLOCK", {cx, cy + r + 38 * u}, 0.4f * u, withAlpha(amber, 0.3f + 0.5f * e));
}

void SignalFlowPlanner::drawOut(const Node& node) {
    const float u = layout_.unit, v = env_.verb, cx = node.center.x, cy = node.center.y;
    const std::array<Point2, 7> speaker{Point2{cx - 14 * u, cy - 6 * u}, Point2{cx - 6 * u, cy - 6 * u},
                                        Point2{cx + 2 * u, cy - 13 * u}, Point2{cx + 2 * u, cy + 13 * u},
                                        Point2{cx - 6 * u, cy + 6 * u},  Point2{cx - 14 * u, cy + 6 * u},
                                        Point2{cx - 14 * u, cy - 6 * u}};
    ribbon(speaker, 1.6f * u, withAlpha(ink, 0.5f + 0.5f * v));
    for (int i = 0; i < 3; ++i) {
        // The level fills the three arcs in turn. At 0.5 the first is full, the second has half
        // its alpha and the third is skipped.
        const float d = 3 * v - static_cast<float>(i);
        float alpha = 0;
        if (d >= 1)
            alpha = 0.85f;
        else if (d >= 0 && 0.85f * d > 0.02f)
            alpha = 0.85f * d;
        else
            continue;
        const float radius = (6 * static_cast<float>(i) + 8) * u;
        std::array<Point2, 13> arc;
        for (int j = 0; j <= 12; ++j) {
            // Thirteen points from -0.9 to 0.9 radians fill the array exactly and open the arc to
            // the right.
            const float b = static_cast<float>(j) * 1.8f / 12 - 0.9f;
            arc[static_cast<std::size_t>(j)] = {cx + 4 * u + radius * std::cos(b), cy + radius * std::sin(b)};
        }
        ribbon(arc, 1.4f * u, withAlpha(ink, alpha));
    }
}

} // namespace MirelumeApp
