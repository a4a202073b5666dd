/*
 * Draws one mark, a rounded tile with three open arcs around a solid core, in two forms: as SVG
 * text and as a Qt image of a requested size. Both work from the same constants in canvas units,
 * so a change to the geometry or colours there reaches both. The shapes themselves are written out
 * twice, in the same back-to-front order, so a change to how they are drawn must be made in
 * markSvg and in markImage alike.
 */
#include "MirelumeMark.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace mirelume_desktop {
namespace {

// Everything in units of a 256-unit canvas.
constexpr double kCanvas = 256.0;
// The inset applies on both sides, leaving a tile 256 - 2 * 16 = 224 units wide.
constexpr double kTileInset = 16.0;
constexpr double kTileRadius = 52.0;
constexpr double kCentreX = 128.0;
constexpr double kCentreY = 128.0;

struct Rgb {
    int r, g, b;
};
// The editor's own palette: its background and card surfaces, the ink, the accent and the bloom.
constexpr Rgb kTileTop{28, 29, 33};
constexpr Rgb kTileBottom{10, 11, 13};
constexpr Rgb kTileEdge{52, 53, 58};
constexpr Rgb kAccent{223, 106, 60};
constexpr Rgb kAccentSoft{243, 147, 95};
constexpr Rgb kBloom{212, 164, 74};
constexpr Rgb kInk{232, 220, 196};

// A ripple: an arc around the centre, open towards the lower left where the sound leaves.
struct Ripple {
    double radius;
    double width;
    double startDegrees; // counter-clockwise from three o'clock
    double spanDegrees;
    Rgb colour;
    double opacity;
};
// Angles may run past 360. The first arc goes from 250 to 540, which is 180, leaving 70 degrees
// open; the others leave 94 and 118. The three gaps all centre on 215 degrees, so start and span
// have to change together to keep them in line.
constexpr std::array<Ripple, 3> kRipples{{
    {44.0, 12.0, 250.0, 290.0, kAccent, 1.0},
    {70.0, 9.0, 262.0, 266.0, kAccentSoft, 0.85},
    {94.0, 6.0, 274.0, 242.0, kBloom, 0.7},
}};
// The core ends at 20 and the innermost arc, 12 wide around 44, begins at 38, so 18 units stay
// clear between them.
constexpr double kCoreRadius = 20.0;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// A point on a ripple in canvas units (y grows downwards, angles counter-clockwise as on a dial).
std::array<double, 2> pointAt(double radius, double degrees) {
    // The sine is subtracted because y grows downwards: at radius 44, 90 degrees gives y = 84,
    // above the centre.
    return {kCentreX + radius * std::cos(radians(degrees)), kCentreY - radius * std::sin(radians(degrees))};
}

std::string rgbText(Rgb c) {
    char text[16];
    // Two padded digits per channel keep small values valid: 10, 11, 13 becomes #0a0b0d.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

QColor qcolor(Rgb c, double opacity = 1.0) {
    // Opacity from 0 to 1 becomes an alpha from 0 to 255, rounded: 0.85 gives 217.
    return QColor(c.r, c.g, c.b, static_cast<int>(std::lround(opacity * 255)));
}

} // namespace

std::string markSvg() {
    const double tile = kCanvas - 2 * kTileInset;
    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg +=
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
    svg += "  <defs>\n    <linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n";
    svg += "      <stop offset=\"0\" stop-color=\"" + rgbText(kTileTop) + "\"/>\n";
    svg += "      <stop offset=\"1\" stop-color=\"" + rgbText(kTileBottom) + "\"/>\n";
    svg += "    </linearGradient>\n  </defs>\n";
    svg += "  <rect x=\"" + number(kTileInset) + "\" y=\"" + number(kTileInset) + "\" width=\"" +
           number(tile) + "\" height=\"" + number(tile) + "\" rx=\"" + number(kTileRadius) +
           "\" fill=\"url(#tile)\" stroke=\"" + rgbText(kTileEdge) + "\" stroke-width=\"2\"/>\n";
    for (const Ripple& ripple : kRipples) {
        const auto from = pointAt(ripple.radius, ripple.startDegrees);
        const auto to = pointAt(ripple.radius, ripple.startDegrees + ripple.spanDegrees);
        // Two arcs of the same radius and direction flag rules join the end points, so SVG needs
        // to be told to take the one over 180 degrees. The current spans of 290, 266 and 242 all
        // set the flag.
        const int largeArc = ripple.spanDegrees > 180.0 ? 1 : 0;
        // Counter-clockwise on the dial is anticlockwise on screen: SVG's sweep flag 0.
        svg += "  <path d=\"M " + number(from[0]) + " " + number(from[1]) + " A " + number(ripple.radius) +
               " " + number(ripple.radius) + " 0 " + std::to_string(largeArc) + " 0 " + number(to[0]) + " " +
               number(to[1]) + "\" fill=\"none\" stroke=\"" + rgbText(ripple.colour) +
               "\" stroke-opacity=\"" + number(ripple.opacity) + "\" stroke-width=\"" + number(ripple.width) +
               "\" stroke-linecap=\"round\"/>\n";
    }
    svg += "  <circle cx=\"" + number(kCentreX) + "\" cy=\"" + number(kCentreY) + "\" r=\"" +
           number(kCoreRadius) + "\" fill=\"" + rgbText(kInk) + "\"/>\n";
    svg += "</svg>\n";
    return svg;
}

QImage markImage(int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; clearing them also leaves the area outside the
    // rounded tile transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on everything is in canvas units, pen widths included: at 64 pixels the scale is
    // 0.25 and the 12-unit arc is 3 pixels wide. kCanvas is a double, so the division keeps its
    // fraction.
    painter.scale(pixels / kCanvas, pixels / kCanvas);

    const double tile = kCanvas - 2 * kTileInset;
    // The gradient is placed in canvas units, from y = 16 to 240, to match the SVG one, which
    // spans the tile's own box from 0 to 1.
    QLinearGradient fill(0, kTileInset, 0, kTileInset + tile);
    fill.setColorAt(0, qcolor(kTileTop));
    fill.setColorAt(1, qcolor(kTileBottom));
    painter.setBrush(fill);
    painter.setPen(QPen(qcolor(kTileEdge), 2.0));
    painter.drawRoundedRect(QRectF(kTileInset, kTileInset, tile, tile), kTileRadius, kTileRadius);

    painter.setBrush(Qt::NoBrush);
    for (const Ripple& ripple : kRipples) {
        QPen pen(qcolor(ripple.colour, ripple.opacity), ripple.width);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // drawArc takes the square around the full circle: for radius 44 it starts at 84 and is 88
        // wide.
        const QRectF box(kCentreX - ripple.radius, kCentreY - ripple.radius, 2 * ripple.radius,
                         2 * ripple.radius);
        // Qt's arcs run counter-clockwise in sixteenths of a degree, as the dial angles above.
        painter.drawArc(box, static_cast<int>(std::lround(ripple.startDegrees * 16)),
                        static_cast<int>(std::lround(ripple.spanDegrees * 16)));
    }
    // Otherwise the last arc's 6-unit pen would outline the core and push its edge from 20 to 23.
    painter.setPen(Qt::NoPen);
    painter.setBrush(qcolor(kInk));
    painter.drawEllipse(QPointF(kCentreX, kCentreY), kCoreRadius, kCoreRadius);
    return image;
}

} // namespace mirelume_desktop
