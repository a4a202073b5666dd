#pragma once
// The full layout's two passes as the tests call them (the chrome, and the live frame without a
// diagnostics recorder), and the timing popover's canvas (translated to the system panel, refresh,
// chrome, live).
#include "signalbench/QvBenchFull.h"
#include "signalbench/QvBenchFullCache.h"
#include "signalbench/QvBenchTextCache.h"
#include "signalbench/model/QvBenchPoll.h"
#include "kit/OvColor.h"

#include <QPainter>
#include <QPainterPath>

#include <optional>

namespace MirelumeTest {

inline void drawFullChrome(QPainter& p, QSizeF size) { MirelumeApp::QvBenchFull::drawChrome(p, size); }

// The frame pass without a diagnostics recorder.
inline void drawFullFrame(QPainter& p, QSizeF size, const MirelumeApp::QvBenchPoll& poll,
                          MirelumeApp::QvBenchFullCache& cache,
                          std::optional<int> selectedMod = std::nullopt) {
    MirelumeApp::QvBenchFull::draw(p, size, poll, cache, selectedMod, nullptr);
}

// The popover's 252 x 226 canvas.
inline void drawTimingPopover(QPainter& p, const MirelumeApp::QvBenchPoll& poll,
                              MirelumeApp::QvBenchFullCache& cache) {
    using namespace MirelumeApp;
    p.save();
    p.translate(-1016, -524);
    if (QvBenchTextCache* text = QvBenchTextCache::active) text->setTransform(1, QPointF(-1016, -524));
    cache.refresh(poll);
    QvBenchFull::chromeSystem(p);
    QvBenchFull::drawSystem(p, poll, cache);
    p.restore();
}

} // namespace MirelumeTest
