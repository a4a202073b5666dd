/*
 * Mirrors the export session in a small row of widgets. Changes to the session's exporting flag or
 * progress, and a press on Cancel, all lead to refresh(), which computes the whole face anew and
 * copies it into the widgets. The one piece of state the chip adds itself is whether Cancel was
 * pressed during this export. The session is held by reference and must outlive the chip.
 */
#include "export/QvExportChip.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

#include "export/QvExportRows.h"
#include "kit/KitFonts.h"
#include "kit/QvHeroChip.h"
#include "recording/QvExportSession.h"

namespace MirelumeApp {

QvExportChip::QvExportChip(QvExportSession& session, QWidget* parent) : QWidget(parent), session_(session) {
    setObjectName(QStringLiteral("qv-export-chip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(QvHeroChipStyle::kPadding, QvHeroChipStyle::kPadding, QvHeroChipStyle::kPadding,
                            QvHeroChipStyle::kPadding);
    row->setSpacing(6);
    // The layout holds the chip at its size hint, so it fits its contents without the parent
    // sizing it.
    row->setSizeConstraint(QLayout::SetFixedSize);
    auto* film = new QvSymbolView(QStringLiteral("film.fill"), QvHeroChipStyle::foreground(), 14, this);
    bar_ = new QvLinearProgress(this);
    bar_->setFixedWidth(kBarWidth);
    percent_ = new QLabel(this);
    percent_->setObjectName(QStringLiteral("qv-export-chip-percent"));
    percent_->setFont(ovFont(11, OvWeight::semibold, OvFontDesign::monospaced));
    // Room for "100%" so the chip keeps its width while the figure grows.
    percent_->setFixedWidth(QFontMetrics(percent_->font()).horizontalAdvance(QStringLiteral("100%")) + 2);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette palette = percent_->palette();
    palette.setColor(QPalette::WindowText, QvHeroChipStyle::foreground());
    percent_->setPalette(palette);
    // Mouse events over the figure go to the chip beneath it.
    percent_->setAttribute(Qt::WA_TransparentForMouseEvents);
    cancel_ = new QvExportTextButton(QStringLiteral("Cancel"), ovFont(11, OvWeight::semibold),
                                     exportSystemRed(), this);
    cancel_->setObjectName(QStringLiteral("qv-export-chip-cancel"));
    for (QWidget* w : {static_cast<QWidget*>(film), static_cast<QWidget*>(bar_),
                       static_cast<QWidget*>(percent_), static_cast<QWidget*>(cancel_)})
        row->addWidget(w, 0, Qt::AlignVCenter);
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        if (!face_.cancelEnabled) return;
        // Set before the session is told: if the export ends within that call, the isExporting
        // handler clears the flag, and setting it afterwards would leave a stale press for the
        // refresh below.
        cancelRequested_ = true;
        session_.cancelExport();
        refresh();
    });
    bag_.push_back(session_.isExporting.subscribe([this](const bool&) {
        // Each export starts without a cancel pressed; an ended one leaves none behind.
        cancelRequested_ = false;
        refresh();
    }));
    bag_.push_back(session_.progressClock.progress.subscribe([this](const double&) { refresh(); }));
}

void QvExportChip::refresh() {
    face_ =
        exportChipFace({session_.isExporting.get(), session_.progressClock.progress.get(), cancelRequested_});
    bar_->setValue(face_.fraction);
    percent_->setText(QString::fromStdString(face_.percent));
    cancel_->setEnabled(face_.cancelEnabled);
    cancel_->setToolTip(QString::fromStdString(face_.cancelLabel));
    cancel_->setAccessibleName(QString::fromStdString(face_.cancelLabel));
    setToolTip(QString::fromStdString(face_.help));
    setAccessibleName(QString::fromStdString(face_.accessibleLabel));
    // Shown or hidden last, so the chip appears with its figures already up to date.
    setVisible(face_.visible);
}

void QvExportChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QvHeroChipStyle::paintPlate(p, QRectF(rect()));
}

} // namespace MirelumeApp
