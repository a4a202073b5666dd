#pragma once
// What a live modulation picture shows at one tick of its 15 Hz schedule, for the rail's 54 × 22
// miniatures and the detail's preview strip: the slot's telemetry is read (never for an off slot),
// a random shape's trace advanced with the tick's time, and the rest built from the stored slot.
#include "modulation/model/QvModTracePictures.h"
#include "modulation/model/QvModValueTrace.h"

#include <OrvaneKit/OrvaneEngine.h>
#include <OrvaneKit/OrvaneModSlot.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace MirelumeApp {

struct QvModLivePicture {
    // Stroked in accent at `lineWidth` (the trace or the waveform); empty when there is none.
    QvModPath line;
    double lineWidth = 1.0;
    std::optional<QvModCircle> head;
    // Bars or gate cells, painted before the marker.
    std::vector<QvModFill> fills;
    std::optional<QvModFill> marker;
    // The detail's "LIVE · LAST 4 s" over a trace.
    bool liveLabel = false;
    // The telemetry read at this tick (0, 0 when none was read).
    float phase = 0.0f;
    float value = 0.0f;
};

namespace QvModLivePictures {

// The trace's key: another slot or the other polarity restarts it.
std::int64_t traceKey(int slotIndex, bool bipolar);
// Shapes 4 (random) and 5 (sample and hold, drawn stepped) have no cycle to draw in advance.
bool isRandomShape(std::int64_t shape);
// "LIVE · LAST 4 s", built once.
const std::string& liveLabel();

// The miniature of a rail row in a tile of width × height: an empty tile for an off slot (no
// telemetry read); the trace with a 3-point head for the random shapes; one 48-point cycle with
// the phase marker for the other LFO shapes; the Euclidean bars with the marker. No polarity fold.
QvModLivePicture miniature(const OrvaneKit::OrvaneModSlot& slot, int slotIndex,
                           OrvaneKit::OrvaneEngine& engine, QvModValueTrace& trace, double time, double width,
                           double height);

// The detail's preview strip: the trace (1.5 wide, head 5, the live label, no marker) for the
// random shapes; the folded gate bars for Euclid; two folded 240-point cycles otherwise; the
// marker over all but the trace.
QvModLivePicture preview(const OrvaneKit::OrvaneModSlot& slot, int slotIndex, OrvaneKit::OrvaneEngine& engine,
                         QvModValueTrace& trace, double time, double width, double height);

} // namespace QvModLivePictures

} // namespace MirelumeApp
