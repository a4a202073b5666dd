#pragma once
// The compact settings of a video export: title, the three option groups (orientation, quality,
// format) as segmented strips tinted with the accent, the estimate box (duration, estimated size,
// output line) and the Cancel and Export… buttons. One column, 16 points between items and inset
// 16, at least 300 wide, on the card surface, dark. Everything it shows comes from its model,
// which starts at Landscape (16:9), 1080p, MOV each time a view is made.
#include <QWidget>

#include <functional>
#include <vector>

#include "export/model/QvExportSettingsModel.h"

class QLabel;

namespace MirelumeApp {

class OrvaneSelector;

class QvExportSettingsView final : public QWidget {
public:
    QvExportSettingsView(double duration, std::function<void(OrvaneKit::QvExportSettings)> onExport,
                         std::function<void()> onCancel, QWidget* parent = nullptr);

    const QvExportSettingsModel& model() const { return model_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* optionGroup(const QString& title, OrvaneSelector* selector);
    QWidget* estimateSection();
    QWidget* buttonRow();
    // The estimate box follows every change at once.
    void refresh();

    QvExportSettingsModel model_;
    QLabel* durationValue_ = nullptr;
    QLabel* sizeValue_ = nullptr;
    QLabel* outputLine_ = nullptr;
    // The three selectors (no meta-object of their own, so not found by type among the children).
    std::vector<OrvaneSelector*> selectors_;
};

} // namespace MirelumeApp
