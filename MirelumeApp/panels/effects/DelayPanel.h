#pragma once
// The delay card: MIX, FDBK, TIME and TONE knobs under a header with the SYNC and PING-PONG
// pills. Its inputs are the facade's kit engine and patch, the facade's load token (a new one
// re-reads the card from the patch) and the compact style (no title, tighter insets, an 18-point
// header).
#include "panels/effects/model/DelayPanelModel.h"

#include "panels/effects/CardDecor.h"

#include <QWidget>

#include <array>
#include <cstdint>

class QBoxLayout;

namespace OrvaneKit {
class OrvaneEngine;
class OrvanePatch;
} // namespace OrvaneKit

namespace MirelumeApp {

class CapsulePill;
class OrvaneKnob;

struct DelayPanelInputs {
    OrvaneKit::OrvaneEngine* engine = nullptr;
    OrvaneKit::OrvanePatch* patch = nullptr;
    std::int64_t loadToken = 0;
    bool compactStyle = false;
};

class DelayPanel final : public QWidget {
public:
    explicit DelayPanel(DelayPanelInputs inputs, QWidget* parent = nullptr);

    const DelayPanelInputs& inputs() const { return inputs_; }
    void setInputs(DelayPanelInputs inputs);

    const DelayPanelModel& model() const { return model_; }
    OrvaneKnob* knob(DelayPanelModel::Knob which) const { return knobs_[static_cast<std::size_t>(which)]; }
    CapsulePill* pill(DelayPanelModel::Pill which) const {
        return which == DelayPanelModel::Pill::sync ? sync_ : pingPong_;
    }
    QWidget* header() const { return header_; }
    QWidget* title() const { return title_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void reseed();
    void showState();
    void applyStyle();

    DelayPanelInputs inputs_;
    DelayPanelModel model_;
    bool shownOnce_ = false;
    QBoxLayout* stack_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* title_ = nullptr;
    CapsulePill* sync_ = nullptr;
    CapsulePill* pingPong_ = nullptr;
    std::array<OrvaneKnob*, 4> knobs_{};
};

} // namespace MirelumeApp
