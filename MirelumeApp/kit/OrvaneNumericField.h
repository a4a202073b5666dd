#pragma once
// One row that edits a value in display units: the label (72 points, leading), a fader over the
// value's position (linear over the range, or the caller's conversions), and the value as a whole
// number with its unit (52 points, trailing), 8 points apart. Every write is clamped to the range;
// a stored value outside it is shown clamped and left alone until the fader moves. The field keeps
// no value of its own: the caller's binding holds it.
#include "kit/model/NumericFieldModel.h"
#include "kit/model/OrvaneOption.h"

#include <QWidget>

#include <memory>

namespace MirelumeApp {

class OrvaneFader;

// A line of text in a fixed-width frame, cut at the end when too long.
class FieldText final : public QWidget {
public:
    FieldText(QColor colour, Qt::Alignment alignment, int width, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor colour_;
    Qt::Alignment alignment_;
};

class OrvaneNumericField final : public QWidget {
public:
    using Conversion = NumericFieldModel::Conversion;

    // `step` is the caller's nominal increment; nothing here depends on it.
    OrvaneNumericField(const QString& label, OvBinding<float> value, float lower, float upper, float step,
                       const QString& unit, Conversion toNormalized = {}, Conversion fromNormalized = {},
                       QWidget* parent = nullptr);
    ~OrvaneNumericField() override;

    const NumericFieldModel& model() const { return *model_; }
    OrvaneFader* fader() const { return fader_; }
    FieldText* labelText() const { return label_; }
    FieldText* valueText() const { return value_; }
    float step() const { return step_; }
    // The fader's position and the value text of the stored value, read through the binding.
    float position() const;
    QString text() const;
    // Re-reads the binding after the owner changed the value.
    void refresh();

    static constexpr int kLabelWidth = 72;
    static constexpr int kValueWidth = 52;
    static constexpr int kSpacing = 8;

private:
    std::shared_ptr<const NumericFieldModel> model_;
    OvBinding<float> value_binding_;
    float step_;
    FieldText* label_ = nullptr;
    OrvaneFader* fader_ = nullptr;
    FieldText* value_ = nullptr;
};

} // namespace MirelumeApp
