#pragma once
// The pen skins' renderers: each its planner over the shared pen drawing.
#include "visualizers/OscilloscopePlanner.h"
#include "visualizers/ScopePlanner.h"
#include "visualizers/SeismographPlanner.h"
#include "visualizers/StringWeavePlanner.h"
#include "visualizers/TracePlanner.h"
#include "visualizers/gpu/PenTraceDrawing.h"

namespace MirelumeApp {

using OscilloscopeRenderer = PenTraceRenderer<OscilloscopePlanner>;
using ScopeRenderer = PenTraceRenderer<ScopePlanner>;
using TraceRenderer = PenTraceRenderer<TracePlanner>;
using SeismographRenderer = PenTraceRenderer<SeismographPlanner>;
using StringWeaveRenderer = PenTraceRenderer<StringWeavePlanner>;

} // namespace MirelumeApp
