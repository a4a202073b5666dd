#pragma once
// The skin picker's row for takes: the "Record a take" button (disabled while a take runs, without
// a recording ring, or with a reason why this skin cannot be recorded), then the saved take with
// its "Export…" button (which opens the export settings in a popover and then the save dialog),
// the export's progress or its finished file, and the two sessions' error lines. Everything it
// shows follows the two sessions; stopping a take is the record chip's work. Main thread only.
#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export/model/QvExportSheetModel.h"
#include "foundation/Published.h"

class QLabel;
class QVBoxLayout;

namespace MirelumeApp {

class QvExportSession;
class QvPopover;
class QvRecordingSession;
class QvSymbolView;

struct QvRecordRowInputs {
    QvRecordingSession* recording = nullptr;
    QvExportSession* exportSession = nullptr;
    std::function<void()> dismiss;
    std::optional<std::string> unavailableReason;
};

class QvRecordRow final : public QWidget {
public:
    explicit QvRecordRow(QvRecordRowInputs inputs, QWidget* parent = nullptr);
    ~QvRecordRow() override;

    const QvRecordRowInputs& inputs() const { return inputs_; }
    const QvRecordRowFace& face() const { return face_; }
    QAbstractButton* recordButton() const { return record_; }
    QLabel* title() const { return title_; }
    QLabel* subtitle() const { return subtitle_; }
    QvSymbolView* icon() const { return icon_; }
    // Null while no take is shown.
    QAbstractButton* exportButton() const { return export_; }
    QvPopover* exportPopover() const { return popover_; }

private:
    QvRecordRowState state() const;
    void refresh();
    void rebuildBelow();
    void startTake();
    void exportChosen(const OrvaneKit::QvExportSettings& settings);

    QvRecordRowInputs inputs_;
    QvRecordRowFace face_;
    QAbstractButton* record_ = nullptr;
    QvSymbolView* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* below_ = nullptr;
    QAbstractButton* export_ = nullptr;
    QvPopover* popover_ = nullptr;
    std::vector<foundation::Subscription> bag_;
};

} // namespace MirelumeApp
