#pragma once
// The full layout's texts that change rarely or never, as plain strings (UTF-8): the per-stage
// readback lines of the patch, the five latched figures of the audio-timing panel, the header's
// audio-format texts and the fixed captions and tables of the header, the status line and the
// timing panel. The view's cache (QvBenchFullCache) builds them only when their inputs change.
#include "signalbench/model/QvBenchSources.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace MirelumeApp {

class QvBenchPoll;

namespace QvBenchFull {

// The drone's parallel modes 0 ... 3.
inline constexpr std::array<std::string_view, 4> parallelModeNames{"off", "TRACK", "NOTE", "OPEN"};
// The cloud engine's modes 0 ... 3.
inline constexpr std::array<std::string_view, 4> engineModeNames{"GRANULAR", "LOOP", "STRETCH", "SPECTRAL"};

// A 0 ... 1 value in hundredths without the leading zero: ".07", ".50", "1.00"; clamped, NaN as 0.
std::string fractionText(float v);
// One line per stage, at the stage's raw value.
std::array<std::string, 10> readbackLines(const QvBenchReadback& r);
// Whole microseconds, rounded half away from zero: "124 µs"; negatives as 0; empty when not finite.
std::string micros(float x);
// The timing panel's five latched values (block p50, p99, budget, load p99, over budget); all
// empty without timing. `values` is made 5 long.
void fillSystemValues(const QvBenchPoll& poll, std::vector<std::string>& values);
// "48.0 kHz"; empty for a rate that is not above 0.
std::string sampleRateText(double hz);
// "256 smp"; empty below one frame.
std::string blockText(int frames);
// The cloud engine's mode name; "MODE n" outside 0 ... 3.
std::string engineModeName(int mode);

// ---- header ----
struct HeaderItem {
    std::string_view key;
    int valueChars; // the value's width in characters
};
inline constexpr std::array<HeaderItem, 7> headerItems{
    {{"SR", 8}, {"BLOCK", 7}, {"TEMPO", 9}, {"TRANSPORT", 6}, {"VOICES", 3}, {"GRAINS", 5}, {"MODE", 8}}};
struct HeaderX {
    double key;
    double value;
};
// The x of each item's key and value, computed once from the key lengths and value widths.
const std::array<HeaderX, 7>& headerX();

// ---- timing panel ----
inline constexpr std::array<std::string_view, 8> systemRows{"block p50",     "block p99",   "budget",
                                                            "load p99",      "over budget", "UI frame",
                                                            "midi out drop", "splice drop"};

} // namespace QvBenchFull

} // namespace MirelumeApp
