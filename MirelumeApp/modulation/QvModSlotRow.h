#pragma once
// One row of the slot rail: a plain button (the whole row clicks to select the slot) holding the
// slot number, its live miniature and its one-line summary, then the slot's on/off switch. The row
// shows the copy of the slot the rail read from the patch; the rail hands it a new copy after every
// write.
#include "modulation/QvModPictureView.h"
#include "modulation/model/QvModValueTrace.h"
#include "modulation/QvModTick.h"

#include <OrvaneKit/OrvaneModSlot.h>

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace MirelumeApp {

class OrvaneSwitch;
class QvEngineFacade;
class QvModLabel;

// The 54 × 22 live picture of a slot, re-evaluated at every tick of the shared miniature schedule
// while it is shown. It keeps its own trace for as long as it lives.
class QvModSlotMiniature final : public QvModPictureView {
public:
    QvModSlotMiniature(std::shared_ptr<QvEngineFacade> facade, int index, OrvaneKit::OrvaneModSlot slot,
                       QWidget* parent = nullptr);

    // A new copy of the slot: the picture is rebuilt at once with the last tick's time.
    void setSlot(OrvaneKit::OrvaneModSlot slot);
    const OrvaneKit::OrvaneModSlot& slot() const { return slot_; }
    const QvModValueTraceStore& traceStore() const { return trace_; }
    bool listening() const { return listening_.has_value(); }
    // Builds the picture for a tick at `time`, as the schedule does.
    void evaluate(double time);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::shared_ptr<QvEngineFacade> facade_;
    int index_;
    OrvaneKit::OrvaneModSlot slot_;
    QvModValueTraceStore trace_;
    std::optional<QvModTick::Listening> listening_;
};

class QvModSlotRow final : public QWidget {
public:
    QvModSlotRow(std::shared_ptr<QvEngineFacade> facade, int index, OrvaneKit::OrvaneModSlot slot,
                 bool isSelected, std::function<void()> onSelect, QWidget* parent = nullptr);

    void refresh(OrvaneKit::OrvaneModSlot slot, bool isSelected);
    bool isSelected() const { return selected_; }
    int index() const { return index_; }
    QAbstractButton* selectButton() const { return button_; }
    OrvaneSwitch* toggle() const { return toggle_; }
    QvModLabel* summary() const { return summary_; }
    QvModLabel* number() const { return number_; }
    QvModSlotMiniature* miniature() const { return miniature_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<QvEngineFacade> facade_;
    int index_;
    bool selected_;
    std::function<void()> onSelect_;
    QAbstractButton* button_ = nullptr;
    QvModLabel* number_ = nullptr;
    QvModLabel* summary_ = nullptr;
    QvModSlotMiniature* miniature_ = nullptr;
    OrvaneSwitch* toggle_ = nullptr;
};

} // namespace MirelumeApp
