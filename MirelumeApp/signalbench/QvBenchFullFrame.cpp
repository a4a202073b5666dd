/*
 * Supplies the drawing pieces the panels share: the fonts, the stroke pen, the design-point
 * transform and the panel card. applyFrame has to run before anything laid out in design points is
 * drawn.
 */
#include "signalbench/QvBenchFull.h"

#include "signalbench/QvBenchPainter.h"
#include "signalbench/QvBenchTextCache.h"
#include "kit/OvColor.h"

#include <QPainter>

namespace MirelumeApp::QvBenchFull {

// Each font is made once, on first use, and kept.
#define MIRELUME_BENCH_FONT(name, size, weight)                                                              \
    const QvBenchFont& name() {                                                                              \
        static const QvBenchFont f = QvBenchFont::make(size, weight);                                        \
        return f;                                                                                            \
    }

// The returned references stay valid for the rest of the program, because each font is a
// function-local static.
MIRELUME_BENCH_FONT(fTitle, 13, 700)
MIRELUME_BENCH_FONT(fSubtitle, 10, 400)
MIRELUME_BENCH_FONT(fHeadKey, 9, 400)
MIRELUME_BENCH_FONT(fHeadVal, 10, 400)
MIRELUME_BENCH_FONT(fPanel, 10, 700)
MIRELUME_BENCH_FONT(fPanelSub, 9, 400)
MIRELUME_BENCH_FONT(f7, 7, 400)
MIRELUME_BENCH_FONT(f8, 8, 400)
MIRELUME_BENCH_FONT(f8b, 8, 700)
MIRELUME_BENCH_FONT(f85, 8.5, 400)
MIRELUME_BENCH_FONT(f9, 9, 400)
MIRELUME_BENCH_FONT(f9b, 9, 700)
MIRELUME_BENCH_FONT(f10, 10, 400)
MIRELUME_BENCH_FONT(f10b, 10, 700)
MIRELUME_BENCH_FONT(f10s, 10, 600)
MIRELUME_BENCH_FONT(f11, 11, 400)

#undef MIRELUME_BENCH_FONT

QPen linePen(const QColor& colour, qreal width) {
    // Qt's default pen has square caps, which run half the width past each end, and bevelled
    // corners, so both are set explicitly.
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// A design x lands at ox + x * scale: with ox 10 and scale 2, design x 5 falls on 20. The
// transform is added to the painter's current one and not restored here, so a second call would
// compound it.
void applyFrame(QPainter& p, const QvBenchFullLayout::Frame& frame) {
    p.translate(frame.ox, frame.oy);
    p.scale(frame.scale, frame.scale);
    if (QvBenchTextCache* cache = QvBenchTextCache::active)
        cache->setTransform(frame.scale, QPointF(frame.ox, frame.oy));
}

// The outline is stroked after the fill, because it is centred on the card's edge and the fill
// would cover its inner half.
void panel(QPainter& p, const QRectF& r, const QString& title, const QString& subtitle) {
    QPainterPath card;
    card.addRoundedRect(r, 5, 5);
    p.fillPath(card, ovColor(OvTheme::cardSurface));
    p.strokePath(card, linePen(ovColor(OvTheme::cardEdgeLight), 1));
    QvBenchPainter::text(p, title, r.left() + 10, r.top() + 15, fPanel(), ovColor(OvTheme::inkPrimary), 0);
    if (!subtitle.isEmpty())
        QvBenchPainter::text(p, subtitle, r.right() - 10, r.top() + 15, fPanelSub(), ovColor(OvTheme::inkDim),
                             1);
}

} // namespace MirelumeApp::QvBenchFull
