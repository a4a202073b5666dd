/*
 * Turns the engine's sung-voice record into a picture of the vocal tract. Each frame, advance
 * takes a new record into raw and eases the smoothed arrays, level and peaks towards it.
 * planVocalTract then combines those smoothed values with counts, lengths and pitch read straight
 * from raw, and works out each position, opacity and text for a given canvas size. It changes
 * nothing in the tract, so it can be called again for another size without moving the animation.
 */
#include "panels/voice/model/VocalTract.h"

#include "OrvaneKit/OrvaneEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace MirelumeApp {

namespace {

// Offsets into the record. The four arrays lie end to end and fill it: 16 + 64 areas = 80, + 64
// pressures = 144, + 96 flow = 240, + 96 fold = 336.
constexpr std::size_t kSounding = 0;
constexpr std::size_t kVoices = 1;
constexpr std::size_t kSectionCount = 2;
constexpr std::size_t kThroatCount = 3;
constexpr std::size_t kThroatLength = 4;
constexpr std::size_t kMouthLength = 5;
constexpr std::size_t kPitch = 6;
constexpr std::size_t kLevel = 8;
constexpr std::size_t kSyllable = 10;
constexpr std::size_t kVowel = 11;
constexpr std::size_t kAreas = 16;
constexpr std::size_t kPressures = 80;
constexpr std::size_t kFlow = 144;
constexpr std::size_t kFold = 240;

constexpr double kTwoTo31 = 2147483648.0;

// Keeps NaN out of the smoothed values: once one became NaN, every later ease would leave it NaN.
float finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Covers the fraction `by` of the remaining distance on each call. With 0.3, a value at 0 heading
// for 10 goes to 3, 5.1, then 6.57. The target must hold N floats.
template <std::size_t N> void ease(std::array<float, N>& values, const float* target, float by) {
    for (std::size_t i = 0; i < N; ++i) values[i] += (finite(target[i]) - values[i]) * by;
}

template <std::size_t N> void fade(std::array<float, N>& values, float by) {
    for (float& v : values) v -= v * by;
}

template <std::size_t N> float largest(const std::array<float, N>& values) {
    float m = values[0];
    for (float v : values) m = std::max(m, v);
    return m;
}

// The pattern must take exactly one double; snprintf cuts the result at 63 characters.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

} // namespace

// A zeroed record reads as silent with no sections, which gives the resting tube. The areas start
// open at 1.5, so the first eased frames do not grow out of a closed tube.
VocalTract::VocalTract() : raw(kRecord, 0.0f), scratch(kRecord, 0.0f) { areas.fill(1.5f); }

float VocalTract::value(std::size_t i) const { return i < raw.size() ? finite(raw[i]) : 0.0f; }

// The range is checked before the cast, because converting a double that does not fit is
// undefined. The cast drops the fraction: 2.9 becomes 2.
std::int64_t VocalTract::whole(std::size_t i, std::int64_t otherwise) const {
    if (i >= raw.size()) return otherwise;
    const double v = raw[i];
    if (!std::isfinite(v) || v >= kTwoTo31 || v <= -kTwoTo31) return otherwise;
    return static_cast<std::int64_t>(v);
}

bool VocalTract::sounding() const { return value(kSounding) > 0.5f && whole(kVoices, 0) >= 1; }

// Reads into scratch rather than raw, so a failed or short read cannot spoil the last good record.
void VocalTract::advance(OrvaneKit::OrvaneEngine* engine) {
    if (!engine) return;
    const bool ok = engine->vocalTelemetry(scratch);
    advance(scratch.data(), ok && scratch.size() >= kRecord);
}

void VocalTract::advance(const float* record, bool ok) {
    if (!ok || !record) return;
    // The caller's record must hold kRecord floats. Passing raw's own data is allowed; the copy is
    // skipped then, since std::copy may not write to the start of its own source.
    if (record != raw.data()) std::copy(record, record + kRecord, raw.begin());
    hasData = true;
    float levelTarget = 0;
    // While a voice sounds, the traces follow faster (0.55) than the tube and pressure (0.3). In
    // silence, pressure and traces lose a fifth per call, but the areas are left alone, so the
    // tube keeps its last shape.
    if (sounding()) {
        ease(areas, raw.data() + kAreas, 0.3f);
        ease(pressure, raw.data() + kPressures, 0.3f);
        ease(flow, raw.data() + kFlow, 0.55f);
        ease(fold, raw.data() + kFold, 0.55f);
        levelTarget = value(kLevel);
    } else {
        fade(pressure, 0.2f);
        fade(flow, 0.2f);
        fade(fold, 0.2f);
    }
    level += (levelTarget - level) * 0.3f;
    // Each peak jumps up with a louder value and sinks by 0.05% per call, taking about 1386 calls
    // to halve, so the drawing's scale does not flicker. The floors keep the later divisions away
    // from zero.
    pressureMax = std::max({1.0f, pressureMax * 0.9995f, largest(pressure)});
    flowMax = std::max({1.0f, flowMax * 0.9995f, largest(flow)});
    foldMax = std::max({0.01f, foldMax * 0.9995f, largest(fold)});
}

const std::array<const char*, 12>& vocalTractNoteNames() {
    static const std::array<const char*, 12> names{"C",  "C#", "D",  "D#", "E",  "F",
                                                   "F#", "G",  "G#", "A",  "A#", "B"};
    return names;
}

// Below 1000 the index picks a built-in syllable name, or the vowel's name when it is negative or
// past the table. From 1000 on it is a lyric syllable: 1007 asks `word` for 7, and an ellipsis
// stands in when there is no answer.
std::string vocalTractSyllable(const VocalTract& tract, const VocalWordLookup& word) {
    const std::int64_t k = tract.whole(kSyllable, -1);
    if (k < 1000) {
        if (k >= 0 && k < static_cast<std::int64_t>(OrvaneKit::OrvaneEngine::vocalSyllableNames.size()))
            return std::string(OrvaneKit::OrvaneEngine::vocalSyllableNames[static_cast<std::size_t>(k)]);
        const std::int64_t c = std::clamp<std::int64_t>(tract.whole(kVowel, 0), 0, 4);
        return std::string(OrvaneKit::OrvaneEngine::vocalVowelNames[static_cast<std::size_t>(c)]);
    }
    if (word)
        if (std::optional<std::string> w = word(k - 1000)) return *w;
    return "\u2026";
}

std::optional<std::string> vocalTractNote(float hz) {
    if (!std::isfinite(hz) || hz <= 20.0f) return std::nullopt;
    // Semitones counted so that 440 Hz is 69: 69 % 12 = 9 gives "A" and 69 / 12 - 1 gives 4, hence
    // "A4". Above 20 Hz the rounded note is at least 15, so the integer division never meets a
    // negative number.
    const double n = 12.0 * std::log2(static_cast<double>(hz) / 440.0) + 69.0;
    const auto note = static_cast<std::int64_t>(std::round(n)); // halves away from zero
    const std::int64_t name = ((note % 12) + 12) % 12;
    const std::int64_t octave = note / 12 - 1;
    return std::string(vocalTractNoteNames()[static_cast<std::size_t>(name)]) + std::to_string(octave);
}

// Section centres lie half a section inside the tube, so each side gets an extra point at x0 and
// x1 with the nearest section's width. That makes 2n + 4 points, 76 for the resting tube's 36
// sections.
std::vector<std::pair<double, double>> VocalTractPlan::outline() const {
    std::vector<std::pair<double, double>> points;
    if (sections <= 0) return points;
    const auto n = static_cast<std::size_t>(sections);
    points.reserve(2 * n + 4);
    points.emplace_back(x0, cy - halfWidths[0]);
    for (std::size_t i = 0; i < n; ++i) points.emplace_back(centres[i], cy - halfWidths[i]);
    points.emplace_back(x1, cy - halfWidths[n - 1]);
    points.emplace_back(x1, cy + halfWidths[n - 1]);
    for (std::size_t i = n; i-- > 0;) points.emplace_back(centres[i], cy + halfWidths[i]);
    points.emplace_back(x0, cy + halfWidths[0]);
    return points;
}

// Matches the whole string and returns the first hit. The pointer goes stale once texts changes or
// the plan is gone.
const VocalTractPlan::Text* VocalTractPlan::find(const std::string& text) const {
    for (const Text& t : texts)
        if (t.text == text) return &t;
    return nullptr;
}

VocalTractPlan planVocalTract(const VocalTract& tract, double W, double H, const VocalWordLookup& word) {
    using Anchor = VocalTractPlan::Anchor;
    using Colour = VocalTractPlan::Colour;
    VocalTractPlan plan;
    plan.width = W;
    plan.height = H;
    // Scale for strokes, gaps and text: 1 when the shorter side is 520, 1.5 at 780, and never
    // below 0.85, so small canvases stay legible.
    const double s = std::max(0.85, std::min(W, H) / 520.0);
    plan.s = s;
    plan.T = std::max(58.0, 0.13 * H);
    plan.x0 = 0.09 * W;
    plan.x1 = 0.91 * W;
    plan.cy = 0.44 * H;
    plan.m = 0.15 * H;
    plan.active = tract.hasData && tract.sounding();
    const double x0 = plan.x0, x1 = plan.x1, cy = plan.cy, m = plan.m;

    // Sections: the resting tube, or the telemetry's.
    const std::int64_t n = tract.whole(kSectionCount, 0);
    std::array<double, VocalTract::kSections> area{};
    int e = 36, g = 18;
    double Lt = 8.7, Lm = 9.8;
    // Decided by the section count, not by sounding: a silent record that still carries sections
    // draws their tube, only fainter. At least two are needed, one for the throat and one for the
    // mouth.
    if (n < 2) {
        area.fill(1.6);
    } else {
        plan.resting = false;
        e = static_cast<int>(std::min<std::int64_t>(n, 64));
        // Leaves at least one section on each side of the boundary, so neither g nor e - g is zero
        // as a divisor below. With 44 sections and a throat count of 50, g becomes 43.
        g = static_cast<int>(
            std::max<std::int64_t>(1, std::min<std::int64_t>(e - 1, tract.whole(kThroatCount, 0))));
        Lt = std::max(static_cast<double>(tract.value(kThroatLength)), 1.0);
        Lm = std::max(static_cast<double>(tract.value(kMouthLength)), 1.0);
        for (int i = 0; i < e; ++i) {
            const float a = tract.areas[static_cast<std::size_t>(i)];
            area[static_cast<std::size_t>(i)] =
                std::isfinite(a) ? std::max(0.0, static_cast<double>(a)) : 0.0;
        }
    }
    plan.sections = e;
    plan.throat = g;
    plan.throatLength = Lt;
    plan.mouthLength = Lm;
    const double p = (x1 - x0) / (Lt + Lm);
    plan.pixelsPerCm = p;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < e; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Throat sections share Lt evenly and mouth sections share Lm. At rest on a canvas 1000
        // wide, p is 820 / 18.5 = 44.3, so the first centre sits 0.5 / 18 * 8.7 * p, about 10.7,
        // right of x0.
        plan.centres[k] = i < g ? x0 + p * (i + 0.5) / g * Lt : x0 + p * (Lt + (i - g + 0.5) / (e - g) * Lm);
        // The radius of a circle with this area, drawn 1.9 times wider than the length scale. Area
        // 1.6 at p = 44.3 gives about 60. The limits keep a closed section visible and a wide one
        // within m.
        plan.halfWidths[k] = std::min(m, std::max(1.5, std::sqrt(area[k] / pi) * p * 1.9));
    }

    // Glow.
    const double six = 6.0 * static_cast<double>(finite(tract.level));
    // Rises from 0.25 in silence to full at a level of 1/6; level 0.1 gives 0.7.
    plan.gain = six < 1 ? 0.25 + 0.75 * six : 1.0;
    const double pmax = std::max(1.0f, tract.pressureMax);
    for (int i = 0; i < e; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Negative pressure counts as 0, because pow with a fractional exponent gives NaN for a
        // negative base.
        const double pr = plan.resting ? 0.0 : std::max(0.0, static_cast<double>(finite(tract.pressure[k])));
        // The exponent lifts weak pressure: a quarter of the peak gives about 0.38 before the
        // gain.
        plan.stops[k].opacity = std::pow(std::min(pr / pmax, 1.0), 0.7) * plan.gain;
        plan.stops[k].location = std::clamp((plan.centres[k] - x0) / (x1 - x0), 0.0, 1.0);
    }
    plan.glowRect = {x0, cy - m - 4, x1 - x0, 2 * m + 8};
    plan.outlineOpacity = plan.active ? 1.0 : 0.45;
    plan.outlineWidth = 1.6 * s;

    // Boundary.
    plan.xb = x0 + Lt * p;
    plan.boundaryTop = cy - m - 14 * s;
    plan.boundaryBottom = cy + m + 14 * s;
    plan.dashOn = 3 * s;
    plan.dashOff = 4 * s;
    plan.boundaryWidth = 0.8 * s;

    const Colour faint{OvTheme::inkFaint, 1};
    const auto text = [&plan, s](std::string t, double x, double y, Anchor a, double size, int weight,
                                 Colour c) {
        // Only the size is scaled here; callers scale their own offsets.
        plan.texts.push_back({std::move(t), x, y, a, size * s, weight, c});
    };
    // Tract labels.
    const double yb = cy + m + 16 * s;
    const double yt = cy - m - 16 * s;
    text("FOLDS", x0, yb, Anchor::leading, 10, 500, faint);
    text("LIPS", x1, yb, Anchor::trailing, 10, 500, faint);
    text(format("%.1f cm", Lt + Lm), (x0 + x1) / 2, yb, Anchor::centre, 10, 500, faint);
    text("THROAT", (x0 + plan.xb) / 2, yt, Anchor::centre, 10, 500, faint);
    text("MOUTH", (plan.xb + x1) / 2, yt, Anchor::centre, 10, 500, faint);

    // Header.
    const float f = tract.value(kPitch);
    const std::optional<std::string> note = plan.active ? vocalTractNote(f) : std::nullopt;
    const double T = plan.T;
    if (plan.active) {
        text(vocalTractSyllable(tract, word), x0, T + 8 * s, Anchor::leading, 30, 600,
             {OvTheme::inkPrimary, 1});
        if (note) {
            text(*note, x1, T, Anchor::trailing, 18, 600, {OvTheme::inkPrimary, 1});
            text(format("%.0f Hz", f), x1, T + 17 * s, Anchor::trailing, 10, 500, {OvTheme::inkDim, 1});
        }
        const std::int64_t v = tract.whole(kVoices, 0);
        if (v > 1)
            text("LEAD OF " + std::to_string(v) + " VOICES", (x0 + x1) / 2, T, Anchor::centre, 10, 500,
                 faint);
    } else {
        text("VOCAL TRACT", x0, T, Anchor::leading, 16, 600, {OvTheme::inkDim, 1});
        text("Choose Vocal Synth in the EXCITER menu to bring it to life", x0, T + 18 * s, Anchor::leading,
             10, 500, faint);
    }

    // Scope.
    plan.scope = {x0, 0.7 * H, x1 - x0, 0.195 * H};
    plan.scopeMiddle = x0 + (x1 - x0) / 2;
    const double d = 7 * s;
    plan.traceWidth = 2 * s;
    const double foldPeak = std::max(0.01f, tract.foldMax);
    const double flowPeak = std::max(1.0f, tract.flowMax);
    const double bottom = plan.scope.y + plan.scope.h;
    for (std::size_t j = 0; j < VocalTract::kTrace; ++j) {
        plan.traceX[j] = plan.scope.x + static_cast<double>(j) / (VocalTract::kTrace - 1) * plan.scope.w;
        // Larger values lie higher: 0 sits d above the scope's bottom and the peak d below its
        // top.
        plan.foldY[j] = bottom - d - finite(tract.fold[j]) / foldPeak * (plan.scope.h - 2 * d);
        plan.flowY[j] = bottom - d - finite(tract.flow[j]) / flowPeak * (plan.scope.h - 2 * d);
    }
    text("AT THE VOCAL FOLDS, TWO CYCLES", x0, 0.7 * H - 11 * s, Anchor::leading, 10, 500, faint);
    // Two periods in milliseconds, 4.5 at 440 Hz. A note exists only above 20 Hz, which also rules
    // out dividing by zero.
    if (note) text(format("%.1f ms", 2000.0 / f), x1, 0.7 * H - 11 * s, Anchor::trailing, 10, 500, faint);
    const double y2 = 0.895 * H + 12 * s;
    text("AIRFLOW", x0, y2, Anchor::leading, 10, 500, {OvTheme::accent, 1});
    text("FOLD OPENING", x0 + 70 * s, y2, Anchor::leading, 10, 500, {VocalTractPlan::kFoldColor, 1});
    text("LEVEL", x1 - 110 * s - 8 * s, y2, Anchor::trailing, 10, 500, faint);
    plan.meterTrack = {x1 - 110 * s, y2 - 2.5 * s, 110 * s, 5 * s};
    // Full at a level of about 0.385 (1 / 2.6); level 0.2 fills 52% of the track.
    plan.meterBar = std::min(static_cast<double>(finite(tract.level)) * 2.6, 1.0) * 110 * s;
    if (plan.meterBar < 0) plan.meterBar = 0;
    plan.meterRadius = 2.5 * s;
    return plan;
}

} // namespace MirelumeApp
