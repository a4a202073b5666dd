#pragma once
// The small drawing kit of the modulation editor as exact geometry: point lists the widgets stroke
// and filled rectangles they paint, in the coordinates of the drawing rectangle they were given.
// Nothing is animated between values: each tick builds its picture afresh.
#include "model/OvTheme.h"
#include "model/QvRing.h"

#include <OrvaneKit/OrvaneModSlot.h>

#include <optional>
#include <vector>

namespace MirelumeApp {

struct QvModRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    double maxX() const { return x + width; }
    double midY() const { return y + height / 2.0; }
    bool operator==(const QvModRect&) const = default;
};

// A line: a move to the first point, straight lines through the rest.
struct QvModPathPoint {
    enum class Kind { move, line };
    Kind kind = Kind::line;
    double x = 0.0;
    double y = 0.0;
    bool operator==(const QvModPathPoint&) const = default;
};
using QvModPath = std::vector<QvModPathPoint>;

// A rectangle filled with a theme colour at an opacity.
struct QvModFill {
    QvModRect rect;
    OvRgb colour;
    double opacity = 1.0;
    bool operator==(const QvModFill&) const = default;
};

struct QvModCircle {
    double centreX = 0.0;
    double centreY = 0.0;
    double diameter = 0.0;
    OvRgb colour;
    bool operator==(const QvModCircle&) const = default;
};

// How a slot value becomes a height: the fraction of half the drawing height above (positive) or
// below the middle. The miniature stretches a unipolar output over the whole tile; the detail lets
// it rise from the middle line.
enum class QvModTraceMapping { detail, miniature };
float traceY(QvModTraceMapping mapping, float value, bool bipolar);

// The trace as a line, oldest sample at the left edge and newest at the right; stepped holds each
// value across its step. Empty for rings of fewer than two samples.
struct QvModTraceShape {
    const QvRing& ring;
    bool stepped = false;
    QvModTraceMapping mapping = QvModTraceMapping::detail;
    bool bipolar = true;
    QvModPath path(const QvModRect& rect) const;
    // Into a caller's list (cleared first), so a tick can reuse its storage.
    void path(const QvModRect& rect, QvModPath& out) const;
};

// A dot on the newest sample at the line's right end, pulled in by half its size; none for an
// empty ring.
struct QvModTraceHead {
    const QvRing& ring;
    QvModTraceMapping mapping = QvModTraceMapping::detail;
    bool bipolar = true;
    double size = 3.0;
    std::optional<QvModCircle> circle(double width, double height) const;
};

// One preview of a fixed shape: points with x 0…1 and y −1…1, placed without clamping.
struct QvModWaveformShape {
    const std::vector<OrvaneKit::OrvaneModPreview::Point>& points;
    QvModPath path(const QvModRect& rect) const;
};

// A 1-point line over the whole height at the live phase (clamped to 0…1), inkPrimary at 70 %.
struct QvModPhaseMarker {
    float phase = 0.0f;
    QvModFill fill(double width, double height) const;
};

// A Euclidean pattern as full-height bars: accent for a hit, inkDim at 25 % for a rest (one dim bar
// for an empty pattern), the gaps between them sharing what the bars leave over.
struct QvModEuclidBars {
    const std::vector<bool>& steps;
    std::vector<QvModFill> fills(double width, double height) const;
};

// The detail's gate picture: step cells, the midline and bars rising from it (v ≥ 0) or hanging
// below it (v < 0), at least 1 point high.
struct QvModEuclidGateBars {
    const std::vector<float>& values;
    std::vector<QvModFill> fills(double width, double height) const;
};

} // namespace MirelumeApp
