#pragma once
// The resonator panel's playing rows on Qt: the voice chips with the live voice meter (the voices
// row) and the desktop footer that holds it under a divider. Each chip writes the polyphony through
// the panel's model; the row re-reads the model on `refresh`.
#include "panels/resonator/model/ResonatorPanelState.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>

namespace MirelumeApp {

class ResonatorVoiceMeter;

// A one-point rule across its row in the chamfer colour at 0.6: the footers' divider.
class ResonatorDivider final : public QWidget {
public:
    explicit ResonatorDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One polyphony choice: the number on a small rounded chip, accent-filled while chosen.
class ResonatorVoiceChip final : public QAbstractButton {
public:
    ResonatorVoiceChip(std::int64_t voices, QWidget* parent = nullptr);
    std::int64_t voices() const { return voices_; }
    QSize sizeHint() const override { return QSize(34, 28); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t voices_;
};

// "VOICES", the chips 1, 2 and 4, then the voice meter in its 37 × 7 frame.
class ResonatorVoicesRow final : public QWidget {
public:
    // Takes `meter` into the row.
    ResonatorVoicesRow(ResonatorPanelCore& core, ResonatorVoiceMeter* meter, QWidget* parent = nullptr);
    void refresh();
    ResonatorVoiceChip* chip(std::int64_t voices) const;
    ResonatorVoiceMeter* meter() const { return meter_; }

private:
    ResonatorPanelCore& core_;
    std::array<ResonatorVoiceChip*, kPolyphonyChoices.size()> chips_{};
    ResonatorVoiceMeter* meter_;
};

// The automatic face's footer: a faint divider, then the voices row at the leading edge.
class ResonatorDesktopFooter final : public QWidget {
public:
    ResonatorDesktopFooter(ResonatorPanelCore& core, ResonatorVoiceMeter* meter, QWidget* parent = nullptr);
    ResonatorVoicesRow* voicesRow() const { return voices_; }

private:
    ResonatorVoicesRow* voices_;
};

} // namespace MirelumeApp
