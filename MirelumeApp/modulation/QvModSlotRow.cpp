/*
 * Builds one rail row as an unpainted button around the number, miniature and summary, with the
 * switch beside that button so that switching does not also select the slot. Slot data enters
 * through the constructor or refresh() and is passed on to the summary, the switch and the
 * miniature. A click on the switch travels the other way, through QvModRailRules to the facade,
 * and the patch is then read back. The miniature redraws on shared ticks while it is shown, and
 * also whenever a visible one gets a new slot.
 */
#include "modulation/QvModSlotRow.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneSwitch.h"
#include "kit/OvColor.h"
#include "model/QvEngineFacade.h"
#include "modulation/QvModWidgets.h"
#include "modulation/model/QvModRailRules.h"
#include "modulation/model/QvModSlotSummary.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace MirelumeApp {

namespace {

// A plain button whose label is laid out by its layout; it draws nothing of its own.
class RowButton final : public QAbstractButton {
public:
    explicit RowButton(QWidget* parent) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so even a button that draws nothing needs
    // this override.
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

QvModSlotMiniature::QvModSlotMiniature(std::shared_ptr<QvEngineFacade> facade, int index,
                                       OrvaneKit::OrvaneModSlot slot, QWidget* parent)
    : QvModPictureView(2.0, parent), facade_(std::move(facade)), index_(index), slot_(std::move(slot)) {
    setFixedSize(static_cast<int>(QvModRailRules::kMiniatureWidth),
                 static_cast<int>(QvModRailRules::kMiniatureHeight));
}

void QvModSlotMiniature::setSlot(OrvaneKit::OrvaneModSlot slot) {
    slot_ = std::move(slot);
    // A hidden miniature just stores the slot; showEvent evaluates it later, so nothing is lost by
    // skipping the work here.
    if (isVisible()) evaluate(QvModTick::miniature().time());
}

void QvModSlotMiniature::evaluate(double time) {
    setPicture(QvModLivePictures::miniature(slot_, index_, facade_->engine(), trace_.trace, time, width(),
                                            height()));
}

void QvModSlotMiniature::showEvent(QShowEvent*) {
    // Listening comes before evaluating because listen() refreshes the schedule's time when its
    // timer was stopped; the other way round, the first picture would use an old time. The check
    // keeps a repeated show event from registering twice.
    if (!listening_) listening_ = QvModTick::miniature().listen([this](double time) { evaluate(time); });
    evaluate(QvModTick::miniature().time());
}

// Destroying the handle removes the listener. The trace is left alone, so it is still there at the
// next show.
void QvModSlotMiniature::hideEvent(QHideEvent*) { listening_.reset(); }

QvModSlotRow::QvModSlotRow(std::shared_ptr<QvEngineFacade> facade, int index, OrvaneKit::OrvaneModSlot slot,
                           bool isSelected, std::function<void()> onSelect, QWidget* parent)
    : QWidget(parent), facade_(std::move(facade)), index_(index), selected_(isSelected),
      onSelect_(std::move(onSelect)) {
    setObjectName(QString::fromStdString(QvModRailRules::rowIdentifier(index)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(8);

    button_ = new RowButton(this);
    button_->setAccessibleName(QStringLiteral("MOD %1").arg(index + 1));
    button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* label = new QHBoxLayout(button_);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(8);
    number_ =
        new QvModLabel(QString::fromStdString(QvModRailRules::number(index)),
                       ovFont(10, OvWeight::regular, OvFontDesign::monospaced), OvTheme::inkDim, button_);
    number_->setFixedTextWidth(12);
    miniature_ = new QvModSlotMiniature(facade_, index, slot, button_);
    summary_ = new QvModLabel({}, ovFont(10), OvTheme::inkDim, button_);
    // With the Ignored policy the layout disregards the text's own width, so a long summary is cut
    // with an ellipsis instead of widening the row.
    summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label->addWidget(number_);
    label->addWidget(miniature_);
    label->addWidget(summary_, 1);
    row->addWidget(button_, 1);
    QObject::connect(button_, &QAbstractButton::clicked, this, [this] {
        if (onSelect_) onSelect_();
    });

    toggle_ = new OrvaneSwitch(QStringLiteral("MOD %1 on").arg(index + 1), OrvaneSwitch::Size::mini,
                               ovColor(OvTheme::accent), false, this);
    toggle_->setObjectName(QString::fromStdString(QvModRailRules::toggleIdentifier(index)));
    row->addWidget(toggle_);
    // clicked comes from a click and not from setChecked(), so setting the switch here or in
    // refresh() cannot start another write.
    QObject::connect(toggle_, &QAbstractButton::clicked, this, [this](bool on) {
        QvModRailRules::setEnabled(*facade_, index_, on);
        // The facade refuses nothing visible here, but the switch shows the stored slot either way.
        toggle_->setChecked(QvModRailRules::switchOn(QvModRailRules::slot(*facade_, index_)));
    });
    // The summary and switch were built blank and get their content here. The slot may be moved
    // now because the miniature received its own copy above.
    refresh(std::move(slot), isSelected);
}

void QvModSlotRow::refresh(OrvaneKit::OrvaneModSlot slot, bool isSelected) {
    // Selection affects just this widget's background, so the row repaints itself only when that
    // changes; the children handle their own repaints.
    if (selected_ != isSelected) {
        selected_ = isSelected;
        update();
    }
    summary_->setText(QString::fromStdString(QvModSlotSummary::text(slot)));
    summary_->setColour(QvModRailRules::summaryColour(slot));
    toggle_->setChecked(QvModRailRules::switchOn(slot));
    // This has to come last, since it moves the slot that the lines above still read.
    miniature_->setSlot(std::move(slot));
}

void QvModSlotRow::paintEvent(QPaintEvent*) {
    if (!selected_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4.0, 4.0);
    p.fillPath(shape, ovColor(OvTheme::cardSurface));
}

} // namespace MirelumeApp
