#pragma once
// The on/off pill: a plain button whose look the caller decides through `on`. A click calls the
// action and changes nothing itself. The outline is centred on the pill's edge and not clipped: its
// outer half is drawn by a bleed layer just outside the frame, which stays the hit area.
#include "kit/OvColor.h"
#include "kit/model/ChoiceMetrics.h"

#include <QAbstractButton>

#include <functional>

namespace MirelumeApp {

class OrvaneChip final : public QAbstractButton {
public:
    OrvaneChip(const QString& text, bool on, QColor tint = ovColor(OvTheme::accent), bool compact = false,
               std::function<void()> action = {}, QWidget* parent = nullptr);

    // Drawn on: a fixed flag, or a question asked at every repaint (a grid's chips ask the selection).
    void setOn(bool on);
    void setOnSource(std::function<bool()> on);
    bool isOn() const { return on_ ? on_() : false; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    const ChoiceMetrics& metrics() const { return metrics_; }
    QColor tint() const { return tint_; }
    // The natural pill height with the bundled fonts: the line height rounded up plus the padding.
    int pillHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The pill in a rectangle (also what the bleed layer draws outside the frame).
    static void paintPill(QPainter& p, const QRectF& pill, bool on, const QColor& tint,
                          const ChoiceMetrics& metrics);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<bool()> on_;
    std::function<void()> action_;
    QColor tint_;
    ChoiceMetrics metrics_;
};

} // namespace MirelumeApp
