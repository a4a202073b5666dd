#pragma once
// The pen skins' renderers: each its planner over the shared pen drawing.
#include "visualizers/OscilloscopePlanner.h"
#include "visualizers/gpu/PenTraceDrawing.h"

namespace MirelumeApp {

using OscilloscopeRenderer = PenTraceRenderer<OscilloscopePlanner>;

} // namespace MirelumeApp
