// The numeric field through its window: the row's layout, the value text, fader drags and the
// double-click reset writing display units through the binding, clamping, the empty range, and the
// kit's exciter time curves.
#include "KitFixture.h"
#include "KitPictures.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneNumericField.h"

#include "OrvaneKit/KnobCurves.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFontInfo>
#include <QVBoxLayout>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

// The model behind a field: the setter logs each write before storing it, so a test can tell a
// value that was only read from one written back. Both lambdas hold `this`, so a Stored must keep
// its address for as long as a field may call its binding.
struct Stored {
    float value = 0;
    std::vector<float> writes;
    OvBinding<float> binding() {
        return {[this] { return value; },
                [this](float v) {
                    writes.push_back(v);
                    value = v;
                }};
    }
};

// A stage of the exciter contour in display units, with the kit's curve.
struct Stage {
    const char* name;
    float lower, upper;
    const char* unit;
    OrvaneNumericField::Conversion toNormalized, fromNormalized;
};

// The order matters: tests take ATTACK as [1] and pair the stages with their expected texts by
// index.
std::vector<Stage> exciterStages() {
    using namespace OrvaneKit;
    // The kit's curves work in seconds, the stages in ms: a stored 250 goes in as 0.25, and a
    // result is multiplied by 1000. The returned lambdas copy the function pointer, so they
    // outlive this call.
    auto ms = [](float (*seconds)(float)) { return [seconds](float n) { return seconds(n) * 1000.0f; }; };
    auto fromMs = [](float (*normalized)(float)) {
        return [normalized](float v) { return normalized(v / 1000.0f); };
    };
    return {
        {"DELAY", 0, 2000, "ms", fromMs(exciterDelayNormalized), ms(exciterDelaySeconds)},
        {"ATTACK", 1, 4000, "ms", fromMs(exciterAttackNormalized), ms(exciterAttackSeconds)},
        {"DECAY", 1, 8000, "ms", fromMs(exciterDecayNormalized), ms(exciterDecaySeconds)},
        {"RELEASE", 1, 8000, "ms", fromMs(exciterReleaseNormalized), ms(exciterReleaseSeconds)},
        {"SUSTAIN", 0, 100, "%", [](float v) { return v / 100.0f; }, [](float n) { return n * 100.0f; }},
    };
}

class NumericField : public KitWindowTest {
protected:
    // Each call puts its row 50 below the last, at y = 10, 60, 110 and so on, so that rows don't
    // cover each other's faders. Without conversions the position is linear over the range.
    OrvaneNumericField* field(Stored& s, const QString& label, float lower, float upper, const QString& unit,
                              OrvaneNumericField::Conversion to = {},
                              OrvaneNumericField::Conversion from = {}) {
        auto* f = new OrvaneNumericField(label, s.binding(), lower, upper, 1, unit, std::move(to),
                                         std::move(from), window.get());
        f->setGeometry(10, 10 + 50 * static_cast<int>(fields_++), 300, f->sizeHint().height());
        return f;
    }
    // A drag of the fader from its centre by `dx` points.
    void drag(OrvaneFader* fader, double dx) {
        // The press itself must not move the value: the drag counts from the current position,
        // wherever the thumb is. From 100%, a quarter of the travel to the left gives about 75%.
        const QPointF start = Ev::centreInWindow(fader);
        Ev::press(qwindow(), start);
        Ev::move(qwindow(), start + QPointF(dx / 2, 0));
        Ev::move(qwindow(), start + QPointF(dx, 0));
        Ev::release(qwindow(), start + QPointF(dx, 0));
    }
    std::size_t fields_ = 0;
};

// The 300 of the row are 72 for the label, a gap of 8, 160 for the fader, a gap of 8 and 52 for
// the value.
TEST_F(NumericField, RowOfLabelFaderAndValue) {
    Stored s{12.5f, {}};
    OrvaneNumericField* f = field(s, "ATTACK", 0, 100, "ms");
    showWindow();
    EXPECT_EQ(f->labelText()->x(), 0);
    EXPECT_EQ(f->labelText()->width(), 72);
    EXPECT_EQ(f->fader()->x(), 80);
    EXPECT_EQ(f->valueText()->width(), 52);
    // QRect::right() is left + width - 1, hence the 1 added to reach the row's edge.
    EXPECT_EQ(f->valueText()->geometry().right() + 1, 300);
    EXPECT_EQ(f->fader()->width(), 300 - 72 - 52 - 16);
    EXPECT_EQ(f->labelText()->text(), "ATTACK");
    EXPECT_EQ(f->valueText()->text(), "13ms");
    EXPECT_EQ(f->fader()->accessibleName(), "ATTACK");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f->fader());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Value), "13ms");
    // The default is a position, not a display value: 0.5 is the middle of the fader whatever the
    // range.
    EXPECT_FLOAT_EQ(f->fader()->model().inputs().defaultValue, 0.5f);
    EXPECT_TRUE(f->fader()->model().inputs().fineEnabled);
    EXPECT_FALSE(f->fader()->model().inputs().detents.has_value());
    EXPECT_EQ(f->fader()->model().inputs().tint, OvTheme::accent);
    EXPECT_TRUE(s.writes.empty());

    const QImage img = Pic::widget(f, Pic::kDefaultBleed, 2);
    Pic::save(img);
    // The label is drawn in inkDim, the value in inkPrimary.
    auto brightestRed = [&img](QRectF r) {
        int best = 0;
        for (qreal y = r.top(); y < r.bottom(); y += 0.5)
            for (qreal x = r.left(); x < r.right(); x += 0.5)
                best = std::max(best, Pic::at(img, {x, y}).red());
        return best;
    };
    // The picture has a border of kDefaultBleed around the field, so the sampled rectangles are
    // shifted by it. The value column starts at 300 - 52 = 248.
    const qreal t = Pic::kDefaultBleed;
    const qreal h = f->height();
    // Blended glyph edges lie between text and background, so the brightest pixel stands for the
    // text colour. The two accepted ranges don't meet (at most 186, above 215), so swapped inks
    // would fail.
    const int label = brightestRed({t, t, 72, h});
    EXPECT_GT(label, 150);
    EXPECT_LE(label, 186);
    EXPECT_GT(brightestRed({t + 248, t, 52, h}), 215);
}

TEST_F(NumericField, ValueTextsOfLinearRanges) {
    struct Case {
        float lower, upper, stored;
        const char* unit;
        const char* text;
    };
    // Halves round away from zero on both sides (12.5 to 13, -2.5 to -3), and a value outside the
    // range reads as the nearer bound: 150 as 100, -20 as 0.
    const std::vector<Case> cases = {
        {0, 100, 12.5f, "ms", "13ms"}, {-10, 10, -2.5f, "ms", "-3ms"},  {0, 100, 150, "ms", "100ms"},
        {0, 100, -20, "%", "0%"},      {20, 20000, 440, "Hz", "440Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Stored s{c.stored, {}};
        OrvaneNumericField f("VALUE", s.binding(), c.lower, c.upper, 1, c.unit);
        EXPECT_EQ(f.text(), c.text);
        EXPECT_EQ(f.valueText()->text(), c.text);
        EXPECT_TRUE(s.writes.empty()); // reading never writes, not even a value outside the range
    }
}

TEST_F(NumericField, AttackCurveMiddleAndDoubleClickReset) {
    const Stage attack = exciterStages()[1];
    Stored s{2000, {}};
    OrvaneNumericField* f = field(s, attack.name, attack.lower, attack.upper, attack.unit,
                                  attack.toNormalized, attack.fromNormalized);
    showWindow();
    // The binding has no change signal, so refresh() makes the field read the new value. 63.2456
    // is sqrt(1 * 4000), hence position 0.5.
    s.value = 63.2456f;
    f->refresh();
    EXPECT_NEAR(f->position(), 0.5f, 1e-5);
    EXPECT_EQ(f->text(), "63ms");
    EXPECT_EQ(f->fader()->model().format(0.5f), "63ms");

    // Leaves the middle first: with 63.2456 still stored, a double click that did nothing would go
    // unnoticed.
    s.value = 2000;
    f->refresh();
    Ev::doubleClick(qwindow(), Ev::centreInWindow(f->fader()));
    ASSERT_FALSE(s.writes.empty());
    EXPECT_NEAR(s.value, 63.2456f, 1e-3); // the geometric middle, not 2000.5
    EXPECT_EQ(f->valueText()->text(), "63ms");
}

TEST_F(NumericField, FaderMovesWriteClampedDisplayValues) {
    // Stored outside the range: shown clamped, left alone until the fader moves.
    Stored outside{250, {}};
    OrvaneNumericField* linear = field(outside, "MIX", 0, 100, "%");
    // A conversion that overshoots the range at the top.
    Stored over{10, {}};
    // At position 1 this gives 9000 - 100 = 8900, so the write has to be cut to 4000.
    OrvaneNumericField* overshoot = field(
        over, "OVER", 1, 4000, "ms", [](float v) { return v / 4000.0f; },
        [](float n) { return n * 9000.0f - 100.0f; });
    // An empty range.
    Stored empty{5, {}};
    // With lower equal to upper, a plain (value - lower) / (upper - lower) would be 0 / 0; the
    // field has to settle on position 0.
    OrvaneNumericField* flat = field(empty, "FLAT", 5, 5, "ms");
    showWindow();

    EXPECT_EQ(linear->valueText()->text(), "100%");
    EXPECT_TRUE(outside.writes.empty());
    // The position covers the fader's width less 40: a 160-wide fader has 120 of travel, and a
    // quarter of that is 30.
    const double travel = linear->fader()->width() - 40.0;
    drag(linear->fader(), -travel / 4);
    ASSERT_FALSE(outside.writes.empty());
    EXPECT_NEAR(outside.value, 75, 0.5);
    // The drag starts from the shown 100, not the stored 250, so even its first write has to be in
    // range.
    for (float w : outside.writes) EXPECT_LE(w, 100.0f);
    EXPECT_EQ(linear->valueText()->text(),
              QString::fromStdString(std::to_string(static_cast<int>(std::lround(outside.value))) + "%"));

    drag(overshoot->fader(), overshoot->fader()->width()); // to the right end and beyond
    EXPECT_EQ(over.value, 4000.0f);
    // The text is the round trip of the stored value through the position, so a conversion that is
    // no inverse shows its own reading of the top position.
    EXPECT_EQ(overshoot->valueText()->text().toStdString(), "8900ms");

    EXPECT_EQ(flat->position(), 0.0f);
    EXPECT_EQ(flat->fader()->model().value(), 0.0f);
    drag(flat->fader(), 40);
    ASSERT_FALSE(empty.writes.empty());
    for (float w : empty.writes) EXPECT_EQ(w, 5.0f);
    EXPECT_EQ(flat->valueText()->text(), "5ms");
}

TEST_F(NumericField, ExciterCurvesAcrossTheFader) {
    struct Expect {
        float stored;     // a typical stored value
        const char* text; // its text
        const char* top;  // the text after a drag to the right end
    };
    const std::vector<Expect> expected = {
        {0, "0ms", "2000ms"},     {2, "2ms", "4000ms"}, {250, "250ms", "8000ms"},
        {400, "400ms", "8000ms"}, {65, "65%", "100%"},
    };
    const auto stages = exciterStages();
    // Sized before the loop and not grown afterwards: each binding points into its element, and a
    // reallocation would leave it dangling.
    std::vector<Stored> stored(stages.size());
    std::vector<OrvaneNumericField*> fields;
    for (std::size_t i = 0; i < stages.size(); ++i) {
        stored[i].value = expected[i].stored;
        fields.push_back(field(stored[i], stages[i].name, stages[i].lower, stages[i].upper, stages[i].unit,
                               stages[i].toNormalized, stages[i].fromNormalized));
    }
    // The fifth row starts at 10 + 4 * 50 = 210, so the window has to be tall enough for its fader
    // to get events.
    window->resize(320, 280);
    showWindow();
    Pic::save(Pic::widget(window.get(), 0, 2));
    for (std::size_t i = 0; i < stages.size(); ++i) {
        SCOPED_TRACE(stages[i].name);
        EXPECT_EQ(fields[i]->valueText()->text(), expected[i].text);
        // The full width is longer than the travel, so the drag ends at the top from any starting
        // position.
        drag(fields[i]->fader(), fields[i]->fader()->width());
        EXPECT_EQ(fields[i]->valueText()->text(), expected[i].top);
        EXPECT_EQ(stored[i].value, stages[i].upper);
        // Half-way back lands on the curve's middle: the geometric one for times.
        drag(fields[i]->fader(), -(fields[i]->fader()->width() - 40.0) / 2);
        // The tolerance is 2% of the expected value because the ranges differ: about 1.3 for
        // ATTACK's 63.2, 1 for SUSTAIN's 50.
        EXPECT_NEAR(stored[i].value, stages[i].fromNormalized(0.5f), 0.02 * stages[i].fromNormalized(0.5f));
    }
}

} // namespace

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;

class NumericFieldAffordances : public KitWindowTest {};

TEST_F(NumericFieldAffordances, ScrollStepsAndTheAccessibleStepsWriteDisplayUnits) {
    float stored = 50;
    std::vector<float> writes;
    auto* f = new OrvaneNumericField("MIX",
                                     {[&] { return stored; },
                                      [&](float v) {
                                          writes.push_back(v);
                                          stored = v;
                                      }},
                                     0, 100, 1, "%", {}, {}, window.get());
    f->setGeometry(10, 10, 300, f->sizeHint().height());
    showWindow();
    EXPECT_TRUE(Ev::wheelLines(qwindow(), Ev::centreInWindow(f->fader()), 1));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_GT(stored, 50.0f);
    EXPECT_LE(stored, 100.0f);
    EXPECT_EQ(f->valueText()->text(), f->text());

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f->fader());
    ASSERT_NE(a, nullptr);
    // 98 leaves only 2 to the bound, so one accessible step has to end on exactly 100, cut short
    // if it is longer. refresh() comes first so that the step starts from 98 and not from where
    // the wheel left the fader.
    stored = 98;
    f->refresh();
    a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(stored, 100.0f);
    EXPECT_EQ(f->valueText()->text().toStdString(), "100%");
    EXPECT_EQ(a->text(QAccessible::Value).toStdString(), "100%");
}

} // namespace
