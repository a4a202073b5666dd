/*
 * Lays out a label, a fader and a value text in one row and translates between the fader's
 * position and the stored display value. A fader move goes through the model's storedValue() to
 * the binding, and the value text is then read back from it. In the other direction refresh()
 * reads the binding into both the text and the fader. The fader's callbacks capture the field, so
 * the fader must not outlive the field's members.
 */
#include "kit/OrvaneNumericField.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneFader.h"
#include "kit/OvColor.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace MirelumeApp {
namespace {

QFont fieldFont() { return ovFont(10, OvWeight::regular, OvFontDesign::monospaced); }

} // namespace

FieldText::FieldText(QColor colour, Qt::Alignment alignment, int width, QWidget* parent)
    : QWidget(parent), colour_(colour), alignment_(alignment) {
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Mouse events pass through the text to the row behind it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FieldText::setText(const QString& text) {
    // Setting the same text again costs no repaint, which matters as the text is set on every
    // fader write.
    if (text == text_) return;
    text_ = text;
    update();
}

QSize FieldText::sizeHint() const {
    return QSize(width(), static_cast<int>(std::ceil(QFontMetricsF(fieldFont()).height())));
}

void FieldText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = fieldFont();
    p.setFont(font);
    p.setPen(colour_);
    p.drawText(rect(), static_cast<int>(alignment_ | Qt::AlignVCenter) | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(text_, Qt::ElideRight, width()));
}

OrvaneNumericField::OrvaneNumericField(const QString& label, OvBinding<float> value, float lower, float upper,
                                       float step, const QString& unit, Conversion toNormalized,
                                       Conversion fromNormalized, QWidget* parent)
    : QWidget(parent),
      model_(std::make_shared<const NumericFieldModel>(lower, upper, unit.toStdString(),
                                                       std::move(toNormalized), std::move(fromNormalized))),
      value_binding_(std::move(value)), step_(step) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);

    label_ = new FieldText(ovColor(OvTheme::inkDim), Qt::AlignLeft, kLabelWidth, this);
    label_->setText(label);
    row->addWidget(label_, 0, Qt::AlignVCenter);

    FaderInputs in;
    in.accessibilityLabel = label.toStdString();
    // The fader edits the position; the binding keeps display units, every write clamped.
    in.value = [this] { return position(); };
    in.setValue = [this](float n) {
        if (value_binding_.set) value_binding_.set(model_->storedValue(n));
        // The fader is made before value_, so a write arriving during construction finds it null.
        if (value_) value_->setText(text());
    };
    in.defaultValue = 0.5f;
    in.tint = OvTheme::accent;
    in.detents = std::nullopt;
    // The formatter holds the model weakly and does not capture the field. Called after the model
    // has gone, it gives an empty string.
    const std::weak_ptr<const NumericFieldModel> weak = model_;
    in.format = [weak](float n) {
        const auto m = weak.lock();
        return m ? m->valueText(n) : std::string();
    };
    in.fineEnabled = true;
    fader_ = new OrvaneFader(std::move(in), this);
    // The fader alone has a stretch, so it takes what the fixed parts leave: in a row 300 wide,
    // 300 - 72 - 52 - 2 * 8 = 160.
    row->addWidget(fader_, 1, Qt::AlignVCenter);

    value_ = new FieldText(ovColor(OvTheme::inkPrimary), Qt::AlignRight, kValueWidth, this);
    row->addWidget(value_, 0, Qt::AlignVCenter);
    value_->setText(text());

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Members such as the binding are destroyed before QWidget deletes its children, so a fader left
// to that would briefly hold callbacks into dead members. Deleting a child also takes it off its
// parent's list, so it is not deleted twice.
OrvaneNumericField::~OrvaneNumericField() {
    // The fader's callbacks reach the texts; they go first.
    delete fader_;
    fader_ = nullptr;
}

float OrvaneNumericField::position() const {
    // Without a getter the row shows the lower end of the range.
    return model_->position(value_binding_.get ? value_binding_.get() : model_->lower());
}

QString OrvaneNumericField::text() const { return QString::fromStdString(model_->valueText(position())); }

void OrvaneNumericField::refresh() {
    value_->setText(text());
    if (fader_) fader_->refresh();
}

} // namespace MirelumeApp
