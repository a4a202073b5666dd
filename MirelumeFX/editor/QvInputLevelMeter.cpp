/*
 * Draws a level bar and a peak tick from two cached values. Timer ticks and facade publications
 * both go through updateAt, which stores the clamped level and the held peak and asks for a
 * repaint. Painting only reads that pair through layout(), so a repaint for another reason, such
 * as a resize, does not advance the peak's fall.
 */
#include "QvInputLevelMeter.h"

#include "kit/OvColor.h"
#include "model/OvTheme.h"
#include "model/QvEngineFacade.h"

#include <QPainter>
#include <QPainterPath>

namespace MirelumeFX {

using MirelumeApp::OvTheme::accent;
using MirelumeApp::OvTheme::cardEdgeLight;
using MirelumeApp::OvTheme::inkPrimary;
using MirelumeApp::OvTheme::scopeBg;

namespace {
// PeakHold compares these readings with each other, so both callers of updateAt here share this
// clock.
double nowSeconds() { return static_cast<double>(foundation::MainQueue::main().now()) * 1e-9; }
} // namespace

QvInputLevelMeter::QvInputLevelMeter(std::shared_ptr<MirelumeApp::QvEngineFacade> facade, QWidget* parent)
    : QWidget(parent), facade_(std::move(facade)) {
    setObjectName(QStringLiteral("qv-fx-input-meter"));
    setAccessibleName(QStringLiteral("qv-fx-input-meter"));
    setFixedHeight(kHeight);
    // The rounded corners leave pixels unpainted, so Qt has to keep filling the background behind
    // them.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (facade_) {
        // Any publication redraws with a fresh schedule, as the timeline restarts with the body.
        published_ = facade_->onObjectWillChange([this] {
            updateAt(nowSeconds());
            restartTimeline();
        });
    }
    restartTimeline();
}

QvInputLevelMeter::~QvInputLevelMeter() = default;

void QvInputLevelMeter::restartTimeline() {
    timeline_ = foundation::MainQueue::main().startTimer(kUpdateSeconds, [this] { tick(); });
}

void QvInputLevelMeter::tick() { updateAt(nowSeconds()); }

float QvInputLevelMeter::readLevel() const {
    // Detached: the plug-in may be gone, so it is not asked.
    if (!facade_ || facade_->pluginDetached()) return 0.0f;
    void* plugin = facade_->attachedPlugin();
    return plugin ? facade_->port().inputLevel(plugin) : 0.0f;
}

void QvInputLevelMeter::updateAt(double now) {
    // Clamping before the hold keeps a NaN or an overshoot out of the held peak: 1.4 is held as
    // 1.0.
    level_ = InputMeterLayout::clampLevel(readLevel());
    peak_ = peakHold_.update(level_, now);
    update();
}

void QvInputLevelMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF whole(0, 0, width(), height());
    const InputMeterLayout at = layout();

    p.setPen(Qt::NoPen);
    p.setBrush(MirelumeApp::ovColor(scopeBg));
    p.drawRoundedRect(whole, kRadius, kRadius);
    if (at.barWidth > 0.0f) {
        p.setBrush(MirelumeApp::ovColor(accent));
        p.drawRoundedRect(QRectF(0, 0, at.barWidth, height()), kRadius, kRadius);
    }
    if (at.tickShown) {
        // Smoothing is off just for the 1.5-wide tick, to keep its edges hard. In a meter 88 wide,
        // a peak of 0.5 puts its left edge at 43.25.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRectF(at.tickX, 0, InputMeterLayout::kTickWidth, height()),
                   MirelumeApp::ovColor(inkPrimary));
        p.setRenderHint(QPainter::Antialiasing, true);
    }
    // A 1-point line lying inside the bounds.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(MirelumeApp::ovColor(cardEdgeLight), 1.0));
    // A pen straddles its path, hence the half-unit inset; the radius shrinks equally to stay
    // concentric with the fill.
    p.drawRoundedRect(whole.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
}

} // namespace MirelumeFX
