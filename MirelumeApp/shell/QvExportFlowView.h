#pragma once
// The export sheet for a finished take, standing in until video export lands: its name, the take's
// file name, and two buttons, "Export" (with the default settings) and "Close". The save panel
// behind `QvExportFlow::runSavePanel` is the exporter's too; until then it is never confirmed.
#include "recording/QvRecordChip.h"
#include "shell/PanelStandIn.h"

#include <filesystem>
#include <functional>

class QAbstractButton;

namespace MirelumeApp {

class QvExportSession;

struct QvExportFlowViewInputs {
    QvExportSession* exportSession = nullptr;
    std::filesystem::path take;
    std::function<void(const QvExportSettings&)> onExport;
    std::function<void()> onDismiss;
};

class QvExportFlowView final : public PanelStandInBody {
public:
    explicit QvExportFlowView(QvExportFlowViewInputs inputs, QWidget* parent = nullptr);
    const QvExportFlowViewInputs& inputs() const { return inputs_; }
    QAbstractButton* exportButton() const { return export_; }
    QAbstractButton* closeButton() const { return close_; }

private:
    QvExportFlowViewInputs inputs_;
    QAbstractButton* export_ = nullptr;
    QAbstractButton* close_ = nullptr;
};

struct QvExportFlow {
    // Runs the modal "Export Video" save panel for the take and starts the export on a chosen
    // destination: true then; false when cancelled (always, until the exporter lands).
    static bool runSavePanel(const std::filesystem::path& take, const QvExportSettings& settings,
                             QvExportSession& exportSession);
};

} // namespace MirelumeApp
