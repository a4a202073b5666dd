#pragma once
// The machined metal drawings: the knob's dial face (well, cap, sweep highlight, engraved track,
// value arc, driven rings and pointer), the brushed knob cap and the fader cap. The many-layered
// parts (well, cap with its shadow, engraved track, fader cap with its shadow) are flattened once
// per size, state and pixel ratio into a layer cache.
#include "kit/PaintHelpers.h"
#include "model/OvTheme.h"

#include <QPainter>

#include <vector>

namespace MirelumeApp {

// One driven ring as the dial draws it.
struct DialRingPaint {
    double frame = 0;
    double arcWidth = 0;
    double glowWidth = 0;
    double sweepDegrees = 0;
    double arcOpacity = 0;
    double glowOpacity = 0;
    OvRgb tint;
    bool operator==(const DialRingPaint&) const = default;
};

struct DialPaintState {
    double size = 48;
    float value = 0;
    // 0 at rest, 1 while dragged (eased in between): the 1.05 scale, the glows, the arc's colour.
    double activeAmount = 0;
    bool active = false;
    double sweep = 0; // degrees
    OvRgb pointer;
    std::vector<DialRingPaint> rings; // automation first, then movement
    bool operator==(const DialPaintState&) const = default;
};

// The flattened layers of every knob and fader in the process (main thread): knobs of one size
// share their well, cap and track, faders their cap and groove.
LayerCache& machinedLayerCache();

// One knob's dial. At rest the face is drawn once into an image of its own and copied while
// nothing that shapes it changes (its state, the device scale, where its centre falls between
// device pixels): everything on a resting dial blends normally, so the copy lands as the drawing
// would. While dragged or easing, on a turned or unevenly scaled painter, or under an opacity or
// blend of the painter's own, it is drawn directly.
class DialPainter {
public:
    static constexpr int capSpokes = 84;
    // Draws the face centred on `centre`.
    void paint(QPainter& p, QPointF centre, const DialPaintState& state);
    // Always draws the face itself.
    void paintDirectly(QPainter& p, QPointF centre, const DialPaintState& state);
    LayerCache& cache() { return machinedLayerCache(); }
    // How many times the resting face was drawn into its image (tests).
    int restingFaceDraws() const { return restingFaceDraws_; }

private:
    QImage restingFace_;
    DialPaintState restingState_;
    qreal restingScale_ = 0;
    QPointF restingOffset_;
    int restingFaceDraws_ = 0;
};

// A brushed cap of diameter rect.width() (clipped to its circle).
void paintBrushedMetalCap(QPainter& p, const QRectF& rect, int spokes);
// The fader's cap in `rect` (clipped to its rounded rectangle).
void paintMachinedFaderCap(QPainter& p, const QRectF& rect);

// A clockwise arc on the circle inscribed in `rect`, angles clockwise from 12 o'clock in degrees.
QPainterPath clockwiseArc(const QRectF& rect, double fromDegrees, double toDegrees);
// The image's shape filled with `colour` and blurred (same size as the image).
QImage shadowImage(const QImage& layer, const QColor& colour, qreal radiusPoints);

} // namespace MirelumeApp
