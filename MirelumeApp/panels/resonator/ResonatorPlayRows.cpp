/*
 * Builds the polyphony chips, the row that holds them beside the voice meter, and the footer that
 * sets that row under a divider. A chip press writes the count to the panel's core, tells the
 * meter, then has `refresh` set every chip from `core_.state.polyphony`, so the model alone
 * decides which chip is lit. The row keeps the core by reference, so the core must outlive it.
 * After a change made elsewhere, `refresh` has to be called for the chips to follow.
 */
#include "panels/resonator/ResonatorPlayRows.h"

#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"
#include "model/OvTheme.h"
#include "panels/resonator/ResonatorPanel.h"
#include "panels/resonator/ResonatorText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace MirelumeApp {

ResonatorDivider::ResonatorDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ResonatorDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ovColor(OvTheme::knobChamfer, 0.6));
}

ResonatorVoiceChip::ResonatorVoiceChip(std::int64_t voices, QWidget* parent)
    : QAbstractButton(parent), voices_(voices) {
    setText(QString::number(voices));
    setFont(ovFont(13, OvWeight::semibold, OvFontDesign::monospaced));
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setObjectName(qtext(voiceChipIdentifier(voices)));
    setAccessibleName(qtext(voiceChipLabel(voices)));
    setToolTip(qtext(voiceChipHelp(voices)));
}

void ResonatorVoiceChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const bool selected = isChecked();
    p.fillPath(continuousRoundedRect(r, 4), ovColor(selected ? OvTheme::accent : OvTheme::scopeBg));
    if (!selected) strokeInside(p, r, 4, ovColor(OvTheme::knobChamfer), 1);
    p.setFont(font());
    p.setPen(ovColor(selected ? OvTheme::scopeBg : OvTheme::inkPrimary));
    p.drawText(r, Qt::AlignCenter, text());
}

ResonatorVoicesRow::ResonatorVoicesRow(ResonatorPanelCore& core, ResonatorVoiceMeter* meter, QWidget* parent)
    : QWidget(parent), core_(core), meter_(meter) {
    setObjectName(QStringLiteral("qv-resonator-voices"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* caption = new QLabel(QStringLiteral("VOICES"), this);
    caption->setFont(ovFont(10, OvWeight::semibold, OvFontDesign::monospaced));
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, ovColor(OvTheme::inkDim));
    caption->setPalette(palette);
    caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(caption, 0, Qt::AlignVCenter);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(3);
    for (std::size_t i = 0; i < kPolyphonyChoices.size(); ++i) {
        const std::int64_t n = kPolyphonyChoices[i];
        auto* chip = new ResonatorVoiceChip(n, this);
        // The chip shows the model's choice, not a toggled state of its own.
        connect(chip, &QAbstractButton::clicked, this, [this, n] {
            // The core takes the new count before the meter is told, because the meter's dots
            // follow the polyphony.
            core_.choosePolyphony(n);
            if (meter_) meter_->polyphonyChanged();
            // Qt flips a checkable button before it emits `clicked`: pressing the chosen 2 would
            // leave it unlit, and pressing 4 while 2 is chosen would leave both lit. Re-reading
            // the model puts this right.
            refresh();
        });
        chips_[i] = chip;
        chips->addWidget(chip, 0, Qt::AlignVCenter);
    }
    row->addLayout(chips);

    // The row works without a meter. Once taken in, the meter is a child of the row, and Qt
    // deletes it with the row.
    if (meter_) {
        // The meter keeps its own size: its lit dots glow past the 37 × 7 of the dots themselves.
        meter_->setParent(this);
        row->addWidget(meter_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Must follow the loop above: `refresh` dereferences every entry of `chips_`, and they are
    // null until the loop fills them.
    refresh();
}

// A polyphony with no chip of its own, such as 3, leaves all chips unlit. `setChecked` does not
// emit `clicked`, so nothing is written back to the core.
void ResonatorVoicesRow::refresh() {
    for (ResonatorVoiceChip* chip : chips_) chip->setChecked(chip->voices() == core_.state.polyphony);
}

// Null for a count that has no chip, so callers must check the result.
ResonatorVoiceChip* ResonatorVoicesRow::chip(std::int64_t voices) const {
    for (ResonatorVoiceChip* chip : chips_)
        if (chip->voices() == voices) return chip;
    return nullptr;
}

ResonatorDesktopFooter::ResonatorDesktopFooter(ResonatorPanelCore& core, ResonatorVoiceMeter* meter,
                                               QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("qv-resonator-footer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new ResonatorDivider(this));
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    voices_ = new ResonatorVoicesRow(core, meter, this);
    row->addWidget(voices_, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which holds the voices row at the leading edge.
    row->addStretch(1);
    column->addLayout(row);
}

} // namespace MirelumeApp
