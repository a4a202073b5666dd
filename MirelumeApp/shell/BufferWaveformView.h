#pragma once
// The tape view lives with the sound panels; the layouts include it from here.
#include "panels/BufferWaveformView.h"

namespace MirelumeApp {
using BufferWaveformViewInputs = BufferWaveformInputs;
} // namespace MirelumeApp
