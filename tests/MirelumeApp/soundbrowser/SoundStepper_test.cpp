// The sound stepper on Qt's offscreen platform: its two forms' sizes and pictures, the name drawn
// in capitals, shrunk and then cut in a fixed width, the badge widening only the name button, the
// accessible names, and the steps its buttons report when clicked through the window.
#include "soundbrowser/SoundStepper.h"

#include "KitEvents.h"
#include "KitPictures.h"
#include "KitTestApp.h"

#include "kit/OvColor.h"
#include "model/OvTheme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace MirelumeApp;
namespace KP = MirelumeTest::KitPictures;
namespace KE = MirelumeTest::KitEvents;

namespace {

// Holds one stepper at a time and records what its callbacks report. Tests describe the inputs
// with named(), and make() adds the recording callbacks and shows the widget.
class Stepper : public ::testing::Test {
protected:
    // The application object must exist before any widget is built.
    Stepper() { MirelumeTest::kitApp(); }

    // An empty nameWidth lets the name take its natural width; a value fixes the width of the
    // label alone, not of the whole button.
    static SoundStepperInputs named(QString label, bool compact = true, std::optional<qreal> nameWidth = {}) {
        SoundStepperInputs in;
        in.soundLabel = std::move(label);
        in.compact = compact;
        in.nameWidth = nameWidth;
        return in;
    }
    // Replaces the previous stepper, so a reference from an earlier call becomes invalid. Any
    // callbacks already in the inputs are overwritten.
    SoundStepper& make(SoundStepperInputs in) {
        in.onStep = [this](int d) { steps.push_back(d); };
        in.onOpenBrowser = [this] { ++opened; };
        stepper = std::make_unique<SoundStepper>(std::move(in));
        // No parent layout sizes the stepper, so it is given its size hint by hand.
        stepper->resize(stepper->sizeHint());
        stepper->show();
        QApplication::processEvents();
        return *stepper;
    }
    void click(QWidget* w) {
        const QPointF at = KE::centreInWindow(w);
        KE::press(KE::windowOf(w), at);
        KE::release(KE::windowOf(w), at);
        QApplication::processEvents();
    }
    // A badge is a size and a painter. The width of 5 enters the name button's width in the badge
    // test.
    static SoundStepperBadge dot() {
        return {QSizeF(5, 5), [](QPainter& p, const QRectF& r) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(ovColor(OvTheme::accent));
                    p.drawEllipse(r);
                }};
    }

    std::unique_ptr<SoundStepper> stepper;
    std::vector<int> steps;
    int opened = 0;
};

TEST_F(Stepper, CompactFormStepsAndOpensThroughItsButtons) {
    SoundStepper& s = make(named("Init"));
    EXPECT_EQ(s.previousButton()->size(), QSize(22, 26));
    EXPECT_EQ(s.nextButton()->size(), QSize(22, 26));
    EXPECT_EQ(s.nameButton()->height(), 26);
    EXPECT_EQ(s.nameButton()->x(), 22 + 6);
    // QRect::right() is the last pixel inside, x + width − 1, so 1 is added to reach the true edge
    // before the gap of 6.
    EXPECT_EQ(s.nextButton()->x(), s.nameButton()->geometry().right() + 1 + 6);
    // With 1000 to spare nothing shrinks, which leaves just the change to capitals. The accessible
    // name below keeps the label's own spelling.
    EXPECT_EQ(s.fitName(1000).text, "INIT");
    EXPECT_EQ(s.previousButton()->accessibleName(), "Previous sound");
    EXPECT_EQ(s.nextButton()->accessibleName(), "Next sound");
    EXPECT_EQ(s.nameButton()->accessibleName(), "Sound: Init. Opens the sound browser.");
    click(s.previousButton());
    click(s.nextButton());
    click(s.nextButton());
    click(s.nameButton());
    // The exact list also shows that the click on the name button reported no step.
    EXPECT_EQ(steps, (std::vector<int>{-1, 1, 1}));
    EXPECT_EQ(opened, 1);
    KP::save(KP::widget(&s, 8, 2), "-compact");
}

TEST_F(Stepper, AnEmptyLabelStillDrawsBothIcons) {
    SoundStepper& s = make(named(""));
    EXPECT_EQ(s.nameButton()->accessibleName(), "Sound: . Opens the sound browser.");
    // Padding, waveform, two gaps and the down chevron remain.
    EXPECT_EQ(s.nameButton()->width(), 8 + 10 + 6 + 6 + 8 + 8);
    // Margin 0 at scale 1 makes picture pixels equal widget coordinates, so the name button's
    // geometry can index the image.
    const QImage picture = KP::widget(&s, 0, 1);
    KP::save(picture, "-empty");
    const QRect name = s.nameButton()->geometry();
    // Lit pixels where the waveform (after the padding) and the down chevron (at the end) sit.
    const auto lit = [&](int from, int to) {
        // Counts over the button's full height, with from included and to left out, both measured
        // from its left edge.
        int n = 0;
        for (int y = name.top(); y <= name.bottom(); ++y)
            for (int x = name.left() + from; x < name.left() + to; ++x)
                if (picture.pixelColor(x, y).lightness() > 70) ++n;
        return n;
    };
    // After the padding of 8 the waveform covers 8 to 18. The two gaps of 6 follow up to 30, the
    // chevron covers 30 to 38, and the last 8 are padding again.
    EXPECT_GT(lit(8, 18), 5) << "the waveform";
    EXPECT_GT(lit(30, 38), 3) << "the down chevron";
    EXPECT_EQ(lit(18, 30), 0) << "no label between them";
}

TEST_F(Stepper, TheBadgeWidensOnlyTheNameButton) {
    SoundStepper& s = make(named("Glass Rain"));
    const QRect previous = s.previousButton()->geometry();
    const int name = s.nameButton()->width();
    const int next = s.nextButton()->width();
    // Copies the full set of inputs and changes one field, because setInputs takes the whole set,
    // callbacks included.
    SoundStepperInputs in = s.inputs();
    in.badge = dot();
    s.setInputs(in);
    s.resize(s.sizeHint());
    QApplication::processEvents();
    EXPECT_EQ(s.previousButton()->geometry(), previous);
    // The badge's own 5 plus one more gap of 6.
    EXPECT_EQ(s.nameButton()->width(), name + 5 + 6);
    EXPECT_EQ(s.nextButton()->width(), next);
    EXPECT_EQ(s.nextButton()->x(), s.nameButton()->geometry().right() + 1 + 6) << "the order stays";
    KP::save(KP::widget(&s, 8, 2), "-badge");
}

TEST_F(Stepper, AFixedWidthShrinksTheNameThenCutsIt) {
    SoundStepper& s = make(named("Init", true, 60.0));
    // Measures the long label's natural width and leaves that label in place, so every fitName
    // call below works on the long name.
    const qreal natural = [&] {
        SoundStepperInputs in = s.inputs();
        in.soundLabel = "Aurora Over Glass";
        s.setInputs(in);
        return s.naturalNameWidth();
    }();
    EXPECT_EQ(s.nameButton()->width(), static_cast<int>(std::ceil(8 + 10 + 6 + 60 + 6 + 8 + 8)))
        << "the label keeps its width";
    // A little too long: shrinks, not cut.
    const auto slight = s.fitName(natural * 0.8);
    // 0.8 of the natural width is above the smallest scale of 0.7, so shrinking alone is enough:
    // 11 · 0.8 = 8.8 lies between the bounds of 8 and 11 checked below.
    EXPECT_FALSE(slight.cut);
    EXPECT_EQ(slight.text, "AURORA OVER GLASS");
    EXPECT_LT(slight.font.pixelSize(), 11);
    EXPECT_GE(slight.font.pixelSize(), 8);
    // Far too long: at 0.7 of its size, then cut on one line.
    const auto cut = s.fitName(natural * 0.4);
    EXPECT_TRUE(cut.cut);
    EXPECT_NE(cut.text, "AURORA OVER GLASS");
    // The half pixel allows for rounding in the font metrics.
    EXPECT_LE(QFontMetricsF(cut.font).horizontalAdvance(cut.text), natural * 0.4 + 0.5);
    // 11 · 0.7 = 7.7, which rounds to 8.
    EXPECT_EQ(cut.font.pixelSize(), 8) << "0.7 of 11, on whole pixels";
    KP::save(KP::widget(&s, 8, 2), "-cut");
}

TEST_F(Stepper, TheLargeFormWidensAndCentresItsRow) {
    SoundStepper& s = make(named("Sympathetic String", false));
    EXPECT_EQ(s.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(s.previousButton()->size(), QSize(34, 44));
    EXPECT_GE(s.nameButton()->height(), 30);
    const int row = s.sizeHint().width();
    EXPECT_EQ(row, 34 + 12 + s.nameButton()->width() + 12 + 34);
    // The 200 extra pixels are split evenly, so the row starts at 100. Its last pixel is then row
    // + 100 − 1, as right() is inclusive.
    s.resize(row + 200, s.sizeHint().height());
    QApplication::processEvents();
    EXPECT_EQ(s.previousButton()->x(), 100);
    EXPECT_EQ(s.nextButton()->geometry().right(), row + 100 - 1);
    click(s.nextButton());
    EXPECT_EQ(steps, std::vector<int>{1});
    KP::save(KP::widget(&s, 8, 2), "-large");
}

} // namespace
