/*
 * Computes each place from the one enclosing it, section box to card to well, so moving a box
 * carries its cards and wells along.
 */
#include "signalbench/model/QvBenchFullChainGeometry.h"

#include <cmath>

namespace MirelumeApp::QvBenchFullChainGeometry {

QvBenchRect sectionBox(int c) { return {22.0 + 250.0 * c, 60, 228, 174}; }

QvBenchRect card(QvBenchStage stage) {
    // For raw value 5 the box is 2 at x 522 and the row is 1, which puts the card at (530, 155).
    const QvBenchRect box = sectionBox(static_cast<int>(benchIndex(stage) / 2));
    return {box.x + 8, 83.0 + 72.0 * row(stage), 212, 64};
}

QvBenchRect sparkWell(QvBenchStage stage) {
    const QvBenchRect c = card(stage);
    return {c.x + 7, c.y + 22, 67, 26};
}

QvBenchRect meterWell(QvBenchStage stage) {
    const QvBenchRect c = card(stage);
    return {c.x + 83, c.y + 17, 19, 35};
}

double cardDbY(float db, const QvBenchRect& well) {
    float t = (db + 60.0f) / 60.0f;
    if (std::isnan(t) || t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    return well.maxY() - well.height * static_cast<double>(t);
}

} // namespace MirelumeApp::QvBenchFullChainGeometry
