#pragma once
// The export session's exporter: a new replay driver for every export, off screen on the GPU layer.
#include "recording/QvExportSession.h"

namespace MirelumeApp {

QvExportSession::Exporter replayExporter();

} // namespace MirelumeApp
