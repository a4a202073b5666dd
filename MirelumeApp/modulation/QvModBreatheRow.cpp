/*
 * Builds the switch, the depth fader with its readout, and the caption, and connects them to the
 * driver in a loop. Input goes to the driver through QvModBreatheRules, and the driver's published
 * changes come back through refresh(), which sets the widgets from the driver's present values.
 * The row keeps no on state or depth of its own, so changes made elsewhere show up in the same
 * way.
 */
#include "modulation/QvModBreatheRow.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneSwitch.h"
#include "kit/OvColor.h"
#include "model/AutoPlayerDriver.h"
#include "modulation/QvModWidgets.h"
#include "modulation/model/QvModRailRules.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace MirelumeApp {

QvModBreatheRow::QvModBreatheRow(AutoPlayerDriver& driver, QWidget* parent)
    : QWidget(parent), driver_(driver) {
    setObjectName(QStringLiteral("qv-mod-breathe"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    toggle_ = new OrvaneSwitch(QStringLiteral("BREATHE"), OrvaneSwitch::Size::mini, ovColor(OvTheme::accent),
                               true, this);
    toggle_->setLabelFont(ovFont(11, OvWeight::semibold));
    // Bound to clicked and not toggled: refresh() calls setChecked(), which emits toggled but not
    // clicked, so showing the driver's state never writes it back.
    QObject::connect(toggle_, &QAbstractButton::clicked, this,
                     [this](bool on) { QvModBreatheRules::setOn(driver_, on); });
    column->addWidget(toggle_, 0, Qt::AlignLeft);

    depthRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(depthRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new QvModLabel(QStringLiteral("DEPTH"), ovFont(9), OvTheme::inkDim, depthRow_));
    FaderInputs in;
    in.accessibilityLabel = "Breathe depth";
    in.value = [this] { return driver_.movementDepth(); };
    in.setValue = [this](float v) { QvModBreatheRules::setDepth(driver_, v); };
    in.defaultValue = QvModBreatheRules::kDefaultDepth;
    in.tint = OvTheme::accent;
    in.format = [](float v) { return QvModBreatheRules::depthText(v); };
    in.fineEnabled = true;
    fader_ = new OrvaneFader(std::move(in), depthRow_);
    row->addWidget(fader_, 1);
    readout_ = new QvModLabel({}, ovFont(9, OvWeight::regular, OvFontDesign::monospaced), OvTheme::inkDim,
                              depthRow_);
    // A fixed width keeps the fader from changing length as the number of digits changes.
    readout_->setFixedTextWidth(32);
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(readout_);
    // The effect alters only how the row is painted, so the fader still takes input while dimmed.
    // The row widget owns the effect once it is set.
    dim_ = new QGraphicsOpacityEffect(depthRow_);
    depthRow_->setGraphicsEffect(dim_);
    column->addWidget(depthRow_);

    auto* caption = new QLabel(QString::fromStdString(QvModBreatheRules::kCaption), this);
    caption->setFont(ovFont(9));
    caption->setWordWrap(true);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, ovColor(OvTheme::inkDim));
    caption->setPalette(palette);
    column->addWidget(caption);

    // Both handlers ignore the value they are given and reread the driver, so either change
    // updates the whole row. The subscriptions last as long as bag_ holds them.
    bag_.push_back(driver_.subscribeMovementOn([this](const bool&) { refresh(); }));
    bag_.push_back(driver_.subscribeMovementDepth([this](const float&) { refresh(); }));
    refresh();
}

double QvModBreatheRow::depthRowOpacity() const { return dim_->opacity(); }

void QvModBreatheRow::refresh() {
    const bool on = driver_.movementOn();
    toggle_->setChecked(on);
    dim_->setOpacity(QvModBreatheRules::depthRowOpacity(on));
    readout_->setText(QString::fromStdString(QvModBreatheRules::depthText(driver_.movementDepth())));
    fader_->refresh();
}

} // namespace MirelumeApp
