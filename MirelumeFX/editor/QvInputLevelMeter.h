#pragma once
// The input block's live level meter: the plug-in's input level as a linear bar with a peak-hold
// tick, 6 high and as wide as it is given. It reads the level 20 times a second and whenever the
// facade publishes a change; a detached facade reads silence without calling the plug-in.
#include "model/PeakHold.h"

#include <foundation/MainQueue.h>
#include <foundation/Published.h>

#include <QWidget>

#include <memory>

namespace MirelumeApp {
class QvEngineFacade;
}

namespace MirelumeFX {

class QvInputLevelMeter final : public QWidget {
public:
    static constexpr double kUpdateSeconds = 0.05;
    static constexpr int kHeight = 6;
    static constexpr qreal kRadius = 3;

    explicit QvInputLevelMeter(std::shared_ptr<MirelumeApp::QvEngineFacade> facade,
                               QWidget* parent = nullptr);
    ~QvInputLevelMeter() override;

    // One update at `now` (seconds on the main queue's clock): read, clamp, hold; then a repaint.
    void updateAt(double now);
    float level() const { return level_; }
    float peak() const { return peak_; }
    InputMeterLayout layout() const {
        return InputMeterLayout::of(level_, peak_, static_cast<float>(width()));
    }

    QSize sizeHint() const override { return {88, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();
    void restartTimeline();
    float readLevel() const;

    std::shared_ptr<MirelumeApp::QvEngineFacade> facade_;
    PeakHold peakHold_;
    float level_ = 0.0f;
    float peak_ = 0.0f;
    foundation::Timer timeline_;
    foundation::Subscription published_;
};

} // namespace MirelumeFX
