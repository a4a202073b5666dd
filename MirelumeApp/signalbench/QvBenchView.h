#pragma once
// The Signal Bench in the editor's hero area. It owns the bench's poller (built once from the
// engine, the analysis ring and sources made from the facade, which it holds only weakly) and its
// per-view caches, and runs the frame loop: at most 60 frames a second, each ticking the poller
// once and then drawing the compact layout, or from 900 x 560 points the full one, over its static
// chrome into the view's frame image, with the hover tooltip on top. `paintEvent` only shows the
// last frame, so an expose never ticks the poller. Frames pause while an overlay covers the hero
// (`qvVizCovered`) or the window is hidden, minimised or not exposed; the poller stays active
// meanwhile and is switched off once, when the view goes. In the full layout eight transparent
// buttons over the modulation lanes pick a source to highlight, and "Details" opens the
// audio-timing panel in a popup. Main thread only.
#include "kit/TopLevelWatch.h"
#include "signalbench/QvBenchCompactChrome.h"
#include "signalbench/QvBenchFullCache.h"
#include "signalbench/QvBenchFullChrome.h"
#include "signalbench/QvBenchTextCache.h"
#include "signalbench/QvBenchTimelineRaster.h"
#include "signalbench/QvBenchTooltip.h"
#include "signalbench/model/QvBenchFullLayout.h"
#include "model/QvVizLoopState.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

struct OrvaneEngine;
class QAbstractButton;
class QTimer;
class QWindow;

namespace MirelumeApp {

class QvBenchDiag;
class QvBenchPoll;
class QvEngineFacade;

class QvBenchView final : public QWidget {
public:
    QvBenchView(OrvaneEngine* engine, void* analysisBuffer, std::shared_ptr<QvEngineFacade> facade,
                QWidget* parent = nullptr);
    ~QvBenchView() override;

    // Whether a canvas of this size uses the full layout.
    static bool usesFullLayout(double width, double height) { return width >= 900 && height >= 560; }
    // A design-space rectangle of the full layout on a `size` view, in view points (unrounded).
    static QRectF overlayRect(QSizeF size, const QvBenchRect& design);
    // The Details button's centre on a `size` view.
    static QPointF detailsCentre(QSizeF size);

    // The clock the frames are timed on (monotonic seconds); the steady clock by default.
    void setClock(std::function<double()> clock);
    // The self-measurement recorder, or none; the process's recorder while QV_BENCH_DIAG is 1.
    void setDiag(QvBenchDiag* diag) { diag_ = diag; }
    // Draws frames at this device pixel ratio instead of the window's (pictures, benchmarks).
    void setPixelRatio(std::optional<qreal> ratio) { pixelRatio_ = ratio; }
    // One frame at `now` on the view's clock: tick, draw, tooltip, measure; then a repaint.
    void frameStep(double now);

    OrvaneEngine* engine() const { return engine_; }
    void* analysisBuffer() const { return analysisBuffer_; }
    const std::weak_ptr<QvEngineFacade>& facade() const { return facade_; }
    QvBenchPoll& poll() { return *poll_; }
    const QvBenchPoll& poll() const { return *poll_; }
    bool covered() const { return loop_.covered(); }
    // Frames are due (shown, exposed, not minimised, not covered).
    bool running() const { return loop_.running(); }
    bool timerActive() const;
    int framesDrawn() const { return frames_; }
    bool fullLayout() const { return usesFullLayout(width(), height()); }
    const QImage& frameImage() const { return frameImage_; }
    const QvBenchTooltipCache& tooltipCache() const { return tipCache_; }
    std::optional<QPointF> hover() const { return hover_; }
    void setHover(std::optional<QPointF> point) { hover_ = point; }
    std::optional<int> selectedMod() const { return selectedMod_; }
    // A lane button's action: selects the lane, or clears the selection when it is already selected.
    void toggleLane(int lane);
    bool showsDiagnostics() const { return showsDiagnostics_; }
    void setShowsDiagnostics(bool shows);
    // The open timing popup, or none.
    QWidget* popover() const;
    // Renders of the popup's panel so far.
    int popoverRenders() const;
    QAbstractButton* laneButton(int lane) const { return lanes_[static_cast<std::size_t>(lane)]; }
    QAbstractButton* detailsButton() const { return details_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class Popover;

    void apply(QvVizLoopState::Change change);
    void scheduleNextFrame();
    void watchWindow();
    void refreshExposure();
    void refreshCovered();
    void layOutOverlay();
    void popoverClosed();

    OrvaneEngine* engine_;
    void* analysisBuffer_;
    std::weak_ptr<QvEngineFacade> facade_;
    std::unique_ptr<QvBenchPoll> poll_;
    bool activated_ = false;

    QvVizLoopState loop_;
    QTimer* timer_ = nullptr;
    std::function<double()> clock_;
    double nextDue_ = 0;
    QvBenchDiag* diag_ = nullptr;
    std::optional<qreal> pixelRatio_;
    int frames_ = 0;
    TopLevelWatch topLevelWatch_;

    std::optional<QPointF> hover_;
    std::optional<int> selectedMod_;
    bool showsDiagnostics_ = false;

    QvBenchTooltipCache tipCache_;
    QvBenchTimelineRaster timelineRaster_;
    QvBenchFullCache fullCache_;
    QvBenchTextCache textCache_;
    QvBenchCompactChrome compactChrome_;
    QvBenchFullChrome fullChrome_;
    QImage frameImage_;

    std::array<QAbstractButton*, 8> lanes_{};
    QAbstractButton* details_ = nullptr;
    Popover* popover_ = nullptr;
};

} // namespace MirelumeApp
