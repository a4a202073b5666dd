#pragma once
// What the full layout's drawing tests share: a poller without an engine, recording a drawing on a
// design-sized recording device with the text cache off, and picking records by text, kind and
// colour.
#include "signalbench/QvBenchFont.h"
#include "signalbench/QvBenchTextCache.h"
#include "signalbench/model/QvBenchPoll.h"
#include "kit/OvColor.h"

#include "KitTestApp.h"
#include "RecordingPaintDevice.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace bench_full_test {

using MirelumeTest::PaintRecord;
using Kind = PaintRecord::Kind;

// Qt places text items on a grid of 1/64 point.
inline constexpr double kAt = 1.0 / 32;

inline std::unique_ptr<MirelumeApp::QvBenchPoll> makePoll() {
    return std::make_unique<MirelumeApp::QvBenchPoll>(
        nullptr, nullptr, nullptr, MirelumeApp::QvBenchModSource{}, MirelumeApp::QvBenchPluginSource{},
        MirelumeApp::QvBenchTelemetrySource{});
}

inline bool isColour(const PaintRecord& r, MirelumeApp::OvRgb c, qreal alpha = 1.0) {
    return r.color.red() == c.r && r.color.green() == c.g && r.color.blue() == c.b &&
           std::abs(r.color.alphaF() * r.opacity - alpha) < 0.01;
}

// Everything a drawing asks of a `size` device with the painter untransformed (so design points
// are device pixels) and the text cache off.
inline std::vector<PaintRecord> record(const std::function<void(QPainter&)>& draw,
                                       QSizeF size = {1280, 760}) {
    MirelumeTest::kitApp();
    MirelumeApp::QvBenchTextCache::publish(nullptr, false);
    MirelumeTest::RecordingPaintDevice device(static_cast<int>(size.width()),
                                              static_cast<int>(size.height()));
    {
        QPainter p(&device);
        draw(p);
    }
    return device.records;
}

inline std::vector<PaintRecord> texts(const std::vector<PaintRecord>& rs, const QString& text) {
    std::vector<PaintRecord> out;
    for (const PaintRecord& r : rs)
        if (r.kind == Kind::text && r.text == text) out.push_back(r);
    return out;
}

// The one record of that text; fails the test when there is not exactly one.
inline PaintRecord only(const std::vector<PaintRecord>& rs, const QString& text) {
    const std::vector<PaintRecord> found = texts(rs, text);
    EXPECT_EQ(found.size(), 1u) << text.toStdString();
    return found.empty() ? PaintRecord{} : found[0];
}

inline std::vector<PaintRecord> of(const std::vector<PaintRecord>& rs, Kind kind) {
    std::vector<PaintRecord> out;
    for (const PaintRecord& r : rs)
        if (r.kind == kind) out.push_back(r);
    return out;
}

inline std::vector<PaintRecord> with(const std::vector<PaintRecord>& rs, Kind kind, MirelumeApp::OvRgb c,
                                     qreal alpha = 1.0) {
    std::vector<PaintRecord> out;
    for (const PaintRecord& r : rs)
        if (r.kind == kind && isColour(r, c, alpha)) out.push_back(r);
    return out;
}

// The baseline a direct text record was drawn at.
inline qreal baselineOf(const PaintRecord& r, const MirelumeApp::QvBenchFont& font) {
    return r.rect.top() + QFontMetricsF(font.font).ascent();
}

// The bounding boxes of a recorded shape's closed pieces.
inline std::vector<QRectF> pieces(const QPainterPath& path) {
    std::vector<QRectF> out;
    for (const QPolygonF& poly : path.toSubpathPolygons()) out.push_back(poly.boundingRect());
    return out;
}

} // namespace bench_full_test
