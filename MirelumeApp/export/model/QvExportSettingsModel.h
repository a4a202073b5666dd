#pragma once
// What the export settings view shows and does, without Qt: the three choices (starting at
// Landscape (16:9), 1080p, MOV every time a view is made; never stored), the take's duration, the
// texts of the estimate box, and the two callbacks of its buttons.
#include <functional>
#include <string>

#include "OrvaneKit/export/ExportChoices.h"

namespace MirelumeApp {

class QvExportSettingsModel {
public:
    QvExportSettingsModel(double duration, std::function<void(OrvaneKit::QvExportSettings)> onExport,
                          std::function<void()> onCancel);

    const OrvaneKit::QvExportSettings& settings() const { return settings_; }
    double duration() const { return duration_; }
    void setAspect(OrvaneKit::ExportAspectPreset aspect) { settings_.aspect = aspect; }
    void setTier(OrvaneKit::ExportResolutionTier tier) { settings_.tier = tier; }
    void setFormat(OrvaneKit::ExportContainerFormat format) { settings_.format = format; }

    // "1m 31s"; "—" when the duration is not above 0.
    std::string durationText() const;
    // "398.1 MB"; "—" when the duration is not above 0.
    std::string estimateText() const;
    // "1920 × 1080, MOV".
    std::string outputLine() const;

    // The buttons: both always work.
    void exportPressed() const;
    void cancelPressed() const;

    // The texts' formats. A duration in whole seconds (halves away from zero): "12s", "1m 31s",
    // "2m"; empty when it is not a finite number.
    static std::string formatDuration(double seconds);
    // Decimal units: "999 bytes", "12 KB", "1.3 MB" (one decimal), "2.5 GB" (two), trailing
    // zeros of the decimals dropped.
    static std::string formatBytes(std::int64_t bytes);

private:
    OrvaneKit::QvExportSettings settings_;
    double duration_;
    std::function<void(OrvaneKit::QvExportSettings)> onExport_;
    std::function<void()> onCancel_;
};

} // namespace MirelumeApp
