// The skin pictures of the picker on Qt's offscreen platform: a built-in picture fills its rounded
// square, a name without a picture leaves the row's ground inside the faint border, assistive tools
// skip it, and the picker shows the real pictures.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include "KitTestApp.h"
#include "VizHostRig.h"
#include "kit/OvColor.h"
#include "visualizers/SkinThumbnailName.h"
#include "vizhost/SkinThumbnail.h"
#include "vizhost/VisualizerPickerSheet.h"

using namespace MirelumeApp;
using S = OrvaneKit::VisualizerSkinID;

namespace {

// The thumbnail drawn over the picker row's ground, at twice the pixels for a closer look.
QImage drawnOnTheRow(SkinThumbnail& thumbnail, const QColor& ground) {
    QImage image(thumbnail.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(ground);
    QPainter p(&image);
    thumbnail.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    p.end();
    return image;
}

int distance(QColor a, QColor b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace

TEST(SkinThumbnail, ABuiltInPictureFillsTheRoundedSquare) {
    MirelumeTest::kitApp();
    const QColor ground = ovColor(OvTheme::cardSurface2);
    SkinThumbnail koi(S::koiPond, {}, 44);
    ASSERT_TRUE(koi.hasImage());
    EXPECT_EQ(koi.size(), QSize(44, 44));
    const QImage drawn = drawnOnTheRow(koi, ground);
    // Corners outside the 8-point radius keep the ground; the middle is the picture's middle.
    EXPECT_EQ(drawn.pixelColor(0, 0), ground);
    EXPECT_EQ(drawn.pixelColor(87, 87), ground);
    const QImage picture = SkinThumbnail::image(skinThumbnailAssetName(S::koiPond));
    ASSERT_EQ(picture.size(), QSize(132, 132));
    EXPECT_LE(distance(drawn.pixelColor(44, 44), picture.pixelColor(66, 66)), 24);
    // The same picture serves both skins of a borrowed pair.
    EXPECT_EQ(SkinThumbnail(S::veilChoir, {}, 44).hasImage(), SkinThumbnail(S::cloud, {}, 44).hasImage());
    viz_host_test::savePicture(drawn, "skin_thumbnail_koiPond_44");
}

TEST(SkinThumbnail, WithoutItsPictureOnlyTheBorderIsDrawn) {
    MirelumeTest::kitApp();
    const QColor ground = ovColor(OvTheme::cardSurface2);
    SkinThumbnail missing(S::signalBench, "SkinThumbNoSuchPicture", {{0.9f, 0.1f, 0.1f}}, 44);
    ASSERT_FALSE(missing.hasImage());
    const QImage drawn = drawnOnTheRow(missing, ground);
    // Inside the border: the square 1.5 points in from the edge, its corners rounded alike.
    QPainterPath inner;
    inner.addRoundedRect(QRectF(3, 3, drawn.width() - 6, drawn.height() - 6), 13, 13);
    int border = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const bool inside = inner.contains(QRectF(x, y, 1, 1));
            if (inside) {
                ASSERT_EQ(drawn.pixelColor(x, y), ground) << x << "," << y;
            } else {
                border += drawn.pixelColor(x, y) != ground ? 1 : 0;
            }
        }
    EXPECT_GT(border, 100) << "the faint border remains";
}

// Every skin of the picker's catalogue has its picture built in, square and of the pictures' size;
// the two skins the editor draws with views of their own (not the visualizer host) among them.
TEST(SkinThumbnail, EverySkinOfTheCatalogueHasItsPicture) {
    MirelumeTest::kitApp();
    std::string missing;
    for (const auto& row : OrvaneKit::VisualizerCatalog::all()) {
        const std::string name = skinThumbnailAssetName(row.id);
        const QImage picture = SkinThumbnail::image(name);
        if (picture.isNull()) {
            missing += " " + name;
            continue;
        }
        EXPECT_EQ(picture.size(), QSize(132, 132)) << name;
    }
    EXPECT_EQ(missing, "")
        << "commit build/pictures/thumbnails/<name>.png as resources/thumbnails/<name>.png";
    EXPECT_EQ(OrvaneKit::VisualizerCatalog::all().size(), 49u);
    for (const S skin : {S::signalBench, S::vocalTract}) EXPECT_TRUE(SkinThumbnail(skin, {}, 44).hasImage());
}

TEST(SkinThumbnail, AssistiveToolsSkipIt) {
    MirelumeTest::kitApp();
    QAccessible::setActive(true);
    SkinThumbnail thumbnail(S::koiPond, {}, 44);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&thumbnail);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->state().invisible);
    EXPECT_TRUE(face->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(face->role(), QAccessible::NoRole);
}

TEST(SkinThumbnail, ThePickerShowsTheRealPictures) {
    MirelumeTest::kitApp();
    auto editor = foundation::PreferenceSuite::inMemory("editor");
    auto standard = foundation::PreferenceSuite::inMemory("standard");
    VisualizerSelectionStore store{editor, [] { return false; }};
    OrvaneKit::OrvaneFavoritesStore favorites{standard};
    VizHiResSetting hiRes{standard, [] { return true; }};
    store.select(S::koiPond);
    VisualizerPickerSheet sheet(
        store, favorites, hiRes, [] { return false; }, [] {});
    sheet.show();
    QTest::qWait(20);
    // Every row the picker lists shows a picture.
    const QList<QWidget*> thumbnails = sheet.findChildren<QWidget*>(QStringLiteral("qv-skin-thumbnail"));
    ASSERT_FALSE(thumbnails.isEmpty());
    for (QWidget* widget : thumbnails) {
        auto* shown = dynamic_cast<SkinThumbnail*>(widget);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->hasImage()) << OrvaneKit::rawValue(shown->skin());
    }
    auto* row = sheet.findChild<QWidget*>(QStringLiteral("qv-picker-row-koiPond"));
    ASSERT_NE(row, nullptr);
    auto* thumbnail =
        dynamic_cast<SkinThumbnail*>(row->findChild<QWidget*>(QStringLiteral("qv-skin-thumbnail")));
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->skin(), S::koiPond);
    EXPECT_TRUE(thumbnail->hasImage());
    EXPECT_EQ(thumbnail->size(), QSize(44, 44));
    viz_host_test::savePicture(sheet.grab().toImage(), "picker_thumbnails");
}
