#pragma once
// The sung voice's vocal tract as the hero draws it, without Qt: the smoothed state kept between
// frames (`VocalTract`, advanced once per frame from the engine's 336-float sung-voice telemetry)
// and the drawing plan computed from it and the canvas size (`VocalTractPlan`): geometry, the
// tube's sections, the pressure glow's stops, every text with its place, the scope traces and the
// level meter. The widget only paints the plan.
//
// Telemetry is read defensively: a count or index that is not a finite number within ±2^31 counts
// as 0 (sections, throat sections, voices) or as none (syllable -1, vowel 0); other values that
// are not finite count as 0. The voice counts as sounding only while entry 0 is set and at least
// one voice rendered in the last block (entry 1), since the engine keeps entry 0 set while the
// sung voice is the exciter even with no note held.
#include "model/OvTheme.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace OrvaneKit {
class OrvaneEngine;
}

namespace MirelumeApp {

struct VocalTract {
    static constexpr std::size_t kRecord = 336;
    static constexpr std::size_t kSections = 64;
    static constexpr std::size_t kTrace = 96;

    VocalTract();

    std::vector<float> raw;     // the last record read (336 floats)
    std::vector<float> scratch; // where a read lands before it is taken
    std::array<float, kSections> areas;
    std::array<float, kSections> pressure{};
    std::array<float, kTrace> flow{};
    std::array<float, kTrace> fold{};
    float level = 0;
    bool hasData = false;
    float pressureMax = 1;
    float flowMax = 1;
    float foldMax = 0.01f;

    // One frame: reads the engine's telemetry and moves every smoothed value. A failed read (or no
    // engine) leaves everything as it was. Allocates nothing.
    void advance(OrvaneKit::OrvaneEngine* engine);
    // The same from a record already read (`ok` false: nothing changes).
    void advance(const float* record, bool ok);

    // Whether the record says a voice sounds (entry 0 set and at least one voice rendered).
    bool sounding() const;
    // Entry i as a finite number (0 otherwise).
    float value(std::size_t i) const;
    // Entry i as a whole number when finite and within ±2^31, else `otherwise`.
    std::int64_t whole(std::size_t i, std::int64_t otherwise) const;
};

struct VocalTractPlan {
    enum class Anchor { leading, centre, trailing };
    struct Colour {
        OvRgb rgb;
        double opacity = 1;
    };
    struct Text {
        std::string text;
        double x = 0, y = 0; // the anchor point; y is the text's vertical centre
        Anchor anchor = Anchor::leading;
        double size = 10;
        int weight = 500;
        Colour colour;
    };
    struct Stop {
        double location = 0;
        double opacity = 0;
    };
    struct Rect {
        double x = 0, y = 0, w = 0, h = 0;
    };

    static constexpr OvRgb kGlow{243, 197, 107};      // (0.953, 0.773, 0.42)
    static constexpr OvRgb kFoldColor{128, 209, 185}; // (0.5, 0.82, 0.725)

    double width = 0, height = 0;
    double s = 1, T = 0, x0 = 0, x1 = 0, cy = 0, m = 0;
    bool active = false;
    bool resting = true;
    int sections = 0;
    int throat = 0;
    double throatLength = 0, mouthLength = 0;
    double pixelsPerCm = 0;
    std::array<double, VocalTract::kSections> centres{};
    std::array<double, VocalTract::kSections> halfWidths{};
    // The glow: gain G and one stop per section.
    double gain = 0;
    std::array<Stop, VocalTract::kSections> stops{};
    Rect glowRect;
    double outlineOpacity = 0.45;
    double outlineWidth = 1.6;
    // The throat-mouth boundary.
    double xb = 0, boundaryTop = 0, boundaryBottom = 0;
    double dashOn = 3, dashOff = 4, boundaryWidth = 0.8;
    std::vector<Text> texts;
    Rect scope;
    double scopeMiddle = 0;
    double traceWidth = 2;
    std::array<double, VocalTract::kTrace> foldY{}, flowY{}, traceX{};
    Rect meterTrack;
    double meterBar = 0; // the bar's width from the track's origin
    double meterRadius = 2.5;

    // The closed outline's points, in drawing order (top side folds to lips, bottom side back).
    std::vector<std::pair<double, double>> outline() const;
    const Text* find(const std::string& text) const;
};

// The note names of the header ("C", "C#", …) and the syllable text chosen by the record.
const std::array<const char*, 12>& vocalTractNoteNames();
// `word` answers a lyric syllable index with its word (none when unknown).
using VocalWordLookup = std::function<std::optional<std::string>(std::int64_t syllable)>;
std::string vocalTractSyllable(const VocalTract& tract, const VocalWordLookup& word);
// The note of a frequency above 20 Hz ("A4"); none otherwise.
std::optional<std::string> vocalTractNote(float hz);

VocalTractPlan planVocalTract(const VocalTract& tract, double width, double height,
                              const VocalWordLookup& word);

} // namespace MirelumeApp
