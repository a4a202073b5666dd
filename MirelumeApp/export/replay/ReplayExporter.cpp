/*
 * Hands the export session a callable that captures nothing: each call builds a temporary driver,
 * passes the resolution on as a VizSize, and keeps that driver until exportTake returns.
 */
#include "export/replay/ReplayExporter.h"

#include "export/replay/ExportReplayDriver.h"

namespace MirelumeApp {

QvExportSession::Exporter replayExporter() {
    return [](const OrvaneKit::RecordingHandle& take, OrvaneKit::ExportResolution resolution,
              OrvaneKit::ExportContainerFormat format, std::function<bool()> isCancelled,
              std::function<void(double)> progress) {
        return ExportReplayDriver().exportTake(take, VizSize{resolution.width, resolution.height}, format,
                                               std::move(isCancelled), std::move(progress));
    };
}

} // namespace MirelumeApp
