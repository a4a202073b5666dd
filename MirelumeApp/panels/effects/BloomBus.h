#pragma once
// The return bus card: the bloom level (how much of the Particles cloud is fed back into the
// resonator) and the level and tracking of the second resonator voice, the "VIZ RESONATOR". Two
// presentations fixed when the card is made: the knob-tier card of the studio (with its compact
// and column styles) and the channel strip of the compact effects page, whose top row animates
// the return flow. Its inputs are the facade's kit engine and patch and the facade's load token
// (a new one re-reads the three values from the patch, and writes nothing).
#include "panels/effects/model/BloomBusModel.h"
#include "panels/effects/model/ReturnFlow.h"

#include <foundation/MainQueue.h>

#include <QAbstractButton>
#include "panels/effects/CardDecor.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QMenu;

namespace OrvaneKit {
class OrvaneEngine;
class OrvanePatch;
} // namespace OrvaneKit

namespace MirelumeApp {

class BandCaption;
class OrvaneFader;
class OrvaneKnob;
class OrvaneSelector;

struct BloomBusInputs {
    OrvaneKit::OrvaneEngine* engine = nullptr;
    OrvaneKit::OrvanePatch* patch = nullptr;
    std::int64_t loadToken = 0;
    bool usesKnobTier = false;
    bool compactStyle = false;
    bool columnStyle = false;
};

// Seconds since 1 January 2001 (UTC), in double precision.
using ReturnFlowClock = std::function<double()>;
double wallSecondsSince2001();

// The animated return flow: redrawn every 0.05 s on the main queue while shown, at the time the
// clock gives (the wall clock unless a test injects its own).
class ReturnFlowView final : public QWidget {
public:
    ReturnFlowView(std::function<float()> bloom, QWidget* parent = nullptr);
    void setClock(ReturnFlowClock clock) { clock_ = std::move(clock); }
    // The frame drawn at the clock's present time.
    ReturnFlowFrame frame() const;
    bool animating() const { return timer_.active(); }
    int framesDrawn() const { return frames_; }
    static void paintFrame(QPainter& p, const ReturnFlowFrame& f);

    QSize sizeHint() const override { return {120, 22}; }
    QSize minimumSizeHint() const override { return {32, 22}; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<float()> bloom_;
    ReturnFlowClock clock_;
    foundation::Timer timer_;
    int frames_ = 0;
};

// The drop-down face of the compact tracking control: the current mode's name and a chevron on a
// rounded well; a press opens the menu of the four modes.
class TrackingMenuFace final : public QAbstractButton {
public:
    TrackingMenuFace(std::function<std::int64_t()> mode, std::function<void(std::int64_t)> choose,
                     QWidget* parent = nullptr);
    QString currentName() const;
    // Chooses a mode as the menu's item would (tests, accessibility).
    void choose(std::int64_t mode) { choose_(mode); }
    // The menu a press pops up: one checkable item per mode, the current one checked.
    QMenu* menu() const { return menu_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void markCurrent();
    QMenu* menu_ = nullptr;
    std::function<std::int64_t()> mode_;
    std::function<void(std::int64_t)> choose_;
};

// The compact tracking control: "TRACKING" over the first form that fits the width, the segmented
// selector at its ideal width, else the drop-down face.
class CompactTrackingControl final : public QWidget {
public:
    CompactTrackingControl(std::function<std::int64_t()> mode, std::function<void(std::int64_t)> choose,
                           QWidget* parent = nullptr);
    OrvaneSelector* selector() const { return selector_; }
    TrackingMenuFace* menuFace() const { return face_; }
    bool showsMenu() const { return face_->isVisibleTo(this); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void chooseForm();
    QLabel* caption_ = nullptr;
    OrvaneSelector* selector_ = nullptr;
    TrackingMenuFace* face_ = nullptr;
};

class BloomBus final : public QWidget {
public:
    explicit BloomBus(BloomBusInputs inputs, QWidget* parent = nullptr);

    const BloomBusInputs& inputs() const { return inputs_; }
    // Engine, patch and load token follow; the presentation stays as made.
    void setInputs(BloomBusInputs inputs);
    bool showsStrip() const { return !built_.usesKnobTier; }

    const BloomBusModel& model() const { return model_; }
    // Knob tier.
    OrvaneKnob* bloomKnob() const { return bloomKnob_; }
    OrvaneKnob* droneKnob() const { return droneKnob_; }
    OrvaneSelector* trackingSelector() const { return trackingSelector_; }
    CompactTrackingControl* compactTracking() const { return compactTracking_; }
    QWidget* divider() const { return divider_; }
    // The column style's captions, left to right.
    const std::vector<BandCaption*>& bandCaptions() const { return captions_; }
    // Channel strip.
    OrvaneFader* bloomFader() const { return bloomFader_; }
    OrvaneFader* droneFader() const { return droneFader_; }
    OrvaneSelector* layerSelector() const { return layerSelector_; }
    ReturnFlowView* returnFlow() const { return flow_; }
    QLabel* bloomReadout() const { return bloomReadout_; }
    QLabel* droneReadout() const { return droneReadout_; }
    // The drawing's clock (seconds since 1 January 2001); tests pin it.
    void setClock(ReturnFlowClock clock);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildKnobTier();
    void buildStrip();
    void reseed();
    void showState();
    void writeBloom(float v);
    void writeDrone(float v);
    void writeMode(std::int64_t mode);

    BloomBusInputs inputs_;
    const BloomBusInputs built_;
    BloomBusModel model_;
    bool shownOnce_ = false;
    OrvaneKnob* bloomKnob_ = nullptr;
    OrvaneKnob* droneKnob_ = nullptr;
    OrvaneSelector* trackingSelector_ = nullptr;
    CompactTrackingControl* compactTracking_ = nullptr;
    QWidget* divider_ = nullptr;
    std::vector<BandCaption*> captions_;
    OrvaneFader* bloomFader_ = nullptr;
    OrvaneFader* droneFader_ = nullptr;
    OrvaneSelector* layerSelector_ = nullptr;
    ReturnFlowView* flow_ = nullptr;
    QLabel* bloomReadout_ = nullptr;
    QLabel* droneReadout_ = nullptr;
};

} // namespace MirelumeApp
