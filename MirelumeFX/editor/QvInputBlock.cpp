/*
 * Lays out the effect's input controls in one row: a caption, a level meter and a gear that opens
 * the routing settings. The meter and the settings are given the same facade, so both deal with
 * one engine.
 */
#include "QvInputBlock.h"

#include "QvInputLevelMeter.h"
#include "QvInputSettings.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneSheet.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace MirelumeFX {

QvInputBlock::QvInputBlock(std::shared_ptr<MirelumeApp::QvEngineFacade> facade, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("qv-fx-input-block"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);

    auto* caption = new QLabel(QStringLiteral("INPUT"), this);
    caption->setObjectName(QStringLiteral("qv-fx-input-caption"));
    QFont font = MirelumeApp::ovFont(MirelumeApp::OvTextStyle::caption2, MirelumeApp::OvWeight::semibold);
    MirelumeApp::setTracking(font, 0.5);
    caption->setFont(font);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, MirelumeApp::ovColor(MirelumeApp::OvTheme::inkDim));
    caption->setPalette(palette);
    row->addWidget(caption, 0, Qt::AlignVCenter);

    // The meter's width is fixed, so it does not stretch or shrink with the row.
    meter_ = new QvInputLevelMeter(facade, this);
    meter_->setFixedWidth(kMeterWidth);
    row->addWidget(meter_, 0, Qt::AlignVCenter);

    // The settings widget is made when the sheet calls this function, a new one per call. The
    // captured shared pointer keeps the facade alive for as long as the function is held.
    gear_ = new MirelumeApp::GearSheet(
        QStringLiteral("INPUT ROUTING"), QStringLiteral("slider.horizontal.3"),
        [facade] { return static_cast<QWidget*>(new QvInputSettings(facade)); }, this);
    row->addWidget(gear_, 0, Qt::AlignVCenter);
}

QvInputBlock::~QvInputBlock() = default;

} // namespace MirelumeFX
