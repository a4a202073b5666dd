#pragma once
// The editor's fonts: Inter as the system design and JetBrains Mono as the monospaced one, loaded
// from the files shipped beside the program, and the named text styles in pixel sizes (one point is
// one device-independent pixel; sizes are set in pixels because the offscreen screen's 96 dpi
// would turn a 10-point size into 13 pixels).
#include <QFont>
#include <QString>

namespace MirelumeApp {

enum class OvTextStyle {
    caption,
    caption2,
    footnote,
    subheadline,
    callout,
    body,
    headline,
    title3,
    title2,
    title,
    largeTitle
};
enum class OvFontDesign { system, monospaced };

// Font weights as the views name them (CSS numbers, as QFont::Weight uses).
namespace OvWeight {
inline constexpr int regular = 400;
inline constexpr int medium = 500;
inline constexpr int semibold = 600;
inline constexpr int bold = 700;
} // namespace OvWeight

inline const QString kInterFamily = QStringLiteral("Inter");
inline const QString kMonoFamily = QStringLiteral("JetBrains Mono");

// Loads the eight font files once (before any widget is made); false when any is missing. Looks in
// $MIRELUME_FONTS_DIR, then resources/fonts beside the program (or one folder up), then the build's
// copy.
bool loadKitFonts();
QString kitFontsDirectory();

// A font of the given pixel size, weight and design.
QFont ovFont(qreal pixelSize, int weight = OvWeight::regular, OvFontDesign design = OvFontDesign::system);
// A named text style; `weight` 0 keeps the style's own weight (headline: semibold).
QFont ovFont(OvTextStyle style, int weight = 0, OvFontDesign design = OvFontDesign::system);
qreal ovPixelSize(OvTextStyle style);
// Letter tracking in pixels (Qt keeps it in 1/64-pixel steps).
void setTracking(QFont& font, qreal pixels);

} // namespace MirelumeApp
