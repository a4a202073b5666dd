/*
 * Lays out the mix row and keeps the fader and readout in step through one model. Moving the fader
 * writes to the model and then refreshes both; a change made elsewhere shows only after the caller
 * runs refresh(), as nothing here listens for it.
 */
#include "panels/particles/MixControl.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneFader.h"
#include "kit/OvColor.h"

#include <QHBoxLayout>
#include <QLabel>

namespace MirelumeApp {

namespace {

// Takes the same steps as cloudtext::textLabel, so a change of label style has to be made in both.
QLabel* label(const QString& text, QFont font, OvRgb colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, ovColor(colour));
    l->setPalette(pal);
    return l;
}

} // namespace

MixControl::MixControl(OrvaneKit::OrvaneEngine& engine, std::function<float()> mix,
                       std::function<void(float)> setMix, OrvaneKit::OrvanePatch& patch, bool embedded,
                       QWidget* parent)
    : QWidget(parent), model_(engine, std::move(mix), std::move(setMix), patch) {
    (void)embedded; // every use is embedded: the bare row, no card
    setObjectName(QStringLiteral("qv-mix-control"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    QFont captionFont = ovFont(9, OvWeight::semibold, OvFontDesign::monospaced);
    setTracking(captionFont, 0.5);
    auto* caption = label(QStringLiteral("MIX"), captionFont, OvTheme::inkDim, this);
    caption->setObjectName(QStringLiteral("qv-mix-caption"));
    row->addWidget(caption, 0, Qt::AlignVCenter);

    FaderInputs in;
    in.accessibilityLabel = MixControlModel::kAccessibilityLabel;
    in.value = [this] { return model_.value(); };
    // refresh() uses fader_ and readout_, which are still null here, so this setter must not run
    // until the constructor has finished.
    in.setValue = [this](float v) {
        model_.write(v);
        refresh();
    };
    in.defaultValue = MixControlModel::kDefault;
    in.tint = OvTheme::bloom;
    in.detents = std::nullopt;
    // The fader's own argument is ignored: the text always comes from the current mix.
    in.format = [this](float) { return model_.readout(); };
    in.fineEnabled = true;
    fader_ = new OrvaneFader(std::move(in), this);
    row->addWidget(fader_, 1);

    readout_ = label(QString::fromStdString(model_.readout()),
                     ovFont(9, OvWeight::regular, OvFontDesign::monospaced), OvTheme::bloomSoft, this);
    readout_->setObjectName(QStringLiteral("qv-mix-readout"));
    // A fixed width keeps the fader's length steady while the text changes.
    readout_->setFixedWidth(48);
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(readout_, 0, Qt::AlignVCenter);
}

void MixControl::refresh() {
    // The label holds its own copy of the text, so it has to be set again after every change.
    readout_->setText(QString::fromStdString(model_.readout()));
    fader_->refresh();
}

} // namespace MirelumeApp
