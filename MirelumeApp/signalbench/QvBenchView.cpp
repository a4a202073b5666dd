/*
 * Renders the bench off screen on a single-shot timer and shows the result, with child buttons and
 * a popup over the painted picture. Qt's show, hide, expose and environment events update loop_,
 * and the change it reports goes through apply, which starts or stops the timer; a timeout runs
 * frameStep and books the next one while the loop runs. frameStep ticks the poller first, then
 * draws and resolves the tooltip from that same state. The popup reads the same poller and
 * full-layout cache, and reports its closing through popoverClosed. Pointer moves only store
 * hover_, which the next frame reads.
 */
#include "signalbench/QvBenchView.h"

#include "signalbench/QvBenchCompact.h"
#include "signalbench/QvBenchFull.h"
#include "signalbench/model/QvBenchDiag.h"
#include "signalbench/model/QvBenchHitTest.h"
#include "signalbench/model/QvBenchPoll.h"
#include "signalbench/model/QvBenchSourceBuilders.h"
#include "signalbench/model/QvBenchTips.h"
#include "kit/KitAccessibility.h"
#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OvColor.h"
#include "kit/ViewEnvironment.h"
#include "model/OvTheme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace MirelumeApp {

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kPopoverMilliseconds = 250;
// The audio-timing panel in design space, drawn 1:1 in the popup.
constexpr QvBenchRect kSystemPanel{1016, 524, 252, 226};
// Width and height are zero because only the point matters: it is the button's centre, which
// detailsCentre maps to the view and layOutOverlay places the button around.
const QvBenchRect kDetailsDesign{1218, 747, 0, 0};

// The steady clock never steps back, so the differences taken in scheduleNextFrame hold even when
// the system time is changed.
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A lane's pick button: invisible, its whole rectangle clickable.
class LaneButton final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // Left empty so the lane drawn on the canvas below shows through; the button adds only the
    // click, cursor, tooltip and accessibility.
    void paintEvent(QPaintEvent*) override {}
};

// "Details" with the chevron, in the monospaced font scaled with the layout.
class DetailsButton final : public QAbstractButton {
public:
    explicit DetailsButton(QWidget* parent) : QAbstractButton(parent) { setText(QStringLiteral("Details")); }

    void setScale(qreal scale) {
        // A view too small for any layout still gets a drawable font.
        font_ = ovFont(std::max<qreal>(10 * scale, 1), OvWeight::regular, OvFontDesign::monospaced);
        setFont(font_);
        updateGeometry();
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(font_);
        const qreal icon = m.height();
        // The icon's square is one line height wide, 4 separates it from the text and 4 is left at
        // each side: text 48 wide at a line height of 13 gives 48 + 13 + 12 = 73 by 17. paintEvent
        // uses the same margins, so change both together.
        return QSize(static_cast<int>(std::ceil(m.horizontalAdvance(text()) + icon + 4 + 8)),
                     static_cast<int>(std::ceil(m.height() + 4)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QColor ink = ovColor(OvTheme::inkPrimary);
        const QFontMetricsF m(font_);
        const qreal icon = m.height();
        p.setFont(font_);
        p.setPen(ink);
        p.drawText(QRectF(4, 0, width() - 8, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        paintSymbol(p, QStringLiteral("chevron.up"), QPointF(width() - 4 - icon / 2, height() / 2.0),
                    icon * 0.8, ink);
    }

private:
    QFont font_ = ovFont(10, OvWeight::regular, OvFontDesign::monospaced);
};

} // namespace

// The audio-timing panel in its own popup window, redrawn four times a second from what the live
// frames last polled; it never ticks the poller.
class QvBenchView::Popover final : public QWidget {
public:
    // The view is the parent, so Qt deletes the popup with it. Qt itself closes a Qt::Popup on a
    // press outside, which is why closing is noticed in hideEvent and not only in
    // setShowsDiagnostics.
    explicit Popover(QvBenchView* view) : QWidget(view, Qt::Popup), view_(view) {
        setAccessibleName(QStringLiteral("Audio timing diagnostics"));
        setFixedSize(static_cast<int>(kSystemPanel.width), static_cast<int>(kSystemPanel.height));
        timer_ = new QTimer(this);
        timer_->setInterval(kPopoverMilliseconds);
        QObject::connect(timer_, &QTimer::timeout, this, [this] { render(); });
    }

    int renders() const { return renders_; }

    void render() {
        const qreal ratio = std::max<qreal>(devicePixelRatioF(), 1);
        const QSize pixels(static_cast<int>(std::ceil(width() * ratio)),
                           static_cast<int>(std::ceil(height() * ratio)));
        // The image is kept between renders and replaced when the pixel size changes, as on a
        // screen with another ratio: 252 x 226 points take 378 x 339 pixels at ratio 1.5.
        if (image_.size() != pixels) {
            image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            image_.setDevicePixelRatio(ratio);
        }
        image_.fill(Qt::transparent);
        // This is the cache the view's full-layout frames use too; it is refreshed from the poller
        // before drawSystem reads it.
        view_->fullCache_.refresh(*view_->poll_);
        {
            QPainter p(&image_);
            p.setRenderHint(QPainter::Antialiasing, true);
            // Moves the panel's design corner (1016, 524) to the popup's origin, so the panel is
            // drawn with its full-layout coordinates unchanged.
            p.translate(-kSystemPanel.x, -kSystemPanel.y);
            QvBenchFull::chromeSystem(p);
            QvBenchFull::drawSystem(p, *view_->poll_, view_->fullCache_);
        }
        ++renders_;
        update();
    }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // Rendering before the timer starts gives the first paint a current image; the first
        // timeout comes only 250 ms later.
        render();
        timer_->start();
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        timer_->stop();
        // Clears the view's flag however the popup was closed; otherwise setShowsDiagnostics(true)
        // would return early and the popup would not open again.
        view_->popoverClosed();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(QPointF(0, 0), image_);
    }

private:
    QvBenchView* view_;
    QTimer* timer_;
    QImage image_;
    int renders_ = 0;
};

QvBenchView::QvBenchView(OrvaneEngine* engine, void* analysisBuffer, std::shared_ptr<QvEngineFacade> facade,
                         QWidget* parent)
    : QWidget(parent), engine_(engine), analysisBuffer_(analysisBuffer), facade_(facade),
      clock_(&steadySeconds), diag_(QvBenchDiag::active()) {
    // The sources hold the facade weakly, each on its own; the view keeps no strong reference.
    poll_ = std::make_unique<QvBenchPoll>(engine, analysisBuffer, benchInputLevel(facade_),
                                          benchModSource(facade_), benchPluginSource(facade_),
                                          benchTelemetrySource(facade_));
    // The parameter is a strong reference of the constructor's own; it is dropped once the sources
    // are built, and facade_ keeps only a weak one.
    facade.reset();
    setObjectName(QStringLiteral("qv-signal-bench"));
    setAccessibleName(QStringLiteral("Signal Bench"));
    // Qt no longer erases the background before a paint, so paintEvent has to supply the pixels
    // itself, even before the first frame exists.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setMouseTracking(true);

    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    // Each frame books the next one after it has been drawn, so a slow frame delays its successor
    // instead of letting timeouts pile up.
    timer_->setSingleShot(true);
    QObject::connect(timer_, &QTimer::timeout, this, [this] {
        frameStep(clock_());
        if (loop_.running()) scheduleNextFrame();
    });

    for (int n = 0; n < 8; ++n) {
        auto* lane = new LaneButton(this);
        lane->setObjectName(QStringLiteral("qv-bench-lane-%1").arg(n));
        lane->setAccessibleName(QStringLiteral("Inspect modulation source %1").arg(n + 1));
        lane->setToolTip(
            QStringLiteral("Select source to highlight its destinations. Hover for all routes and depths."));
        lane->setCursor(Qt::PointingHandCursor);
        lane->setMouseTracking(true);
        lane->installEventFilter(this);
        AccessibleValueControl value;
        // Reads selectedMod_ at the time of asking, so the value needs no update when toggleLane
        // moves the selection to another lane.
        value.valueText = [this, n] { return selectedMod_ == n ? QStringLiteral("Selected") : QString(); };
        // The kit's value hook answers the value; pressing stays reachable as the control's action.
        value.customActions.emplace_back(QStringLiteral("Press"), [lane] { lane->click(); });
        setAccessibleValueControl(lane, std::move(value));
        QObject::connect(lane, &QAbstractButton::clicked, this, [this, n] { toggleLane(n); });
        lanes_[static_cast<std::size_t>(n)] = lane;
    }
    details_ = new DetailsButton(this);
    details_->setObjectName(QStringLiteral("qv-bench-details"));
    details_->setAccessibleName(QStringLiteral("Details"));
    details_->setMouseTracking(true);
    details_->installEventFilter(this);
    QObject::connect(details_, &QAbstractButton::clicked, this,
                     [this] { setShowsDiagnostics(!showsDiagnostics_); });
    // These come last: refreshCovered may reach timer_ through apply, and layOutOverlay uses the
    // eight lanes and details_.
    refreshCovered();
    layOutOverlay();
}

QvBenchView::~QvBenchView() {
    // Hiding calls popoverClosed on this view, so it is done while the view's members still exist;
    // the child widgets are deleted only later, in the QWidget destructor.
    if (popover_) popover_->hide();
    topLevelWatch_.release(this);
    if (activated_) poll_->setActive(false);
}

QRectF QvBenchView::overlayRect(QSizeF size, const QvBenchRect& design) {
    const auto f = QvBenchFullLayout::Frame::fit(size.width(), size.height());
    // The frame's scale applies to position and size, its offset to position only; a zero-size
    // design rectangle therefore still maps to a valid point.
    return {f.ox + design.x * f.scale, f.oy + design.y * f.scale, design.width * f.scale,
            design.height * f.scale};
}

QPointF QvBenchView::detailsCentre(QSizeF size) { return overlayRect(size, kDetailsDesign).topLeft(); }

void QvBenchView::setClock(std::function<double()> clock) {
    // An empty function selects the steady clock again, so clock_ can be called without a check.
    clock_ = clock ? std::move(clock) : &steadySeconds;
}

bool QvBenchView::timerActive() const { return timer_->isActive(); }

void QvBenchView::toggleLane(int lane) {
    selectedMod_ = selectedMod_ == lane ? std::nullopt : std::optional<int>(lane);
}

void QvBenchView::setShowsDiagnostics(bool shows) {
    if (shows == showsDiagnostics_) return;
    showsDiagnostics_ = shows;
    if (shows) {
        if (!popover_) popover_ = new Popover(this);
        // The popup is centred on the button with its lower edge 4 above it: a button top centre
        // at (900, 700) puts the 252 x 226 popup at (774, 470).
        const QPoint top = details_->mapToGlobal(QPoint(details_->width() / 2, 0));
        popover_->move(top.x() - popover_->width() / 2, top.y() - popover_->height() - 4);
        popover_->show();
    } else if (popover_ && popover_->isVisible()) {
        popover_->hide();
    }
}

void QvBenchView::popoverClosed() { showsDiagnostics_ = false; }

QWidget* QvBenchView::popover() const { return popover_ && popover_->isVisible() ? popover_ : nullptr; }

int QvBenchView::popoverRenders() const { return popover_ ? popover_->renders() : 0; }

void QvBenchView::frameStep(double now) {
    // At least 1 x 1, so a collapsed view still gets a frame image that a painter can open.
    const QSizeF size(std::max(width(), 1), std::max(height(), 1));
    const bool full = usesFullLayout(size.width(), size.height());
    QvBenchDiag* diag = diag_ && diag_->isEnabled() ? diag_ : nullptr;
    const std::uint64_t t0 = diag ? diag->hostNow() : 0;
    // Set before the tick, so the poller is ticked in the mode of the layout drawn below.
    poll_->fullMode = full;
    poll_->tick(now);
    const std::uint64_t t1 = diag ? diag->hostNow() : 0;

    const qreal ratio = std::max<qreal>(pixelRatio_.value_or(devicePixelRatioF()), 1);
    const QSize pixels(static_cast<int>(std::ceil(size.width() * ratio)),
                       static_cast<int>(std::ceil(size.height() * ratio)));
    // The ratio is compared as well as the size, because sizes are rounded up and two close ratios
    // can give the same pixel count while the painter scales differently.
    if (frameImage_.size() != pixels || frameImage_.devicePixelRatio() != ratio) {
        frameImage_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        frameImage_.setDevicePixelRatio(ratio);
    }
    textCache_.begin(QvBenchEnvironment::of(frameImage_));
    // The draw code finds this view's text cache through the published pointer; it is withdrawn
    // after the layout is drawn, so the pointer does not outlive the frame.
    QvBenchTextCache::publish(&textCache_);
    const QImage& chrome =
        full ? fullChrome_.image(size, ratio, diag) : compactChrome_.image(size, ratio, diag);
    // The chrome is the frame's first layer, replacing every pixel: with the same size and format
    // a copy of its bytes, far cheaper than Qt's blit of a whole canvas.
    const bool copied = chrome.size() == frameImage_.size() && chrome.format() == frameImage_.format() &&
                        chrome.bytesPerLine() == frameImage_.bytesPerLine();
    // Equal size, format and bytesPerLine mean the same memory layout, row padding included, so
    // one block copy fits. It runs before the painter opens because it writes straight into the
    // pixels.
    if (copied)
        std::memcpy(frameImage_.bits(), chrome.constBits(), static_cast<std::size_t>(chrome.sizeInBytes()));
    QPainter p(&frameImage_);
    if (!copied) {
        // Source mode replaces the previous frame's pixels, alpha included, where the default mode
        // would blend over them; the default is restored for the live layer.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPointF(0, 0), chrome);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    if (full)
        QvBenchFull::draw(p, size, *poll_, fullCache_, selectedMod_, diag);
    else
        QvBenchCompact::draw(p, size, *poll_, timelineRaster_, diag);
    QvBenchTextCache::publish(nullptr);
    const std::uint64_t t2 = diag ? diag->hostNow() : 0;

    QvBenchTipKey key = QvBenchTipKey::none();
    // The hover point is resolved after the tick and the drawing, so the tip describes the values
    // in this frame. Without a hover the key stays none and no tooltip is drawn.
    if (hover_) {
        key = full
                  ? QvBenchFull::tooltipKey(hover_->x(), hover_->y(), size.width(), size.height(), *poll_)
                  : QvBenchCompact::tooltipKey(hover_->x(), hover_->y(), size.width(), size.height(), *poll_);
    }
    tipCache_.refresh(key, [&] { return QvBenchTips::text(key, *poll_); });
    if (hover_) QvBenchTips::drawTooltip(p, tipCache_, *hover_, size);
    p.end();
    if (diag) {
        diag->addRegionTicks(QvBenchDiagRegion::tooltip, diag->hostNow() - t2);
        const std::uint64_t t3 = diag->hostNow();
        // The first figure is the tick, the second everything after it, tooltip included: t0 =
        // 100, t1 = 130 and t3 = 200 record 30 and 70.
        diag->record(t1 - t0, t3 - t1, full, size.width(), size.height());
    }
    ++frames_;
    update();
}

void QvBenchView::scheduleNextFrame() {
    // One frame period after the last one's due time and never sooner (whole milliseconds rounded
    // up), so there are at most 60 frames a second; a frame a whole period late starts afresh.
    const double now = clock_();
    // Counting from the due time keeps timer delays from adding up. With a frame due at 10.000 s
    // and the clock at 10.004, the next is due at 10.0167, so the wait of 12.7 ms becomes 13. At
    // 10.100 that time is over a period past, and the next is due at 10.1167.
    nextDue_ += kFrameSeconds;
    if (nextDue_ < now - kFrameSeconds) nextDue_ = now + kFrameSeconds;
    timer_->start(std::max(0, static_cast<int>(std::ceil((nextDue_ - now) * 1000.0))));
}

void QvBenchView::apply(QvVizLoopState::Change change) {
    using Change = QvVizLoopState::Change;
    switch (change) {
        case Change::started:
        case Change::resumed:
            // One period back, so the step in scheduleNextFrame lands on the present and the first
            // frame comes at once instead of catching up on the pause.
            nextDue_ = clock_() - kFrameSeconds;
            scheduleNextFrame();
            break;
        case Change::paused:
        case Change::stopped:
            timer_->stop();
            break;
        case Change::none:
            break;
    }
}

void QvBenchView::refreshCovered() {
    const bool covered = ViewEnvironment::get(this, Env::qvVizCovered);
    if (covered != loop_.covered()) apply(loop_.setCovered(covered));
}

void QvBenchView::watchWindow() { topLevelWatch_.follow(this, this); }

void QvBenchView::refreshExposure() {
    QWidget* top = window();
    QWindow* handle = top ? top->windowHandle() : nullptr;
    apply(loop_.setMinimised(top && top->isMinimized()));
    // A window without a native handle counts as not exposed; eventFilter calls this again on the
    // watched window's Expose event.
    apply(loop_.setExposed(handle && handle->isExposed()));
}

void QvBenchView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!activated_) {
        activated_ = true;
        poll_->setActive(true);
    }
    watchWindow();
    QWidget* top = window();
    QWindow* handle = top ? top->windowHandle() : nullptr;
    // Minimised, exposed and covered are brought up to date before setInWindow, so the change
    // applied last is judged on the window's present state.
    loop_.setMinimised(top && top->isMinimized());
    loop_.setExposed(handle && handle->isExposed());
    refreshCovered();
    apply(loop_.setInWindow(true));
}

void QvBenchView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    apply(loop_.setInWindow(false));
}

void QvBenchView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isVisible()) refreshExposure();
}

bool QvBenchView::event(QEvent* event) {
    if (event->type() == EnvironmentChangeEvent::eventType() &&
        static_cast<EnvironmentChangeEvent*>(event)->is(Env::qvVizCovered))
        refreshCovered();
    else if (event->type() == QEvent::ParentChange)
        refreshCovered();
    return QWidget::event(event);
}

bool QvBenchView::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (topLevelWatch_.watches(watched) && isVisible() &&
        (type == QEvent::Expose || type == QEvent::WindowStateChange)) {
        // Let the window take the event first, then read its new state.
        QTimer::singleShot(0, this, [this] {
            // Checked again because the view may have been hidden before the queued call runs;
            // with this as its context the call is dropped if the view is destroyed.
            if (isVisible()) refreshExposure();
        });
    }
    // The buttons lie over the lanes: the pointer over them still hovers the canvas below.
    if (type == QEvent::MouseMove) {
        // Button coordinates become view coordinates, the space tooltipKey expects. The event is
        // not consumed here, so the button still handles the move.
        if (auto* button = qobject_cast<QWidget*>(watched); button && button->parentWidget() == this)
            hover_ = button->mapToParent(static_cast<QMouseEvent*>(event)->position());
    }
    return QWidget::eventFilter(watched, event);
}

void QvBenchView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (frameImage_.isNull())
        p.fillRect(rect(), ovColor(OvTheme::background));
    else
        p.drawImage(QPointF(0, 0), frameImage_);
}

void QvBenchView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutOverlay();
}

void QvBenchView::layOutOverlay() {
    const QSizeF size(width(), height());
    const bool full = usesFullLayout(size.width(), size.height());
    for (int n = 0; n < 8; ++n) {
        QAbstractButton* lane = lanes_[static_cast<std::size_t>(n)];
        lane->setGeometry(overlayRect(size, QvBenchFullLayout::modLane(n)).toRect());
        lane->setVisible(full);
    }
    const auto f = QvBenchFullLayout::Frame::fit(size.width(), size.height());
    // The font is scaled before sizeHint is asked, since sizeHint measures that font.
    static_cast<DetailsButton*>(details_)->setScale(f.scale);
    const QSize natural = details_->sizeHint();
    const QPointF centre = detailsCentre(size);
    // Centres the button and rounds to whole points: a 73 x 17 button around (1218, 747) starts at
    // 1181.5, 738.5 and is placed at (1182, 739).
    details_->setGeometry(static_cast<int>(std::lround(centre.x() - natural.width() / 2.0)),
                          static_cast<int>(std::lround(centre.y() - natural.height() / 2.0)), natural.width(),
                          natural.height());
    details_->setVisible(full);
    // The popup belongs to the Details button, so it closes when a resize to the compact layout
    // hides that button.
    if (!full && showsDiagnostics_) setShowsDiagnostics(false);
}

void QvBenchView::mouseMoveEvent(QMouseEvent* event) {
    hover_ = event->position();
    QWidget::mouseMoveEvent(event);
}

void QvBenchView::leaveEvent(QEvent* event) {
    hover_.reset();
    QWidget::leaveEvent(event);
}

} // namespace MirelumeApp
