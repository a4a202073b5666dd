/*
 * Draws the read-out bubbles on one widget laid over a whole window. A control gets its window's
 * overlay through forWidget, then sets or drops a bubble under its own key; both calls change the
 * one table that paintEvent walks. An event filter on the window keeps the overlay as large as the
 * window and on top.
 */
#include "kit/BubbleOverlay.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>

namespace MirelumeApp {
namespace {
constexpr const char* kOverlayName = "_kit_bubble_overlay";
}

BubbleOverlay::BubbleOverlay(QWidget* window) : QWidget(window) {
    setObjectName(kOverlayName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    window->installEventFilter(this);
    setGeometry(window->rect());
    raise();
    show();
}

BubbleOverlay* BubbleOverlay::forWidget(QWidget* widget) {
    if (!widget) return nullptr;
    QWidget* window = widget->window();
    // Looked up by object name among the window's direct children, so later calls return the same
    // overlay instead of stacking another.
    if (auto* found = window->findChild<BubbleOverlay*>(kOverlayName, Qt::FindDirectChildrenOnly))
        return found;
    return new BubbleOverlay(window);
}

bool BubbleOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        // Stay above widgets added to the window later.
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::Resize) raise();
    }
    return false;
}

// The key is only hashed and compared, never dereferenced; a second call with it replaces both
// rectangle and painter.
void BubbleOverlay::showBubble(const QObject* key, const QRectF& windowRect, Paint paint) {
    bubbles_[key] = {windowRect, std::move(paint)};
    raise();
    update();
}

void BubbleOverlay::hideBubble(const QObject* key) {
    if (bubbles_.remove(key)) update();
}

void BubbleOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Bubble& b : bubbles_) {
        p.save();
        b.paint(p, b.rect);
        p.restore();
    }
}

} // namespace MirelumeApp
