/*
 * Finds the folder with the font files, registers them with Qt and builds fonts by pixel size or
 * text style. `loadKitFonts` takes the folder from `kitFontsDirectory`, which tries its places in
 * order and returns an empty string if none fits. The `ovFont` functions do not load anything, so
 * loading has to come first for the shipped families to be found.
 */
#include "kit/KitFonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

#include <dlfcn.h>

namespace MirelumeApp {
namespace {

const char* const kFontFiles[] = {
    "Inter-Regular.otf",          "Inter-Medium.otf",
    "Inter-SemiBold.otf",         "Inter-Bold.otf",
    "JetBrainsMono-Regular.ttf",  "JetBrainsMono-Medium.ttf",
    "JetBrainsMono-SemiBold.ttf", "JetBrainsMono-Bold.ttf",
};

// Only the first file is probed; another missing file shows up as a failed load. The empty check
// keeps the probe out of the root folder.
bool hasFonts(const QString& dir) { return !dir.isEmpty() && QFileInfo::exists(dir + "/" + kFontFiles[0]); }

// The folder of the file holding this code: the program, or the plug-in's module inside its bundle
// (a host's program folder holds none of our fonts).
QString thisModuleFolder() {
    Dl_info info{};
    // `dladdr` maps the address of a function in this module to the module's file; it returns 0 on
    // failure.
    if (dladdr(reinterpret_cast<void*>(&hasFonts), &info) == 0 || info.dli_fname == nullptr) return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

QString kitFontsDirectory() {
    const QString fromEnv = qEnvironmentVariable("MIRELUME_FONTS_DIR");
    if (hasFonts(fromEnv)) return fromEnv;
    const QString module = thisModuleFolder();
    // For a module in `X/Contents/MacOS`, going up one folder gives `Contents`, so the fonts are
    // sought in `X/Contents/Resources/fonts`.
    if (QDir contents(module);
        !module.isEmpty() && contents.cdUp() && contents.dirName() == QLatin1String("Contents")) {
        const QString inBundle = module + "/../Resources/fonts";
        if (hasFonts(inBundle)) return QDir::cleanPath(inBundle);
    }
    // The program's folder can be asked for only once an application object exists.
    if (QCoreApplication::instance()) {
        const QString app = QCoreApplication::applicationDirPath();
        for (const QString& candidate :
             {app + "/resources/fonts", app + "/../resources/fonts", app + "/../share/mirelume/fonts"})
            if (hasFonts(candidate)) return QDir::cleanPath(candidate);
    }
#ifdef MIRELUME_BUILD_FONTS_DIR
    if (hasFonts(QStringLiteral(MIRELUME_BUILD_FONTS_DIR))) return QStringLiteral(MIRELUME_BUILD_FONTS_DIR);
#endif
    return {};
}

bool loadKitFonts() {
    // The first result is kept, failure included, so later calls do not try again.
    static const bool loaded = [] {
        const QString dir = kitFontsDirectory();
        if (dir.isEmpty()) return false;
        bool all = true;
        // `all` stands last in the condition, so the remaining files are still loaded after one
        // fails.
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
    // Qt takes whole pixels here, so 8.4 becomes 8 and 8.5 becomes 9.
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(static_cast<QFont::Weight>(weight));
    // The hint guides Qt's choice of a substitute when the family is not available.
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
