// The exciter-chain blocks of the signal-flow schematic: the note source, the two slots, their
// mixer, the excitation envelope with its playhead and the excitation filter's response.
#include "visualizers/SignalFlowMath.h"
#include "visualizers/SignalFlowPlanner.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace MirelumeApp {

using OrvaneKit::NodeID;
using OrvaneKit::Point2;
using Node = OrvaneKit::SignalFlowLayout::Node;
using namespace SignalFlowMath;
using namespace SFPalette;

// Draws the exciter chain from the note source through both slots, the mixer and the envelope to
// the filter, skipping blocks the layout has no node for. It works out how brightly each stage is
// lit and draws the notes and slots itself, then hands the last three to drawMix, drawEnvelope and
// drawFilter. Stages that are switched off are still drawn, in the dull line colour, so the chain
// keeps its shape. The envelope's dot compares lastTime_ with lastOnsetTime_, so both must be on
// the same clock.
void SignalFlowPlanner::drawChain(const VizExciterChain& chain, const VizFrameInput& frame) {
    const auto node = [&](NodeID id) -> const Node* {
        const auto it = layout_.nodes.find(id);
        return it == layout_.nodes.end() ? nullptr : &it->second;
    };
    const float u = layout_.unit, k = env_.noteKick;
    const bool slotB = chain.slotBName.has_value();
    const auto [gA, gB] = chainGains(chain);
    const bool perVoice = chain.slotAPerVoice;
    // When slot A plays per voice, the slots and the envelope flash with the note kick, the slots
    // scaled by their mixer gains. On a shared bus slot A follows the excitation level instead,
    // and slot B and the envelope get 0 and stay at their resting brightness.
    const float levelA = perVoice ? gA * k : env_.exc;
    const float levelB = perVoice && slotB ? gB * k : 0.0f;
    const float levelEnv = perVoice ? k : 0.0f;

    if (const Node* n = node(NodeID::notes)) {
        const float cx = n->center.x, cy = n->center.y, r = n->radius;
        ribbon(circle(n->center, r), 1.6f * u, withAlpha(green, 0.55f + 0.45f * k));
        for (float o : {-12.0f, -4.0f, 4.0f, 12.0f}) {
            const std::array<Point2, 2> bar{Point2{cx + o * u, cy - 10 * u}, Point2{cx + o * u, cy + 10 * u}};
            ribbon(bar, 3 * u, withAlpha(green, 0.35f + 0.65f * k));
        }
        glow(n->center, 3.2f * r, withAlpha(green, 0.2f * k));
        label("NOTES", {cx, cy + r + 20 * u}, 0.55f * u, green);
        label("MIDI \u00B7 AUTO", {cx, cy + r + 38 * u}, 0.4f * u, withAlpha(ink, 0.45f));
    }
    if (const Node* n = node(NodeID::slotA)) {
        const float cx = n->center.x, cy = n->center.y, r = n->radius;
        ribbon(box(n->center, r, r), 1.8f * u, withAlpha(green, 0.55f + 0.45f * levelA));
        label("A", n->center, 0.8f * u, withAlpha(green, 0.6f + 0.4f * levelA));
        glow(n->center, 3 * r, withAlpha(green, 0.22f * levelA));
        label(chain.slotAName, {cx, cy + r + 16 * u}, 0.45f * u, green);
        label(perVoice ? "PER VOICE" : "SHARED BUS", {cx, cy + r + 32 * u}, 0.36f * u, withAlpha(ink, 0.45f));
    }
    if (const Node* n = node(NodeID::slotB)) {
        const float cx = n->center.x, cy = n->center.y, r = n->radius;
        // An empty slot B keeps its box and letter but loses its colour and halo.
        const SFColor colour = slotB ? ice : line;
        ribbon(box(n->center, r, r), (slotB ? 1.8f : 1.2f) * u, withAlpha(colour, 0.55f + 0.45f * levelB));
        label("B", n->center, 0.8f * u, withAlpha(colour, slotB ? 0.6f + 0.4f * levelB : 0.8f));
        if (slotB) glow(n->center, 3 * r, withAlpha(ice, 0.22f * levelB));
        // The name is read only when the slot is filled, as an empty optional must not be
        // dereferenced. Both arms are views, so no string is built for the choice.
        label(slotB ? std::string_view(*chain.slotBName) : std::string_view("OFF"), {cx, cy + r + 16 * u},
              0.45f * u, colour);
    }
    if (const Node* n = node(NodeID::mix)) drawMix(*n, chain);
    if (const Node* n = node(NodeID::env)) drawEnvelope(*n, chain, levelEnv, lastTime_);
    if (const Node* n = node(NodeID::filter))
        drawFilter(*n, chain, flowFinite(frame.patch.brightness), env_.exc);
}

void SignalFlowPlanner::drawMix(const Node& node, const VizExciterChain& chain) {
    const float u = layout_.unit, r = node.radius, cx = node.center.x, cy = node.center.y;
    const bool present = chain.slotBName.has_value();
    // The mix runs from 0, slot A at the top, to 1, slot B at the bottom.
    const float m = flowClamp01(chain.mix);
    ribbon(box(node.center, 18 * u, r), 1.2f * u, present ? withAlpha(ink, 0.6f) : line);
    const float top = cy - r + 8 * u, bottom = cy + r - 8 * u;
    // The end lights follow a cosine and sine pair, so at a mix of 0.5 both factors are about 0.71
    // instead of dipping to a half.
    glow({cx, top}, 7 * u,
         present ? withAlpha(green, 0.3f + 0.7f * std::cos(m * pi / 2)) : withAlpha(line, 1));
    glow({cx, bottom}, 7 * u,
         present ? withAlpha(ice, 0.3f + 0.7f * std::sin(m * pi / 2)) : withAlpha(line, 0.3f));
    const std::array<Point2, 2> track{Point2{cx, top}, Point2{cx, bottom}};
    ribbon(track, u, withAlpha(line, 0.8f));
    // With no slot B the knob is parked at the A end, whatever mix value the chain holds.
    const float y = present ? top + (bottom - top) * m : top;
    const std::array<Point2, 2> knob{Point2{cx - 12 * u, y}, Point2{cx + 12 * u, y}};
    ribbon(knob, 4 * u, present ? ink : line);
    label("MIX", {cx, cy + r + 16 * u}, 0.45f * u, present ? ink : line);
}

// Draws the envelope as five joined segments (delay, attack, decay, hold, release) and, when it is
// live, a dot that runs along them after an onset. The level only sets brightness; the shape comes
// from the chain's times.
void SignalFlowPlanner::drawEnvelope(const Node& node, const VizExciterChain& chain, float level,
                                     double now) {
    const float u = layout_.unit, cx = node.center.x, cy = node.center.y;
    const bool live = chain.envelopeLive;
    const SFColor e = live ? green : line;
    ribbon(box(node.center, 40 * u, 30 * u), 1.2f * u, withAlpha(e, live ? 0.5f : 0.8f));

    const float delay = std::max(flowFinite(chain.delay), 0.0f),
                attack = std::max(flowFinite(chain.attack), 0.0f);
    const float decay = std::max(flowFinite(chain.decay), 0.0f),
                release = std::max(flowFinite(chain.release), 0.0f);
    // The square root squeezes long times and the floor keeps very short ones visible: 2 s gives
    // 1, 0.5 s gives 0.5, and anything under about 3 ms gives 0.04.
    const auto widthOf = [](float seconds) { return std::clamp(std::sqrt(0.5f * seconds), 0.04f, 1.0f); };
    // Unlike the other stages, a zero delay takes no width at all, so the attack starts at the
    // left edge.
    const float wDelay = delay > 0 ? widthOf(delay) : 0.0f;
    const float wAttack = widthOf(attack), wDecay = widthOf(decay), wRelease = widthOf(release),
                wHold = 0.35f;
    // Never zero, as the hold and the three floors add up to 0.47. Dividing by it fits any set of
    // times into the 68-unit span: widths of 0.1, 0.5, 0.35 and 0.5 without delay give the attack
    // about 4.7 units.
    const float total = wDelay + wAttack + wDecay + wHold + wRelease;
    const float x0 = cx - 34 * u, yBase = cy + 23 * u, yTop = cy - 23 * u;
    const float ySus = yBase - (yBase - yTop) * flowClamp01(chain.sustain);
    const float span = 68 * u;
    // The dot finds its segment by index, from p[i] to p[i + 1], so the order of these points is
    // tied to the branches below.
    std::array<Point2, 6> p;
    p[0] = {x0, yBase};
    p[1] = {p[0].x + span * wDelay / total, yBase};
    p[2] = {p[1].x + span * wAttack / total, yTop};
    p[3] = {p[2].x + span * wDecay / total, ySus};
    p[4] = {p[3].x + span * wHold / total, ySus};
    p[5] = {p[4].x + span * wRelease / total, yBase};
    ribbon(p, 2 * u, withAlpha(e, live ? 0.6f + 0.4f * level : 0.8f));

    if (live) {
        // The dot runs the curve after each onset, stretched to last at least 0.3 s.
        const float seconds = delay + attack + decay;
        // Stages of 0.1 s in total are slowed three times, while 0.3 s or more run in real time.
        // The fixed 3000 avoids dividing by zero; if all three times are zero the dot starts
        // directly on the hold.
        const double stretch =
            seconds <= 0.0001f ? 3000.0 : std::max(1.0, 0.3 / static_cast<double>(seconds));
        const double t = now - lastOnsetTime_;
        const double tD = delay * stretch, tA = attack * stretch, tC = decay * stretch;
        const auto along = [&](int from, double fraction) {
            const auto f = static_cast<float>(fraction);
            const Point2 a = p[static_cast<std::size_t>(from)], b = p[static_cast<std::size_t>(from + 1)];
            return Point2{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
        };
        std::optional<Point2> dot;
        // The strict comparisons also guard the divisions: a stage of zero length can't be
        // entered, so its time is never a divisor. No dot is shown before the onset.
        if (t < 0) {
            dot.reset();
        } else if (t < tD) {
            dot = along(0, t / tD);
        } else if (t < tD + tA) {
            dot = along(1, (t - tD) / tA);
        } else if (t < tD + tA + tC) {
            dot = along(2, (t - tD - tA) / tC);
        } else if (t < tD + tA + tC + 0.6) {
            // The hold takes a fixed 0.6 s, not stretched, and then the dot disappears; it doesn't
            // travel the release.
            dot = along(3, (t - tD - tA - tC) / 0.6);
        }
        // The floor on the level keeps the dot's alpha at 0.27 or more, even on a shared bus where
        // the level is 0.
        if (dot) glow(*dot, 7 * u, withAlpha(ink, 0.9f * std::max(level, 0.3f)));
    }
    label("ENVELOPE", {cx, cy + 46 * u}, 0.45f * u, e);
    if (!live) label("BYPASSED", {cx, cy + 62 * u}, 0.36f * u, line);
}

void SignalFlowPlanner::drawFilter(const Node& node, const VizExciterChain& chain, float brightness,
                                   float level) {
    const float u = layout_.unit, r = node.radius, cx = node.center.x, cy = node.center.y;
    const bool inert = chain.filterInert;
    const SFColor f = inert ? line : amber;
    ribbon(box(node.center, 34 * u, 30 * u), 1.2f * u, withAlpha(f, inert ? 0.8f : 0.5f));

    // The chain's own cutoff wins if it has one; otherwise the curve follows the patch brightness.
    const float cutoff = chain.filterCutoff ? flowFinite(*chain.filterCutoff) : flowClamp01(brightness);
    const float q = 0.5f * flowFinite(chain.filterResonance);
    const float m = flowClamp01(chain.filterMode);
    std::array<Point2, 33> curve;
    for (int i = 0; i <= 32; ++i) {
        const float x = static_cast<float>(i) / 32, d = x - cutoff;
        // The low-pass is flat up to the cutoff and then falls in a straight line, reaching zero
        // about 0.29 further on. The high-pass mirrors it, and the band-pass falls on both sides.
        const float lp = x < cutoff ? 1.0f : std::max(0.0f, 1 - 3.5f * d);
        const float hp = x > cutoff ? 1.0f : std::max(0.0f, 1 + 3.5f * d);
        const float bp = std::max(0.0f, 1 - 3.5f * std::fabs(d));
        // The mode fades from low-pass at 0 through band-pass at 0.5 to high-pass at 1, so 0.25 is
        // an equal blend of the first two.
        float v = m < 0.5f ? lp + 2 * m * (bp - lp) : bp + 2 * (m - 0.5f) * (hp - bp);
        // Resonance adds a narrow bump at the cutoff, up to half its value high and down to about
        // 37% of that at 0.06 to either side.
        v += q * std::exp(-(d / 0.06f) * (d / 0.06f));
        // A height of 1.3 fills the plot, so a flat passband sits at about 77% and leaves room for
        // the bump; higher peaks are cut off at the top.
        const float shown = v > 1.3f ? 1.0f : v / 1.3f;
        curve[static_cast<std::size_t>(i)] = {cx - 29 * u + 58 * u * x, cy + 24 * u - 46 * u * shown};
    }
    const float lit = std::min(level, 1.0f);
    if (inert) {
        ribbon(curve, 1.8f * u, withAlpha(line, 0.6f));
    } else {
        ribbon(curve, 1.8f * u, withAlpha(amber, 0.6f + 0.4f * lit));
        glow(node.center, 3 * r, withAlpha(amber, 0.14f * lit));
    }
    label("FILTER", {cx, cy + 46 * u}, 0.45f * u, f);
    const Point2 below{cx, cy + 62 * u};
    // Bypass takes precedence over the other captions, and a mode name appears only for an engaged
    // filter.
    if (inert) {
        label("BYPASSED", below, 0.36f * u, line);
    } else if (!chain.filterEngaged) {
        label("FOLLOW", below, 0.36f * u, withAlpha(ink, 0.45f));
    } else {
        const float mode = chain.filterMode;
        // The name is the nearest of the three types while the curve blends smoothly, so a mode of
        // 0.3 reads BP though the curve is still 40% low-pass.
        label(mode < 0.25f ? "LP" : mode > 0.75f ? "HP" : "BP", below, 0.36f * u, withAlpha(ink, 0.45f));
    }
}

} // namespace MirelumeApp
