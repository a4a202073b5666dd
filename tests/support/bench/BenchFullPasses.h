#pragma once
// The full layout's two passes as far as the panels built so far go, in the order the real passes
// call them: the chrome (background in canvas points, then the design frame, the header chrome and
// the signal-flow chrome) and the live frame (cache refresh, the design frame, header values,
// signal flow, status line); and the timing popover's canvas (translated to the system panel,
// refresh, chrome, live).
#include "bench/QvBenchFull.h"
#include "bench/QvBenchFullCache.h"
#include "bench/QvBenchTextCache.h"
#include "bench/model/QvBenchPoll.h"
#include "kit/OvColor.h"

#include <QPainter>
#include <QPainterPath>

namespace MirelumeTest {

inline void drawFullChrome(QPainter& p, QSizeF size) {
    using namespace MirelumeApp;
    p.save();
    QPainterPath background;
    background.addRoundedRect(QRectF(QPointF(0, 0), size), 6, 6);
    p.fillPath(background, ovColor(OvTheme::background));
    const QvBenchFullLayout::Frame frame = QvBenchFullLayout::Frame::fit(size.width(), size.height());
    QvBenchFull::applyFrame(p, frame);
    QvBenchFull::chromeHeader(p, frame);
    QvBenchFull::chromeChain(p);
    p.restore();
}

inline void drawFullFrame(QPainter& p, QSizeF size, const MirelumeApp::QvBenchPoll& poll,
                          MirelumeApp::QvBenchFullCache& cache) {
    using namespace MirelumeApp;
    p.save();
    cache.refresh(poll);
    QvBenchFull::applyFrame(p, QvBenchFullLayout::Frame::fit(size.width(), size.height()));
    const double now = poll.lastTickTime;
    QvBenchFull::drawHeader(p, poll, cache);
    QvBenchFull::drawChain(p, poll, now, cache);
    QvBenchFull::drawStatus(p, poll);
    p.restore();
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
