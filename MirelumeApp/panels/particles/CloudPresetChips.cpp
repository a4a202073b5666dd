/*
 * Shows a captioned row of preset buttons and applies the one that is clicked. A click carries
 * only the preset's id; apply() finds it in the slate again, writes it to the patch and engine,
 * then runs the caller's callback. No selection is kept, so nothing here marks which preset was
 * used last.
 */
#include "panels/particles/CloudControls.h"

#include "panels/particles/CloudPanelText.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneDarkCard.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"

#include "OrvaneKit/CloudQuickPreset.h"
#include "OrvaneKit/OrvanePatch.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

#include <utility>

namespace MirelumeApp {

using cloudtext::monoFont;
using cloudtext::textLabel;

// ---- the quick presets ----

namespace {

// One chip of the presets card: its look changes only while pressed.
class PresetChip final : public QAbstractButton {
public:
    PresetChip(const QString& name, QWidget* parent) : QAbstractButton(parent) {
        setText(name);
        setAccessibleName(name);
        setAccessibleDescription(
            QStringLiteral("Sets a starting point for the cloud knobs; they stay live after."));
        setFocusPolicy(Qt::NoFocus);
        setFont(monoFont(9, OvWeight::semibold, 0.5));
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        // Leaves 10 on each side and 7 above and below. The extra pixel makes up for rounding
        // down: a width of 56.4 becomes 56, then 57.
        return QSizeF(fm.horizontalAdvance(text()) + 20, fm.height() + 14).toSize() + QSize(1, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // QAbstractButton repaints itself when it goes down or up, so no state has to be stored
        // here.
        const bool pressed = isDown();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(pressed ? ovColor(OvTheme::accent, 0.25) : ovColor(OvTheme::cardSurface2));
        p.drawRoundedRect(r, 6, 6);
        const double border = pressed ? 1.0 : 0.5;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(pressed ? ovColor(OvTheme::accent) : ovColor(OvTheme::cardEdgeLight), border));
        // Inset by half the pen so the stroke stays inside the chip: 0.5 when pressed, 0.25
        // otherwise.
        p.drawRoundedRect(r.adjusted(border / 2, border / 2, -border / 2, -border / 2), 6, 6);
        p.setFont(font());
        p.setPen(ovColor(pressed ? OvTheme::inkPrimary : OvTheme::inkDim));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

// The engine and patch are borrowed and may be null; when set, they must outlive this widget.
CloudPresetChips::CloudPresetChips(OrvaneKit::OrvaneEngine* engine, OrvaneKit::OrvanePatch* patch,
                                   std::function<void()> onApplied, QWidget* parent)
    : QWidget(parent), engine_(engine), patch_(patch), onApplied_(std::move(onApplied)) {
    setObjectName(QStringLiteral("qv-cloud-presets"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    column->addWidget(
        textLabel(QStringLiteral("PRESETS"), monoFont(10, OvWeight::semibold, 2), OvTheme::inkFaint, this));
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    for (const OrvaneKit::CloudQuickPreset& preset : OrvaneKit::CloudQuickPreset::slate()) {
        auto* chip = new PresetChip(QString::fromStdString(preset.name), this);
        // The id is captured by copy, so the click does not depend on the loop's reference.
        QObject::connect(chip, &QAbstractButton::clicked, this, [this, id = preset.id] { apply(id); });
        chips_.push_back(chip);
        row->addWidget(chip, 0, Qt::AlignVCenter);
    }
    column->addLayout(row);
}

// An id that is not in the slate does nothing, not even the callback. For a known id the callback
// runs even if the patch or engine is null and nothing was written.
void CloudPresetChips::apply(const std::string& id) {
    for (const OrvaneKit::CloudQuickPreset& preset : OrvaneKit::CloudQuickPreset::slate()) {
        if (preset.id != id) continue;
        if (patch_ && engine_) preset.apply(*patch_, *engine_);
        if (onApplied_) onApplied_();
        return;
    }
}

void CloudPresetChips::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintOrvaneDarkCard(p, QRectF(rect()), 10, ovColor(OvTheme::cardSurface));
}

} // namespace MirelumeApp
