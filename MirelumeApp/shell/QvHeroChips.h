#pragma once
// The small chips over the top edge of the visualizer hero: the skin chip (the visualizer
// picker with its record row, in a popover), the record chip (shown while a take runs or a warning
// waits: stop, elapsed time, dropped frames, errors; the export popover for a finished take; a
// dimmed chip instead for the skins that cannot be recorded), the export chip (while an export
// runs: its progress and Cancel, wherever it was started) and the maximise chip. They read and
// write the studio layout model's state; the layout places them in the hero's chip row. Main
// thread only.
#include "recording/QvRecordChip.h"
#include "recording/QvRecordingSession.h"

#include <foundation/Published.h>

#include <QAbstractButton>
#include <QLabel>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace MirelumeApp {

class QvExportChip;
class QvPopover;
class QvStudioLayoutModel;
class VisualizerPickerSheet;

// The running take's time, "m:ss" in 11-point semibold monospaced digits, following its clock.
class QvRecordingElapsedLabel final : public QLabel {
public:
    explicit QvRecordingElapsedLabel(QvRecordingElapsedClock& clock, QWidget* parent = nullptr);
    static QString formattedElapsed(double seconds) {
        return QString::fromStdString(MirelumeApp::formattedElapsed(seconds));
    }

private:
    foundation::Subscription watch_;
};

class QvHeroChips final : public QObject {
public:
    static constexpr int kIconSize = 14;
    static constexpr qreal kBenchOpacity = 0.4;

    // Makes the chips as children of `row` and adds them to its horizontal layout: skin, record,
    // export, (the row's spacer), maximise.
    QvHeroChips(QvStudioLayoutModel& model, QWidget* row);
    ~QvHeroChips() override;

    QAbstractButton* skinPickerButton() const { return skin_; }
    // The record chip's place in the row, and what it shows now.
    QWidget* recordSlot() const { return recordSlot_; }
    QvRecordChipKind recordKind() const { return recordKind_; }
    QAbstractButton* recordChip() const { return recordChip_; }
    QWidget* benchChip() const { return benchChip_; }
    QvExportChip* exportChip() const { return exportChip_; }
    QAbstractButton* maximizeButton() const { return maximize_; }
    QvPopover* skinPickerPopover() const { return skinPopover_; }
    QvPopover* stopExportPopover() const { return stopExportPopover_; }

    // What runs the export's save panel (the exporter's own by default).
    void setSavePanelRunner(QvSavePanelRunner runner) { savePanel_ = std::move(runner); }

    // The record chip's parts, for tests: the elapsed label and the two warning icons.
    QvRecordingElapsedLabel* elapsedLabel() const;
    QWidget* droppedIcon() const;
    QWidget* errorIcon() const;

private:
    class RecordChip;

    void refreshRecord();
    void refreshMaximize();
    QWidget* makePicker();
    QWidget* makeStopExport();

    QvStudioLayoutModel& model_;
    QAbstractButton* skin_ = nullptr;
    QWidget* recordSlot_ = nullptr;
    RecordChip* recordChipBody_ = nullptr;
    QAbstractButton* recordChip_ = nullptr;
    QWidget* benchChip_ = nullptr;
    QvExportChip* exportChip_ = nullptr;
    QAbstractButton* maximize_ = nullptr;
    QvPopover* skinPopover_ = nullptr;
    QvPopover* stopExportPopover_ = nullptr;
    QvRecordChipKind recordKind_ = QvRecordChipKind::none;
    QvSavePanelRunner savePanel_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::vector<foundation::Subscription> bag_;
};

} // namespace MirelumeApp
