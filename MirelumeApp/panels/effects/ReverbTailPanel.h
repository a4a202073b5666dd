#pragma once
// The reverb card: wet mix, size and damping knobs and the hold pill that freezes the reverb's
// current tail. Its inputs are the facade's kit engine and patch, the facade's load token (a new
// one re-reads the card) and the compact style (no title, tighter insets).
#include "kit/model/KitAnimation.h"
#include "panels/effects/model/ReverbTailModel.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <cstdint>

class QBoxLayout;
class QHBoxLayout;
class QLabel;

namespace OrvaneKit {
class OrvaneEngine;
class OrvanePatch;
} // namespace OrvaneKit

namespace MirelumeApp {

class OrvaneKnob;

struct ReverbTailPanelInputs {
    OrvaneKit::OrvaneEngine* engine = nullptr;
    OrvaneKit::OrvanePatch* patch = nullptr;
    std::int64_t loadToken = 0;
    bool compactStyle = false;
};

// The capsule toggle "HOLD" / "HOLDING"; checked while held. Its look follows `heldAmount`, which
// eases between 0 and 1 when the state changes.
class ReverbHoldPill final : public QAbstractButton {
public:
    explicit ReverbHoldPill(QWidget* parent = nullptr);
    // Shows a state without animating (the reseed) or with the card's ease (a press).
    void showHeld(bool held, bool animated);
    double heldAmount() const { return amount_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KitAnimator animator_;
    double amount_ = 0;
};

class ReverbTailPanel final : public QWidget {
public:
    explicit ReverbTailPanel(ReverbTailPanelInputs inputs, QWidget* parent = nullptr);

    const ReverbTailPanelInputs& inputs() const { return inputs_; }
    void setInputs(ReverbTailPanelInputs inputs);

    const ReverbTailModel& model() const { return model_; }
    OrvaneKnob* knob(ReverbTailModel::Knob which) const { return knobs_[static_cast<std::size_t>(which)]; }
    ReverbHoldPill* holdPill() const { return pill_; }
    QWidget* header() const { return header_; }
    QWidget* title() const { return title_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void reseed();
    void applyStyle();

    ReverbTailPanelInputs inputs_;
    ReverbTailModel model_;
    bool shownOnce_ = false;
    QBoxLayout* stack_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* title_ = nullptr;
    ReverbHoldPill* pill_ = nullptr;
    std::array<OrvaneKnob*, 3> knobs_{};
};

} // namespace MirelumeApp
