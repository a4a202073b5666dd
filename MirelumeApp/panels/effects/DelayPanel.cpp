/*
 * Builds the delay card and keeps its pills and knobs in step with a DelayPanelModel. The controls
 * read and write the model through lambdas that capture the panel, and hold no link to the engine
 * or patch here. The first show, and after it each change of load token, reseeds the model and
 * then brings the controls up to date from it. A style change only adjusts layout and the title's
 * visibility, so no control is rebuilt.
 */
#include "panels/effects/DelayPanel.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneDarkCard.h"
#include "kit/OrvaneKnob.h"
#include "kit/OvColor.h"
#include "panels/effects/CardDecor.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace MirelumeApp {

using Knob = DelayPanelModel::Knob;
using Pill = DelayPanelModel::Pill;

DelayPanel::DelayPanel(DelayPanelInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(inputs), model_(inputs.engine, inputs.patch) {
    setObjectName(QStringLiteral("qv-delay-card"));
    stack_ = new QVBoxLayout(this);

    header_ = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(6);
    title_ = new QWidget(header_);
    auto* titleRow = new QHBoxLayout(title_);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    titleRow->addWidget(new AccentBar(ovColor(OvTheme::accent), title_), 0, Qt::AlignVCenter);
    titleRow->addWidget(cardTitle(QStringLiteral("DELAY"), 12, OvWeight::bold, title_), 0, Qt::AlignVCenter);
    headerRow->addWidget(title_, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    for (Pill which : {Pill::sync, Pill::pingPong}) {
        auto* pill = new CapsulePill(QString::fromUtf8(DelayPanelModel::pillTitle(which)),
                                     ovColor(OvTheme::accent), header_);
        (which == Pill::sync ? sync_ : pingPong_) = pill;
        headerRow->addWidget(pill, 0, Qt::AlignVCenter);
        // The pill does not switch itself on a click, so showState must follow the toggle to make
        // the new state visible. It also refreshes the knobs.
        QObject::connect(pill, &QAbstractButton::clicked, pill, [this, which] {
            model_.toggle(which);
            showState();
        });
    }
    stack_->addWidget(header_);

    auto* knobRow = new QHBoxLayout();
    knobRow->setSpacing(8);
    for (const DelayPanelModel::KnobRow& row : DelayPanelModel::knobs()) {
        const Knob which = row.knob;
        KnobInputs k;
        k.label = row.label;
        k.value = [this, which] { return model_.value(which); };
        // The knob's two callbacks go to different model methods, setValue to store and onChange
        // to set; keep them apart when editing.
        k.setValue = [this, which](float v) { model_.store(which, v); };
        k.onChange = [this, which](float v) { model_.set(which, v); };
        k.format = [this, which](float v) { return model_.readout(which, v); };
        k.defaultValue = row.defaultValue;
        k.size = DelayPanelModel::kKnobSize;
        k.fineEnabled = true;
        k.showsValueReadout = true;
        k.externalAddress = row.address;
        k.movementParam = row.movement;
        auto* knob = new OrvaneKnob(std::move(k), this);
        // The enum value is the index, so knob() finds the right one whatever the row order. The
        // array holds four, so the values must stay within 0 to 3, and the rows must fill every
        // slot because showState dereferences them all.
        knobs_[static_cast<std::size_t>(which)] = knob;
        knobRow->addWidget(knob, 0, Qt::AlignVCenter);
    }
    knobRow->addStretch(1);
    stack_->addLayout(knobRow);
    applyStyle();
    showState();
}

// Both comparisons must come before inputs_ is overwritten, and the new targets must be in place
// before the reseed. A token that changes before the first show needs no reseed here, since
// showEvent does one then.
void DelayPanel::setInputs(DelayPanelInputs inputs) {
    const bool tokenChanged = inputs.loadToken != inputs_.loadToken;
    const bool styleChanged = inputs.compactStyle != inputs_.compactStyle;
    inputs_ = inputs;
    model_.setTargets(inputs_.engine, inputs_.patch);
    if (styleChanged) applyStyle();
    if (tokenChanged && shownOnce_) reseed();
}

void DelayPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Hiding and showing the card again keeps the model's values; only the first show reseeds.
    if (!shownOnce_) {
        shownOnce_ = true;
        reseed();
    }
}

void DelayPanel::reseed() {
    model_.reseed();
    showState();
}

void DelayPanel::showState() {
    sync_->setOn(model_.sync);
    pingPong_->setOn(model_.pingPong);
    // TIME reads its position anew when SYNC changes.
    for (OrvaneKnob* knob : knobs_) knob->refresh();
}

// With the title hidden, the header's stretch still holds the pills at the right and the minimum
// of 18 keeps the row from shrinking below that. A minimum of 0 in the full style leaves the
// height to the contents.
void DelayPanel::applyStyle() {
    const bool compact = inputs_.compactStyle;
    const int inset = compact ? 6 : 12;
    stack_->setContentsMargins(12, inset, 12, inset);
    stack_->setSpacing(compact ? 4 : 10);
    title_->setVisible(!compact);
    header_->setMinimumHeight(compact ? 18 : 0);
    updateGeometry();
}

void DelayPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintOrvaneDarkCard(p, QRectF(rect()), 10, ovColor(OvTheme::cardSurface));
}

} // namespace MirelumeApp
