/*
 * Builds the reverb card and paints its hold pill, which fades between its two looks. A click
 * toggles the hold in the model, and the state the model returns drives the pill with a fade; a
 * reseed sets the pill at once instead. One amount from 0 to 1 carries the fade, and the pill's
 * fill, border, glow, dot and text colour are all worked out from it. The first show, and after it
 * each change of load token, rereads the model before the knobs and the pill are updated.
 */
#include "panels/effects/ReverbTailPanel.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneDarkCard.h"
#include "kit/OrvaneKnob.h"
#include "kit/OvColor.h"
#include "kit/ViewEnvironment.h"
#include "model/OvTheme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>

namespace MirelumeApp {

namespace {

constexpr double kHoldSeconds = 0.18;
constexpr double kDot = 6;
constexpr double kDotGap = 5;
constexpr double kDotPillInsetX = 8;
constexpr double kDotPillInsetY = 4;

QFont holdFont() {
    QFont f = ovFont(8, OvWeight::semibold, OvFontDesign::monospaced);
    setTracking(f, 1.5);
    return f;
}

// Blends each channel, alpha included, in a straight line: 0 gives the first colour, 1 the second,
// and a channel going from 0.2 to 0.8 stands at 0.5 halfway. Keep t within 0 to 1, since fromRgbF
// expects channels in that range.
QColor mixed(QColor from, QColor to, double t) {
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t),
                            static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// The accent bar of a card's heading.
class TailAccentBar final : public QWidget {
public:
    explicit TailAccentBar(QWidget* parent) : QWidget(parent) { setFixedSize(3, 11); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ovColor(OvTheme::accent));
        p.drawRoundedRect(QRectF(rect()), 1, 1);
    }
};

} // namespace

// ---- the hold pill ----

ReverbHoldPill::ReverbHoldPill(QWidget* parent) : QAbstractButton(parent) {
    // Being checkable, the button flips its own checked flag on a click before clicked is emitted;
    // showHeld then sets the flag to the model's answer, so the model has the last word.
    setCheckable(true);
    setObjectName(QStringLiteral("qv-reverb-hold"));
    // The visible word changes with the state, so a fixed name tells assistive tools what the
    // button is for.
    setAccessibleName(QStringLiteral("Hold reverb tail"));
    setFocusPolicy(Qt::NoFocus);
    setText(QString::fromStdString(ReverbTailModel::holdWord(false)));
}

// The checked flag and the word change at once; only the colours fade. The layout is told each
// time because the two words can differ in width.
void ReverbHoldPill::showHeld(bool held, bool animated) {
    setChecked(held);
    setText(QString::fromStdString(ReverbTailModel::holdWord(held)));
    updateGeometry();
    const double target = held ? 1.0 : 0.0;
    if (!animated) {
        // A fade still running must stop first, or its next step would overwrite the amount set
        // here.
        animator_.stop();
        amount_ = target;
        update();
        return;
    }
    // Starts from the amount as it stands, so a click in the middle of a fade turns it round
    // without a jump: at 0.4 on the way up, it runs from 0.4 back to 0.
    animator_.animate(
        amount_, target, AnimationCurve::easeInOut(kHoldSeconds),
        [this](double v) {
            amount_ = v;
            update();
        },
        ViewEnvironment::get(this, Env::reduceMotion));
}

QSize ReverbHoldPill::sizeHint() const {
    const QFontMetricsF fm(holdFont());
    const double w = kDotPillInsetX * 2 + kDot + kDotGap + fm.horizontalAdvance(text());
    const double h = kDotPillInsetY * 2 + std::max(kDot, fm.height());
    // toSize rounds to nearest, and the extra 1 makes up for a fraction lost from the width. A
    // word 30.4 wide gives 16 + 6 + 5 + 30.4 = 57.4, rounded to 57, then 58.
    return QSizeF(w, h).toSize() + QSize(1, 0);
}

void ReverbHoldPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double a = amount_;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = r.height() / 2.0;

    p.setPen(Qt::NoPen);
    p.setBrush(ovColor(OvTheme::freeze, 0.1 * a));
    p.drawRoundedRect(r, radius, radius);
    p.setBrush(Qt::NoBrush);
    // The border is never fully clear: its alpha runs from 0.18 to 0.55, so an amount of 0.5 gives
    // 0.365.
    p.setPen(QPen(ovColor(OvTheme::freeze, 0.18 + (0.55 - 0.18) * a), 1.0));
    p.drawRoundedRect(r, radius, radius);

    const QFont font = holdFont();
    const QFontMetricsF fm(font);
    const double contentWidth = kDot + kDotGap + fm.horizontalAdvance(text());
    // Dot, gap and word are centred as one group. In a pill 58 wide with a word of 30, the group
    // takes 41, so the dot starts at 8.5 and the word at 19.5.
    const double left = (width() - contentWidth) / 2.0;
    const QPointF dotCentre(left + kDot / 2.0, height() / 2.0);
    if (a > 0) {
        // The glow: the freeze colour fading out over a radius of 3 around the dot.
        QRadialGradient glow(dotCentre, kDot / 2.0 + 3.0);
        glow.setColorAt(0.0, ovColor(OvTheme::freeze, 0.9 * a));
        // The gradient reaches 6 from the centre, so this halfway stop lies on the dot's edge, 3
        // out, and the outer half forms the halo. The dot is painted afterwards, on top of the
        // glow.
        glow.setColorAt(0.5, ovColor(OvTheme::freeze, 0.5 * a));
        glow.setColorAt(1.0, ovColor(OvTheme::freeze, 0.0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(dotCentre, kDot / 2.0 + 3.0, kDot / 2.0 + 3.0);
    }
    p.setPen(Qt::NoPen);
    // At rest the dot stays visible at an alpha of 0.3, and it becomes opaque when the amount
    // reaches 1.
    p.setBrush(ovColor(OvTheme::freeze, 0.3 + 0.7 * a));
    p.drawEllipse(dotCentre, kDot / 2.0, kDot / 2.0);

    p.setFont(font);
    p.setPen(mixed(ovColor(OvTheme::inkFaint), ovColor(OvTheme::freeze), a));
    // The rectangle is as wide as the whole pill and runs past its right edge, so it does not cut
    // the word short; left alignment keeps the word beside the dot.
    p.drawText(QRectF(left + kDot + kDotGap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- the card ----

ReverbTailPanel::ReverbTailPanel(ReverbTailPanelInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(inputs), model_(inputs.engine, inputs.patch) {
    setObjectName(QStringLiteral("qv-reverb-card"));
    stack_ = new QVBoxLayout(this);

    header_ = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(6);
    title_ = new QWidget(header_);
    auto* titleRow = new QHBoxLayout(title_);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    titleRow->addWidget(new TailAccentBar(title_), 0, Qt::AlignVCenter);
    auto* titleText = new QLabel(QStringLiteral("REVERB"), title_);
    QFont titleFont = ovFont(12, OvWeight::bold, OvFontDesign::monospaced);
    setTracking(titleFont, 0.5);
    titleText->setFont(titleFont);
    QPalette pal = titleText->palette();
    pal.setColor(QPalette::WindowText, ovColor(OvTheme::inkDim));
    titleText->setPalette(pal);
    titleRow->addWidget(titleText, 0, Qt::AlignVCenter);
    headerRow->addWidget(title_, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    pill_ = new ReverbHoldPill(header_);
    headerRow->addWidget(pill_, 0, Qt::AlignVCenter);
    // Takes the held state from the model's return value, not from the button's checked flag.
    QObject::connect(pill_, &QAbstractButton::clicked, pill_, [this] {
        const bool held = model_.toggleHold();
        pill_->showHeld(held, true);
    });
    stack_->addWidget(header_);

    auto* knobRow = new QHBoxLayout();
    knobRow->setSpacing(8);
    for (const ReverbTailModel::KnobRow& row : ReverbTailModel::knobs()) {
        const ReverbTailModel::Knob which = row.knob;
        KnobInputs k;
        k.label = row.label;
        k.value = [this, which] { return model_.value(which); };
        // While setValue writes the model's field directly, onChange passes the value to the
        // model's set. The wet knob's value lives in mix and the damp knob's in damping.
        k.setValue = [this, which](float v) {
            switch (which) {
                case ReverbTailModel::Knob::wet:
                    model_.mix = v;
                    break;
                case ReverbTailModel::Knob::size:
                    model_.size = v;
                    break;
                case ReverbTailModel::Knob::damp:
                    model_.damping = v;
                    break;
            }
        };
        k.onChange = [this, which](float v) { model_.set(which, v); };
        k.defaultValue = row.defaultValue;
        k.size = ReverbTailModel::kKnobSize;
        k.fineEnabled = true;
        k.showsValueReadout = true;
        k.externalAddress = row.address;
        k.movementParam = row.movement;
        auto* knob = new OrvaneKnob(std::move(k), this);
        // Stored by enum value, not by row order, so the values must stay within the array's
        // bounds.
        knobs_[static_cast<std::size_t>(which)] = knob;
        knobRow->addWidget(knob, 0, Qt::AlignVCenter);
    }
    knobRow->addStretch(1);
    stack_->addLayout(knobRow);
    // Nothing is read from the model into the pill here; it starts as not held, and the first show
    // brings in the real state.
    applyStyle();
}

// The old token and style are compared before inputs_ is replaced, and the targets are switched
// before the reseed so that it works on the new engine and patch. Before the first show a new
// token is only stored, as showEvent reseeds then anyway.
void ReverbTailPanel::setInputs(ReverbTailPanelInputs inputs) {
    const bool tokenChanged = inputs.loadToken != inputs_.loadToken;
    const bool styleChanged = inputs.compactStyle != inputs_.compactStyle;
    inputs_ = inputs;
    model_.setTargets(inputs_.engine, inputs_.patch);
    if (styleChanged) applyStyle();
    if (tokenChanged && shownOnce_) reseed();
}

void ReverbTailPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        reseed();
    }
}

// The model goes first, since the knobs and the pill take their values from it. The pill changes
// without a fade, because this is a state being loaded and not a press by the user.
void ReverbTailPanel::reseed() {
    model_.reseed();
    for (OrvaneKnob* knob : knobs_) knob->refresh();
    pill_->showHeld(model_.frozen, false);
}

// Only margins, spacing, the title and the header's minimum height depend on the style, so it can
// be applied again at any time. Hiding the title leaves the pill at the right, held there by the
// stretch.
void ReverbTailPanel::applyStyle() {
    const bool compact = inputs_.compactStyle;
    const int vertical = compact ? 6 : 12;
    stack_->setContentsMargins(12, vertical, 12, vertical);
    stack_->setSpacing(compact ? 4 : 10);
    title_->setVisible(!compact);
    header_->setMinimumHeight(compact ? 18 : 0);
    updateGeometry();
}

void ReverbTailPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintOrvaneDarkCard(p, QRectF(rect()), 10, ovColor(OvTheme::cardSurface));
}

} // namespace MirelumeApp
