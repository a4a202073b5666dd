/*
 * Turns stored slot values into short display text, maps beat lengths to and from knob positions,
 * and rescales preview data by polarity. The summary line is assembled from the rate and route
 * texts, and a synced rate is named by searching the same division list that the knob ladder is
 * built from. Nothing here changes a slot; the only state kept is the ladder, built on first use.
 */
#include "modulation/model/QvModSlotSummary.h"

#include "modulation/model/QvModText.h"

#include <OrvaneKit/AutoDivision.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace MirelumeApp {

using OrvaneKit::OrvaneModSlot;

namespace QvModSlotSummary {

std::string routes(const OrvaneModSlot& slot) {
    const std::size_t n = slot.routes.size();
    if (n == 0) return "no targets";
    if (n == 1) return "1 target";
    return std::to_string(n) + " targets";
}

std::string rate(const OrvaneModSlot& slot) {
    if (slot.sync) return division(slot.divisionBeats);
    const float r = slot.rateHz;
    if (r >= 0.1f) return QvModText::fixed(r, 2) + " Hz";
    // Slow rates read better as a period: 0.05 Hz becomes "20.0 s". NaN fails both comparisons and
    // falls through to "held".
    if (r > 0.0f) return QvModText::fixed(1.0 / static_cast<double>(r), 1) + " s";
    return "held";
}

std::string division(float beats) {
    const double b = beats;
    std::optional<OrvaneKit::AutoDivision> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto d : OrvaneKit::EnumCases<OrvaneKit::AutoDivision>::values) {
        const double distance = std::fabs(OrvaneKit::beats(d) - b);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = d;
        }
    }
    // For NaN or infinite beats no distance is below infinity, so best stays empty and must be
    // tested first. The tolerance is relative, 0.0016 beats at 16, and absorbs the rounding of
    // lengths a float cannot hold exactly.
    if (best && bestDistance <= OrvaneKit::beats(*best) * 0.0001)
        return std::string(OrvaneKit::displayName(*best));
    return QvModText::general(b, 3) + " beats";
}

std::string text(const OrvaneModSlot& slot) {
    switch (slot.type) {
        case OrvaneModSlot::Kind::off:
            return "OFF";
        case OrvaneModSlot::Kind::lfo:
            return "LFO  " + rate(slot) + "  " + routes(slot);
        case OrvaneModSlot::Kind::euclid:
            return "EUCLID  " + std::to_string(slot.euHits) + "/" + std::to_string(slot.euSteps) + "  " +
                   rate(slot) + "  " + routes(slot);
    }
    return "OFF";
}

} // namespace QvModSlotSummary

namespace QvModDivisionLadder {

const std::vector<float>& beats() {
    static const std::vector<float> ladder = [] {
        std::vector<float> out;
        for (const auto d : OrvaneKit::EnumCases<OrvaneKit::AutoDivision>::values)
            out.push_back(static_cast<float>(OrvaneKit::beats(d)));
        return out;
    }();
    return ladder;
}

float knob(float forBeats) {
    const auto& ladder = beats();
    std::size_t best = 0;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < ladder.size(); ++i) {
        const float distance = std::fabs(ladder[i] - forBeats);
        // The strict comparison keeps the earlier entry on a tie, and leaves index 0 for NaN or
        // infinite input.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<float>(best) / static_cast<float>(ladder.size() - 1);
}

float beats(float forKnob) {
    const auto& ladder = beats();
    const float k = std::isfinite(forKnob) ? std::clamp(forKnob, 0.0f, 1.0f) : 0.0f;
    const auto last = static_cast<long>(ladder.size()) - 1;
    // At k = 0.5 the product 7.5 rounds to entry 8. A position from knob() lands back on its own
    // entry, since rounding absorbs the float error of index / 15.
    const long index = std::clamp(std::lround(static_cast<float>(last) * k), 0L, last);
    return ladder[static_cast<std::size_t>(index)];
}

} // namespace QvModDivisionLadder

namespace QvModPreviewFold {

std::vector<OrvaneKit::OrvaneModPreview::Point> lfo(std::vector<OrvaneKit::OrvaneModPreview::Point> points,
                                                    bool bipolar) {
    if (bipolar) return points;
    // Maps −1 to 0, 0 to 0.5 and 1 to 1.
    for (auto& p : points) p.y = (p.y + 1.0) * 0.5;
    return points;
}

std::vector<float> euclid(std::vector<float> values, bool bipolar) {
    // The test is the reverse of the one in lfo: gates arrive as 0 to 1, so here the bipolar case
    // needs the rescaling.
    if (!bipolar) return values;
    for (float& v : values) v = 2.0f * v - 1.0f;
    return values;
}

} // namespace QvModPreviewFold

} // namespace MirelumeApp
