#include "kit/KitFonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

namespace MirelumeApp {
namespace {

const char* const kFontFiles[] = {
    "Inter-Regular.otf",          "Inter-Medium.otf",
    "Inter-SemiBold.otf",         "Inter-Bold.otf",
    "JetBrainsMono-Regular.ttf",  "JetBrainsMono-Medium.ttf",
    "JetBrainsMono-SemiBold.ttf", "JetBrainsMono-Bold.ttf",
};

bool hasFonts(const QString& dir) { return !dir.isEmpty() && QFileInfo::exists(dir + "/" + kFontFiles[0]); }

} // namespace

QString kitFontsDirectory() {
    const QString fromEnv = qEnvironmentVariable("MIRELUME_FONTS_DIR");
    if (hasFonts(fromEnv)) return fromEnv;
    if (QCoreApplication::instance()) {
        const QString app = QCoreApplication::applicationDirPath();
        for (const QString& candidate : {app + "/resources/fonts", app + "/../resources/fonts"})
            if (hasFonts(candidate)) return QDir::cleanPath(candidate);
    }
#ifdef MIRELUME_BUILD_FONTS_DIR
    if (hasFonts(QStringLiteral(MIRELUME_BUILD_FONTS_DIR))) return QStringLiteral(MIRELUME_BUILD_FONTS_DIR);
#endif
    return {};
}

bool loadKitFonts() {
    static const bool loaded = [] {
        const QString dir = kitFontsDirectory();
        if (dir.isEmpty()) return false;
        bool all = true;
        for (const char* file : kFontFiles)
            all = QFontDatabase::addApplicationFont(dir + "/" + file) >= 0 && all;
        return all;
    }();
    return loaded;
}

qreal ovPixelSize(OvTextStyle style) {
    switch (style) {
        case OvTextStyle::caption:
        case OvTextStyle::caption2:
        case OvTextStyle::footnote:
            return 10;
        case OvTextStyle::subheadline:
            return 11;
        case OvTextStyle::callout:
            return 12;
        case OvTextStyle::body:
        case OvTextStyle::headline:
            return 13;
        case OvTextStyle::title3:
            return 15;
        case OvTextStyle::title2:
            return 17;
        case OvTextStyle::title:
            return 22;
        case OvTextStyle::largeTitle:
            return 26;
    }
    return 13;
}

QFont ovFont(qreal pixelSize, int weight, OvFontDesign design) {
    QFont font(design == OvFontDesign::monospaced ? kMonoFamily : kInterFamily);
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setStyleHint(design == OvFontDesign::monospaced ? QFont::Monospace : QFont::SansSerif);
    font.setKerning(true);
    return font;
}

QFont ovFont(OvTextStyle style, int weight, OvFontDesign design) {
    if (weight == 0) weight = style == OvTextStyle::headline ? OvWeight::semibold : OvWeight::regular;
    return ovFont(ovPixelSize(style), weight, design);
}

void setTracking(QFont& font, qreal pixels) { font.setLetterSpacing(QFont::AbsoluteSpacing, pixels); }

} // namespace MirelumeApp
