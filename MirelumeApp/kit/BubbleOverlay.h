#pragma once
// One overlay per window above all its widgets for the drag bubbles (value read-outs shown while a
// control is dragged), which must not be clipped by any panel. Transparent for the mouse.
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace MirelumeApp {

class BubbleOverlay final : public QWidget {
public:
    using Paint = std::function<void(QPainter&, const QRectF& rect)>;

    // The overlay of the window that shows `widget` (made on first use).
    static BubbleOverlay* forWidget(QWidget* widget);

    // Shows or moves the bubble under `key`, with its rectangle in window coordinates.
    void showBubble(const QObject* key, const QRectF& windowRect, Paint paint);
    void hideBubble(const QObject* key);
    int bubbleCount() const { return static_cast<int>(bubbles_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit BubbleOverlay(QWidget* window);
    struct Bubble {
        QRectF rect;
        Paint paint;
    };
    QHash<const QObject*, Bubble> bubbles_;
};

} // namespace MirelumeApp
