/*
 * Builds a small sheet that shows a take's file name above a Close and an Export button. The
 * constructor lays the widgets out once and forwards clicks to the callbacks in the stored inputs,
 * while the separate save panel function reports at once that nothing was chosen.
 */
#include "shell/QvExportFlowView.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneSheet.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace MirelumeApp {

// The body reads inputs_ and not the parameter, which has already been moved from by then.
QvExportFlowView::QvExportFlowView(QvExportFlowViewInputs inputs, QWidget* parent)
    : PanelStandInBody(QStringLiteral("QvExportFlowView"), QSize(320, 160), parent),
      inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("qv-export-flow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 30, 12, 12);
    auto* take = new QLabel(QString::fromStdString(inputs_.take.filename().string()), this);
    take->setFont(ovFont(10, OvWeight::regular, OvFontDesign::monospaced));
    QPalette palette = take->palette();
    palette.setColor(QPalette::WindowText, ovColor(OvTheme::inkDim));
    take->setPalette(palette);
    column->addWidget(take);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new PlainTextButton(QStringLiteral("Close"), ovFont(12, OvWeight::semibold),
                                      ovColor(OvTheme::inkDim), this);
    close->setObjectName(QStringLiteral("qv-export-close"));
    auto* exportButton = new PlainTextButton(QStringLiteral("Export"), ovFont(12, OvWeight::semibold),
                                             ovColor(OvTheme::accent), this);
    exportButton->setObjectName(QStringLiteral("qv-export-start"));
    buttons->addWidget(close);
    buttons->addSpacing(12);
    buttons->addWidget(exportButton);
    column->addLayout(buttons);
    close_ = close;
    export_ = exportButton;
    // Both callbacks may be left empty, in which case a click does nothing. They are looked up at
    // click time, and naming this as context ends the connections with the view.
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (inputs_.onDismiss) inputs_.onDismiss();
    });
    connect(export_, &QAbstractButton::clicked, this, [this] {
        if (inputs_.onExport) inputs_.onExport(QvExportSettings{});
    });
}

bool QvExportFlow::runSavePanel(const std::filesystem::path&, const QvExportSettings&, QvExportSession&) {
    return false;
}

} // namespace MirelumeApp
