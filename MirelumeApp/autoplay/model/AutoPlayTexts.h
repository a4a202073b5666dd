#pragma once
// What the auto-player's small views show and write, without Qt: the Turing register's step
// cells, the drift lane, the gate fader's binding, and the captions and fader mappings of the auto
// configuration content. Pure functions of the driver's published values; the views redraw from
// them at every publication.
#include <OrvaneKit/AutoConfig.h>
#include <OrvaneKit/AutoDivision.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace MirelumeApp {

// The Turing register word as the step strip shows it.
struct TuringPatternCells {
    enum class CellState { sounding, silent, empty };
    struct Cell {
        std::int64_t number = 0; // one-based step number shown under the mark
        CellState state = CellState::empty;
        bool head = false;
        bool operator==(const Cell&) const = default;
    };

    bool hasPattern = false;
    std::int64_t length = 0;     // 1..16 with a pattern, else 0
    std::int64_t head = 0;       // bits 16 to 19
    std::int64_t configured = 1; // the configuration's steps, 1..16
    std::vector<Cell> cells;
    double opacity = 1.0; // 0.45 while the player is off

    static constexpr double kOffOpacity = 0.45;

    static TuringPatternCells decode(std::uint32_t word, std::int64_t steps, bool isOn);
    std::int64_t soundingCount() const;
    // "12 steps, 8 sounding", or "8 steps, pattern not generated yet".
    std::string accessibleValue() const;
};

// The drift word as the lane shows it: cells up to 36 of them, a track with a marker beyond.
struct DriftLane {
    bool valid = false;
    std::int64_t position = 0; // bits 0 to 7
    std::int64_t span = 0;     // bits 8 to 15

    static constexpr std::int64_t kMaxCells = 36;
    static constexpr double kHeight = 14;
    static constexpr double kCellSpacing = 3;
    static constexpr double kMarkerWidth = 3;

    static DriftLane decode(std::uint32_t word);
    bool showsCells() const { return valid && span + 1 <= kMaxCells; }
    bool showsTrack() const { return valid && span + 1 > kMaxCells; }
    std::int64_t cellCount() const { return showsCells() ? span + 1 : 0; }
    // The marker's left edge on a track `width` points wide.
    double markerX(double width) const;
};

// The gate fader's binding over the configuration's gate fraction (0.05 to 1).
struct AutoGate {
    static constexpr float kDefaultPosition = 0.5789474f;
    // Not clamped: a stored fraction below 0.05 reads below 0.
    static float position(const OrvaneKit::AutoConfig& config);
    // The configuration with the fraction of a fader position (clamped to 0..1, not finite: 0).
    static OrvaneKit::AutoConfig withPosition(OrvaneKit::AutoConfig config, float position);
    // "60%": the fraction's percentage, halves away from zero.
    static std::string format(float position);
};

// Captions and fader mappings of the auto configuration content.
struct AutoConfigTexts {
    // A percent of a value in single precision, cut toward zero; "0" for a value that is not
    // finite or beyond the integer range.
    static std::string percent(float value);
    static std::string depthCaption(float depth);        // "DEPTH · 25%"
    static std::string loopCaption(float lock);          // "LOOP · LOCKED", "LOOP · 99% held"
    static std::string probabilityCaption(float chance); // "PROB · every note", "PROB · 99%"
    static std::string syncedRateCaption(OrvaneKit::AutoDivision division,
                                         double bpm);       // "RATE · 1/4 · every 0.5 s"
    static std::string freeRateCaption(double stepSeconds); // "RATE · every 0.75 s"
    static std::string freeRateReadout(double stepSeconds); // "0.75 s"

    // The free "Rate" fader: position ln(4 s) / ln 16, none when that is not finite (a stored step
    // of 0 or less); a move stores 0.25 × 2^(4 p).
    static std::optional<float> freeRatePosition(double stepSeconds);
    static double freeRateSeconds(float position);
    // The "Rate division" fader: position (15 − raw) / 15; a move takes raw 15 − round(15 p), halves
    // away from zero (quarterDotted outside 0..15).
    static float divisionPosition(OrvaneKit::AutoDivision division);
    static OrvaneKit::AutoDivision division(float position);
};

// One number through a printf pattern with a single double field ("%.0f BPM").
std::string autoFormatted(const char* pattern, double value);

} // namespace MirelumeApp
