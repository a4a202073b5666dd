/*
 * Draws and wires the small controls of the auto-play panel: a length stepper, two custom-painted
 * buttons, and factories that configure the kit's tempo stepper and pattern chip grid. The painted
 * controls hold display state only, which their owner pushes in through present(); that stores it,
 * updates the accessible description and asks for a repaint. Input travels the other way, through
 * the step function or the button's clicked signal, and leaves the shown state as it was. An owner
 * therefore has to call present() again once it has acted on a callback.
 */
#include "autoplay/AutoPanelControls.h"

#include "kit/KitAccessibility.h"
#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OrvaneChipGrid.h"
#include "kit/OrvaneStepper.h"
#include "kit/OvColor.h"
#include "autoplay/model/AutoConfigContentModel.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace MirelumeApp {

namespace {

// One end of the length stepper: a symbol, dimmed while disabled.
class LengthEnd final : public QAbstractButton {
public:
    // The button is drawn as a symbol and has no text, so the label is its only name for assistive
    // tools.
    LengthEnd(const QString& symbol, const QString& label, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol) {
        setAccessibleName(label);
        setFixedSize(AutoLengthStepper::kButton, AutoLengthStepper::kButton);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pressed look applies only to an enabled end; a disabled one is painted faint
        // whatever its down state.
        const QColor colour = isEnabled() ? ovColor(OvTheme::inkPrimary, isDown() ? 0.7 : 1.0)
                                          : ovColor(OvTheme::inkFaint, 0.5);
        paintSymbol(p, symbol_, QRectF(rect()).center(), 10, colour);
    }

private:
    QString symbol_;
};

void paintCapsule(QPainter& p, const QRectF& area) {
    QPainterPath shape;
    // The outline is inset by half a pixel so that the one-pixel pen, centred on the path, stays
    // inside the area. On a 26-high control the path runs from 0.5 to 25.5 and the stroke covers 0
    // to 26.
    shape.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    p.fillPath(shape, ovColor(OvTheme::scopeBg, 0.7));
    p.setPen(QPen(ovColor(OvTheme::knobChamfer), 1.0));
    p.drawPath(shape);
}

} // namespace

// ---- length stepper ----

AutoLengthStepper::AutoLengthStepper(std::function<void(int)> step, QWidget* parent)
    : QWidget(parent), step_(std::move(step)) {
    setObjectName(QStringLiteral("qv-auto-length"));
    setAccessibleName(QStringLiteral("Length"));
    // The size comes from the constants: 2 * 26 + 2 + 30 gives 84 wide, by 26 high. The button
    // positions and the painting rely on the same sum.
    setFixedSize(sizeHint());
    shorter_ = new LengthEnd(QStringLiteral("minus"), QStringLiteral("Shorter"), this);
    longer_ = new LengthEnd(QStringLiteral("plus"), QStringLiteral("Longer"), this);
    shorter_->move(0, 0);
    // 26 + 1 + 30 + 1 puts this button at x 58, and its own 26 end at 84, the right edge. The two
    // single pixels are the gaps where paintEvent() draws the hairlines.
    longer_->move(kButton + 1 + kCountWidth + 1, 0);
    QObject::connect(shorter_, &QAbstractButton::clicked, this, [this] { step_(-1); });
    QObject::connect(longer_, &QAbstractButton::clicked, this, [this] { step_(1); });
    // These actions call step_ directly and not through the buttons, so they check isEnabled()
    // themselves. Without that an assistive tool could step past an end that present() has closed.
    setAccessibleValueControl(this, {[this] { return count_ + QStringLiteral(" steps"); },
                                     [this] {
                                         if (longer_->isEnabled()) step_(1);
                                     },
                                     [this] {
                                         if (shorter_->isEnabled()) step_(-1);
                                     },
                                     {}});
}

void AutoLengthStepper::present(const QString& count, bool canShorten, bool canLengthen) {
    count_ = count;
    setAccessibleDescription(count + QStringLiteral(" steps"));
    shorter_->setEnabled(canShorten);
    longer_->setEnabled(canLengthen);
    // The count is painted by this widget and not held in a label, so a new value shows only after
    // a repaint.
    update();
}

void AutoLengthStepper::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 7, 7);
    p.setClipPath(clip);
    paintCapsule(p, QRectF(rect()));
    const QColor hairline = ovColor(OvTheme::knobChamfer, 0.7);
    // The hairlines fall at x 26 and x 57, with the count centred in the 30 pixels between them.
    p.fillRect(QRectF(kButton, 0, 1, height()), hairline);
    p.fillRect(QRectF(kButton + 1 + kCountWidth, 0, 1, height()), hairline);
    p.setFont(ovFont(11, OvWeight::semibold, OvFontDesign::monospaced));
    p.setPen(ovColor(OvTheme::inkPrimary));
    p.drawText(QRectF(kButton + 1, 0, kCountWidth, height()), Qt::AlignCenter, count_);
}

// ---- tuning button ----

AutoTuningButton::AutoTuningButton(QWidget* parent) : QAbstractButton(parent) {
    // The caption is stored as the button's text because sizeHint() measures text() and
    // paintEvent() draws it.
    setText(QString::fromUtf8("Tuning\u2026"));
    setAccessibleName(QStringLiteral("Tuning"));
    setObjectName(QStringLiteral("qv-auto-tuning"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AutoTuningButton::present(bool active, const QString& currentLabel) {
    active_ = active;
    setAccessibleDescription(currentLabel);
    update();
}

QColor AutoTuningButton::labelColour() const {
    return ovColor(active_ ? OvTheme::accentSoft : OvTheme::inkPrimary);
}

QSize AutoTuningButton::sizeHint() const {
    const QFontMetricsF metrics(ovFont(11, OvWeight::semibold));
    // The 24 is room for the capsule's sides, and rounding up keeps the caption from being
    // clipped: a 50.3 wide text gives 75. The height follows the font but does not go below 26.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 24)),
            std::max(26, static_cast<int>(std::ceil(metrics.height())))};
}

void AutoTuningButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCapsule(p, QRectF(rect()));
    p.setFont(ovFont(11, OvWeight::semibold));
    QColor colour = labelColour();
    if (isDown()) colour.setAlphaF(0.7f);
    p.setPen(colour);
    p.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

// ---- disclosure ----

AutoDisclosureButton::AutoDisclosureButton(QWidget* parent) : QAbstractButton(parent) {
    setText(QStringLiteral("Playing options"));
    setAccessibleName(text());
    setObjectName(QStringLiteral("qv-auto-playing-options"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Sets the "Collapsed" description at once, so that assistive tools find a state before the
    // owner's first call.
    present(false);
}

void AutoDisclosureButton::present(bool open) {
    open_ = open;
    setAccessibleDescription(open ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    update();
}

QSize AutoDisclosureButton::sizeHint() const {
    const QFontMetricsF metrics(ovFont(12));
    // 12 for the chevron and 8 for the gap add up to the x 20 at which paintEvent() starts the
    // text; change them together.
    return {static_cast<int>(std::ceil(12 + 8 + metrics.horizontalAdvance(text()))),
            std::max(22, static_cast<int>(std::ceil(metrics.height())))};
}

void AutoDisclosureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.save();
    // The origin moves to the chevron's centre first, so the rotation turns it in place. Qt's
    // positive angles run clockwise, which makes 90 degrees point the right-facing chevron down.
    // The restore() below keeps the text unrotated.
    p.translate(6, height() / 2.0);
    if (open_) p.rotate(90);
    paintSymbol(p, QStringLiteral("chevron.right"), QPointF(0, 0), 10, ovColor(OvTheme::inkDim));
    p.restore();
    p.setFont(ovFont(12));
    p.setPen(ovColor(OvTheme::inkPrimary, isDown() ? 0.7 : 1.0));
    p.drawText(QRectF(20, 0, width() - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

OrvaneStepper* makeTempoStepper(const QString& label, std::function<double()> bpm,
                                std::function<void(double)> setBpm, QWidget* parent) {
    // The tempo stays with the caller, who supplies the getter and setter. The bounds and the text
    // format come from AutoConfigContentModel, so both users of this stepper share one range and
    // one way of writing a tempo.
    OrvaneStepper::Inputs in;
    in.label = label;
    in.value = {std::move(bpm), std::move(setBpm)};
    in.minimum = AutoConfigContentModel::kMinimumBpm;
    in.maximum = AutoConfigContentModel::kMaximumBpm;
    in.step = 1.0;
    in.valueText = [](double v) { return QString::fromStdString(AutoConfigContentModel::bpmText(v)); };
    return new OrvaneStepper(std::move(in), parent);
}

OrvaneChipGrid* makeArpPatternGrid(const std::vector<std::pair<std::string, OrvaneKit::ArpPattern>>& patterns,
                                   std::function<OrvaneKit::ArpPattern()> selection,
                                   std::function<void(OrvaneKit::ArpPattern)> choose, double chipMinimum,
                                   QWidget* parent) {
    std::vector<OrvaneOption<OrvaneKit::ArpPattern>> options;
    // The chips take the order of the caller's list, each pairing its label with the pattern it
    // chooses.
    for (const auto& [label, pattern] : patterns) options.push_back({label, pattern});
    return new OrvaneChipGrid(std::nullopt,
                              OvBinding<OrvaneKit::ArpPattern>{std::move(selection), std::move(choose)},
                              std::move(options), chipMinimum, ovColor(OvTheme::bloom), parent);
}

} // namespace MirelumeApp
