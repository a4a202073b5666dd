/*
 * A small widget that keeps one value and connects it to the shared affordances through callbacks.
 * The affordances read and write the value through those callbacks, and each write asks for a
 * repaint, which draws the value as a fill level. Accessibility actions go through a write
 * function of their own. The modulation bridge is fetched once at the end of the affordances'
 * setup and again whenever the environment or the parent changes.
 */
#include "TestPad.h"

#include "kit/KitAccessibility.h"
#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"
#include "kit/ViewEnvironment.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace MirelumeTest {

using namespace MirelumeApp;

TestPad::TestPad(Options o, QWidget* parent) : QWidget(parent), value(o.value), modTarget_(o.modTarget) {
    setFixedSize(60, 60);
    setAccessibleName(QString::fromStdString(o.label));
    ControlAffordanceInputs in;
    in.label = o.label;
    // The callbacks capture this, so the pad's own member stays the one place the value is kept.
    in.value = [this] { return value; };
    in.setValue = [this](float v) {
        value = v;
        update();
    };
    in.defaultValue = o.defaultValue;
    in.format = [](float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f%%", static_cast<double>(v) * 100.0);
        return std::string(buf);
    };
    in.dragGain = o.dragGain;
    // With 5 steps n is 4, so 0.3 becomes round(1.2) / 4 = 0.25. Fewer than 2 steps leave snap
    // unset, which also avoids dividing by zero for 1.
    if (o.snapSteps > 1) {
        const float n = static_cast<float>(o.snapSteps - 1);
        in.snap = [n](float v) { return std::round(v * n) / n; };
    }
    // Copies the caller's function, since the options end with the constructor.
    in.onChange = [this, onChange = o.onChange](float v) {
        changes.push_back(v);
        if (onChange) onChange(v);
    };
    in.modTarget = o.modTarget;
    affordances = new DesktopControlAffordances(this, std::move(in));
    // Needed once by hand: a parent given to the constructor is set before this class can receive
    // its events.
    readEnvironment();

    // Accessible as the kit's controls are: value text, 0.05 steps, and "Reset".
    const auto write = [this](float v) {
        // Keeps steps in range: 0.98 plus 0.05 is stored, and recorded, as 1.
        value = std::clamp(v, 0.0f, 1.0f);
        changes.push_back(value);
        update();
    };
    const float reset = o.defaultValue;
    setAccessibleValueControl(
        this, {[this] { return QString::fromStdString(affordances->model().inputs().format(value)); },
               [this, write] { write(value + 0.05f); },
               [this, write] { write(value - 0.05f); },
               {{QStringLiteral("Reset"), [write, reset] { write(reset); }}}});
}

bool TestPad::event(QEvent* e) {
    // The bridge comes from the environment, as a knob takes it.
    if (e->type() == EnvironmentChangeEvent::eventType() || e->type() == QEvent::ParentChange)
        readEnvironment();
    return QWidget::event(e);
}

void TestPad::readEnvironment() {
    // Events can arrive before the constructor has created the affordances.
    if (affordances)
        affordances->model().inputs().modBridge = ViewEnvironment::get(this, Env::desktopModBridge);
}

void TestPad::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.fillPath(continuousRoundedRect(r, 8), ovColor(OvTheme::cardSurface2));
    QRectF fill = r.adjusted(4, 4, -4, -4);
    // The fill grows from the bottom: it is 52 points high at value 1, so 0.25 gives 13 points,
    // from y = 43 to 56.
    fill.setTop(fill.bottom() - fill.height() * static_cast<double>(value));
    p.fillPath(continuousRoundedRect(fill, 5), ovColor(OvTheme::knobFill));
    strokeInside(p, r, 8, ovColor(OvTheme::cardEdgeLight), 1);
    p.setPen(ovColor(OvTheme::inkPrimary));
    p.setFont(ovFont(OvTextStyle::caption, OvWeight::semibold));
    p.drawText(r, Qt::AlignCenter, QString::fromStdString(affordances->model().inputs().label).toUpper());
}

} // namespace MirelumeTest
