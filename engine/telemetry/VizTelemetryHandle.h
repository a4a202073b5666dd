#pragma once
// The object behind a QvVizTelemetry handle: every source with its arrays embedded, so one block
// of fixed size holds all of it; only the router's grain list allocates, while it grows.
#include <array>

#include "AnalysisTelemetrySource.h"
#include "EngineTelemetrySources.h"
#include "SpectralTelemetrySource.h"
#include "StereoPushBuffer.h"
#include "TelemetryRouter.h"
#include "qv_viz.h"

struct QvVizTelemetry {
    explicit QvVizTelemetry(OrvaneEngine* e) noexcept : engine(e) {}

    OrvaneEngine* engine = nullptr;
    qvviz::GranularTelemetrySource granular;
    qvviz::LoopTelemetrySource loop;
    qvviz::SpectralTelemetrySource spectral;
    qvviz::AnalysisTelemetrySource analysis;
    qvviz::FallbackTelemetrySource fallback;
    qvviz::AnalysisPushBuffer* analysisRing = nullptr;
    rzviz::TelemetryRouter router;
    QvVizProvenanceC provenance{};
    std::array<OrvaneSpliceEventC, 64> spliceScratch{};
};
