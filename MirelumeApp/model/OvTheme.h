#pragma once
// The editor's palette: 25 opaque sRGB colours every view draws with, by name. Plain values, so
// models and tests can name colours without Qt; the widgets turn them into QColor (OvColor.h).
#include <array>
#include <cstdint>
#include <string_view>

namespace MirelumeApp {

struct OvRgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    // Channels as the colour space stores them (value / 255, double precision).
    constexpr double redF() const { return r / 255.0; }
    constexpr double greenF() const { return g / 255.0; }
    constexpr double blueF() const { return b / 255.0; }
    constexpr bool operator==(const OvRgb&) const = default;
};

namespace OvTheme {
inline constexpr OvRgb background{13, 14, 16};
inline constexpr OvRgb cardSurface{22, 23, 26};
inline constexpr OvRgb cardSurface2{16, 17, 19};
inline constexpr OvRgb cardEdgeLight{44, 45, 49};
inline constexpr OvRgb cardEdgeDark{7, 7, 8};
inline constexpr OvRgb scopeBg{10, 11, 13};
inline constexpr OvRgb inkPrimary{232, 220, 196};
inline constexpr OvRgb inkDim{184, 169, 139};
inline constexpr OvRgb inkFaint{141, 127, 101};
inline constexpr OvRgb accent{223, 106, 60};
inline constexpr OvRgb accentSoft{243, 147, 95};
inline constexpr OvRgb bloom{212, 164, 74};
inline constexpr OvRgb bloomSoft{234, 194, 108};
inline constexpr OvRgb freeze{143, 216, 180};
inline constexpr OvRgb knobTopFlat{48, 49, 54};
inline constexpr OvRgb knobWallHi{35, 36, 41};
inline constexpr OvRgb knobWallLo{10, 11, 13};
inline constexpr OvRgb knobChamfer{82, 83, 90};
inline constexpr OvRgb knobSheen{242, 230, 204};
inline constexpr OvRgb knobFill{190, 107, 68};
inline constexpr OvRgb knobFillSoft{224, 145, 106};
inline constexpr OvRgb bevelHi{58, 59, 64};
inline constexpr OvRgb bevelLo{5, 5, 6};
inline constexpr OvRgb grainPrimary{217, 130, 101};
inline constexpr OvRgb grainSecond{111, 169, 128};

struct Named {
    std::string_view name;
    OvRgb rgb;
};
// Every colour with its name, in the palette's order (swatch pictures, tests).
inline constexpr std::array<Named, 25> all{{
    {"background", background},     {"cardSurface", cardSurface},
    {"cardSurface2", cardSurface2}, {"cardEdgeLight", cardEdgeLight},
    {"cardEdgeDark", cardEdgeDark}, {"scopeBg", scopeBg},
    {"inkPrimary", inkPrimary},     {"inkDim", inkDim},
    {"inkFaint", inkFaint},         {"accent", accent},
    {"accentSoft", accentSoft},     {"bloom", bloom},
    {"bloomSoft", bloomSoft},       {"freeze", freeze},
    {"knobTopFlat", knobTopFlat},   {"knobWallHi", knobWallHi},
    {"knobWallLo", knobWallLo},     {"knobChamfer", knobChamfer},
    {"knobSheen", knobSheen},       {"knobFill", knobFill},
    {"knobFillSoft", knobFillSoft}, {"bevelHi", bevelHi},
    {"bevelLo", bevelLo},           {"grainPrimary", grainPrimary},
    {"grainSecond", grainSecond},
}};
} // namespace OvTheme

} // namespace MirelumeApp
