#pragma once
// The telemetry handle, owned, for the tests that open one.
#include <memory>

#include "qv_viz.h"

struct HandleDeleter {
    void operator()(QvVizTelemetry* t) const { qv_viz_telemetry_destroy(t); }
};
using Handle = std::unique_ptr<QvVizTelemetry, HandleDeleter>;
