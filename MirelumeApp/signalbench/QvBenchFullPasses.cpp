// The full layout's two passes: the chrome (everything static, drawn when the canvas size changes)
// and the live frame, each calling the panels in a fixed order. The timing panel is drawn by
// neither; it has its own popover canvas.
#include "signalbench/QvBenchFull.h"

#include "signalbench/QvBenchFullCache.h"
#include "signalbench/model/QvBenchDiag.h"
#include "signalbench/model/QvBenchPoll.h"
#include "kit/OvColor.h"

#include <QPainter>

namespace MirelumeApp::QvBenchFull {

void drawChrome(QPainter& p, QSizeF size) {
    p.save();
    // In canvas points, before the frame: the background covers the whole canvas.
    QPainterPath background;
    background.addRoundedRect(QRectF(QPointF(0, 0), size), 6, 6);
    p.fillPath(background, ovColor(OvTheme::background));
    const QvBenchFullLayout::Frame frame = QvBenchFullLayout::Frame::fit(size.width(), size.height());
    p.translate(frame.ox, frame.oy);
    p.scale(frame.scale, frame.scale);
    chromeHeader(p, frame);
    chromeChain(p);
    chromeMod(p);
    chromeParticles(p);
    chromeNotes(p);
    chromeSpectrum(p);
    p.restore();
}

void draw(QPainter& p, QSizeF size, const QvBenchPoll& poll, QvBenchFullCache& cache,
          std::optional<int> selectedMod) {
    draw(p, size, poll, cache, selectedMod, QvBenchDiag::active());
}

void draw(QPainter& p, QSizeF size, const QvBenchPoll& poll, QvBenchFullCache& cache,
          std::optional<int> selectedMod, QvBenchDiag* diag) {
    QvBenchDiag* on = diag && diag->isEnabled() ? diag : nullptr;
    std::uint64_t mark = on ? on->hostNow() : 0;
    // Adds the time since the mark to `region` and starts the next from a fresh reading, so the
    // bookkeeping is not counted in the next region.
    const auto lap = [&](QvBenchDiagRegion region) {
        if (!on) return;
        on->addRegionTicks(region, on->hostNow() - mark);
        mark = on->hostNow();
    };
    p.save();
    cache.refresh(poll);
    applyFrame(p, QvBenchFullLayout::Frame::fit(size.width(), size.height()));
    const double now = poll.lastTickTime;
    drawHeader(p, poll, cache);
    lap(QvBenchDiagRegion::header);
    drawChain(p, poll, now, cache);
    lap(QvBenchDiagRegion::chain);
    drawMod(p, poll, selectedMod);
    lap(QvBenchDiagRegion::mod);
    drawParticles(p, poll, now, cache, selectedMod);
    lap(QvBenchDiagRegion::particles);
    drawNotes(p, poll, now, cache);
    lap(QvBenchDiagRegion::notes);
    drawSpectrum(p, poll, on);
    // The spectrum panel timed its own regions.
    if (on) mark = on->hostNow();
    drawStatus(p, poll);
    lap(QvBenchDiagRegion::system);
    p.restore();
}

} // namespace MirelumeApp::QvBenchFull
