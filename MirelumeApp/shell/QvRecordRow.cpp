/*
 * Shows the placeholder body and, when the inputs carry a reason, puts a small, faint,
 * word-wrapped label with that text into it.
 */
#include "shell/QvRecordRow.h"

#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace MirelumeApp {

QvRecordRow::QvRecordRow(QvRecordRowInputs inputs, QWidget* parent)
    : PanelStandInBody(QStringLiteral("QvRecordRow"), QSize(348, 56), parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("qv-record-row"));
    if (!inputs_.unavailableReason) return;
    // The margins take 26 and 6 of the 56 px height passed to the base, which leaves the label 24
    // px.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 26, 10, 6);
    reason_ = new QLabel(QString::fromStdString(*inputs_.unavailableReason), this);
    reason_->setObjectName(QStringLiteral("qv-record-row-unavailable"));
    reason_->setFont(ovFont(10));
    reason_->setWordWrap(true);
    QPalette palette = reason_->palette();
    palette.setColor(QPalette::WindowText, ovColor(OvTheme::inkFaint));
    reason_->setPalette(palette);
    column->addWidget(reason_);
}

} // namespace MirelumeApp
