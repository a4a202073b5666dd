#pragma once
// The gliss strip's ribbon: the drawing of the effective mode (texture ridges, or the notes' frets
// and the free glide's octave marks on their gradient), the mode-coloured border and the touch
// markers; a drag from the first point of a press plays through the strip's model.
#include "gliss/model/GlissStripModel.h"
#include "kit/model/KitAnimation.h"

#include <foundation/Published.h>

#include <QWidget>

#include <memory>

class QAbstractButton;

namespace MirelumeApp {

class GlissRibbon final : public QWidget {
public:
    static constexpr qreal radius = 6;
    static constexpr qreal markerSize = 16;

    explicit GlissRibbon(GlissStripModel& model, QWidget* parent = nullptr);

    // The canvas, background, border and markers in a W × H rectangle at the origin.
    static void paintRibbon(QPainter& p, QSizeF size, const GlissStripModel& model);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    GlissStripModel& model_;
    bool dragging_ = false;
};

// The auto-player's start/stop card (64 × 92): the disc with its caption, and the "AUTO" chevron
// that toggles the settings flag. Its look follows the driver's `isOn` and nothing else.
class DesktopAutoTransport final : public QWidget {
public:
    static constexpr int cardWidth = 64;
    static constexpr int cardHeight = 92;

    DesktopAutoTransport(std::shared_ptr<AutoPlayerDriver> driver, OvBinding<bool> showingSettings,
                         QWidget* parent = nullptr);

    QAbstractButton* startStop() const { return startStop_; }
    QAbstractButton* settingsChevron() const { return chevron_; }
    bool running() const;
    // How far the look has moved from stopped (0) to running (1): every change of isOn animates it
    // over 0.15 s, ease-in-out, or sets it at once under reduce motion.
    double runningAmount() const { return amount_; }
    QString caption() const { return running() ? QStringLiteral("ON") : QStringLiteral("OFF"); }
    bool showingSettings() const { return showingSettings_.get(); }
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Disc;
    class Chevron;

    std::shared_ptr<AutoPlayerDriver> driver_;
    OvBinding<bool> showingSettings_;
    QAbstractButton* startStop_ = nullptr;
    QAbstractButton* chevron_ = nullptr;
    foundation::Subscription isOnWatch_;
    KitAnimator animator_;
    double amount_ = 0;
};

} // namespace MirelumeApp
