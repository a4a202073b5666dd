// The hero's chrome pieces: the chip's plate and text look, and the chrome fade, which animates on
// the main-queue clock, takes input only while visible and does nothing for what it already shows.
#include "KitFixture.h"
#include "KitPictures.h"

#include "kit/KitIcons.h"
#include "kit/QvChromeFade.h"
#include "kit/QvHeroChip.h"
#include "kit/ViewEnvironment.h"

#include <QLabel>
#include <QPainter>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;

class HeroChrome : public KitWindowTest {};

TEST_F(HeroChrome, FadeEasesOverItsDurationAndTakesInputOnlyWhileVisible) {
    auto* chrome = new QWidget(window.get());
    chrome->setGeometry(0, 0, 100, 30);
    showWindow();
    QvChromeFade fade(chrome);
    EXPECT_EQ(fade.opacity(), 1.0);

    fade.setVisible(false);
    EXPECT_TRUE(chrome->testAttribute(Qt::WA_TransparentForMouseEvents));
    driver.advance(0.175);
    EXPECT_NEAR(fade.opacity(), 0.5, 0.1) << "about halfway in time (the animator steps at 60 Hz)";
    driver.advance(0.2);
    EXPECT_EQ(fade.opacity(), 0.0);
    EXPECT_FALSE(fade.animating());

    fade.setVisible(false); // already hidden: nothing starts
    EXPECT_FALSE(fade.animating());
    fade.setVisible(true);
    EXPECT_FALSE(chrome->testAttribute(Qt::WA_TransparentForMouseEvents));
    driver.advance(0.4);
    EXPECT_EQ(fade.opacity(), 1.0);
    EXPECT_EQ(chrome->graphicsEffect(), nullptr) << "shown chrome draws without an extra layer";
}

TEST_F(HeroChrome, ReduceMotionFadesAtOnce) {
    ViewEnvironment::set(window.get(), Env::reduceMotion, true);
    auto* chrome = new QWidget(window.get());
    QvChromeFade fade(chrome);
    fade.setVisible(false);
    EXPECT_EQ(fade.opacity(), 0.0);
}

TEST_F(HeroChrome, ChipDrawsItsPlateAndGivesItsContentTheChipText) {
    auto* label = new QLabel("SKIN");
    auto* chip = new QvHeroChip(label, window.get());
    chip->resize(chip->sizeHint());
    showWindow();
    EXPECT_EQ(label->font().pixelSize(), 14);
    EXPECT_EQ(label->font().weight(), QFont::DemiBold);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QvHeroChipStyle::foreground());
    EXPECT_EQ(label->geometry().topLeft(), QPoint(7, 7));

    QImage image(chip->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    chip->render(&image);
    KitPictures::save(image);
    // The plate's middle, left of the text: scope background at 0.92 over white.
    const QColor c = image.pixelColor(3, chip->height() / 2);
    EXPECT_NEAR(c.red(), qRound(10 * 0.92 + 255 * 0.08), 3);
    EXPECT_GT(image.pixelColor(0, 0).red(), 200)
        << "the rounded corner leaves the outermost pixel nearly bare";
    EXPECT_TRUE(hasSymbol("arrow.down.right.and.arrow.up.left"));
}

} // namespace
