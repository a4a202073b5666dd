#pragma once
// The vocal tract in the hero area: a side view of the sung voice's tube from the vocal folds to
// the lips, its width following each section's area and lit by the pressure inside, the syllable,
// the note and its pitch, and a scope of the glottal airflow and the fold opening over two cycles
// with a level meter. While shown, a 1/60 s main-queue tick advances the smoothed state from the
// engine's sung-voice telemetry and repaints; the state is made when the view first shows and
// goes with the view (the root view makes a new one at every skin change). The drawing is the
// plan of `panels/voice/model/VocalTract.h`, painted as it says.
#include "panels/voice/model/VocalTract.h"

#include <foundation/MainQueue.h>

#include <QWidget>

#include <memory>

class QPainter;

namespace OrvaneKit {
class OrvaneEngine;
}

namespace MirelumeApp {

class QvVocalTractView final : public QWidget {
public:
    using Tract = VocalTract;

    explicit QvVocalTractView(OrvaneKit::OrvaneEngine& engine, QWidget* parent = nullptr);
    OrvaneKit::OrvaneEngine& engine() const { return engine_; }

    // The state, once the view has shown; null before.
    const Tract* tract() const { return tract_.get(); }
    // The plan of what the next paint draws at the view's size.
    VocalTractPlan plan() const;
    bool ticking() const { return timer_.active(); }
    int frames() const { return frames_; }
    // One tick: Advance, then a repaint.
    void tick();

    static void paintPlan(QPainter& p, const VocalTractPlan& plan);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    OrvaneKit::OrvaneEngine& engine_;
    std::unique_ptr<Tract> tract_;
    foundation::Timer timer_;
    int frames_ = 0;
};

} // namespace MirelumeApp
