#pragma once
// The tape view: the "BUFFER" header with the SYNC toggle (or, while the particles clock syncs, the
// indicator), the tape-format chips, the canvas with the recorded tape's envelope, the write head
// and the playheads (dragged on the tape) under the freeze pill, and the LENGTH row with the beats
// or the seconds fader. The model holds the state for the widget's whole life; a new load token
// re-reads it. The canvas redraws on a 1/15 s main-queue timer while shown.
#include "panels/buffer/model/BufferWaveformModel.h"

#include <foundation/MainQueue.h>
#include <foundation/Published.h>

#include <QAbstractButton>
#include <QFont>
#include <QImage>
#include <QPolygonF>
#include <QStaticText>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QLabel;

namespace MirelumeApp {

class CloudPill;
class OrvaneFader;

// "FREEZE" with its snowflake; checked while on (accessible name "Freeze").
class FreezeWaveformPill final : public QAbstractButton {
public:
    FreezeWaveformPill(OvBinding<bool> isOn, QWidget* parent = nullptr);
    void sync();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OvBinding<bool> isOn_;
};

// The canvas: one frame of the model at each tick; drags move the nearest active head. What does
// not change between frames (the rounded ground and the centre line) is drawn once per size into a
// layer; the envelope is filled from its exact pixel coverage (see `envelopeCoverage`).
class TapeCanvas final : public QWidget {
public:
    TapeCanvas(BufferWaveformModel& model, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {200, 78}; }
    // The last frame drawn.
    const TapeFrame& lastFrame() const { return frame_; }
    // Frames are drawn only while the canvas is shown.
    bool framing() const { return timer_.active(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Texts {
        QFont labelFont;
        QFont number;
        std::array<QStaticText, 2> labels;
        std::array<QStaticText, 3> numbers;
    };
    void paintGround(QPainter& p, double w, double h, double dpr);
    void paintEnvelope(QPainter& p, double w, double h, double dpr);

    BufferWaveformModel& model_;
    std::unique_ptr<Texts> texts_;
    TapeFrame frame_;
    std::vector<float> scratch_;
    QImage ground_;
    QImage envelope_;
    std::vector<float> coverage_;
    QPolygonF edge_;
    foundation::Timer timer_;
};

class BufferWaveformView final : public QWidget {
public:
    explicit BufferWaveformView(BufferWaveformInputs inputs, QWidget* parent = nullptr);

    const BufferWaveformInputs& inputs() const { return model_.inputs(); }
    void setInputs(BufferWaveformInputs inputs);
    BufferWaveformModel& model() { return model_; }

    TapeCanvas* canvas() const { return canvas_; }
    FreezeWaveformPill* freezePill() const { return pill_; }
    CloudPill* tapeChip(int mode) const { return chips_[static_cast<std::size_t>(mode)]; }
    QWidget* tapeRow() const { return tapeRow_; }
    QWidget* lengthRow() const { return lengthRow_; }
    CloudPill* syncToggle() const { return syncToggle_; }
    QWidget* syncIndicator() const { return syncIndicator_; }
    OrvaneFader* divisionFader() const { return divisionFader_; }
    OrvaneFader* secondsFader() const { return secondsFader_; }
    QLabel* lengthValue() const { return lengthValue_; }
    // The view's own refresh and its canvas's frames run only while it is shown.
    bool refreshing() const;

    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildLength(QWidget* host, bool header);

    BufferWaveformModel model_;
    bool shownOnce_ = false;
    TapeCanvas* canvas_ = nullptr;
    FreezeWaveformPill* pill_ = nullptr;
    std::array<CloudPill*, 4> chips_{};
    QWidget* tapeRow_ = nullptr;
    QWidget* lengthRow_ = nullptr;
    CloudPill* syncToggle_ = nullptr;
    QWidget* syncIndicator_ = nullptr;
    OrvaneFader* divisionFader_ = nullptr;
    OrvaneFader* secondsFader_ = nullptr;
    QLabel* lengthValue_ = nullptr;
    foundation::Timer refreshTimer_;
    std::vector<foundation::Subscription> watches_;
};

} // namespace MirelumeApp
