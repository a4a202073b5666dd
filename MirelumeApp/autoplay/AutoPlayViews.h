#pragma once
// The auto-player's small views over the editor's one driver: the Turing register's step strip,
// the drift lane, the gate fader, the mode selector, "New loop" and the movement section. None
// keeps state: each reads the driver at every redraw and redraws when the driver publishes; every
// edit goes through the driver, which stores it and pushes it to the engine. The driver (the
// facade's) outlives the views.
#include "autoplay/model/AutoPlayTexts.h"
#include "model/AutoPlayerDriver.h"

#include <foundation/Published.h>

#include <QAbstractButton>
#include <QMouseEvent>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPainter;

namespace MirelumeApp {

class OrvaneFader;
class OrvaneSelector;
class OrvaneSwitch;

// The step cells of the Turing register, 64 high.
class TuringPatternCellsView final : public QWidget {
public:
    static constexpr int kHeight = 64;
    explicit TuringPatternCellsView(AutoPlayerDriver& driver, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {320, kHeight}; }
    // The strip of a decoded word in a frame (what the view paints).
    static void paintCells(QPainter& painter, const QRectF& frame, const TuringPatternCells& cells);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    AutoPlayerDriver& driver_;
    std::vector<foundation::Subscription> bag_;
};

// The drift lane, 14 high: cells up to 36 of them, else a track with a marker.
class DriftDegreeCellsView final : public QWidget {
public:
    explicit DriftDegreeCellsView(AutoPlayerDriver& driver, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {240, 14}; }
    static void paintLane(QPainter& painter, const QRectF& frame, const DriftLane& lane);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AutoPlayerDriver& driver_;
    foundation::Subscription drift_;
};

// "New loop": reseeds the player, nothing else.
class AutoNewLoopButton final : public QAbstractButton {
public:
    explicit AutoNewLoopButton(AutoPlayerDriver& driver, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AutoPlayerDriver& driver_;
};

// The gate fader over the configuration's gate fraction.
OrvaneFader* makeAutoGateFader(AutoPlayerDriver& driver, QWidget* parent);
// TURING / ARP / DRIFT; each pick assigns the configuration with only the mode replaced.
OrvaneSelector* makeAutoModeSelector(AutoPlayerDriver& driver, bool compact, bool hugs, QWidget* parent);

// The movement switch and, while it is on, its depth caption over the depth fader.
class MovementSection final : public QWidget {
public:
    explicit MovementSection(AutoPlayerDriver& driver, QWidget* parent = nullptr);
    OrvaneSwitch* movementSwitch() const { return switch_; }
    OrvaneFader* depthFader() const { return depth_; }
    QWidget* depthRow() const { return depthRow_; }
    QString depthCaption() const;

private:
    void refresh();
    AutoPlayerDriver& driver_;
    OrvaneSwitch* switch_ = nullptr;
    QWidget* depthRow_ = nullptr;
    QLabel* caption_ = nullptr;
    OrvaneFader* depth_ = nullptr;
    std::vector<foundation::Subscription> bag_;
};

// The follow-host-transport switch: only where the driver has a live host tempo (the plug-in);
// elsewhere the row stays hidden and takes no space.
class AutoFollowTransportRow final : public QWidget {
public:
    AutoFollowTransportRow(AutoPlayerDriver& driver, bool forcesSwitchStyle, QWidget* parent = nullptr);
    // Null in the application.
    OrvaneSwitch* followSwitch() const { return switch_; }
    bool forcesSwitchStyle() const { return forcesSwitchStyle_; }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AutoPlayerDriver& driver_;
    bool forcesSwitchStyle_;
    OrvaneSwitch* switch_ = nullptr;
    foundation::Subscription follows_;
};

} // namespace MirelumeApp
