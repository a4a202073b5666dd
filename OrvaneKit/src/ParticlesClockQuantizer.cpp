/*
 * Snaps knob positions to a 16-step ladder of note divisions and works out which knob makes the
 * engine produce that duration. A quantiser turns the knob into a ladder index, moves to a shorter
 * division if the tape cannot hold the one asked for, and then applies the inverse of that
 * control's curve. Playhead taps use whole multiples of the main loop time instead. The pair
 * functions run the same quantisers over the ladder or the ratios, so tables and single values
 * agree. No state is kept; results depend on the arguments, with Context supplying tempo, sample
 * rate and tape length.
 */
#include "OrvaneKit/ParticlesClockQuantizer.h"

#include "OrvaneKit/CloudHeadDivisionLadder.h"
#include "OrvaneKit/CloudHeadRatioLadder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace OrvaneKit::ParticlesClockQuantizer {

namespace {

bool usable(double v) { return v > 0.0 && std::isfinite(v); }

// NaN must be handled first, since clamp would let it through.
float limitedKnob(double v) { return static_cast<float>(std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0)); }

// The knob's division with the longest one that still fits the ceiling (step shared by the four
// ladder quantisers).
struct Choice {
    int index = 15;
    bool clamped = false;
    double seconds = 0.0;
};

// A higher index means a shorter division, so the larger of the two indices wins. If index 2 is
// asked for and 5 is the first that fits, the result is 5 and clamped; asking for 9 stays 9.
Choice choose(float knob, bool reversed, double ceiling, const Context& context) {
    const int asked = rawIndex(knob, reversed);
    Choice c;
    if (const auto fitting = longestFittingIndex(ceiling, context.safeBpm())) {
        c.index = std::max(asked, *fitting);
        c.clamped = asked < *fitting;
    } else {
        // Nothing fits, so the shortest division is taken and the caller limits its seconds.
        c.index = 15;
        c.clamped = asked != 15;
    }
    c.seconds = seconds(ladder()[static_cast<std::size_t>(c.index)], context.safeBpm());
    return c;
}

// For the quantisers with a floor: a division too short is held at the floor and reads "min".
Quantized finish(const Choice& c, double s, float knob) {
    Quantized q;
    q.knob = knob;
    q.division = ladder()[static_cast<std::size_t>(c.index)];
    q.seconds = s;
    // The exact comparison works because clamp returns an unlimited value unchanged; a difference
    // means a limit was applied.
    q.clamped = c.clamped || s != c.seconds;
    q.label = label(q.division, q.clamped, c.clamped || c.seconds > s);
    return q;
}

// Same length as maxDelaySeconds() but without its floor, so it can be zero or negative. Callers
// that divide by it apply the floor themselves.
double tapeLessGuard(const Context& context) {
    return context.safeBufferSeconds() - 64.0 / context.safeSampleRate();
}

// Divisions held at the same limit come out with the same knob; one entry is enough for them.
void addDistinct(Pairs& pairs, float knob) {
    for (const Pair& p : pairs) {
        if (p.knob == knob) return;
    }
    pairs.push_back({knob, knob});
}

void sortByKnob(Pairs& pairs) {
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.knob < b.knob; });
}

} // namespace

double Context::safeBpm() const { return usable(bpm) ? bpm : 120.0; }
double Context::safeSampleRate() const { return usable(sampleRate) ? sampleRate : 48000.0; }
double Context::safeBufferSeconds() const { return usable(bufferSeconds) ? bufferSeconds : 6.0; }
double Context::maxDelaySeconds() const {
    // The floor keeps the quantisers from dividing by zero on a very short tape.
    return std::max(0.000001, safeBufferSeconds() - 64.0 / safeSampleRate());
}
double Context::spectralHopSeconds() const { return 1024.0 / safeSampleRate(); }

// Must run from the longest division to the shortest: longestFittingIndex() stops at the first
// that fits, and choose() treats a higher index as shorter.
const std::array<AutoDivision, 16>& ladder() { return EnumCases<AutoDivision>::values; }

// Maps 0 to 1 onto 0 to 15 with halves rounded up: 0.4 gives 6, or 9 when reversed, and 0.5 gives
// 8 either way. NaN, infinities and negative positions give 0.
int rawIndex(float knob, bool reversed) {
    const double k = reversed ? 1.0 - static_cast<double>(knob) : static_cast<double>(knob);
    if (!std::isfinite(k) || k < 0.0) return 0;
    return std::clamp(static_cast<int>(std::round(std::min(k, 1.0) * 15.0)), 0, 15);
}

// `bpm` must be positive; callers pass safeBpm(). At 120 BPM a division of 2 beats lasts 1 s, so a
// ceiling of 0.8 s passes over it.
std::optional<int> longestFittingIndex(double ceilingSeconds, double bpm) {
    if (!usable(ceilingSeconds)) return std::nullopt;
    for (int i = 0; i < ladderCount; ++i) {
        if (60.0 * beats(ladder()[static_cast<std::size_t>(i)]) / bpm <= ceilingSeconds) return i;
    }
    return std::nullopt;
}

std::string label(AutoDivision division, bool clamped, bool atCeiling) {
    std::string text(displayName(division));
    if (clamped) text += atCeiling ? " \u00B7 max" : " \u00B7 min";
    return text;
}

Quantized loopTime(float knob, const Context& context) {
    const double d = context.maxDelaySeconds();
    const Choice c = choose(knob, false, d, context);
    const double s = std::min(c.seconds, d);
    Quantized q;
    // Delay falls in a straight line as the knob rises: 1 s on a 4 s tape is 0.75.
    q.knob = limitedKnob(1.0 - s / d);
    q.division = ladder()[static_cast<std::size_t>(c.index)];
    q.seconds = s;
    q.clamped = c.clamped || s != c.seconds;
    // There is a ceiling but no floor here, so a limited value can just be "max".
    q.label = label(q.division, q.clamped, true);
    return q;
}

Quantized loopLength(float knob, const Context& context) {
    const double d = context.maxDelaySeconds();
    const Choice c = choose(knob, true, d, context);
    const double s = std::clamp(c.seconds, 0.01 * d, d);
    // Inverse of s / d = 0.01 + 0.99 × knob³. A share of 0.13375 leaves 0.125 and gives knob 0.5.
    // The max keeps rounding at the floor from giving a small negative knob.
    return finish(c, s, limitedKnob(std::cbrt(std::max((s / d - 0.01) / 0.99, 0.0))));
}

Quantized grainSize(float knob, const Context& context) {
    const double b = context.safeBufferSeconds();
    const Choice c = choose(knob, true, 0.25 * b, context);
    const double s = std::clamp(c.seconds, 0.0008 * b, 0.25 * b);
    // Inverse of an exponential curve from 0.0008 to 0.25 of the tape. The divisor is the natural
    // logarithm of their ratio, 312.5, so the floor gives 0 and the ceiling 1.
    return finish(c, s, limitedKnob(std::log(s / (0.0008 * b)) / 5.744604469176457));
}

Quantized spectralRate(float knob, const Context& context) {
    const double hop = context.spectralHopSeconds();
    // The time constant at which one hop decays to 0.85, the top of the knob's smoothing range.
    const double ceiling = hop / 0.16251892949777494;
    const Choice c = choose(knob, true, ceiling, context);
    // The small floor keeps hop / s finite.
    const double s = std::clamp(c.seconds, 0.000000001, ceiling);
    const double a = std::exp(-hop / s);
    double mapped = a;
    if (!(a >= 0.0)) {
        mapped = 0.0;
    } else if (a >= 0.85) {
        mapped = 1.0;
    } else if (a >= 0.5) {
        // Undoes a curve that is straight up to 0.5 and compressed above it: 0.64 becomes 0.7, and
        // 0.85 would reach 1.
        mapped = (a - 0.5) / 0.7 + 0.5;
    }
    const double k = (0.5 * mapped + 0.5 - 0.01) / 0.99;
    // The smallest result, for a = 0, is 0.49 / 0.99, which is the lower bound here; synced rates
    // therefore sit in the upper half of the knob.
    return finish(c, s, std::clamp(static_cast<float>(k), 0.4949495f, 1.0f));
}

// How many times the main loop fits into the longest delay, at least 1: 5 s with a 2 s loop gives
// 2.
std::int64_t maxTapRatio(double mainSeconds, const Context& context) {
    if (!(mainSeconds > 0.000000001)) return 1;
    // Counted in 64 bits: a tiny loop in a long tape gives ratios beyond 32 bits.
    const double r = std::floor(context.maxDelaySeconds() / mainSeconds);
    if (!(r >= 1.0)) return 1;
    // Stays below the 64-bit maximum of about 9.22e18, beyond which the cast would be undefined.
    if (r >= 9.0e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(r);
}

std::optional<AutoDivision> rung(double beatCount) {
    for (AutoDivision d : ladder()) {
        if (std::fabs(beats(d) - beatCount) <= 0.000000001) return d;
    }
    return std::nullopt;
}

Quantized headTapRatio(float knob, const Context& context) {
    const Quantized main = loopTime(context.mainPositionKnob, context);
    const double t = main.seconds;
    const double r = tapeLessGuard(context);
    const std::int64_t ratio = CloudHeadRatioLadder::ratio(knob);
    const std::int64_t maxRatio = maxTapRatio(t, context);
    const std::int64_t n = std::min(ratio, maxRatio);
    const double nd = static_cast<double>(n);
    // The first tap sits at offset 0 and each further one a loop time later. With t = 1 s, r = 4 s
    // and n = 3, f is 0.5 and so is the knob.
    double f = (nd - 1.0) * t / std::max(0.000001, r);
    f = std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);

    std::optional<AutoDivision> found;
    // A clamped main time no longer stands for the division asked for, so no note name is looked
    // up for its multiples.
    if (!main.clamped) found = rung(nd * beats(main.division));
    bool overflows = false;
    if (context.frozen) {
        // While frozen, a tap whose loop would reach the end of the tape is marked "max". This
        // changes the label alone; knob, seconds and the clamped flag stay as computed.
        overflows = 0.9375 * t * nd + 64.0 / context.safeSampleRate() +
                        loopLength(context.loopLengthKnob, context).seconds >=
                    std::max(0.000001, r);
    }

    Quantized q;
    q.knob = static_cast<float>(1.0 - f);
    q.division = found.value_or(main.division);
    q.seconds = t * nd;
    q.clamped = maxRatio < ratio;
    q.label = std::to_string(n);
    if (maxRatio < ratio || overflows) {
        q.label += "x \u00B7 max";
    } else if (found) {
        q.label += "x \u00B7 ";
        q.label += displayName(*found);
    } else {
        q.label += "x";
    }
    return q;
}

// An empty result means the control is not snapped in that mode, and callers then keep the raw
// knob.
std::optional<Quantized> quantize(float knob, const Seat& seat, const Context& context) {
    switch (seat.mode) {
        case Mode::loopingDelay:
            if (seat.control == Control::position) return loopTime(knob, context);
            if (seat.control == Control::size) return loopLength(knob, context);
            if (seat.control == Control::headPosition) return headTapRatio(knob, context);
            return std::nullopt;
        case Mode::granular:
            if (seat.control == Control::size) return grainSize(knob, context);
            return std::nullopt;
        case Mode::spectral:
            if (seat.control == Control::density) return spectralRate(knob, context);
            return std::nullopt;
        case Mode::stretch:
            return std::nullopt;
    }
    return std::nullopt;
}

float effectiveKnob(float knob, const Seat& seat, ParticlesClock clock, const Context& context) {
    if (clock == ParticlesClock::free) return knob;
    const auto q = quantize(knob, seat, context);
    return q ? q->knob : knob;
}

// Tries each division and records the knob it lands on. The result is sorted and free of
// duplicates, and empty for a seat that is not quantised.
Pairs ladderPairs(const Seat& seat, const Context& context) {
    Pairs pairs;
    for (int i = 0; i < ladderCount; ++i) {
        const AutoDivision entry = ladder()[static_cast<std::size_t>(i)];
        const float knob = static_cast<float>(i) / 15.0f;
        auto q = quantize(knob, seat, context);
        if (!q) return {};
        // Some controls read the ladder backwards. For entry 3 the knob 0.2 gives loopLength()
        // index 12, so the mirrored 0.8 is tried and gives 3.
        if (q->division != entry) q = quantize(1.0f - knob, seat, context);
        // Still a different division means the tape limit replaced this one, so it is left out.
        if (!q || q->division != entry) continue;
        addDistinct(pairs, q->knob);
    }
    sortByKnob(pairs);
    return pairs;
}

Pairs headTapRatioPairs(const Context& context) {
    Pairs pairs;
    for (int ratio : CloudHeadRatioLadder::ratios) {
        // Ratios too long for the tape are cut to the same maximum and collapse into one entry.
        addDistinct(pairs, headTapRatio(CloudHeadRatioLadder::knob(ratio), context).knob);
    }
    sortByKnob(pairs);
    return pairs;
}

// Unlike ladderPairs(), this tells a seat without a table (no value) from one whose table is
// empty.
std::optional<Pairs> allowedPairs(const Seat& seat, const Context& context) {
    const bool ladderSeat = (seat.mode == Mode::loopingDelay &&
                             (seat.control == Control::position || seat.control == Control::size)) ||
                            (seat.mode == Mode::granular && seat.control == Control::size) ||
                            (seat.mode == Mode::spectral && seat.control == Control::density);
    if (ladderSeat) return ladderPairs(seat, context);
    if (seat.mode == Mode::loopingDelay && seat.control == Control::headPosition)
        return headTapRatioPairs(context);
    return std::nullopt;
}

Pairs allowedDivPairs() {
    // The centre stands for 0 beats, which takes the place of the ladder's first entry.
    Pairs pairs{{0.5f, 0.0f}};
    for (std::size_t j = 1; j < CloudHeadDivisionLadder::beats.size(); ++j) {
        // Spreads nine steps over each half, positive beats above the centre and negative below.
        // Step 3 gives about 0.667 and 0.333, step 9 the ends 1 and 0.
        const double offset = 0.5 * static_cast<double>(j) / 9.0;
        const float b = CloudHeadDivisionLadder::beats[j];
        pairs.push_back({static_cast<float>(0.5 + offset), b});
        pairs.push_back({static_cast<float>(0.5 - offset), -b});
    }
    sortByKnob(pairs);
    return pairs;
}

float headRatioKnob(float absolute, const Context& context) {
    const Quantized main = loopTime(context.mainPositionKnob, context);
    const double e = main.seconds / std::max(0.000001, tapeLessGuard(context));
    if (!(e > 0.000000001) || !std::isfinite(absolute)) return 0.0f;
    // A position lies within the tape; limiting it first keeps the rounding in range.
    const double a = std::clamp(static_cast<double>(absolute), 0.0, 1.0);
    // The nearest multiple of the main loop's share of the tape. With a share of 0.25, position
    // 0.5 is ratio 2.
    const auto g = static_cast<std::int64_t>(std::round(a / e));
    const std::int64_t n = g > 1 ? std::min(g, maxTapRatio(main.seconds, context)) : 1;
    // Spreads ratios 1 to 4 evenly over the knob: 2 gives one third, and anything above 4 is held
    // at 1.
    return std::clamp(static_cast<float>(static_cast<double>(n - 1) / 3.0), 0.0f, 1.0f);
}

} // namespace OrvaneKit::ParticlesClockQuantizer
