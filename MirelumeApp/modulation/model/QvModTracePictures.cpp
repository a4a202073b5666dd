/*
 * Computes the geometry of the modulation pictures from sample rings, preview points and step
 * patterns, without painting anything. The trace line and its head dot both read the ring by
 * sample age and share traceY, so the dot sits at the height of the line's last point. Heights are
 * measured from the middle of the drawing area and y grows downward, which is why positive values
 * are subtracted.
 */
#include "modulation/model/QvModTracePictures.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

float traceY(QvModTraceMapping mapping, float value, bool bipolar) {
    // A unipolar 0.25 becomes −0.5 in the miniature, a quarter of the way up the tile, but stays
    // 0.25 in the detail.
    const float v = mapping == QvModTraceMapping::miniature && !bipolar ? 2.0f * value - 1.0f : value;
    // Checked before the clamp, which would pass NaN on and push infinities to an edge; they are
    // drawn on the middle line instead.
    if (!std::isfinite(v)) return 0.0f;
    return std::clamp(v, -1.0f, 1.0f);
}

namespace {

// The sample of age a (0 = newest).
float sampleOfAge(const QvRing& ring, std::size_t age) {
    const std::size_t c = ring.capacity();
    // With a capacity of 0 this subtraction would wrap and the modulo below would divide by zero,
    // so callers must rule out an empty ring first.
    const std::size_t a = std::min(age, c - 1);
    // Adding c before subtracting keeps the unsigned index from wrapping: head 2, age 5 and
    // capacity 60 give 57.
    return ring.storage[(ring.head + c - a) % c];
}

} // namespace

QvModPath QvModTraceShape::path(const QvModRect& rect) const {
    QvModPath out;
    path(rect, out);
    return out;
}

void QvModTraceShape::path(const QvModRect& rect, QvModPath& out) const {
    // Cleared before the early return, so a reused list does not keep the previous picture when
    // the ring is too short.
    out.clear();
    const std::size_t c = ring.capacity();
    if (c < 2) return;
    const double dx = rect.width / static_cast<double>(c - 1);
    const auto yOf = [&](std::size_t j) {
        return rect.midY() - static_cast<double>(traceY(mapping, sampleOfAge(ring, c - 1 - j), bipolar)) *
                                 rect.height / 2.0;
    };
    double previousY = yOf(0);
    out.push_back({QvModPathPoint::Kind::move, rect.x, previousY});
    for (std::size_t j = 1; j < c; ++j) {
        const double x = rect.x + static_cast<double>(j) * dx;
        const double y = yOf(j);
        // The extra point runs level to the new x before the vertical jump, so 60 samples give 119
        // points instead of 60.
        if (stepped) out.push_back({QvModPathPoint::Kind::line, x, previousY});
        out.push_back({QvModPathPoint::Kind::line, x, y});
        previousY = y;
    }
}

std::optional<QvModCircle> QvModTraceHead::circle(double width, double height) const {
    if (ring.capacity() == 0) return std::nullopt;
    const float newest = sampleOfAge(ring, 0);
    return QvModCircle{width - size / 2.0,
                       height / 2.0 - static_cast<double>(traceY(mapping, newest, bipolar)) * height / 2.0,
                       size, OvTheme::inkPrimary};
}

QvModPath QvModWaveformShape::path(const QvModRect& rect) const {
    QvModPath out;
    out.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        out.push_back({i == 0 ? QvModPathPoint::Kind::move : QvModPathPoint::Kind::line,
                       rect.x + points[i].x * rect.width, rect.midY() - points[i].y * rect.height / 2.0});
    }
    return out;
}

QvModFill QvModPhaseMarker::fill(double width, double height) const {
    // NaN clamps to nothing sensible: it is drawn at the left edge.
    const double p = std::isfinite(phase) ? std::clamp(static_cast<double>(phase), 0.0, 1.0) : 0.0;
    return {{width * p, 0.0, 1.0, height}, OvTheme::inkPrimary, 0.7};
}

std::vector<QvModFill> QvModEuclidBars::fills(double width, double height) const {
    // Counting an empty pattern as one step avoids a division by zero and yields the single dim
    // bar; the size check in the loop keeps that bar from reading a missing step.
    const std::size_t n = std::max<std::size_t>(steps.size(), 1);
    const double w = width / static_cast<double>(n);
    const double barWidth = std::max(1.0, w - 1.0);
    // The leftover is shared among n − 1 gaps so the last bar ends at the right edge: width 64
    // with 16 steps gives bars of 3, gaps of 16 / 15 and a last bar from 61 to 64.
    const double gap =
        n > 1 ? std::max(1.0, (width - barWidth * static_cast<double>(n)) / static_cast<double>(n - 1)) : 0.0;
    std::vector<QvModFill> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const bool hit = i < steps.size() && steps[i];
        out.push_back({{static_cast<double>(i) * (barWidth + gap), 0.0, barWidth, height},
                       hit ? OvTheme::accent : OvTheme::inkDim,
                       hit ? 1.0 : 0.25});
    }
    return out;
}

std::vector<QvModFill> QvModEuclidGateBars::fills(double width, double height) const {
    const std::size_t n = values.size();
    const double w = width / static_cast<double>(std::max<std::size_t>(n, 1));
    const double m = height * 0.5;
    const double barWidth = std::max(w - 1.0, 1.0);
    std::vector<QvModFill> out;
    // One cell per value, the midline and one bar per value: 16 values make 33 fills, listed from
    // back to front.
    out.reserve(2 * std::max<std::size_t>(n, 1) + 1);
    for (std::size_t i = 0; i < std::max<std::size_t>(n, 1); ++i)
        out.push_back({{static_cast<double>(i) * w, 0.0, barWidth, height}, OvTheme::inkDim, 0.12});
    out.push_back({{0.0, m, width, 1.0}, OvTheme::inkDim, 0.35});
    for (std::size_t i = 0; i < n; ++i) {
        const double v = values[i];
        const double b = std::fabs(v) * m;
        // With height 40 the middle is 20: v = 0.5 fills 10 to 20, v = −0.5 fills 20 to 30, and v
        // = 0 leaves a 1-point bar at 20.
        out.push_back({{static_cast<double>(i) * w, v >= 0.0 ? m - b : m, barWidth, std::max(b, 1.0)},
                       OvTheme::accent,
                       1.0});
    }
    return out;
}

} // namespace MirelumeApp
