// The dark card copied from its shared layer must look like the card drawn directly, and a layer
// made for one size, radius, surface or device scale must never stand in for another.
#include "ImageDifference.h"
#include "KitFixture.h"
#include "KitPictures.h"

#include "kit/OrvaneDarkCard.h"
#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"

#include <QPainter>

#include <algorithm>
#include <functional>
#include <ostream>
#include <utility>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Pic = MirelumeTest::KitPictures;

// One drawing to compare. The tests fill it by position, so a new field belongs at the end, and a
// list cut short leaves the rest at the defaults below. The ground goes under the card in
// picture() and is not handed to the paint function, so a layer can't depend on it.
struct Card {
    QSizeF size;
    qreal radius = 10;
    QColor surface = ovColor(OvTheme::cardSurface);
    int scale = 1;
    QColor ground = ovColor(OvTheme::background);
};

using Paint = std::function<void(QPainter&, const QRectF&, qreal, const QColor&)>;

// The card on its ground, 7 points in from the canvas's corner.
QImage picture(const Card& card, const Paint& paint) {
    // The 14 points give 7 of ground on each side, then points become device pixels: the 480 by
    // 436 card at scale 2 gets (494, 450) * 2 = 988 by 900 pixels.
    QImage img((card.size + QSizeF(14, 14)).toSize() * card.scale, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that painting stays in points: at scale 2 the card's corner
    // at 7 points falls on pixel 14.
    img.setDevicePixelRatio(card.scale);
    img.fill(card.ground);
    QPainter p(&img);
    paint(p, QRectF(QPointF(7, 7), card.size), card.radius, card.surface);
    return img;
}

// Besides returning the picture, a call can leave a layer behind in darkCardLayerCache(), and the
// tests count on that.
QImage fromLayer(const Card& card) {
    return picture(card, [](QPainter& p, const QRectF& r, qreal radius, const QColor& surface) {
        paintOrvaneDarkCard(p, r, radius, surface);
    });
}

QImage drawnDirectly(const Card& card) { return picture(card, &paintOrvaneDarkCardDirectly); }

// A gradient sampled along a span that starts at another pixel (the layer's own, a clipped part's)
// may round a channel one step the other way, and strokes laid over from their layer round once
// more than strokes drawn in place; nothing more may differ, on any ground.
constexpr int kRounding = 2;

// The cache belongs to no fixture, so it is emptied on both sides of a test. Without that, layers
// from an earlier test could satisfy a lookup or upset the counts, such as the check for exactly 0
// layers further down.
class DarkCardLayer : public ::testing::Test {
protected:
    DarkCardLayer() {
        kitApp();
        darkCardLayerCache().clear();
    }
    ~DarkCardLayer() override { darkCardLayerCache().clear(); }
};

TEST_F(DarkCardLayer, LooksLikeTheCardDrawnDirectlyOnAnyGround) {
    // The grounds matter as much as the cards: edges and translucent parts mix with what lies
    // below, so a layer that had baked in one ground would show on another. The last case goes
    // furthest, with a surface of alpha 160 that lets the ground through everywhere.
    const Card cases[] = {
        {QSizeF(200, 100)},
        {QSizeF(480, 436), 10, ovColor(OvTheme::cardSurface), 2},
        {QSizeF(120, 80), 20, ovColor(OvTheme::cardSurface2)},
        {QSizeF(31, 17), 4, ovColor(OvTheme::cardSurface), 2, QColor(240, 230, 200)},
        {QSizeF(360, 90), 10, ovColor(OvTheme::cardSurface), 1, QColor(223, 106, 60)},
        {QSizeF(90, 60), 10, QColor(40, 90, 160, 160), 1, QColor(200, 200, 200)},
    };
    for (const Card& card : cases) {
        SCOPED_TRACE(QString("%1x%2 r%3 scale %4 surface %5 ground %6")
                         .arg(card.size.width())
                         .arg(card.size.height())
                         .arg(card.radius)
                         .arg(card.scale)
                         .arg(card.surface.name(QColor::HexArgb), card.ground.name())
                         .toStdString());
        const QImage direct = drawnDirectly(card);
        const QImage copied = fromLayer(card);
        EXPECT_LE(largestDifference(copied, direct), kRounding);
        // Drawn again from the layer already made.
        const std::size_t layers = darkCardLayerCache().size();
        // Exact, with no allowance for rounding: the same card copied twice must give the same
        // pixels.
        EXPECT_EQ(fromLayer(card), copied);
        // Compared with the count taken just before, so the test doesn't fix how many layers a
        // card needs, just that a repeat adds none.
        EXPECT_EQ(darkCardLayerCache().size(), layers);
    }
    // Picked by position: the "_x2" name fits as long as the second case is one at scale 2.
    const QImage shown = fromLayer(cases[1]);
    Pic::save(shown, "_x2");
}

TEST_F(DarkCardLayer, EveryChangeThatChangesTheDrawingGetsItsOwnLayer) {
    const Card first{QSizeF(160, 90), 10, ovColor(OvTheme::cardSurface), 1};
    struct Change {
        const char* what;
        Card card;
    };
    // Each entry departs from the first card in one property, so a failure names the property that
    // the lookup overlooks. The alpha entry keeps the theme colour and changes its opacity, which
    // a comparison of red, green and blue alone would miss.
    const Change changes[] = {
        {"wider", {QSizeF(200, 90), 10, first.surface, 1}},
        {"taller", {QSizeF(160, 120), 10, first.surface, 1}},
        {"radius", {QSizeF(160, 90), 24, first.surface, 1}},
        {"surface", {QSizeF(160, 90), 10, ovColor(OvTheme::cardSurface2), 1}},
        {"surface alpha", {QSizeF(160, 90), 10, ovColor(OvTheme::cardSurface, 0.5), 1}},
        {"device scale", {QSizeF(160, 90), 10, first.surface, 2}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Each way round: the layer a stale cache would hand out is made first.
        for (const auto& [before, after] : {std::pair(first, change.card), std::pair(change.card, first)}) {
            // Leaves the other card's layer as the sole one to be found. Without this the second
            // direction would start with both layers made, and a mix-up could go unseen.
            darkCardLayerCache().clear();
            // Called for the layer it makes; the picture itself is dropped.
            fromLayer(before);
            EXPECT_LE(largestDifference(fromLayer(after), drawnDirectly(after)), kRounding);
        }
    }
}

TEST_F(DarkCardLayer, PaintersItCannotLandOnPixelForPixelGetTheCardDrawnDirectly) {
    // The set function changes the painter before the card is drawn, and rect is given in the
    // coordinates that hold after that change.
    struct Painter {
        const char* what;
        std::function<void(QPainter&)> set;
        QRectF rect;
    };
    // The first five fail on geometry. At 0.8 the corner at 7 lands on 5.6, between pixels. The
    // uneven scale does land on whole pixels, from y 14 to 94, but stretches the card; its height
    // is 40 so that it still fits the 110 pixel canvas. The last two sit exactly on pixels and
    // differ just in how they blend.
    const Painter painters[] = {
        {"half a point over", [](QPainter&) {}, QRectF(7.5, 7, 120, 80)},
        {"fractional width", [](QPainter&) {}, QRectF(7, 7, 120.4, 80)},
        {"rotated", [](QPainter& p) { p.rotate(3); }, QRectF(7, 7, 120, 80)},
        {"scaled", [](QPainter& p) { p.scale(0.8, 0.8); }, QRectF(7, 7, 120, 80)},
        {"unevenly scaled", [](QPainter& p) { p.scale(1, 2); }, QRectF(7, 7, 120, 40)},
        {"half opaque", [](QPainter& p) { p.setOpacity(0.5); }, QRectF(7, 7, 120, 80)},
        {"screen blend", [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Screen); },
         QRectF(7, 7, 120, 80)},
    };
    for (const Painter& painter : painters) {
        SCOPED_TRACE(painter.what);
        const auto draw = [&](const Paint& paint) {
            QImage img(QSize(150, 110), QImage::Format_ARGB32_Premultiplied);
            img.fill(QColor(120, 140, 160));
            QPainter p(&img);
            painter.set(p);
            paint(p, painter.rect, 10, ovColor(OvTheme::cardSurface));
            return img;
        };
        const QImage viaCache = draw([](QPainter& p, const QRectF& r, qreal radius, const QColor& surface) {
            paintOrvaneDarkCard(p, r, radius, surface);
        });
        // Equal to the pixel, since both sides should run the same drawing code; a difference
        // within kRounding would already betray a copy.
        EXPECT_EQ(viaCache, draw(&paintOrvaneDarkCardDirectly));
        // The cache isn't cleared between painters, so a layer made for any earlier one would
        // still be counted here. Falling back must not leave a layer behind either.
        EXPECT_EQ(darkCardLayerCache().size(), 0u);
    }
}

TEST_F(DarkCardLayer, CardWidgetsOfOneSizeShareALayerAndFollowTheirResize) {
    OrvaneDarkCardWidget a(10, ovColor(OvTheme::cardSurface));
    OrvaneDarkCardWidget b(10, ovColor(OvTheme::cardSurface));
    a.resize(140, 70);
    b.resize(140, 70);
    const QImage pa = Pic::widget(&a);
    // Counted after the first widget has painted and before the second does, so that whatever the
    // second adds shows up as a difference.
    const std::size_t layers = darkCardLayerCache().size();
    const QImage pb = Pic::widget(&b);
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(darkCardLayerCache().size(), layers);

    b.resize(180, 70);
    const QImage resized = Pic::widget(&b);
    // The reference is drawn directly at the new size. Had the widget kept its 140 point layer,
    // the card would not match one 180 points wide.
    const QImage expected = Pic::paint(QSizeF(180, 70), [](QPainter& p, const QRectF& r) {
        paintOrvaneDarkCardDirectly(p, r, 10, ovColor(OvTheme::cardSurface));
    });
    EXPECT_LE(largestDifference(resized, expected), kRounding);
    // The new size adds as many layers as the first one took, and the first size's stay: if one
    // widget needed 1, there are now 2.
    EXPECT_EQ(darkCardLayerCache().size(), 2 * layers);
}

} // namespace
