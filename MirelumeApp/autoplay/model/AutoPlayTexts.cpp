/*
 * Decodes the two packed status words into drawable state and converts configuration values to
 * captions and fader positions. The functions keep no state: a view passes in the current values
 * and gets a fresh result. Fader mappings come in pairs, one for reading the configuration and one
 * for writing it, and both halves must change together or a fader jumps after a move.
 */
#include "autoplay/model/AutoPlayTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace MirelumeApp {

using OrvaneKit::AutoConfig;
using OrvaneKit::AutoDivision;

// ---- Turing cells ----

TuringPatternCells TuringPatternCells::decode(std::uint32_t word, std::int64_t steps, bool isOn) {
    TuringPatternCells t;
    // Bits 0 to 15 hold the steps, 16 to 19 the head, 20 the pattern flag and 24 to 28 the length.
    // The length is clamped to 16 because only sixteen step bits exist.
    t.hasPattern = ((word >> 20) & 1u) != 0;
    t.length = t.hasPattern ? std::clamp<std::int64_t>((word >> 24) & 0x1Fu, 1, 16) : 0;
    t.head = (word >> 16) & 0xFu;
    t.configured = std::clamp<std::int64_t>(steps, 1, 16);
    t.opacity = isOn ? 1.0 : kOffOpacity;
    // While on, the strip is as long as the pattern; while off or without a pattern it has the
    // configured length. With length 12 and 16 configured steps, an off player shows 12 pattern
    // cells and 4 empty ones.
    const std::int64_t count = t.hasPattern && isOn ? t.length : t.configured;
    const std::int64_t patternCells = std::min(t.length, count);
    t.cells.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        Cell c;
        c.number = i + 1;
        if (i < patternCells) c.state = ((word >> i) & 1u) != 0 ? CellState::sounding : CellState::silent;
        // A head at or past the last pattern cell marks no cell.
        c.head = t.hasPattern && i < patternCells && i == t.head;
        t.cells.push_back(c);
    }
    return t;
}

std::int64_t TuringPatternCells::soundingCount() const {
    return std::count_if(cells.begin(), cells.end(),
                         [](const Cell& c) { return c.state == CellState::sounding; });
}

std::string TuringPatternCells::accessibleValue() const {
    if (!hasPattern) return std::to_string(configured) + " steps, pattern not generated yet";
    return std::to_string(cells.size()) + " steps, " + std::to_string(soundingCount()) + " sounding";
}

// ---- drift lane ----

DriftLane DriftLane::decode(std::uint32_t word) {
    DriftLane d;
    d.position = word & 0xFFu;
    d.span = (word >> 8) & 0xFFu;
    // A zero span counts as invalid, which also keeps it out of the division in markerX.
    d.valid = ((word >> 16) & 1u) != 0 && d.span != 0;
    return d;
}

double DriftLane::markerX(double width) const {
    if (!showsTrack()) return 0.0;
    // Centres the marker on its place: width 200, position 50 and span 100 give 100 − 1.5 = 98.5.
    // The clamp below keeps it on the track, even for a position beyond the span.
    const double x = width * static_cast<double>(position) / static_cast<double>(span) - kMarkerWidth / 2.0;
    return std::min(std::max(x, 0.0), width - kMarkerWidth);
}

// ---- gate ----

float AutoGate::position(const AutoConfig& config) {
    // Maps 0.05 to 1 onto 0 to 1: a fraction of 0.6 gives 0.55 / 0.95, about 0.579.
    return (static_cast<float>(config.gateFraction) - 0.05f) / (1.0f - 0.05f);
}

AutoConfig AutoGate::withPosition(AutoConfig config, float position) {
    const float v = std::isfinite(position) ? std::clamp(position, 0.0f, 1.0f) : 0.0f;
    const float g = 0.05f + (1.0f - 0.05f) * v;
    config.gateFraction = static_cast<double>(g);
    return config;
}

std::string AutoGate::format(float position) {
    const double percent = (0.05 + 0.95 * static_cast<double>(position)) * 100.0;
    return std::to_string(static_cast<long long>(std::round(percent))) + "%";
}

// ---- configuration captions ----

std::string AutoConfigTexts::percent(float value) {
    const float scaled = value * 100.0f;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18f) return "0";
    return std::to_string(static_cast<long long>(std::trunc(scaled)));
}

std::string AutoConfigTexts::depthCaption(float depth) { return "DEPTH \u00b7 " + percent(depth) + "%"; }

std::string AutoConfigTexts::loopCaption(float lock) {
    // Tested before the percentage, which is cut and not rounded: 0.998 reads 99% held.
    if (lock >= 0.999f) return "LOOP \u00b7 LOCKED";
    return "LOOP \u00b7 " + percent(lock) + "% held";
}

std::string AutoConfigTexts::probabilityCaption(float chance) {
    if (chance >= 0.995f) return "PROB \u00b7 every note";
    return "PROB \u00b7 " + percent(chance) + "%";
}

std::string autoFormatted(const char* pattern, double value) {
    char buffer[64];
    // The size argument bounds the write, so a longer text is cut to 63 characters.
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

std::string AutoConfigTexts::syncedRateCaption(AutoDivision division, double bpm) {
    const std::string name(OrvaneKit::displayName(division));
    // Without a usable tempo there is no interval to state, so only the division's name is shown.
    if (!std::isfinite(bpm) || bpm <= 0.0) return "RATE \u00b7 " + name;
    const double seconds = OrvaneKit::beats(division) * 60.0 / bpm;
    return "RATE \u00b7 " + name + " \u00b7 every " + autoFormatted("%.3g", seconds) + " s";
}

std::string AutoConfigTexts::freeRateCaption(double stepSeconds) {
    return "RATE \u00b7 every " + autoFormatted("%.2g", stepSeconds) + " s";
}

std::string AutoConfigTexts::freeRateReadout(double stepSeconds) {
    return autoFormatted("%.2g", stepSeconds) + " s";
}

std::optional<float> AutoConfigTexts::freeRatePosition(double stepSeconds) {
    // A logarithm to base 16 of the time over 0.25 s: 0.25 gives 0, 1 gives 0.5 and 4 gives 1.
    // freeRateSeconds is the inverse.
    const double p = std::log(4.0 * stepSeconds) / std::log(16.0);
    if (!std::isfinite(p)) return std::nullopt;
    return static_cast<float>(p);
}

double AutoConfigTexts::freeRateSeconds(float position) {
    return 0.25 * std::pow(2.0, 4.0 * static_cast<double>(position));
}

float AutoConfigTexts::divisionPosition(AutoDivision division) {
    // The scale is reversed: raw 0 sits at 1 and raw 15 at 0.
    return static_cast<float>(15 - static_cast<int>(division)) / 15.0f;
}

AutoDivision AutoConfigTexts::division(float position) {
    const double scaled = 15.0 * static_cast<double>(position);
    if (!std::isfinite(scaled)) return AutoDivision::quarterDotted;
    // Position 0.5 scales to 7.5, rounds to 8 and gives raw 7. The range check must come before
    // the enum cast.
    const long long raw = 15 - static_cast<long long>(std::round(scaled));
    if (raw < 0 || raw > 15) return AutoDivision::quarterDotted;
    return static_cast<AutoDivision>(raw);
}

} // namespace MirelumeApp
