/*
 * Generates notes step by step as scale degrees with velocities, and holds the tempo, knob and
 * transport rules around that. tick picks the register, arpeggio or drift step by the configured
 * mode, and each step moves its own state on for the next call. Randomness comes from the source
 * passed in, so the order of draws is part of the result: adding or moving a draw changes what a
 * given seed plays. Degrees are kept between 0 and the given count, and velocities between 1 and
 * 127.
 */
#include "OrvaneKit/AutoPlayer.h"
#include "OrvaneKit/AutoRateKnob.h"
#include "OrvaneKit/AutoTuringLength.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace OrvaneKit {

namespace {

struct DivisionRow {
    std::string_view name;
    double sixtyBeats; // 60 × beats, so seconds = sixtyBeats / bpm
};

// Indexed by the raw value of AutoDivision, so the rows must keep the enum's order. Dotted rows
// are 1.5 times the plain one and triplets two thirds: 1/8 is 30, 1/8D is 45 and 1/8T is 20.
constexpr std::array<DivisionRow, 16> kDivisions{{
    {"4/1", 960.0},
    {"2/1", 480.0},
    {"1/1", 240.0},
    {"1/2D", 180.0},
    {"1/2", 120.0},
    {"1/4D", 90.0},
    {"1/2T", 80.0},
    {"1/4", 60.0},
    {"1/8D", 45.0},
    {"1/4T", 40.0},
    {"1/8", 30.0},
    {"1/16D", 22.5},
    {"1/8T", 20.0},
    {"1/16", 15.0},
    {"1/16T", 10.0},
    {"1/32", 7.5},
}};

// The remainder in 0..m-1 for any sign of a (m > 0).
std::int64_t positiveMod(std::int64_t a, std::int64_t m) {
    // The C++ remainder takes the sign of a: -1 % 8 is -1, which becomes 7.
    const std::int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// Stored velocities may hold anything; these limits keep base + jitter inside 64 bits.
constexpr std::int64_t kVelocityLimit = std::int64_t{1} << 31;

} // namespace

std::string_view displayName(AutoDivision d) {
    return kDivisions[static_cast<std::size_t>(rawValue(d))].name;
}
double beats(AutoDivision d) { return kDivisions[static_cast<std::size_t>(rawValue(d))].sixtyBeats / 60.0; }
double seconds(AutoDivision d, double atBpm) {
    // An 1/8 at 120 bpm is 30 / 120 = 0.25 s.
    return kDivisions[static_cast<std::size_t>(rawValue(d))].sixtyBeats / atBpm;
}

AutoTuringLength autoTuringLengthFrom(std::int64_t count) {
    AutoTuringLength best = AutoTuringLength::two;
    for (AutoTuringLength l : allCases<AutoTuringLength>()) {
        // Distances in 128-bit-safe form: counts are tiny, the input may be anything.
        const auto distance = [count](AutoTuringLength x) {
            const std::int64_t s = steps(x);
            return count >= s ? static_cast<std::uint64_t>(count) - static_cast<std::uint64_t>(s)
                              : static_cast<std::uint64_t>(s) - static_cast<std::uint64_t>(count);
        };
        // The strict comparison keeps the earlier candidate when two lengths are equally near.
        if (distance(l) < distance(best)) {
            best = l;
        }
    }
    return best;
}

// Without a stored sync flag, a legacy rate means the config ran unsynced, and anything else gets
// synced quarters. With a flag, an index outside the enum falls back to a dotted quarter.
std::pair<bool, AutoDivision> AutoConfig::migratedSyncFields(bool hasStoredSync, bool storedSync,
                                                             std::int64_t storedDivisionIndex,
                                                             bool hasLegacyRate) {
    if (!hasStoredSync) {
        return hasLegacyRate ? std::pair{false, AutoDivision::quarterDotted}
                             : std::pair{true, AutoDivision::quarter};
    }
    return {storedSync, fromRaw<AutoDivision>(storedDivisionIndex).value_or(AutoDivision::quarterDotted)};
}

// Uniform over a to b with both ends included. An empty or reversed range returns a without
// drawing.
std::int64_t AutoRandomSource::integer(std::int64_t a, std::int64_t b) {
    if (b <= a) {
        return a;
    }
    const std::uint64_t w = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a) + 1;
    if (w == 0) { // the whole 64-bit range
        return static_cast<std::int64_t>(next());
    }
    // Draws below the threshold are rejected so that the remaining count is a multiple of w and
    // each result is equally likely. For w = 6 the threshold is 4: the values 0 to 3 are redrawn,
    // where a plain x % 6 would slightly favour the low results.
    const std::uint64_t threshold = (0 - w) % w; // (2^64 − w) mod w
    std::uint64_t x = next();
    while (x < threshold) {
        x = next();
    }
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + x % w);
}

void AutoRandomSource::shuffle(std::vector<std::int64_t>& values) {
    // Fisher-Yates from the last element down. j may equal i, so an element can stay in place,
    // which an even shuffle needs. Lists of zero or one element make no draws.
    for (std::size_t i = values.size(); i-- > 1;) {
        const auto j = static_cast<std::size_t>(integer(0, static_cast<std::int64_t>(i)));
        std::swap(values[i], values[j]);
    }
}

// The SplitMix64 generator: the state moves by a fixed step and the output is a mix of it, so
// equal states give equal sequences.
std::uint64_t AutoRNG::next() {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::int64_t AutoPlayer::jitteredVelocity(AutoRandomSource& random) const {
    // Base and jitter are limited before they are added and the sum is clamped only at the end:
    // base 125 with jitter 10 draws from 115 to 135, and everything above 127 becomes 127. A
    // jitter of 0 or less makes no draw.
    std::int64_t v = std::clamp(config.baseVelocity, -kVelocityLimit, kVelocityLimit);
    const std::int64_t jitter = std::min(config.velocityJitter, kVelocityLimit);
    if (jitter > 0) {
        v += random.integer(-jitter, jitter);
    }
    return std::clamp<std::int64_t>(v, 1, 127);
}

AutoPlayer::Slot AutoPlayer::randomSlot(AutoRandomSource& random) const {
    Slot slot;
    slot.rest = random.unitFloat() < config.restProb;
    slot.raw = random.byte();
    slot.velocity = jitteredVelocity(random);
    return slot;
}

// Fills the whole register, not just the configured steps, so raising the step count later finds
// slots ready. Drift starts from the middle degree.
void AutoPlayer::reseed(std::int64_t degreeCount, AutoRandomSource& using_) {
    registerSlots.clear();
    for (std::size_t i = 0; i < registerLength; ++i) {
        registerSlots.push_back(randomSlot(using_));
    }
    head = 0;
    driftDegree = degreeCount < 0 ? 0 : degreeCount / 2;
}

std::optional<AutoNote> AutoPlayer::tick(std::int64_t degreeCount, AutoRandomSource& using_) {
    const std::int64_t n = std::max<std::int64_t>(degreeCount, 1);
    AutoNote note;
    switch (config.mode.kind) {
        case AutoMode::Kind::turing:
            // Returns directly, so the probability below does not apply to this mode; its silences
            // come from the rests in the slots.
            return turingStep(n, using_);
        case AutoMode::Kind::arp:
            note = arpStep(n, config.mode.pattern, using_);
            break;
        case AutoMode::Kind::drift:
            note = driftStep(n, using_);
            break;
    }
    // Checked after the step has run, so a suppressed note still moves the arpeggio or drift on.
    // At 1 or above no draw is made.
    if (config.probability < 1.0f && !(using_.unitFloat() < config.probability)) {
        return std::nullopt;
    }
    return note;
}

std::optional<AutoNote> AutoPlayer::turingStep(std::int64_t n, AutoRandomSource& random) {
    if (registerSlots.size() != registerLength) {
        reseed(n, random);
    }
    const std::int64_t length = std::clamp<std::int64_t>(config.steps, 1, AutoConfig::maxTuringSteps);
    // The step count may have been lowered since the last call, which can leave head past the new
    // end.
    head = positiveMod(head, length);
    const auto at = static_cast<std::size_t>(head);
    // A copy, taken before the slot may change: this step plays the old content, and the new one
    // is heard when head comes round again.
    const Slot sounding = registerSlots[at];
    // One draw decides both changes. With gateLock 0.8 and lock 0.5, r = 0.6 keeps the rest flag
    // but redraws pitch and velocity.
    const float r = random.unitFloat();
    if (r > config.gateLock) {
        registerSlots[at].rest = random.unitFloat() < config.restProb;
    }
    if (r > config.lock) {
        registerSlots[at].raw = random.byte();
        registerSlots[at].velocity = jitteredVelocity(random);
    }
    // Moves on before the rest check, so a silent step still takes its place in the loop.
    head = (head + 1) % length;
    if (sounding.rest) {
        return std::nullopt;
    }
    // The register spans `range` of the degrees; a range that is not finite spans one degree.
    const double span = static_cast<double>(n + 1) * static_cast<double>(config.range);
    constexpr double largestSpan = 0x1p40;
    const auto a = std::isfinite(span)
                       ? static_cast<std::int64_t>(std::max(std::round(std::min(span, largestSpan)), 1.0))
                       : std::int64_t{1};
    // With n = 14 and range 1, a is 15: raw 128 gives 1920 / 256 = 7 and raw 255 gives 14. A
    // larger range can overshoot, so the result is capped at n.
    const std::int64_t degree = std::min<std::int64_t>(static_cast<std::int64_t>(sounding.raw) * a / 256, n);
    return AutoNote{degree, sounding.velocity};
}

AutoNote AutoPlayer::arpStep(std::int64_t n, ArpPattern pattern, AutoRandomSource& random) {
    const std::int64_t perOctave = std::max<std::int64_t>(n / std::max<std::int64_t>(config.octaves, 1), 1);
    const std::vector<std::int64_t> list = arpDegrees(n, perOctave);
    const auto length = static_cast<std::int64_t>(list.size());
    // arpIndex counts steps, and its range depends on the pattern and list length. Each pattern
    // that reads it wraps it first, so switching patterns midway cannot index outside the list.
    const std::int64_t i = arpIndex;
    std::int64_t index = 0;
    switch (pattern) {
        case ArpPattern::up:
            index = positiveMod(i, length);
            arpIndex = (index + 1) % length;
            break;
        case ArpPattern::down:
            index = length - 1 - positiveMod(i, length);
            arpIndex = (positiveMod(i, length) + 1) % length;
            break;
        // The end notes are not repeated: four entries play 0, 1, 2, 3, 2, 1, 0, 1. A single entry
        // is handled first because it has no neighbour to move to.
        case ArpPattern::upDown: {
            const std::int64_t j = positiveMod(i, length);
            index = j;
            if (length <= 1) {
                arpIndex = j;
            } else if (arpAscending) {
                if (j < length - 1) {
                    arpIndex = j + 1;
                } else {
                    arpAscending = false;
                    arpIndex = j - 1;
                }
            } else if (j > 0) {
                arpIndex = j - 1;
            } else {
                arpAscending = true;
                arpIndex = 1;
            }
            break;
        }
        case ArpPattern::random:
            index = random.integer(0, length - 1);
            break;
        // Alternates between the two ends and moves inward: five entries play 0, 4, 1, 3, 2.
        case ArpPattern::converge: {
            const std::int64_t j = positiveMod(i, length);
            index = j % 2 == 0 ? j / 2 : length - 1 - j / 2;
            arpIndex = (j + 1) % length;
            break;
        }
        case ArpPattern::diverge: {
            const std::int64_t m = length / 2;
            const std::int64_t j = positiveMod(i, length);
            const std::int64_t o = (j + 1) / 2;
            index = j % 2 == 1 ? std::min(m + o, length - 1) : std::max<std::int64_t>(m - o, 0);
            arpIndex = (j + 1) % length;
            break;
        }
        case ArpPattern::pedal:
            if (length <= 1) { // one element: it plays every step (and nothing divides by zero)
                index = 0;
                arpIndex = 0;
            } else {
                // Each entry other than the first is preceded by the first, so four entries take 6
                // steps: 0, 1, 0, 2, 0, 3.
                const std::int64_t cycle = 2 * (length - 1);
                const std::int64_t j = positiveMod(i, cycle);
                index = j % 2 == 0 ? 0 : 1 + (j / 2) % (length - 1);
                arpIndex = (j + 1) % cycle;
            }
            break;
        case ArpPattern::shuffle: {
            const std::int64_t j = positiveMod(i, length);
            // A new order is drawn at the start of each pass, so each entry plays once per pass,
            // and also when the list length changes, since the old order would no longer fit.
            if (static_cast<std::int64_t>(shuffleOrder.size()) != length || j == 0) {
                shuffleOrder.resize(static_cast<std::size_t>(length));
                for (std::int64_t k = 0; k < length; ++k) {
                    shuffleOrder[static_cast<std::size_t>(k)] = k;
                }
                random.shuffle(shuffleOrder);
            }
            index = shuffleOrder[static_cast<std::size_t>(j)];
            arpIndex = (j + 1) % length;
            break;
        }
    }
    return AutoNote{list[static_cast<std::size_t>(index)], jitteredVelocity(random)};
}

AutoNote AutoPlayer::driftStep(std::int64_t n, AutoRandomSource& random) {
    // Steps of one are three times as likely as steps of two, and the degree always tries to move.
    constexpr std::array<std::int64_t, 8> steps{-2, -1, -1, -1, 1, 1, 1, 2};
    const std::int64_t step = steps[static_cast<std::size_t>(random.integer(0, 7))];
    std::int64_t g = std::clamp(driftDegree, std::int64_t{-1} << 62, std::int64_t{1} << 62) + step;
    // Overshoot is reflected at both ends: with n = 14, -1 becomes 1 and 15 becomes 13. In a very
    // small range the reflection can itself overshoot, as with n = 1, where 3 becomes -1, and the
    // clamp catches that.
    if (g < 0) {
        g = -g;
    }
    if (g > n) {
        g = 2 * n - g;
    }
    g = std::clamp<std::int64_t>(g, 0, n);
    driftDegree = g;
    return AutoNote{g, jitteredVelocity(random)};
}

// Offsets 0, 2 and 4 in each octave, closed by the root above the last one if it fits. For n = 14,
// a step of 7 and two octaves this gives 0, 2, 4, 7, 9, 11, 14. The list is never empty, which
// arpStep relies on when it divides by its length.
std::vector<std::int64_t> AutoPlayer::arpDegrees(std::int64_t degreeCount, std::int64_t perOctave) const {
    const std::int64_t n = degreeCount;
    const std::int64_t p = std::max<std::int64_t>(perOctave, 1); // a step of 0 would never leave the root
    const std::int64_t octaves = std::max<std::int64_t>(config.octaves, 1);
    std::vector<std::int64_t> list;
    // Once an octave's root lies above n nothing further fits, so a huge octave count stops early.
    for (std::int64_t o = 0; o < octaves && o <= n / p; ++o) {
        for (std::int64_t offset : {0, 2, 4}) {
            const std::int64_t degree = p * o + offset;
            if (degree <= n) {
                list.push_back(degree);
            }
        }
    }
    const bool topFits = n >= 0 && octaves <= n / p; // p × octaves <= n, without overflow
    if (topFits) {
        list.push_back(p * octaves);
    } else if (list.empty()) {
        list.push_back(0);
    }
    return list;
}

float AutoRateKnob::knob(AutoDivision forDivision) {
    return static_cast<float>(rawValue(forDivision)) / 15.0f;
}

AutoDivision AutoRateKnob::division(float forKnob) {
    if (!std::isfinite(forKnob)) {
        return AutoDivision::fourBars;
    }
    // Rounds to the nearest of 16 positions: 0.5 gives 7.5, which rounds to 8, the 1/8D row.
    const float index = std::clamp(std::round(std::clamp(forKnob, 0.0f, 1.0f) * 15.0f), 0.0f, 15.0f);
    return fromRaw<AutoDivision>(static_cast<std::int64_t>(index)).value_or(AutoDivision::quarterDotted);
}

double AutoRateKnob::stepSeconds(float forKnob) {
    if (!std::isfinite(forKnob)) {
        return slowestSeconds;
    }
    // Exponential, so equal turns of the knob change the speed by equal ratios: 0 gives 4 s, 0.5
    // gives 1 s and 1 gives 0.25 s.
    return 4.0 / std::pow(2.0, 4.0 * std::clamp(static_cast<double>(forKnob), 0.0, 1.0));
}

float AutoRateKnob::knob(double forStepSeconds) {
    if (!std::isfinite(forStepSeconds)) {
        return 0.0f;
    }
    // The inverse of stepSeconds. The divisor is the natural logarithm of 16, the ratio between
    // slowest and fastest, so 1 s gives 0.5.
    return static_cast<float>(std::log(4.0 / std::clamp(forStepSeconds, fastestSeconds, slowestSeconds)) /
                              2.772588722239781);
}

AutoTransportFollow::Action AutoTransportFollow::action(bool following, bool hosted,
                                                        std::optional<bool> wasRunning, bool isRunning,
                                                        bool isOn) {
    if (!following || !hosted) {
        return Action::none;
    }
    // Only a change of the transport acts, so a player switched by hand is left alone until the
    // next change. An empty wasRunning counts as a change.
    if (wasRunning && *wasRunning == isRunning) {
        return Action::none;
    }
    if (isRunning) {
        return isOn ? Action::none : Action::start;
    }
    return isOn ? Action::stop : Action::none;
}

} // namespace OrvaneKit
