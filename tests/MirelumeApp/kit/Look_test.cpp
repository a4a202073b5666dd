// The look every view shares: palette, dark card, fonts, icons and the painting rules, checked on
// pictures at chosen pixels (antialiasing may differ between Qt builds, so never whole images).
#include "KitFixture.h"
#include "KitPictures.h"

#include "kit/DarkAppearance.h"
#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OrvaneDarkCard.h"
#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Pic = MirelumeTest::KitPictures;

// The constructor creates the application object before the test body runs, which Qt needs for
// fonts and widgets. The tests keep no other shared state, so they can run in any order.
class Look : public ::testing::Test {
protected:
    Look() { kitApp(); }
};

TEST_F(Look, EveryPaletteColourPaintsAsItsExactTriple) {
    constexpr int cell = 24;
    // A grid of five by five, so the picture holds 25 colours at most; a longer palette needs more
    // rows here.
    const QImage img = Pic::paint(QSizeF(cell * 5, cell * 5), [](QPainter& p, const QRectF& frame) {
        for (std::size_t i = 0; i < OvTheme::all.size(); ++i) {
            const QRectF r(frame.left() + (i % 5) * cell, frame.top() + (i / 5) * cell, cell, cell);
            p.fillRect(r, ovColor(OvTheme::all[i].rgb));
        }
    });
    Pic::save(img);
    for (std::size_t i = 0; i < OvTheme::all.size(); ++i) {
        const auto rgb = OvTheme::all[i].rgb;
        // Reads the middle of each cell, away from its edges. The 16 is the picture's margin:
        // entry 7 is in column 2, row 1, so it is read at (16 + 48 + 12, 16 + 24 + 12) = (76, 52).
        const QColor got =
            Pic::at(img, QPointF(16 + (i % 5) * cell + cell / 2, 16 + (i / 5) * cell + cell / 2));
        EXPECT_EQ(got, QColor(rgb.r, rgb.g, rgb.b)) << OvTheme::all[i].name;
        EXPECT_EQ(ovColor(rgb).alpha(), 255);
    }
    EXPECT_EQ(OvTheme::background, (OvRgb{13, 14, 16}));
    EXPECT_EQ(OvTheme::accent, (OvRgb{223, 106, 60}));
    EXPECT_EQ(OvTheme::knobFill, (OvRgb{190, 107, 68}));
    EXPECT_EQ(OvTheme::freeze, (OvRgb{143, 216, 180}));
    EXPECT_EQ(OvTheme::knobWallLo, OvTheme::scopeBg);
    EXPECT_DOUBLE_EQ(OvTheme::background.redF(), 13.0 / 255.0);
}

TEST_F(Look, DarkCardFlagFormAtTwoHundredByHundred) {
    // With the flag off the painter must leave the canvas untouched, so here every pixel is
    // compared, and the test stops at the first one that differs.
    const QImage off =
        Pic::paint(QSizeF(200, 100), [](QPainter& p, const QRectF& r) { paintOrvaneDarkCard(p, r, false); });
    for (int y = 0; y < off.height(); ++y)
        for (int x = 0; x < off.width(); ++x)
            ASSERT_EQ(off.pixelColor(x, y), QColor(13, 14, 16)) << x << "," << y;

    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const QImage on = Pic::paint(
            QSizeF(200, 100), [](QPainter& p, const QRectF& r) { paintOrvaneDarkCard(p, r, true); }, 16,
            scale);
        Pic::save(on, QString("_x%1").arg(scale));
        // 200 by 100 plus the margin of 16 on each side, times the scale.
        EXPECT_EQ(on.size(), QSize(232 * scale, 132 * scale));
        EXPECT_EQ(Pic::at(on, {0, 0}), QColor(13, 14, 16));
        EXPECT_TRUE(Pic::near(Pic::at(on, {116, 66}), QColor(22, 23, 26), 2))
            << Pic::at(on, {116, 66}).name().toStdString();
        // The outer edge runs from bevelHi at the top-leading side to cardEdgeDark at the other.
        const QColor topEdge = Pic::at(on, {40, 16.5});
        const QColor bottomEdge = Pic::at(on, {192, 115.5});
        EXPECT_GT(topEdge.red(), bottomEdge.red() + 15);
    }
}

TEST_F(Look, DarkCardWithOwnRadiusAndSurfaceLeavesCornersAlone) {
    const QImage img = Pic::paint(QSizeF(120, 80), [](QPainter& p, const QRectF& r) {
        paintOrvaneDarkCard(p, r, 20, ovColor(OvTheme::cardSurface2));
    });
    Pic::save(img);
    // Outside the rounded corner the canvas shows; in the middle the chosen surface.
    EXPECT_EQ(Pic::at(img, {17, 17}), QColor(13, 14, 16));
    EXPECT_TRUE(Pic::near(Pic::at(img, {76, 56}), QColor(16, 17, 19), 2));
}

TEST_F(Look, FontsAreTheShippedFamiliesAtExactWeights) {
    // Stops the test if the fonts did not load, because Qt would quietly substitute others and the
    // checks below would fail for the wrong reason.
    ASSERT_TRUE(loadKitFonts()) << kitFontsDirectory().toStdString();
    for (const auto design : {OvFontDesign::system, OvFontDesign::monospaced}) {
        const QFont font = ovFont(10, OvWeight::semibold, design);
        // `QFontInfo` reports the font that is really used, whereas `QFont` only repeats what was
        // asked for.
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), design == OvFontDesign::system ? kInterFamily : kMonoFamily);
        EXPECT_EQ(info.weight(), 600);
        EXPECT_EQ(info.pixelSize(), 10);
    }
    for (int weight : {OvWeight::regular, OvWeight::medium, OvWeight::bold})
        EXPECT_EQ(QFontInfo(ovFont(13, weight)).weight(), weight);
    const QFontMetricsF mono(ovFont(10, OvWeight::semibold, OvFontDesign::monospaced));
    // Ten characters of 6 each. A fixed-width face at 10 pixels gives an exact sum, so a fallback
    // font or stray letter spacing shows up at once.
    EXPECT_DOUBLE_EQ(mono.horizontalAdvance("BRIGHTNESS"), 60.0);
    EXPECT_EQ(ovFont(OvTextStyle::headline).weight(), 600);
    EXPECT_EQ(ovFont(OvTextStyle::largeTitle).pixelSize(), 26);
    QFont tracked = ovFont(OvTextStyle::caption);
    setTracking(tracked, 0.5);
    EXPECT_DOUBLE_EQ(tracked.letterSpacing(), 0.5);
}

TEST_F(Look, EveryIconDrawsAndUnknownNamesDrawNothing) {
    const QStringList& names = symbolNames();
    // Adding or removing an icon means changing this count; the sheet below has room for 7 × 5 =
    // 35.
    EXPECT_EQ(names.size(), 31);
    constexpr int cell = 21;
    const QImage sheet = Pic::paint(
        QSizeF(cell * 7, cell * 5),
        [&](QPainter& p, const QRectF& frame) {
            for (int i = 0; i < names.size(); ++i)
                paintSymbol(p, names[i],
                            frame.topLeft() +
                                QPointF((i % 7) * cell + cell / 2.0, (i / 7) * cell + cell / 2.0),
                            13, ovColor(OvTheme::inkPrimary));
        },
        16, 2);
    Pic::save(sheet);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QImage img = Pic::paint(
            QSizeF(13, 13),
            [&](QPainter& p, const QRectF& r) {
                EXPECT_TRUE(paintSymbol(p, name, r.center(), 13, ovColor(OvTheme::inkPrimary)));
            },
            4);
        // Counts the pixels that no longer have the canvas colour. An icon that returns true but
        // draws nothing, or next to nothing, is caught this way.
        int differing = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) differing += img.pixelColor(x, y) != QColor(13, 14, 16);
        EXPECT_GT(differing, 4);
    }
    QImage unknown = Pic::paint(
        QSizeF(13, 13),
        [](QPainter& p, const QRectF& r) {
            // An unknown name has to be reported through the return value, and the pixel loop
            // below checks that no placeholder was painted either.
            EXPECT_FALSE(paintSymbol(p, "no.such.symbol", r.center(), 13, Qt::white));
        },
        4);
    for (int y = 0; y < unknown.height(); ++y)
        for (int x = 0; x < unknown.width(); ++x) ASSERT_EQ(unknown.pixelColor(x, y), QColor(13, 14, 16));
}

TEST_F(Look, AngularGradientRunsClockwiseFromTwelve) {
    // Red at 12 o'clock turning clockwise to blue: just right of 12 is red, just left of it blue,
    // and 3 o'clock (a quarter turn) is a quarter of the way.
    const QImage img = Pic::paint(QSizeF(100, 100), [](QPainter& p, const QRectF& r) {
        // Qt's own conical gradient starts at 3 o'clock and runs counter-clockwise, so the helper
        // has to turn the start and reverse the direction; the four probes would catch either one
        // missing.
        p.fillRect(
            r, clockwiseAngularGradient(r.center(), 0, {{0.0, QColor(255, 0, 0)}, {1.0, QColor(0, 0, 255)}}));
    });
    Pic::save(img);
    const QPointF c(66, 66);
    // Four across and forty up is about 5.7 degrees past 12, some 1.6% of the turn, so the red is
    // still about 251. Its mirror image on the left is just as close to pure blue.
    const QColor nearStart = Pic::at(img, c + QPointF(4, -40));
    const QColor nearEnd = Pic::at(img, c + QPointF(-4, -40));
    const QColor quarter = Pic::at(img, c + QPointF(40, 0));
    const QColor half = Pic::at(img, c + QPointF(0, 40));
    EXPECT_GT(nearStart.red(), 230);
    EXPECT_GT(nearEnd.blue(), 230);
    // A quarter of 255 is about 64 and half is about 128; the tolerance of 8 allows for rounding
    // and the exact pixel position.
    EXPECT_NEAR(quarter.blue(), 64, 8);
    EXPECT_NEAR(half.blue(), 128, 8);
}

TEST_F(Look, StrokesStayInsideTheBorderAndBlendModesMapToQt) {
    const QImage img = Pic::paint(QSizeF(40, 40), [](QPainter& p, const QRectF& r) {
        strokeInside(p, r, 0, QColor(255, 255, 255), 2);
    });
    // A 2-point pen centred on the frame's edge at x = 16 would cover 15 to 17. Drawn inside, it
    // covers 16 to 18, which these four neighbouring pixels tell apart.
    EXPECT_EQ(Pic::at(img, {15.5, 30}), QColor(13, 14, 16));    // just outside the frame
    EXPECT_EQ(Pic::at(img, {16.5, 30}), QColor(255, 255, 255)); // first pixel inside
    EXPECT_EQ(Pic::at(img, {17.5, 30}), QColor(255, 255, 255));
    EXPECT_EQ(Pic::at(img, {18.5, 30}), QColor(13, 14, 16));
    EXPECT_EQ(compositionMode(OvBlend::overlay), QPainter::CompositionMode_Overlay);
    EXPECT_EQ(compositionMode(OvBlend::screen), QPainter::CompositionMode_Screen);
}

TEST_F(Look, BlurSpreadsAndKeepsTotalLight) {
    QImage dot(41, 41, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    // One opaque pixel in the middle with 20 clear ones on each side, so the blur has room to
    // spread before the picture's edge could cut it off.
    dot.setPixelColor(20, 20, QColor(255, 255, 255, 255));
    const QImage blurred = gaussianBlurred(dot, 6);
    EXPECT_LT(qAlpha(blurred.pixel(20, 20)), 40);
    EXPECT_GT(qAlpha(blurred.pixel(22, 20)), 0);
    EXPECT_EQ(qAlpha(blurred.pixel(22, 20)), qAlpha(blurred.pixel(18, 20))); // symmetric
    double total = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) total += qAlpha(blurred.pixel(x, y));
    // The blur spreads the dot's alpha of 255 over many pixels but must not gain or lose much;
    // each pixel is rounded to 8 bits, hence the allowance of 25.
    EXPECT_NEAR(total, 255, 25);
}

TEST_F(Look, LayerCacheDrawsOncePerSizeStateAndScale) {
    LayerCache cache;
    int draws = 0;
    const auto draw = [&](QPainter& p, QSizeF s) {
        ++draws;
        p.fillRect(QRectF(QPointF(), s), Qt::red);
    };
    const QImage& a = cache.image("cap", {30, 30}, 0, 2, draw);
    // 30 points at scale 2: the layer is stored in device pixels, while the draw function works in
    // points.
    EXPECT_EQ(a.size(), QSize(60, 60));
    cache.image("cap", {30, 30}, 0, 2, draw);
    cache.image("cap", {30, 30}, 1, 2, draw);
    cache.image("cap", {30, 30}, 0, 1, draw);
    cache.image("cap", {31, 30}, 0, 1, draw);
    // Five more or less alike requests follow one key each: the first draws, its repeat does not,
    // and a new state, a new scale and a new width draw once apiece, making four.
    EXPECT_EQ(draws, 4);
    EXPECT_EQ(cache.size(), 4u);
}

TEST_F(Look, LayerCacheStaysWithinItsBudgetWhileAWindowIsResized) {
    // Bytes of a 40 by 40 layer at four bytes a pixel, 6400, so the budget of four such layers is
    // 25600.
    const qsizetype oneLayer = 40 * 40 * 4;
    LayerCache cache(4 * oneLayer);
    int draws = 0;
    const auto draw = [&](QPainter& p, QSizeF s) {
        ++draws;
        p.fillRect(QRectF(QPointF(), s), Qt::red);
    };
    const QImage first = cache.image("cap", {40, 40}, 0, 1, draw);
    for (int step = 0; step < 200; ++step) {
        cache.image("cap", {40, 40}, 0, 1, draw); // in use all along: never evicted
        // Each quarter-point height is a new key, as during a slow window resize. By the end one
        // track takes about 14400 bytes, so the cap and a single track fit the budget but a second
        // track does not.
        cache.image("track", {40, 40.0 + step * 0.25}, 0, 1, draw);
        EXPECT_LE(cache.bytes(), 4 * oneLayer) << step;
    }
    // One draw for the cap and 200 for the tracks. A cap evicted even once would be drawn again
    // and push the count higher.
    EXPECT_EQ(draws, 201);
    EXPECT_LE(cache.size(), 4u);
    // An image handed out stays whole after its layer was let go.
    EXPECT_EQ(first.pixelColor(20, 20), QColor(Qt::red));

    // A single layer over the budget is still drawn and kept until the next one.
    LayerCache tiny(16);
    EXPECT_EQ(tiny.image("cap", {40, 40}, 0, 1, draw).size(), QSize(40, 40));
    EXPECT_EQ(tiny.size(), 1u);
    // The newcomer replaces the old layer: the cache holds one entry, and its bytes are those of
    // the 41 by 40 image alone, even though that is far above the budget of 16.
    tiny.image("cap", {41, 40}, 0, 1, draw);
    EXPECT_EQ(tiny.size(), 1u);
    EXPECT_EQ(tiny.bytes(), 41 * 40 * 4);
}

TEST_F(Look, DarkAppearanceMakesQtsOwnWidgetsDark) {
    QLineEdit edit;
    applyDarkAppearance(&edit);
    // Fusion paints from the palette, whereas a platform's native style may ignore it; without
    // this style the colours checked below need not reach the screen.
    EXPECT_EQ(edit.style()->name().toLower(), "fusion");
    EXPECT_EQ(edit.palette().color(QPalette::Base), ovColor(OvTheme::scopeBg));
    EXPECT_EQ(edit.palette().color(QPalette::Text), ovColor(OvTheme::inkPrimary));
    edit.resize(120, 22);
    const QImage img = edit.grab().toImage();
    // The field is empty, so the middle of its 120 by 22 area shows the painted base colour and
    // not text. This checks the result on pixels, which the palette lookups above cannot do.
    EXPECT_LT(img.pixelColor(60, 11).lightness(), 40);
}

} // namespace
