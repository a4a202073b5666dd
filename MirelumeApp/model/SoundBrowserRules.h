#pragma once
// The sound browser's small rules, shared by the sheet, its host and the cards: the heat of a patch,
// its one-line summary, the typed save name's trimming and the cards' colours, star and labels.
// Plain values, no Qt.
#include "OrvaneKit/OrvanePresetParams.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace MirelumeApp::SoundBrowserRules {

// 0.4 × bloom + 0.35 × cloud feedback (+ 0.25 × drone level with a parallel mode), in single
// precision, limited to 0…1. A sum that is not a number (a damaged preset) counts as 0, so the
// row is still drawn.
float heat(const OrvaneKit::OrvanePresetParams& params);

// A value cut toward zero, saturated at the signed 64-bit range; NaN gives 0.
std::int64_t wholeTowardZero(float value);

// "Bloom 42% · Particles 60% · Buf 8.0s", or "… · Buf sync 4 beat" for a synchronised buffer.
std::string paramSubtitle(const OrvaneKit::OrvanePresetParams& params);

// Removes spaces, tabs and the other Unicode space characters (not line breaks) from both ends of
// UTF-8 text. Bytes that do not decode are kept as they are.
std::string trimSpaces(std::string_view text);

// ---- the cards ----

struct SwatchColors {
    std::array<float, 3> base;  // c1, top-leading
    std::array<float, 3> light; // c2, bottom-trailing
};
// The heat swatch's two gradient colours (sRGB components 0…1, each at most 1).
SwatchColors swatchColors(float heat);
// How far the meter's 7-point knob sits right of the track's leading end in a swatch `width`
// wide (track inset 4 on each side): (width − 15) × heat.
double knobOffset(double width, float heat);

// The favourite star's symbol and accessible name.
inline std::string_view starSymbol(bool favorite) { return favorite ? "star.fill" : "star"; }
std::string starAccessibleName(std::string_view name, bool favorite);
// The user card's delete button: "Delete " + name.
std::string deleteAccessibleName(std::string_view name);

} // namespace MirelumeApp::SoundBrowserRules
