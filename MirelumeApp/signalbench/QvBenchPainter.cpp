/*
 * Draws text, strokes and the goniometer's dots for the panels. Text is put down from cached
 * images while a text cache is active, and by Qt itself when there is none or the cache yields no
 * entry. Strokes on an image are turned into outlines and filled, while other targets get Qt's own
 * stroking. Traces and dots go through one shared dot raster if it accepts the painter, with a
 * plain path fill as the fallback; each begin that succeeds is paired with an end before the
 * function returns.
 */
#include "signalbench/QvBenchPainter.h"

#include "signalbench/QvBenchDotRaster.h"
#include "signalbench/QvBenchTextCache.h"
#include "signalbench/model/QvBenchPoll.h"
#include "kit/OvColor.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>
#include <optional>

namespace MirelumeApp::QvBenchPainter {

namespace {

// anchorX is the part of the width lying left of x: 0 starts the text there, 0.5 centres it and 1
// ends it there. The painter is left with this font and colour set.
void drawDirect(QPainter& painter, const QString& string, qreal x, qreal baseline, const QvBenchFont& font,
                const QColor& color, qreal anchorX) {
    if (string.isEmpty()) return;
    const qreal width = QFontMetricsF(font.font).horizontalAdvance(string);
    painter.setFont(font.font);
    painter.setPen(color);
    // Qt draws at the baseline: the glyphs land where a cached image of the line puts them.
    painter.drawText(QPointF(x - anchorX * width, baseline), string);
}

// The image begins kPadding to the left of the pen position, so `left` is where the text starts,
// not the image.
void blit(QPainter& painter, QvBenchTextCache& cache, const QvBenchTextCache::Entry& entry, qreal left,
          qreal baseline, const QvBenchFont& font) {
    const QPointF corner =
        cache.snap(QPointF(left - QvBenchTextCache::kPadding,
                           baseline + 0.24 * font.size - entry.baselineFromBottom - entry.baselineInImage));
    // The hint is put back afterwards so that images the caller draws later are not affected.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(corner, entry.size), entry.image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

} // namespace

// Counts a surrogate pair once by leaving out its second half, so a letter followed by an emoji is
// 2 although the string holds 3 QChars.
int codePoints(const QString& string) {
    int n = 0;
    for (const QChar c : string) n += !c.isLowSurrogate();
    return n;
}

void text(QPainter& painter, const QString& string, qreal x, qreal baseline, const QvBenchFont& font,
          const QColor& color, qreal anchorX) {
    if (QvBenchTextCache* cache = QvBenchTextCache::active) {
        if (string.isEmpty()) return;
        if (codePoints(string) < kLongLine) {
            if (const std::optional<QvBenchTextCache::Entry> entry = cache->lookup(string, font, color)) {
                blit(painter, *cache, *entry, x - anchorX * entry->width, baseline, font);
                return;
            }
        }
    }
    drawDirect(painter, string, x, baseline, font, color, anchorX);
}

// Works in two rounds: look up every piece and add up the advances, then draw. Nothing is painted
// until all pieces are found, so a failed lookup cannot leave half a line under the directly drawn
// one. Empty pieces are skipped and take no room.
void textRun(QPainter& painter, const std::array<QString, 6>& pieces, qreal x, qreal baseline,
             const QvBenchFont& font, const QColor& color, qreal anchorX) {
    if (QvBenchTextCache* cache = QvBenchTextCache::active) {
        std::array<std::optional<QvBenchTextCache::Entry>, 6> entries;
        qreal total = 0;
        bool whole = true;
        for (std::size_t i = 0; i < pieces.size() && whole; ++i) {
            if (pieces[i].isEmpty()) continue;
            if (codePoints(pieces[i]) >= kLongLine) {
                whole = false;
                break;
            }
            entries[i] = cache->lookup(pieces[i], font, color);
            if (!entries[i])
                whole = false;
            else
                total += entries[i]->advance;
        }
        if (whole) {
            // With advances of 30, 10 and 20 centred on 100, the pen starts at 70 and the pieces
            // go to 70, 100 and 110.
            qreal pen = x - anchorX * total;
            for (const auto& entry : entries) {
                if (!entry) continue;
                blit(painter, *cache, *entry, pen, baseline, font);
                pen += entry->advance;
            }
            return;
        }
    }
    QString line;
    for (const QString& piece : pieces) line += piece;
    drawDirect(painter, line, x, baseline, font, color, anchorX);
}

namespace {

// The raster engine can serve devices other than images, hence the check of the device type as
// well.
bool onImage(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Raster && painter.device() &&
           painter.device()->devType() == QInternal::Image;
}

// The stroke's outline filled in the pen's colour: through the dot raster when it takes the painter,
// else by Qt.
void fillStroke(QPainter& painter, const QPainterPath& path, const QPen& pen) {
    const QPainterPath outline = QPainterPathStroker(pen).createStroke(path);
    QvBenchDotRaster& raster = QvBenchDotRaster::shared();
    // The raster is given a single colour, so pens with a dash style or a patterned brush go to
    // Qt.
    if (pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern &&
        raster.begin(painter, outline.boundingRect().adjusted(-1, -1, 1, 1))) {
        raster.addPath(outline);
        raster.fill(pen.color());
        raster.end(painter);
        return;
    }
    painter.fillPath(outline, pen.brush());
}

} // namespace

void strokeOutline(QPainter& painter, const QPainterPath& path, const QPen& pen) {
    // Not through the dot raster: an outline's ring spans the whole rectangle it goes round, and
    // the raster works through every pixel of a shape's bounds.
    if (onImage(painter))
        painter.fillPath(QPainterPathStroker(pen).createStroke(path), pen.brush());
    else
        painter.strokePath(path, pen);
}

void strokeTrace(QPainter& painter, const QPainterPath& path, const QPen& pen) {
    const QTransform t = painter.deviceTransform();
    const double devicePen = pen.widthF() * std::sqrt(std::abs(t.determinant()));
    if (onImage(painter) && !pen.isCosmetic() && devicePen > 1)
        fillStroke(painter, path, pen);
    else
        painter.strokePath(path, pen);
}

void drawGonio(QPainter& painter, const QRectF& rect, const QvBenchPoll& poll, qreal dot) {
    const QvGonioHistory& g = poll.gonio;
    // The floor keeps the division below away from zero and limits how far a quiet signal is
    // magnified.
    const qreal s = std::max(0.05, static_cast<double>(g.follower.value));
    // A point at the follower's value lands 0.45 of the width from the centre, just inside the
    // edge.
    const qreal k = rect.width() * 0.45 / s;
    const qreal half = 0.5 * dot;
    const QPointF c = rect.center();
    // A frame's squares are one batch, filled as one path would be: overlapping squares merge.
    QvBenchDotRaster& raster = QvBenchDotRaster::shared();
    const bool rastered = raster.begin(painter, rect);
    if (!rastered) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.setPen(Qt::NoPen);
    }
    // Oldest frame first, so the newest and strongest is painted on top.
    for (int age = g.filled - 1; age >= 0; --age) {
        // C++ keeps the sign in a remainder: head 1 and age 3 give -2, and adding kFrames before
        // the second remainder brings the index back into the ring.
        const int i =
            ((g.head - age) % QvGonioHistory::kFrames + QvGonioHistory::kFrames) % QvGonioHistory::kFrames;
        const int n = g.counts[static_cast<std::size_t>(i)];
        if (n <= 0) continue;
        QPainterPath path;
        // The default odd-even rule would leave holes where two squares overlap.
        if (!rastered) path.setFillRule(Qt::WindingFill);
        // Each frame owns a fixed slot of kMaxPoints pairs, however many of them are in use.
        const std::size_t base = static_cast<std::size_t>(i) * 2 * QvGonioHistory::kMaxPoints;
        for (int j = 0; j < n; ++j) {
            const float p = g.store[base + 2 * static_cast<std::size_t>(j)];
            const float q = g.store[base + 2 * static_cast<std::size_t>(j) + 1];
            const QRectF square(c.x() + p * k - half, c.y() - q * k - half, dot, dot);
            if (rastered)
                raster.addRect(square);
            else
                path.addRect(square);
        }
        // Each step in age keeps three quarters of the opacity: 0.4, 0.3, 0.225 and so on.
        const QColor ink = ovColor(OvTheme::inkPrimary, 0.4 * std::pow(0.75, age));
        if (rastered)
            raster.fill(ink);
        else
            painter.fillPath(path, ink);
    }
    if (rastered)
        raster.end(painter);
    else
        painter.restore();
}

} // namespace MirelumeApp::QvBenchPainter
