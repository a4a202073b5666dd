#pragma once
// The export sheet of the last take: its settings (with the last failure's message above them),
// then the progress with Cancel while the export runs, then the exported file with Reveal and
// Done. It keeps no export state: the state is chosen again from the session on every change, and
// the settings view is made anew each time the settings state is entered. One column on the card
// surface, dark. Main thread only.
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneKit/export/ExportChoices.h"
#include "export/model/QvExportSheetModel.h"
#include "foundation/Published.h"

namespace MirelumeApp {

class QvExportSession;
class QvExportErrorLine;
class QvExportSettingsView;

struct QvExportFlowViewInputs {
    QvExportSession* exportSession = nullptr;
    std::filesystem::path take;
    std::function<void(const OrvaneKit::QvExportSettings&)> onExport;
    std::function<void()> onDismiss;
};

class QvExportFlowView final : public QWidget {
public:
    static constexpr int kInset = 14;
    static constexpr int kSpacing = 10;
    static constexpr int kProgressWidth = 260;
    static constexpr int kCompletionWidth = 300;
    static constexpr int kErrorWidth = 300;
    static constexpr const char* kSaveElsewhere = "Save Elsewhere\u2026";

    explicit QvExportFlowView(QvExportFlowViewInputs inputs, QWidget* parent = nullptr);
    ~QvExportFlowView() override;

    const QvExportFlowViewInputs& inputs() const { return inputs_; }
    QvExportSheetState state() const { return state_; }
    // The settings view of the settings state (null in the others).
    QvExportSettingsView* settingsView() const { return settings_; }
    QvExportErrorLine* errorLine() const { return errorLine_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void build(QvExportSheetState state);
    // The last failure's line above the settings; with a kept video, its "Save Elsewhere…".
    void showError(const std::optional<std::string>& message);

    QvExportFlowViewInputs inputs_;
    QvExportSheetState state_ = QvExportSheetState::settings;
    QWidget* body_ = nullptr;
    QvExportSettingsView* settings_ = nullptr;
    QvExportErrorLine* errorLine_ = nullptr;
    std::optional<std::string> shownError_;
    bool shownKept_ = false;
    std::vector<foundation::Subscription> bag_;
};

} // namespace MirelumeApp
