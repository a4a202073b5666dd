/*
 * Shows the visualizer's picture in a Qt widget and passes pointer strums on to it. A single-shot
 * timer runs frameStep, which steps core_, reads the drawn pixels back into frame_ and asks for a
 * repaint; paintEvent then only copies that image or writes a placeholder. Show, hide, expose and
 * minimise events go into loop_, and apply turns the change it reports into starting or stopping
 * the timer. Mouse events only alter strum_, whose touch the next step picks up.
 */
#include "vizhost/QvVizHostView.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "kit/KitFonts.h"
#include "visualizers/gpu/QvVizDeviceFacts.h"

namespace MirelumeApp {

using OrvaneKit::VisualizerSkinID;

namespace {

// The frame schedule reads this clock directly, even when options_.clock has been replaced,
// because the timer runs in real time. Being steady, it does not jump when the system time is set.
double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

const QColor kClear(9, 10, 15);

} // namespace

QvVizHostSwitches QvVizHostSwitches::from(const QvEnvironment& env) {
    return {envSwitchOn(env, "QV_D4_STRUM_LOG"), envSwitchOn(env, "QV_D4_STRUM_DRIVE"),
            envSwitchOn(env, "QV_VIZ_DIAG")};
}

// Read once, at the first call; later changes to the environment are not seen.
const QvVizHostSwitches& QvVizHostSwitches::process() {
    static const QvVizHostSwitches switches = from(processEnvironment());
    return switches;
}

std::vector<VisualizerSkinID> QvVizHostView::selectableSkins() { return QvVizDeviceFacts::selectableSkins(); }

QvVizHostView::QvVizHostView(OrvaneEngine* engine, void* analysisBuffer, QWidget* parent)
    : QvVizHostView(engine, analysisBuffer, Options{}, parent) {}

QvVizHostView::QvVizHostView(OrvaneEngine* engine, void* analysisBuffer, Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), engine_(engine),
      strum_(engine, options_.clock ? options_.clock : std::function<double()>(monotonicSeconds)) {
    // strum_ was constructed before this line, so its initialiser picks the same fallback itself.
    // From here on options_.clock can be called without a test.
    if (!options_.clock) options_.clock = monotonicSeconds;
    // The picker's hi-res offer asks this machine's GPU (lazily, once per run).
    static const bool hiResConnected = (QvVizDeviceFacts::connectHiResSetting(), true);
    (void)hiResConnected;
    // Qt no longer erases the background, so paintEvent has to cover the whole rectangle on each
    // path.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    resize(640, 360);

    diagnostics_ = std::make_unique<QvVizDiagnostics>(options_.diagnostics);
    if (diagnostics_->on()) {
        overlay_ = new QLabel(this);
        overlay_->setObjectName(QStringLiteral("qv-viz-diagnostics"));
        overlay_->setFont(ovFont(11));
        overlay_->setStyleSheet(
            QStringLiteral("QLabel { color: rgb(0, 255, 0); background-color: rgba(0, 0, 0, "
                           "115); border-radius: 3px; padding-left: 3px; }"));
        // Without this the label would swallow presses made on top of it, and no strum could start
        // there.
        overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The callback keeps a plain pointer to the label, so it must be cleared before the label
        // goes; the destructor does that.
        diagnostics_->overlay = [label = overlay_](const std::string& text) {
            label->setText(QString::fromStdString(text));
        };
    }

    QvVizHostCore::Setup setup;
    setup.engine = engine;
    setup.analysisBuffer = analysisBuffer;
    setup.device = options_.device;
    setup.feedProbe = options_.switches.feedDiag;
    setup.probeSink = options_.lines;
    setup.replaySeed = options_.replaySeed;
    setup.factory = options_.factory;
    setup.library = options_.library;
    setup.prepareInBackground = options_.prepareInBackground;
    core_ = std::make_unique<QvVizHostCore>(std::move(setup), *diagnostics_, options_.clock());
    // setSkin returns early for the skin already in place, so the first skin's exciter has to be
    // pushed here.
    if (engine_) strum_.pushExciter(core_->skin());
    if (core_->fatal()) loop_.setFatal();

    link_ = new QTimer(this);
    link_->setTimerType(Qt::PreciseTimer);
    // Each firing sets the next delay itself, which a repeating timer with a fixed interval could
    // not do.
    link_->setSingleShot(true);
    QObject::connect(link_, &QTimer::timeout, this, [this] { linkFired(); });
    diagnostics_->updateOverlayText();
    layoutOverlay();
    // Until its first picture, a host preparing in the background tells a window's screenshot to wait.
    setProperty(kPreparingPictureProperty, options_.prepareInBackground && !core_->fatal());
}

// The subscription ends first, so no skin change reaches a half-destroyed view. The label is a
// child that QWidget deletes after this body, hence the overlay callback is dropped here.
QvVizHostView::~QvVizHostView() {
    following_.cancel();
    diagnostics_->overlay = nullptr;
    diagnostics_->suspend();
    topLevelWatch_.release(this);
}

bool QvVizHostView::timerActive() const { return link_->isActive(); }

void QvVizHostView::scheduleNextFrame() {
    // Whole milliseconds alternate between 16 and 17 so that the frames keep 60 a second on
    // average; a frame that ran late moves the schedule instead of bunching the next ones.
    const double now = monotonicSeconds();
    nextDue_ += 1.0 / kFramesPerSecond;
    // A timer firing a little late keeps the schedule; a whole frame behind starts it afresh.
    if (nextDue_ < now - 1.0 / kFramesPerSecond) nextDue_ = now;
    // With nextDue_ moved from 10.0000 to 10.0167 and now at 10.002, the delay is 14.7 ms, rounded
    // to 15. At 10.020 the frame is 3 ms late, and the clamp makes it fire at once with the
    // schedule kept. At 10.040 it is over a frame late, so nextDue_ has become now.
    link_->start(std::max(0, static_cast<int>(std::lround((nextDue_ - now) * 1000.0))));
}

void QvVizHostView::linkFired() {
    frameStep();
    // Tested after the step, since the step itself can turn the loop fatal and stop the timer.
    if (loop_.running()) scheduleNextFrame();
}

void QvVizHostView::setSkin(VisualizerSkinID skin) {
    if (skin == core_->skin()) return;
    core_->setSkin(skin);
    strum_.pushExciter(skin);
    // Built in the background, the new skin takes over from the last picture with its first frame.
    if (!core_->preparesInBackground()) frame_ = QImage();
    update();
}

// The callback holds this view, so the subscription kept in following_ must not outlive it.
void QvVizHostView::followSkin(foundation::Published<VisualizerSkinID>& selection) {
    following_ = selection.subscribe([this](const VisualizerSkinID& skin) { setSkin(skin); });
}

void QvVizHostView::setCovered(bool covered) {
    if (covered == loop_.covered()) return;
    apply(loop_.setCovered(covered));
}

void QvVizHostView::setPatchProvider(std::function<VizPatchState()> provider) {
    core_->feed().patchProvider = std::move(provider);
}

void QvVizHostView::setVocalLink(std::shared_ptr<VizVocalLink> link) {
    core_->feed().vocalLink = std::move(link);
}

void QvVizHostView::setRecordingSession(std::shared_ptr<QvRecordingSession> session) {
    core_->setRecordingSession(std::move(session));
}

// Every change that loop_ reports has to come through here, or the timer and the loop's state
// drift apart. A pause stops only the timer, while a full stop suspends the diagnostics too.
void QvVizHostView::apply(QvVizLoopState::Change change) {
    using Change = QvVizLoopState::Change;
    switch (change) {
        case Change::started:
        case Change::resumed:
            // The pause is not a long frame: the next dt counts from now.
            core_->feed().lastTime = options_.clock();
            diagnostics_->resume();
            // scheduleNextFrame adds one interval to this, so the first frame after a start or
            // resume comes about 17 ms later, not immediately.
            nextDue_ = monotonicSeconds();
            scheduleNextFrame();
            break;
        case Change::paused:
            link_->stop();
            break;
        case Change::stopped:
            link_->stop();
            diagnostics_->suspend();
            break;
        case Change::none:
            break;
    }
    // Runs for Change::none as well, so the diagnostics follow the loop's flags even when the
    // timer is left alone.
    updatePauseDiagnostics();
}

void QvVizHostView::updatePauseDiagnostics() {
    diagnostics_->occlusionPaused = loop_.hasLink() && loop_.paused();
    diagnostics_->covered = loop_.covered();
    diagnostics_->updateOverlayText();
}

void QvVizHostView::watchWindow() { topLevelWatch_.follow(this, this); }

// Reads the window's present state instead of trusting the event that led here. A window without a
// native handle counts as not exposed. The two setters report separate changes, so both results
// are applied.
void QvVizHostView::refreshExposure() {
    QWidget* top = window();
    QWindow* handle = top ? top->windowHandle() : nullptr;
    apply(loop_.setMinimised(top && top->isMinimized()));
    apply(loop_.setExposed(handle && handle->isExposed()));
}

void QvVizHostView::enteredWindow() {
    watchWindow();
    // Exposure first, so a window that is not on screen yet makes a paused link.
    QWidget* top = window();
    QWindow* handle = top ? top->windowHandle() : nullptr;
    // The changes returned by these two calls are dropped; only the result of setInWindow, given
    // once both facts are in, drives the timer.
    loop_.setMinimised(top && top->isMinimized());
    loop_.setExposed(handle && handle->isExposed());
    apply(loop_.setInWindow(true));
    // The pointer test keeps a repeated show from adding a second timer. The first sample is taken
    // at once, then one every 50 ms, about 20 a second.
    if (options_.switches.strumLog && !strumProbe_ && engine_) {
        strumProbe_ = new QTimer(this);
        strumProbe_->setInterval(50);
        QObject::connect(strumProbe_, &QTimer::timeout, this, [this] { probeSample(); });
        strumProbe_->start();
        probeSample();
    }
    if (options_.switches.strumDrive && !strumDrive_) {
        strumDrive_ = new QTimer(this);
        strumDrive_->setInterval(250);
        QObject::connect(strumDrive_, &QTimer::timeout, this, [this] { driveTick(); });
        strumDrive_->start();
    }
}

// Clearing the pointers lets the next show create the timers again. The view can be hidden with
// the button still down, so the strum is ended here and does not wait for a release.
void QvVizHostView::leftWindow() {
    apply(loop_.setInWindow(false));
    delete strumProbe_;
    strumProbe_ = nullptr;
    delete strumDrive_;
    strumDrive_ = nullptr;
    strum_.endStrum();
}

void QvVizHostView::probeSample() {
    if (auto line = strum_.probeLine(); line && options_.lines) options_.lines(*line);
}

void QvVizHostView::driveTick() {
    const auto tick = strum_.driveTick();
    if (options_.lines) options_.lines(tick.line);
    if (tick.finished) {
        // This runs inside the timer's own timeout signal, so deleting it directly would destroy
        // the sender while it is still emitting.
        strumDrive_->deleteLater();
        strumDrive_ = nullptr;
    }
}

void QvVizHostView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    enteredWindow();
}

void QvVizHostView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    leftWindow();
}

void QvVizHostView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isVisible()) refreshExposure();
}

// Only observes: the event is always passed on to the base class and never consumed here.
bool QvVizHostView::eventFilter(QObject* watched, QEvent* event) {
    if (isVisible() && (event->type() == QEvent::Expose || event->type() == QEvent::WindowStateChange)) {
        // Let the window take the event first, then read its new state.
        QTimer::singleShot(0, this, [this] {
            // The view may have been hidden between the event and this deferred call. If it was
            // destroyed, Qt drops the call, as the view is its context object.
            if (isVisible()) refreshExposure();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void QvVizHostView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutOverlay();
}

void QvVizHostView::layoutOverlay() {
    if (!overlay_) return;
    const int w = width(), h = height();
    // A 640 by 360 view gives a label at (4, 340), 360 wide; a 200 wide view gives 192. The clamps
    // keep the width at 1 or more and the top edge inside a very low view.
    overlay_->setGeometry(4, std::max(h - 20, 0), std::max(std::min(w - 8, 360), 1), 16);
    overlay_->raise();
}

// Makes one frame, in an order that matters: the step uses the strum's touch as it stands, and
// only then does the touch decay by that frame's dt.
void QvVizHostView::frameStep() {
    const double now = options_.clock();
    const double scale = devicePixelRatioF();
    const VizSize view{static_cast<double>(width()), static_cast<double>(height())};
    // Device pixels, rounded: 641 by 361 at a scale of 1.5 becomes 962 by 542. An empty view still
    // asks for 1 by 1.
    const VizSize drawable{std::max(1.0, std::round(view.width * scale)),
                           std::max(1.0, std::round(view.height * scale))};
    const auto quality = options_.reduceMotion && options_.reduceMotion() ? OrvaneKit::VizQuality::medium
                                                                          : OrvaneKit::VizQuality::high;
    const auto result = core_->step(drawable, view, quality, strum_.touch(), now);
    if (property(kPreparingPictureProperty).toBool() != core_->preparing())
        setProperty(kPreparingPictureProperty, core_->preparing());
    if (core_->fatal()) {
        loop_.setFatal();
        // setFatal hands nothing to apply, so the loop is told its visibility again and the change
        // it then reports is carried out. The update brings up the core's message, as no further
        // frame would.
        apply(loop_.setInWindow(isVisible()));
        update();
        return;
    }
    // A step can yield frame data without a picture. The strum decays in either case, but frame_
    // is touched only when something was drawn.
    if (result.frame) {
        lastDt_ = result.frame->dt;
        strum_.decay(result.frame->dt);
    }
    if (!result.drawn) return;
    // The overlay's counters move with every frame.
    if (overlay_) diagnostics_->updateOverlayText();
    const int w = core_->targetWidth(), h = core_->targetHeight();
    // The size comes from the core's target, not from the widget, so the buffer always fits what
    // readback writes. It is reused until that size changes.
    if (frame_.width() != w || frame_.height() != h || frame_.format() != QImage::Format_RGB32) {
        frame_ = QImage(w, h, QImage::Format_RGB32);
    }
    if (!core_->readback(frame_.bits(), static_cast<std::size_t>(frame_.bytesPerLine()))) {
        // A failed readback may leave the buffer partly written, so it is dropped and the view
        // paints the clear colour.
        frame_ = QImage();
        return;
    }
    frame_.setDevicePixelRatio(scale);
    update();
}

void QvVizHostView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto message = core_->placeholder();
    // A message wins over an existing picture, so an old frame never shows behind the text.
    if (message || frame_.isNull()) {
        p.fillRect(rect(), kClear);
    } else {
        // Drawn into the widget's full rectangle, so a frame made for an earlier size is stretched
        // until the next one arrives.
        p.drawImage(QRectF(rect()), frame_);
    }
    if (!message) return;
    QFont font = ovFont(13);
    p.setFont(font);
    QColor ink(255, 255, 255);
    ink.setAlphaF(0.62f);
    p.setPen(ink);
    const int w = std::max(width(), 1);
    // A 20 pixel line about the middle: a height of 360 puts it at 170 to 190. Below 20 it starts
    // at the top edge.
    const QRect line(0, std::max(height() / 2 - 10, 0), w, 20);
    const QString text = QFontMetrics(font).elidedText(QString::fromStdString(*message), Qt::ElideRight, w);
    p.drawText(line, Qt::AlignCenter, text);
}

VizFloatPair QvVizHostView::unit(const QPointF& position) const {
    return QvVizPointerStrum::unitPosition(position.x(), position.y(), width(), height());
}

void QvVizHostView::mousePressEvent(QMouseEvent* event) {
    // Other buttons go to the base class, which leaves them for the parent widget.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    strum_.press(unit(event->position()));
    event->accept();
}

void QvVizHostView::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no button of its own, so the held buttons are tested here, unlike in press
    // and release.
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    strum_.drag(unit(event->position()));
    event->accept();
}

void QvVizHostView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    strum_.release();
    event->accept();
}

} // namespace MirelumeApp
