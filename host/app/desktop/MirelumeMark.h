#pragma once
// The product's mark, drawn once from one description: a dark tile with the resonator's ripples
// around a struck centre. The desktop's icons (the SVG and every PNG size) come from here, so
// the sizes never drift apart.

#include <string>

class QImage;

namespace mirelume_desktop {

// The mark as an SVG document on a 256 × 256 canvas.
std::string markSvg();

// The mark drawn at `pixels` × `pixels` with transparency around the tile.
QImage markImage(int pixels);

} // namespace mirelume_desktop
