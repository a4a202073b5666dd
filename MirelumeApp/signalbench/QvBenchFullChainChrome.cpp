// The signal-flow panel's static layer: the panel card, five section boxes, ten stage cards with
// their PEAK/RMS captions and meter grid lines, the wires between the cards and the two summing
// nodes.
#include "signalbench/QvBenchFull.h"

#include "signalbench/QvBenchPainter.h"
#include "signalbench/model/QvBenchFullChainGeometry.h"
#include "kit/OvColor.h"

#include <QPainter>

#include <initializer_list>

namespace MirelumeApp::QvBenchFull {

namespace {

namespace G = QvBenchFullChainGeometry;

// A polyline in the wire colour; with an arrow, a three-point head at its last point, pointing down
// when the last two points share their x, else right.
void wire(QPainter& p, std::initializer_list<QPointF> points, bool arrow) {
    // The code below reads the first and last points, so an empty list has to leave here.
    if (points.size() == 0) return;
    QPainterPath path;
    const QPointF* it = points.begin();
    path.moveTo(*it);
    for (++it; it != points.end(); ++it) path.lineTo(*it);
    if (arrow) {
        const QPointF last = *(points.end() - 1);
        // The comparison is exact, so a vertical end segment must repeat the very same x. A wire
        // ending (260, 80), (290, 80) gets a head pointing right, and so does a single point.
        const bool down = points.size() >= 2 && (points.end() - 2)->x() == last.x();
        if (down) {
            path.moveTo(last + QPointF(-3, -4));
            path.lineTo(last);
            path.lineTo(last + QPointF(3, -4));
        } else {
            path.moveTo(last + QPointF(-4, -3));
            path.lineTo(last);
            path.lineTo(last + QPointF(-4, 3));
        }
    }
    p.strokePath(path, linePen(ovColor(OvTheme::bloom), 1));
}

// The middle of the card's left edge, where an incoming wire ends. The number is cast to a stage
// unchecked, so it must be a valid raw stage value.
QPointF left(int s) {
    const QvBenchRect c = G::card(static_cast<QvBenchStage>(s));
    return {c.minX(), c.midY()};
}
QPointF right(int s) {
    const QvBenchRect c = G::card(static_cast<QvBenchStage>(s));
    return {c.maxX(), c.midY()};
}
// From the bottom centre of card s to the top centre of card s + 1.
void down(QPainter& p, int s) {
    // The wire is straight, and its head points down, only when both cards share the same centre
    // x, so s and s + 1 must sit in one column.
    const QvBenchRect a = G::card(static_cast<QvBenchStage>(s)),
                      b = G::card(static_cast<QvBenchStage>(s + 1));
    wire(p, {QPointF(a.midX(), a.maxY()), QPointF(b.midX(), b.minY())}, true);
}

} // namespace

// Paints back to front, since each fill hides what lies under it: panel card, section boxes, stage
// cards, meter grid, wires, then summing nodes. The coordinates are design points, so the painter
// must already carry the frame's transform.
void chromeChain(QPainter& p) {
    const QvBenchFullLayout::PanelCard& card = QvBenchFullLayout::panel(QvBenchFullLayout::Panel::signalFlow);
    panel(p, qRect(card.rect), qText(card.title), qText(card.subtitle));

    // All five boxes share one fill, but the last one's outline has its own colour, so its edge is
    // gathered in a separate path.
    QPainterPath boxes, edges, outputEdge;
    for (int c = 0; c < 5; ++c) {
        QPainterPath box;
        box.addRoundedRect(qRect(G::sectionBox(c)), 4, 4);
        boxes.addPath(box);
        (c == 4 ? outputEdge : edges).addPath(box);
    }
    p.fillPath(boxes, ovColor(OvTheme::cardSurface2));
    p.strokePath(edges, linePen(ovColor(OvTheme::cardEdgeLight), 1));
    p.strokePath(outputEdge, linePen(ovColor(OvTheme::bloom, 0.7), 1));
    for (int c = 0; c < 5; ++c) {
        const QvBenchRect box = G::sectionBox(c);
        QvBenchPainter::text(p, qText(QvBenchFullLayout::groupNames[static_cast<std::size_t>(c)]),
                             box.minX() + 10, box.minY() + 15, f10b(), ovColor(OvTheme::inkPrimary), 0);
    }

    QPainterPath cards, grid;
    for (QvBenchStage s : kBenchAllStages) {
        cards.addRoundedRect(qRect(G::card(s)), 3, 3);
        const QvBenchRect well = G::meterWell(s);
        // The lines sit at these fractions of the well's height above its bottom: 50, 30 and 10
        // points up in a well 50 high. The added 0.5 centres the 1-point stroke inside a whole
        // point, so the top line covers the first point below the well's top edge instead of
        // straddling it.
        for (double f : {1.0, 0.6, 0.2}) {
            const double y = well.maxY() - well.height * f + 0.5;
            grid.moveTo(well.minX() - 2, y);
            grid.lineTo(well.maxX() + 2, y);
        }
    }
    // The grid was gathered in the same loop but is stroked only after this fill, which would
    // otherwise cover it.
    p.fillPath(cards, ovColor(OvTheme::scopeBg));
    p.strokePath(cards, linePen(ovColor(OvTheme::cardEdgeLight, 0.7), 0.7));
    const QColor dim = ovColor(OvTheme::inkDim);
    for (QvBenchStage s : kBenchAllStages) {
        const QvBenchRect c = G::card(s);
        // The offsets 29 and 44 are the baselines on which drawChain puts the right-aligned PEAK
        // and RMS values, so a caption and its value have to be moved together.
        QvBenchPainter::text(p, QStringLiteral("PEAK"), c.minX() + 114, c.minY() + 29, f8(), dim, 0);
        QvBenchPainter::text(p, QStringLiteral("RMS"), c.minX() + 114, c.minY() + 44, f8(), dim, 0);
    }
    p.strokePath(grid, linePen(ovColor(OvTheme::cardEdgeLight, 0.5), 1));

    // The wires, in signal order; nothing feeds resonator B from the left.
    const double bus[4] = {260, 510, 760, 1010};
    down(p, 0);
    // Leaves stage 1 to the right, turns at x 260 to the height of stage 2, then runs into its
    // left edge. The last two points share their y, which makes the head point right.
    wire(p, {right(1), QPointF(bus[0], right(1).y()), QPointF(bus[0], left(2).y()), left(2)}, true);
    // Stage 2 stops at x 510 without a head: the wire of stage 3 runs along that vertical and
    // carries the single arrow into stage 4.
    wire(p, {right(2), QPointF(bus[1], right(2).y())}, false);
    wire(p, {right(3), QPointF(bus[1], right(3).y()), QPointF(bus[1], left(4).y()), left(4)}, true);
    down(p, 4);
    // The same join at x 760: stage 4 ends on the vertical and the wire of stage 5 carries the
    // arrow into stage 6.
    wire(p, {right(4), QPointF(bus[2], right(4).y())}, false);
    wire(p, {right(5), QPointF(bus[2], right(5).y()), QPointF(bus[2], left(6).y()), left(6)}, true);

    // The nodes come after the wires that meet at the buses, so the background fill hides any wire
    // passing beneath a disc.
    QPainterPath nodes;
    for (double x : G::kNodeX) nodes.addEllipse(QPointF(x, G::kNodeY), 5, 5);
    p.fillPath(nodes, ovColor(OvTheme::background));
    p.strokePath(nodes, linePen(ovColor(OvTheme::bloom), 1));
    const QColor soft = ovColor(OvTheme::bloomSoft);
    for (double x : G::kNodeX)
        QvBenchPainter::text(p, QStringLiteral("+"), x, G::kNodeY + 3, f8(), soft, 0.5);
    // Only the second node is captioned. Its y is fixed at 101 rather than derived from kNodeY, so
    // it does not follow if the nodes are moved.
    QvBenchPainter::text(p, QStringLiteral("MIX"), G::kNodeX[1], 101, f7(), soft, 0.5);

    down(p, 6);
    wire(p, {right(7), QPointF(bus[3], right(7).y()), QPointF(bus[3], left(8).y()), left(8)}, true);
    down(p, 8);
}

} // namespace MirelumeApp::QvBenchFull
