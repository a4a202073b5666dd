#pragma once
// The skin picker's record and export row, standing in until take recording lands: its name, and,
// while recording is unavailable for the selected skin, the reason (its record control disabled).
#include "recording/QvRecordChip.h"
#include "shell/PanelStandIn.h"

#include <functional>
#include <optional>
#include <string>

class QLabel;

namespace MirelumeApp {

class QvExportSession;
class QvRecordingSession;

struct QvRecordRowInputs {
    QvRecordingSession* recording = nullptr;
    QvExportSession* exportSession = nullptr;
    std::function<void()> dismiss;
    std::optional<std::string> unavailableReason;
};

class QvRecordRow final : public PanelStandInBody {
public:
    static constexpr const char* signalBenchUnavailable = kSignalBenchUnavailable;

    explicit QvRecordRow(QvRecordRowInputs inputs, QWidget* parent = nullptr);
    const QvRecordRowInputs& inputs() const { return inputs_; }
    // The reason shown (null while recording is available).
    QLabel* reason() const { return reason_; }

private:
    QvRecordRowInputs inputs_;
    QLabel* reason_ = nullptr;
};

} // namespace MirelumeApp
